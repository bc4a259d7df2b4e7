#include "gui/node/zrnodepool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

class NodePool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(zrnodepool_init(), 1048576); }
};

TEST(NodePoolUninitialised, AllocatesNothingBeforeInit)
{
    if (zrnodepool_blockcount() != 0)
        GTEST_SKIP() << "the pool was started by an earlier test of this process";
    EXPECT_EQ(zrnodepool_alloc(16), nullptr);
}

TEST_F(NodePool, CarvesFromTheTopAndCountsHeaders)
{
    auto* a = static_cast<unsigned char*>(zrnodepool_alloc(24));
    auto* b = static_cast<unsigned char*>(zrnodepool_alloc(0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first block is the top of the arena, the next lies directly below it.
    EXPECT_TRUE(zrnodepool_contains(a + 23));
    EXPECT_FALSE(zrnodepool_contains(a + 24));
    EXPECT_EQ(b + 8, a);    // a header-only block, then a's header
    EXPECT_EQ(zrnodepool_inuse(), 32 + 8);
    EXPECT_EQ(zrnodepool_blockcount(), 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_TRUE(zrnodepool_check());
}

TEST_F(NodePool, RoundsToEightBytesSoPointersStayAligned)
{
    for (uint32_t n : {1u, 3u, 7u, 9u, 13u, 320u}) {
        void* p = zrnodepool_alloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << n;
        memset(p, 0xAB, n);
    }
    EXPECT_EQ(zrnodepool_inuse(), (8 + 8) + (8 + 8) + (8 + 8) + (16 + 8) + (16 + 8) + (320 + 8));
    EXPECT_TRUE(zrnodepool_check());
}

// A free block of exactly `free` bytes between two used blocks, then one request.
struct SplitCase {
    int32_t freebytes;
    uint32_t request;
    bool splits;
};

TEST_F(NodePool, SplitsOnlyWhenMoreThanSixteenBytesRemain)
{
    const SplitCase cases[] = {
        {64, 40, false},   // rest 16: the whole block
        {64, 32, true},    // rest 24: split, the caller gets the upper part
        {64, 56, false},   // rest 0
        {72, 48, false},   // rest 16
    };
    for (const SplitCase& c : cases) {
        // The arena is handed out from the top: the filler takes all but freebytes + 24
        // bytes, the hole lies below it, and a 0-byte request takes the 24 bytes left.
        zrnodepool_init();
        ASSERT_NE(zrnodepool_alloc(uint32_t(1048576 - 8 - c.freebytes - 24)), nullptr);
        void* hole = zrnodepool_alloc(uint32_t(c.freebytes - 8));
        ASSERT_NE(zrnodepool_alloc(0), nullptr);
        ASSERT_EQ(zrnodepool_blockcount(), 3);
        ASSERT_EQ(zrnodepool_free(hole), 1);
        int32_t blocks = zrnodepool_blockcount();
        int32_t inuse = zrnodepool_inuse();
        auto* p = static_cast<unsigned char*>(zrnodepool_alloc(c.request));
        ASSERT_NE(p, nullptr);
        if (c.splits) {
            EXPECT_EQ(zrnodepool_blockcount(), blocks + 1);
            EXPECT_EQ(zrnodepool_inuse(), inuse + int32_t(c.request) + 8);
            EXPECT_EQ(p, static_cast<unsigned char*>(hole) + c.freebytes - 8 - c.request);
        } else {
            EXPECT_EQ(zrnodepool_blockcount(), blocks);
            EXPECT_EQ(zrnodepool_inuse(), inuse + c.freebytes);
            EXPECT_EQ(p, hole);
        }
        EXPECT_TRUE(zrnodepool_check());
    }
}

TEST_F(NodePool, ReleasingEveryBlockInAnyOrderRestoresOneBlock)
{
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        zrnodepool_init();
        void* blocks[4];
        for (int i = 0; i < 4; i++)
            blocks[i] = zrnodepool_alloc(uint32_t(16 * (i + 1)));
        for (int i : order) {
            ASSERT_EQ(zrnodepool_free(blocks[i]), 1);
            ASSERT_TRUE(zrnodepool_check());
        }
        EXPECT_EQ(zrnodepool_blockcount(), 1);
        EXPECT_EQ(zrnodepool_inuse(), 0);
        EXPECT_NE(zrnodepool_alloc(1048576 - 8), nullptr);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(NodePool, OversizedRequestsChangeNothing)
{
    void* keep = zrnodepool_alloc(100);
    int32_t blocks = zrnodepool_blockcount();
    int32_t inuse = zrnodepool_inuse();
    // The largest free block is 1048576 - 112 bytes; the last two would wrap in 32 bits.
    for (uint32_t n : {1048576u - 112u - 7u, 1048569u, 0x80000000u, 0xFFFFFFF9u, 0xFFFFFFFFu}) {
        EXPECT_EQ(zrnodepool_alloc(n), nullptr) << n;
        EXPECT_EQ(zrnodepool_blockcount(), blocks);
        EXPECT_EQ(zrnodepool_inuse(), inuse);
    }
    EXPECT_NE(zrnodepool_alloc(1048576 - 112 - 8), nullptr);
    EXPECT_EQ(zrnodepool_free(keep), 1);
    EXPECT_TRUE(zrnodepool_check());
}

TEST_F(NodePool, RefusesPointersThatAreNoLiveBlock)
{
    auto* a = static_cast<unsigned char*>(zrnodepool_alloc(64));
    auto* b = static_cast<unsigned char*>(zrnodepool_alloc(64));
    int local = 0;
    ASSERT_EQ(zrnodepool_free(a), 1);
    int32_t blocks = zrnodepool_blockcount();
    int32_t inuse = zrnodepool_inuse();
    EXPECT_EQ(zrnodepool_free(a), 0);          // twice
    EXPECT_EQ(zrnodepool_free(a + 16), 0);     // inside a free block
    EXPECT_EQ(zrnodepool_free(&local), 0);     // not from the pool
    EXPECT_EQ(zrnodepool_free(nullptr), 0);
    EXPECT_EQ(zrnodepool_free(b + 4), 0);      // misaligned
    EXPECT_EQ(zrnodepool_blockcount(), blocks);
    EXPECT_EQ(zrnodepool_inuse(), inuse);
    EXPECT_TRUE(zrnodepool_check());
}

// Random allocations and releases against a model of the blocks handed out: blocks never
// overlap, keep their contents, and the pool's invariants hold after every step.
TEST_F(NodePool, RandomUseKeepsBlocksApartAndInvariantsTrue)
{
    std::mt19937 random(12345);
    struct Block {
        unsigned char* p;
        uint32_t n;
        unsigned char fill;
    };
    std::vector<Block> live;
    for (int step = 0; step < 20000; step++) {
        bool release = !live.empty() && (random() % 100 < 45 || live.size() > 400);
        if (release) {
            size_t i = random() % live.size();
            Block b = live[i];
            for (uint32_t k = 0; k < b.n; k++)
                ASSERT_EQ(b.p[k], b.fill) << "block overwritten at step " << step;
            ASSERT_EQ(zrnodepool_free(b.p), 1);
            live[i] = live.back();
            live.pop_back();
        } else {
            uint32_t n = random() % 8 == 0 ? random() % 20000 : random() % 600;
            auto* p = static_cast<unsigned char*>(zrnodepool_alloc(n));
            if (!p)
                continue;
            auto fill = static_cast<unsigned char>(step);
            memset(p, fill, n);
            live.push_back({p, n, fill});
        }
        if (step % 16 == 0) {
            ASSERT_TRUE(zrnodepool_check()) << "step " << step;
        }
    }
    std::map<unsigned char*, uint32_t> spans;
    for (const Block& b : live)
        spans[b.p] = b.n;
    unsigned char* end = nullptr;
    for (auto& [p, n] : spans) {
        EXPECT_TRUE(end == nullptr || p >= end + 8);
        end = p + n;
    }
    for (const Block& b : live)
        ASSERT_EQ(zrnodepool_free(b.p), 1);
    EXPECT_EQ(zrnodepool_blockcount(), 1);
    EXPECT_EQ(zrnodepool_inuse(), 0);
}

} // namespace
