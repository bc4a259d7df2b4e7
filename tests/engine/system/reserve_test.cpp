/*
 * Tests the table of memory blocks that zrsystem_reserve fills and zrsystem_release empties, both
 * through the address of the caller's pointer, the slot. The count and byte total in zrsystemstate
 * live as long as the process, so each test must start with both at zero and release what it took.
 * Errors come back as log lines and not as return values, so the tests read the end of the log.
 */
#include "engine/system/zrsystem.h"

#include <cstring>
#include <string>
#include <vector>

#include "support/zrtest.h"

class Reserve : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        zrsystem_resetlog();
        // Every test gives back what it reserved; the table must be as empty as it was.
        ASSERT_EQ(zrsystemstate.reservecount, 0);
        ASSERT_EQ(zrsystemstate.reservedbytes, 0);
    }
    void TearDown() override
    {
        // EXPECT and not ASSERT: a failed ASSERT would return at once and skip the base class's
        // clean-up.
        EXPECT_EQ(zrsystemstate.reservecount, 0);
        ZrTempDir::TearDown();
    }
    static std::string lastline() { return zrsystem_loglinefromend(1); }
};

TEST_F(Reserve, BlocksAreAlignedZeroedCountedAndReleased)
{
    // 31, 32 and 33 lie around the alignment of 32 bytes.
    const int32_t sizes[] = {1, 31, 32, 33, 4096, 100000};
    // The slots start as null because a reserve through a full slot releases the block it holds.
    std::vector<unsigned char*> slots(std::size(sizes), nullptr);
    int64_t total = 0;
    for (size_t i = 0; i < slots.size(); i++) {
        zrsystem_reserve(&slots[i], sizes[i], "block");
        ASSERT_NE(slots[i], nullptr);
        EXPECT_EQ((uintptr_t)slots[i] % 32, 0u) << sizes[i];
        for (int32_t b = 0; b < sizes[i]; b++) ASSERT_EQ(slots[i][b], 0) << sizes[i];
        memset(slots[i], 0xAB, (size_t)sizes[i]);   // the whole size is usable
        total += sizes[i];
    }
    EXPECT_EQ(zrsystemstate.reservecount, (int32_t)slots.size());
    // The total counts the sizes as asked for, without padding: here 104193 bytes.
    EXPECT_EQ(zrsystemstate.reservedbytes, total);

    // By reference, since the release sets the slot itself to null.
    for (auto& slot : slots) {
        zrsystem_release(&slot);
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(zrsystemstate.reservecount, 0);
    EXPECT_EQ(zrsystemstate.reservedbytes, 0);
    EXPECT_EQ(zrsystem_logtextlength, 0);   // no error lines

    // Releasing an empty slot does nothing.
    float* none = nullptr;
    zrsystem_release(&none);
    EXPECT_EQ(zrsystem_logtextlength, 0);
}

TEST_F(Reserve, ReservingThroughAFullSlotReplacesTheBlock)
{
    int32_t* other = nullptr;
    int32_t* slot = nullptr;
    zrsystem_reserve(&other, 64, "other");
    zrsystem_reserve(&slot, 100, "first");
    // The slot still holds the 100 bytes, which are released first, so 64 + 300 = 364 bytes in 2
    // blocks remain.
    zrsystem_reserve(&slot, 300, "second");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(zrsystemstate.reservecount, 2);
    EXPECT_EQ(zrsystemstate.reservedbytes, 364);
    EXPECT_EQ(zrsystem_logtextlength, 0);
    // The report ends with a shutdown line, so the last block is on the second line from the end.
    zrsystem_reportreserves();
    // The second block takes the entry the first one left, after "other".
    EXPECT_STREQ(zrsystem_loglinefromend(3), "zrsystem:  other=64 bytes");
    EXPECT_STREQ(zrsystem_loglinefromend(2), "zrsystem:  second=300 bytes");
    zrsystem_release(&slot);
    zrsystem_release(&other);
}

TEST_F(Reserve, ShutdownReport)
{
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    void* d = nullptr;
    std::string longtag(100, 't');
    zrsystem_reserve(&a, 10, "textures");
    // A null tag is listed as "noname".
    zrsystem_reserve(&b, 0, nullptr);   // size 0 takes an entry too
    zrsystem_reserve(&c, 20, longtag.c_str());
    zrsystem_reserve(&d, 30, "gone");
    EXPECT_NE(b, nullptr);
    zrsystem_release(&d);
    // Clears the log so that the file compared below holds the report alone.
    zrsystem_resetlog();

    zrsystem_reportreserves();
    // Tags are cut to 63 characters, and the block released earlier is not listed: 10 + 0 + 20 =
    // 30 bytes.
    std::string expected = "zrsystem:  3 memory blocks:\n"
                           "zrsystem:  textures=10 bytes\n"
                           "zrsystem:  noname=0 bytes\n"
                           "zrsystem:  " + std::string(63, 't') + "=20 bytes\n"
                           "zrsystem:  shutdown, 3 memory blocks left using 30 bytes\n";
    EXPECT_EQ(zrtest_readfile("zr.log"), expected);
    zrsystem_release(&a);
    zrsystem_release(&b);
    zrsystem_release(&c);
}

TEST_F(Reserve, ReleasingABlockTheTableDoesNotHoldIsAnError)
{
    char* slot = nullptr;
    zrsystem_reserve(&slot, 50, "x");
    char* copy = slot;
    zrsystem_release(&slot);

    // A stale copy of a released block, and a pointer that never was a reserve.
    char local[8];
    char* foreign = local;
    for (char** p : {&copy, &foreign}) {
        char* before = *p;
        zrsystem_resetlog();
        zrsystem_release(p);
        EXPECT_EQ(lastline(), "zrsystem:  ERROR, unable to release memory");
        // A failed release leaves the pointer as it was, unlike a successful one.
        EXPECT_EQ(*p, before);
    }
    EXPECT_EQ(zrsystemstate.reservecount, 0);
    EXPECT_EQ(zrsystemstate.reservedbytes, 0);
}

TEST_F(Reserve, FullTableRefusesFurtherReserves)
{
    std::vector<void*> slots(zrsystem_maxreserves, nullptr);
    for (auto& slot : slots) zrsystem_reserve(&slot, 1, "many");
    EXPECT_EQ(zrsystemstate.reservecount, zrsystem_maxreserves);
    EXPECT_EQ(zrsystem_logtextlength, 0);

    void* extra = nullptr;
    zrsystem_reserve(&extra, 16, "extra");
    EXPECT_EQ(lastline(), "zrsystem:  ERROR, too many reserves");
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(zrsystemstate.reservecount, zrsystem_maxreserves);
    // Each block has 1 byte, so bytes and blocks are the same number; the refused 16 bytes were
    // not added.
    EXPECT_EQ(zrsystemstate.reservedbytes, zrsystem_maxreserves);

    // A freed entry is taken again.
    zrsystem_release(&slots[1234]);
    zrsystem_reserve(&extra, 16, "extra");
    EXPECT_NE(extra, nullptr);
    // The table entry now belongs to extra's block, so the pointer is put in the list for the loop
    // to release it.
    slots[1234] = extra;
    for (auto& slot : slots) zrsystem_release(&slot);
    EXPECT_EQ(zrsystemstate.reservecount, 0);
    EXPECT_EQ(zrsystemstate.reservedbytes, 0);
}

TEST_F(Reserve, NegativeSizeTakesNoEntry)
{
    void* slot = nullptr;
    zrsystem_reserve(&slot, 40, "old");
    zrsystem_reserve(&slot, -5, "bad");
    EXPECT_EQ(slot, nullptr);   // the old block was released first
    EXPECT_EQ(lastline(), "zrsystem:  ERROR, unable to reserve -5 bytes for bad");
    EXPECT_EQ(zrsystemstate.reservecount, 0);
    EXPECT_EQ(zrsystemstate.reservedbytes, 0);
    zrsystem_resetlog();
    zrsystem_reportreserves();
    // An empty table still gives two lines, this heading and the shutdown line.
    EXPECT_STREQ(zrsystem_loglinefromend(2), "zrsystem:  0 memory blocks:");
}
