// Memory reserves: long-lived, zero-filled, 32-byte aligned blocks entered in a table with
// their size and use, so that the shutdown report can name every block still held.
#include <cstdlib>
#include <cstring>

#include "engine/system/zrsystem.h"

struct zrreserve {
    void* block;   // null marks a free entry
    int32_t size;
    char tag[64];
};

static zrreserve zrsystem_reserves[zrsystem_maxreserves];

// The caller's slot is a pointer variable of any pointer type; copy through memcpy so no
// aliasing rule is bent.
static void* zrsystem_slotget(const void* slot)
{
    void* p;
    memcpy(&p, slot, sizeof p);
    return p;
}

static void zrsystem_slotset(void* slot, void* p) { memcpy(slot, &p, sizeof p); }

void zrsystem_release(void* slot)
{
    if (!slot) return;
    void* block = zrsystem_slotget(slot);
    if (!block) return;
    for (zrreserve& entry : zrsystem_reserves) {
        if (entry.block != block) continue;
        // Old contents must not outlive the reserve; a plain memset before free may be dropped.
        explicit_bzero(block, (size_t)entry.size);
        zrsystemstate.reservedbytes -= entry.size;
        free(block);
        zrsystemstate.reservecount--;
        entry.block = nullptr;
        zrsystem_slotset(slot, nullptr);
        return;
    }
    zrsystem_log("zrsystem:  ERROR, unable to release memory\n");
}

void zrsystem_reserve(void* slot, int32_t size, const char* tag)
{
    if (!slot) return;
    if (zrsystem_slotget(slot)) zrsystem_release(slot);

    zrreserve* entry = nullptr;
    for (zrreserve& e : zrsystem_reserves) {
        if (!e.block) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        zrsystem_log("zrsystem:  ERROR, too many reserves\n");
        return;
    }

    const char* name = tag ? tag : "noname";
    // A negative size would ask the heap for nearly all of the address space.
    void* block = nullptr;
    if (size < 0 || posix_memalign(&block, 32, size > 0 ? (size_t)size : 1) != 0) {
        zrsystem_log("zrsystem:  ERROR, unable to reserve %d bytes for %s\n", size, name);
        zrsystem_slotset(slot, nullptr);
        return;
    }

    entry->block = block;
    zrsystemstate.reservedbytes += size;
    memset(block, 0, (size_t)size);
    zrsystemstate.reservecount++;
    memset(entry->tag, 0, sizeof entry->tag);
    strncpy(entry->tag, name, sizeof entry->tag - 1);
    entry->size = size;
    zrsystem_slotset(slot, block);
}

void zrsystem_reportreserves()
{
    zrsystem_log("zrsystem:  %d memory blocks:\n", zrsystemstate.reservecount);
    for (const zrreserve& entry : zrsystem_reserves) {
        if (entry.block) zrsystem_log("zrsystem:  %s=%d bytes\n", entry.tag, entry.size);
    }
    zrsystem_log("zrsystem:  shutdown, %d memory blocks left using %lld bytes\n",
                 zrsystemstate.reservecount, (long long)zrsystemstate.reservedbytes);
}
