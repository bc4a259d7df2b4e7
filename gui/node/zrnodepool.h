// The node pool: one fixed arena from which the object tree takes all its memory (nodes,
// registry records, the loader's text, list items). First fit over an address-ordered free
// list; neighbouring free blocks merge on release.
#pragma once

#include <cstdint>

enum {
    zrnodepool_size = 1048576,   // bytes of the arena
    zrnodepool_header = 8,       // bytes of a block header
    zrnodepool_align = 8,        // every block and every payload starts on this boundary
};

// Makes the whole arena one free block; returns its size. Every block handed out before is gone.
int32_t zrnodepool_init();
// n usable bytes (rounded up to the alignment), or null when no free block is large enough.
// The memory is not cleared.
void* zrnodepool_alloc(uint32_t n);
// Releases a block from zrnodepool_alloc; returns 1. A pointer that is not a live block of the
// pool is refused with a log line and 0, and the pool is left as it was.
int32_t zrnodepool_free(void* p);

// Bookkeeping, for diagnostics and tests.
int32_t zrnodepool_inuse();       // bytes of the blocks handed out, headers included
int32_t zrnodepool_blockcount();  // blocks, free and in use, that tile the arena
int32_t zrnodepool_contains(const void* p);   // 1 when p lies inside the arena
// Walks the arena and the free list; returns 1 when the blocks tile the arena, the free list is
// ascending without touching neighbours and both counters agree with the walk.
int32_t zrnodepool_check();
