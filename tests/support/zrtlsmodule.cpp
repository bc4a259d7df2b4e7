// A shared library with a thread-local block of 24 bytes, for zrexitcheck: loaded with dlopen,
// its block is not in the static thread-local area but allocated with malloc on first use.
extern "C" {

thread_local void* zrtls_slots[3];

void** zrtls_block()
{
    return zrtls_slots;
}
}
