// The model pool: the fixed arena from which the aircraft model subsystem takes all its memory
// (part objects, the dynamicsystem of the loaded aircraft, the model reader's work blocks).
// First fit over an address-ordered free list, coalescing on free.
#pragma once

#include <cstddef>
#include <cstdint>

// 256 KiB sized for part records with 32-bit pointers. Our objects carry 64-bit pointers
// (dispatch table, next, mesh, sound slot, links), which makes each at most an eighth larger,
// so the arena is an eighth larger than that: a model written for 256 KiB still fits.
inline constexpr int32_t ModelPoolSize = 262144 / 8 * 9;

// Block header: 8 bytes, so that the caller's bytes stay 8-aligned for 64-bit pointers. The
// free-list link is an offset into the arena rather than a pointer to keep it that narrow.
struct modelpoolblock {
    int32_t next;   // arena offset of the next free block; ModelPoolNone when last or in use
    int32_t size;   // bytes, header included
};
inline constexpr int32_t ModelPoolNone = -1, ModelPoolHeader = 8, ModelPoolAlign = 8;
static_assert(sizeof(modelpoolblock) == ModelPoolHeader);

struct modelpool {
    uint8_t* arena;
    modelpoolblock* freelist;   // the free block with the lowest address; null when none is free
    int32_t size;
};
extern modelpool ModelPool;

// Runs at static initialisation: one free block over the whole arena.
void InitModelPool();
// n usable bytes, 8-aligned, or null when no free block is large enough (nothing changes then).
void* ModelPoolAlloc(size_t n);
// Returns a block that ModelPoolAlloc handed out; null is ignored.
void ModelPoolFree(void* p);
