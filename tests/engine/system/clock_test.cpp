#include "engine/system/zrsystem.h"

#include <time.h>

#include <type_traits>

#include <gtest/gtest.h>

static int64_t monotonicmicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

TEST(Clock, MicrosecondsAreTheMonotonicClock)
{
    zrsystem_inittimer();
    EXPECT_EQ(zrsystemstate.perffrequency, 1000000);
    int64_t before = monotonicmicroseconds();
    uint32_t reading = zrsystem_microseconds();
    int64_t after = monotonicmicroseconds();
    EXPECT_GE(zrsystemstate.perfcounter, before);
    EXPECT_LE(zrsystemstate.perfcounter, after);
    EXPECT_EQ(reading, (uint32_t)zrsystemstate.perfcounter);
}

TEST(Clock, DifferencesAcrossTheWrapAreRight)
{
    // Readings are unsigned 32-bit, so a later reading minus an earlier one is the time
    // between them even when the count wrapped in between.
    static_assert(std::is_same_v<decltype(zrsystem_microseconds()), uint32_t>);
    decltype(zrsystem_microseconds()) start = 0xFFFFFF00u, now = 0x00000100u;
    EXPECT_EQ((uint32_t)(now - start), 512u);

    uint32_t t0 = zrsystem_microseconds();
    uint32_t t1;
    do t1 = zrsystem_microseconds();
    while ((uint32_t)(t1 - t0) < 2000);
    EXPECT_LT((uint32_t)(t1 - t0), 1000000u);
}

TEST(Clock, TimeStampCounterAdvances)
{
    uint64_t start = 0;
    zrsystem_timestampstart(&start);
    uint32_t t0 = zrsystem_microseconds();
    while ((uint32_t)(zrsystem_microseconds() - t0) < 1000) {
    }
    uint32_t first = zrsystem_timestampelapsed(&start);
    uint32_t second = zrsystem_timestampelapsed(&start);
    // A millisecond is far more than one tick and far less than 2^32 of them.
    EXPECT_GT(first, 1000u);
    EXPECT_GE(second, first);
    EXPECT_EQ(zrsystem_timestampelapsed(nullptr), 0u);
    uint32_t low = zrsystem_timestamplow();
    EXPECT_NE(low, zrsystem_timestamplow());
}
