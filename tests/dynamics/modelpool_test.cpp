/*
 * Exercises the model pool, a free-list allocator over one fixed arena, by comparing its free
 * blocks and returned addresses with hand-computed offsets. A request is padded to 8 bytes and
 * given an 8-byte header, then cut from the upper end of a free block. Freed blocks merge with
 * free neighbours, so each test ends by checking that one block spans the whole arena again. The
 * pool is global and is set up afresh before each test.
 */
#include "modeltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace {

class ModelPoolTest : public ::testing::Test {
protected:
    void SetUp() override { InitModelPool(); }
    // Offset of the caller's memory, not of its block: the block starts ModelPoolHeader bytes
    // lower.
    int32_t offset(void* p) { return int32_t(static_cast<uint8_t*>(p) - ModelPool.arena); }
};

using Blocks = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(ModelPoolTest, FreshPoolServesTheWholeArenaLessOneHeaderOnce)
{
    EXPECT_EQ(zrtest_freeblocks(), (Blocks{{0, ModelPoolSize}}));
    void* all = ModelPoolAlloc(ModelPoolSize - ModelPoolHeader);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(offset(all), ModelPoolHeader);
    EXPECT_EQ(ModelPool.freelist, nullptr);
    // Even an empty request needs a header, so it fails once the free list is empty.
    EXPECT_EQ(ModelPoolAlloc(0), nullptr);
    EXPECT_EQ(ModelPoolAlloc(1), nullptr);
    ModelPoolFree(all);
    EXPECT_TRUE(zrtest_poolisempty());
}

TEST_F(ModelPoolTest, RequestsTooLargeFailAndChangeNothing)
{
    void* a = ModelPoolAlloc(1000);
    Blocks before = zrtest_freeblocks();
    EXPECT_EQ(ModelPoolAlloc(ModelPoolSize), nullptr);
    // The first request took 1008 bytes with its header, so this one is 16 bytes too large even
    // before its own header.
    EXPECT_EQ(ModelPoolAlloc(ModelPoolSize - 1000), nullptr);
    // Padding or adding the header to sizes this close to the limit would wrap round to a tiny
    // request that seems to fit.
    EXPECT_EQ(ModelPoolAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(ModelPoolAlloc(SIZE_MAX - 4), nullptr);
    EXPECT_EQ(zrtest_freeblocks(), before);
    ModelPoolFree(a);
    ModelPoolFree(nullptr);
    EXPECT_TRUE(zrtest_poolisempty());
}

// Requests are padded to 8 bytes, so the spare bytes of a free block come in steps of 8:
// 16 spare bytes stay inside the taken block, 24 are split off.
TEST_F(ModelPoolTest, SixteenSpareBytesTakeTheWholeBlockTwentyFourSplit)
{
    void* whole = ModelPoolAlloc(ModelPoolSize - ModelPoolHeader - 16);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(offset(whole), ModelPoolHeader);
    EXPECT_EQ(ModelPool.freelist, nullptr);
    // The recorded size includes the 16 spare bytes, so freeing returns them too.
    EXPECT_EQ((static_cast<modelpoolblock*>(whole) - 1)->size, ModelPoolSize);
    ModelPoolFree(whole);

    void* split = ModelPoolAlloc(ModelPoolSize - ModelPoolHeader - 24);
    ASSERT_NE(split, nullptr);
    // The 24 bytes stay at the bottom, so the taken block starts at 24 and its memory at 32.
    EXPECT_EQ(offset(split), 24 + ModelPoolHeader);
    EXPECT_EQ(zrtest_freeblocks(), (Blocks{{0, 24}}));
    // The 24 bytes left serve one more request of up to 16 bytes.
    void* small = ModelPoolAlloc(9);
    EXPECT_EQ(offset(small), ModelPoolHeader);
    EXPECT_EQ(ModelPool.freelist, nullptr);
    ModelPoolFree(split);
    ModelPoolFree(small);
    EXPECT_TRUE(zrtest_poolisempty());
}

TEST_F(ModelPoolTest, BlocksAreCarvedFromTheTopAndStayAligned)
{
    void* a = ModelPoolAlloc(100);   // 104 + header
    void* b = ModelPoolAlloc(33);    // 40 + header
    EXPECT_EQ(offset(a), ModelPoolSize - 112 + ModelPoolHeader);
    EXPECT_EQ(offset(b), ModelPoolSize - 112 - 48 + ModelPoolHeader);
    EXPECT_EQ(zrtest_freeblocks(), (Blocks{{0, ModelPoolSize - 160}}));
    for (size_t n : {1, 3, 7, 8, 13, 100, 1001}) {
        void* p = ModelPoolAlloc(n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << n;
        ModelPoolFree(p);
    }
    ModelPoolFree(a);
    ModelPoolFree(b);
    EXPECT_TRUE(zrtest_poolisempty());
}

// Blocks come from the top down, so a is highest and c lowest. Freeing b joins them into one block
// that starts at c's header and holds 3 x (64 + 8) = 216 bytes.
TEST_F(ModelPoolTest, FreeingBetweenTwoFreeNeighboursMergesAllThree)
{
    void* a = ModelPoolAlloc(64);
    void* b = ModelPoolAlloc(64);
    void* c = ModelPoolAlloc(64);
    void* d = ModelPoolAlloc(64);   // keeps c apart from the big free block
    ModelPoolFree(a);
    ModelPoolFree(c);
    EXPECT_EQ(zrtest_freeblocks().size(), 3u);   // the rest, c, a
    ModelPoolFree(b);
    Blocks blocks = zrtest_freeblocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1], (std::pair<int32_t, int32_t>{offset(c) - ModelPoolHeader, 3 * 72}));
    ModelPoolFree(d);
    EXPECT_TRUE(zrtest_poolisempty());
}

TEST_F(ModelPoolTest, FreeingEverythingInAnyOrderLeavesOneBlock)
{
    // A fixed seed makes every run use the same sizes and orders.
    std::mt19937 random(7);
    for (int round = 0; round < 20; round++) {
        std::vector<void*> blocks;
        for (int i = 0; i < 200; i++) {
            void* p = ModelPoolAlloc(random() % 700);
            // The size can come out as 0, which must still yield a block.
            ASSERT_NE(p, nullptr);
            blocks.push_back(p);
        }
        // Free half, take some again, then free the rest: the list must stay ordered and merged.
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (int i = 0; i < 100; i++) ModelPoolFree(blocks[i]);
        blocks.erase(blocks.begin(), blocks.begin() + 100);
        for (int i = 0; i < 50; i++) blocks.push_back(ModelPoolAlloc(random() % 300));
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (void* p : blocks) ModelPoolFree(p);
        ASSERT_TRUE(zrtest_poolisempty()) << "round " << round;
    }
}

TEST_F(ModelPoolTest, ExhaustionReturnsNullUntilSomethingIsFreed)
{
    std::vector<void*> blocks;
    while (void* p = ModelPoolAlloc(1000)) blocks.push_back(p);
    EXPECT_EQ(blocks.size(), size_t(ModelPoolSize / 1008));
    ModelPoolFree(blocks[5]);
    void* again = ModelPoolAlloc(1000);
    // The other blocks are still taken, so the only gap large enough is the one just freed.
    EXPECT_EQ(again, blocks[5]);
    // The reused block is in the list already under the same address, so it is freed once, not
    // twice.
    for (void* p : blocks) ModelPoolFree(p);
    EXPECT_TRUE(zrtest_poolisempty());
}

}   // namespace
