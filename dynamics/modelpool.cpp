/*
 * Hands out and takes back blocks of one static arena. Free blocks form a list sorted by address
 * and linked by arena offsets; a block in use is off the list and keeps its size in the header
 * just before the caller's bytes. Allocation and freeing both rely on that header and order.
 */
#include "dynamics/modelpool.h"

modelpool ModelPool;

namespace {

alignas(16) uint8_t modelpool_arena[ModelPoolSize];

modelpoolblock* modelpool_at(int32_t offset)
{
    return offset == ModelPoolNone ? nullptr : reinterpret_cast<modelpoolblock*>(ModelPool.arena + offset);
}

int32_t modelpool_offset(const modelpoolblock* block)
{
    return block ? int32_t(reinterpret_cast<const uint8_t*>(block) - ModelPool.arena) : ModelPoolNone;
}

// Runs the setup during static initialisation; until then the free list is null and every request
// returns null.
const bool modelpool_started = (InitModelPool(), true);

}   // namespace

void InitModelPool()
{
    ModelPool.arena = modelpool_arena;
    ModelPool.size = ModelPoolSize;
    ModelPool.freelist = reinterpret_cast<modelpoolblock*>(modelpool_arena);
    ModelPool.freelist->next = ModelPoolNone;
    ModelPool.freelist->size = ModelPoolSize;
}

void* ModelPoolAlloc(size_t n)
{
    // Rejecting oversized requests first keeps the padded sum within int32_t. A request for 20
    // bytes becomes 24 + 8 = 32.
    if (n > size_t(ModelPool.size)) return nullptr;
    // Padding every request keeps block starts, and so the objects' pointers, 8-aligned.
    int32_t need = int32_t((n + ModelPoolAlign - 1) / ModelPoolAlign * ModelPoolAlign) + ModelPoolHeader;

    modelpoolblock* prev = nullptr;
    modelpoolblock* block = ModelPool.freelist;
    while (block && block->size < need) {
        prev = block;
        block = modelpool_at(block->next);
    }
    if (!block) return nullptr;

    int32_t rest = block->size - need;
    // A remainder of 16 bytes or less stays with the block, whose size still counts it, so freeing
    // returns it too.
    if (rest > 16) {
        // Carve from the tail: the free block keeps its place in the list.
        block->size = rest;
        auto* taken = reinterpret_cast<modelpoolblock*>(reinterpret_cast<uint8_t*>(block) + rest);
        taken->next = ModelPoolNone;
        taken->size = need;
        return taken + 1;
    }
    if (prev) prev->next = block->next;
    else ModelPool.freelist = modelpool_at(block->next);
    block->next = ModelPoolNone;
    return block + 1;
}

void ModelPoolFree(void* p)
{
    if (!p) return;
    modelpoolblock* block = static_cast<modelpoolblock*>(p) - 1;

    modelpoolblock* prev = nullptr;
    modelpoolblock* after = ModelPool.freelist;
    // Address order puts the only possible merge partners right beside the block.
    while (after && after < block) {
        prev = after;
        after = modelpool_at(after->next);
    }
    block->next = modelpool_offset(after);
    if (prev) prev->next = modelpool_offset(block);
    else ModelPool.freelist = block;

    if (prev && reinterpret_cast<uint8_t*>(prev) + prev->size == reinterpret_cast<uint8_t*>(block)) {
        prev->size += block->size;
        prev->next = block->next;
        // Continuing from prev lets the next test join all three when the freed block filled the
        // gap between two free ones.
        block = prev;
    }
    if (after && reinterpret_cast<uint8_t*>(block) + block->size == reinterpret_cast<uint8_t*>(after)) {
        block->size += after->size;
        block->next = after->next;
    }
}
