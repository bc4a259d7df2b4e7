// Ends after placing the thread-local block of a library loaded with dlopen (such as the one the
// graphics driver's compiler holds) where the leak checker once misread the heap's own chunk
// header as the block's bounds and crashed at exit. It prints where the block landed, keeps a
// heap block reachable only through that thread-local block, and with "leak" loses one more
// block that the checker must report.
//   zrexitcheck MODULE [leak]
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Blocks of the module's block size, kept reachable so that only the deliberate one leaks.
void* zrexit_filler[1 << 16];

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zrexitcheck MODULE [leak]\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "zrexitcheck: %s\n", dlerror());
        return 2;
    }
    auto block = reinterpret_cast<void** (*)()>(dlsym(module, "zrtls_block"));
    if (!block) {
        std::fprintf(stderr, "zrexitcheck: no zrtls_block\n");
        return 2;
    }
    // The heap hands out blocks of one size one after another at a fixed stride: stop when the
    // next one would begin 16 bytes past a page boundary, so that the module's block, allocated
    // on its first use just below, lands there.
    const size_t blocksize = 3 * sizeof(void*);
    uintptr_t previous = 0;
    for (size_t n = 0; n < sizeof zrexit_filler / sizeof *zrexit_filler; n++) {
        zrexit_filler[n] = std::malloc(blocksize);
        const uintptr_t at = reinterpret_cast<uintptr_t>(zrexit_filler[n]);
        if (previous && (2 * at - previous) % 4096 == 16) break;
        previous = at;
    }
    void** slots = block();
    std::printf("block at page offset %u\n", unsigned(reinterpret_cast<uintptr_t>(slots) % 4096));
    std::fflush(stdout);
    slots[0] = std::malloc(100);   // reachable through the thread-local block alone
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
        void* volatile lost = std::malloc(77);
        lost = nullptr;
        (void)lost;
    }
    return 0;
}
