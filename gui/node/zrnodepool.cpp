#include "gui/node/zrnodepool.h"

#include "engine/system/zrsystem.h"

#include <cstddef>

// Under AddressSanitizer the bytes of the arena that no caller owns (free blocks, the slack
// behind a caller's bytes) are poisoned, so a write past the end of a node is caught even
// though the arena is one array.
#if defined(__SANITIZE_ADDRESS__)
#define ZR_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_POOL_ASAN 1
#endif
#endif
#ifdef ZR_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define zrpool_poison(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define zrpool_unpoison(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define zrpool_poison(p, n) ((void)(p), (void)(n))
#define zrpool_unpoison(p, n) ((void)(p), (void)(n))
#endif

namespace {

// The header keeps 8 bytes with 64-bit pointers: the free-list link is an offset into the arena.
struct zrnodeblock {
    uint32_t next;   // offset of the next free block; zrnodepool_none at the end and while in use
    int32_t size;    // bytes, header included
};
static_assert(sizeof(zrnodeblock) == zrnodepool_header);

constexpr uint32_t zrnodepool_none = 0xFFFFFFFFu;

alignas(16) unsigned char zrnodepool_arena[zrnodepool_size];
zrnodeblock* zrnodepool_freehead;   // free block with the lowest address; null when none
int32_t zrnodepool_bytesinuse;
int32_t zrnodepool_blocks;

zrnodeblock* zrnodepool_at(uint32_t offset)
{
    return offset == zrnodepool_none ? nullptr
                                     : reinterpret_cast<zrnodeblock*>(zrnodepool_arena + offset);
}

uint32_t zrnodepool_offset(const zrnodeblock* b)
{
    return b ? uint32_t(reinterpret_cast<const unsigned char*>(b) - zrnodepool_arena)
             : zrnodepool_none;
}

unsigned char* zrnodepool_end(zrnodeblock* b)
{
    return reinterpret_cast<unsigned char*>(b) + b->size;
}

} // namespace

int32_t zrnodepool_init()
{
    zrpool_unpoison(zrnodepool_arena, sizeof zrnodepool_arena);
    zrnodeblock* b = reinterpret_cast<zrnodeblock*>(zrnodepool_arena);
    b->next = zrnodepool_none;
    b->size = zrnodepool_size;
    zrpool_poison(zrnodepool_arena + zrnodepool_header, zrnodepool_size - zrnodepool_header);
    zrnodepool_freehead = b;
    zrnodepool_bytesinuse = 0;
    zrnodepool_blocks = 1;
    return zrnodepool_size;
}

void* zrnodepool_alloc(uint32_t n)
{
    // Refused before any arithmetic, so a huge request cannot wrap into a small one.
    if (n > uint32_t(zrnodepool_size - zrnodepool_header))
        return nullptr;
    int32_t need = int32_t((n + zrnodepool_align - 1) & ~uint32_t(zrnodepool_align - 1)) +
                   zrnodepool_header;

    zrnodeblock* previous = nullptr;
    zrnodeblock* b = zrnodepool_freehead;
    while (b && b->size < need) {
        previous = b;
        b = zrnodepool_at(b->next);
    }
    if (!b)
        return nullptr;

    int32_t rest = b->size - need;
    zrnodeblock* taken;
    if (rest > 16) {
        // Carve from the tail: the free block keeps its place in the list.
        taken = reinterpret_cast<zrnodeblock*>(reinterpret_cast<unsigned char*>(b) + rest);
        zrpool_unpoison(taken, zrnodepool_header);
        taken->next = zrnodepool_none;
        taken->size = need;
        b->size = rest;
        zrnodepool_blocks++;
    } else {
        if (previous)
            previous->next = b->next;
        else
            zrnodepool_freehead = zrnodepool_at(b->next);
        b->next = zrnodepool_none;
        taken = b;
    }
    zrnodepool_bytesinuse += taken->size;
    unsigned char* p = reinterpret_cast<unsigned char*>(taken) + zrnodepool_header;
    zrpool_unpoison(p, n);
    return p;
}

int32_t zrnodepool_free(void* p)
{
    unsigned char* bytes = static_cast<unsigned char*>(p);
    if (!p || bytes < zrnodepool_arena + zrnodepool_header ||
        bytes >= zrnodepool_arena + zrnodepool_size ||
        (bytes - zrnodepool_arena) % zrnodepool_align != 0) {
        zrsystem_log("zrnode:  release of a pointer outside the node pool refused\n");
        return 0;
    }
    zrnodeblock* b = reinterpret_cast<zrnodeblock*>(bytes - zrnodepool_header);
    uint32_t offset = zrnodepool_offset(b);

    zrnodeblock* previous = nullptr;
    zrnodeblock* following = zrnodepool_freehead;
    while (following && following < b) {
        previous = following;
        following = zrnodepool_at(following->next);
    }
    // A free block, or a place inside one, was released before; its header is not read.
    if (following == b ||
        (previous && reinterpret_cast<unsigned char*>(b) < zrnodepool_end(previous))) {
        zrsystem_log("zrnode:  release of a block that is already free refused\n");
        return 0;
    }
    if (b->size < zrnodepool_header || b->size % zrnodepool_align != 0 ||
        uint32_t(b->size) > zrnodepool_size - offset || b->next != zrnodepool_none ||
        (following && reinterpret_cast<unsigned char*>(following) < zrnodepool_end(b))) {
        zrsystem_log("zrnode:  release of a damaged block refused\n");
        return 0;
    }

    zrnodepool_bytesinuse -= b->size;
    zrpool_poison(bytes, b->size - zrnodepool_header);
    b->next = zrnodepool_offset(following);
    if (previous)
        previous->next = offset;
    else
        zrnodepool_freehead = b;

    if (previous && zrnodepool_end(previous) == reinterpret_cast<unsigned char*>(b)) {
        previous->size += b->size;
        previous->next = b->next;
        zrpool_poison(b, zrnodepool_header);
        zrnodepool_blocks--;
        b = previous;
    }
    if (following && zrnodepool_end(b) == reinterpret_cast<unsigned char*>(following)) {
        b->size += following->size;
        b->next = following->next;
        zrpool_poison(following, zrnodepool_header);
        zrnodepool_blocks--;
    }
    return 1;
}

int32_t zrnodepool_inuse()
{
    return zrnodepool_bytesinuse;
}

int32_t zrnodepool_blockcount()
{
    return zrnodepool_blocks;
}

int32_t zrnodepool_contains(const void* p)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(p);
    return bytes >= zrnodepool_arena && bytes < zrnodepool_arena + zrnodepool_size;
}

int32_t zrnodepool_check()
{
    // Every header of the arena, in address order: free ones must be exactly the free list.
    int32_t blocks = 0;
    int32_t inuse = 0;
    uint32_t offset = 0;
    zrnodeblock* expectfree = zrnodepool_freehead;
    bool previousfree = false;
    while (offset < zrnodepool_size) {
        zrnodeblock* b = zrnodepool_at(offset);
        if (b->size < zrnodepool_header || b->size % zrnodepool_align != 0 ||
            uint32_t(b->size) > zrnodepool_size - offset)
            return 0;
        bool isfree = b == expectfree;
        if (isfree) {
            if (previousfree)
                return 0;   // two free neighbours were not merged
            if (b->next != zrnodepool_none && b->next <= offset)
                return 0;   // the list must ascend
            expectfree = zrnodepool_at(b->next);
        } else {
            if (b->next != zrnodepool_none)
                return 0;
            inuse += b->size;
        }
        previousfree = isfree;
        blocks++;
        offset += uint32_t(b->size);
    }
    return offset == zrnodepool_size && expectfree == nullptr && blocks == zrnodepool_blocks &&
           inuse == zrnodepool_bytesinuse;
}
