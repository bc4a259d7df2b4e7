// Clocks: the microsecond clock that frame timing rests on, and the processor's time-stamp
// counter for measuring the processor clock.
#include <time.h>

#include "engine/system/zrsystem.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

void zrsystem_inittimer()
{
    // The counter is kept in microseconds, so its frequency is fixed.
    zrsystemstate.perffrequency = 1000000;
}

uint32_t zrsystem_microseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Straight to microseconds: scaling a tick count by 10^6 first would overflow after
    // days of uptime.
    zrsystemstate.perfcounter = (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
    return (uint32_t)zrsystemstate.perfcounter;
}

static uint64_t zrsystem_timestamp()
{
#if defined(__x86_64__) || defined(__i386__)
    // CPUID first, so that no earlier instruction is still in flight when the counter is read.
    unsigned int a, b, c, d;
    __cpuid(0, a, b, c, d);
    (void)a; (void)b; (void)c; (void)d;
    return __rdtsc();
#else
    // No time-stamp counter here: nanoseconds stand in for its ticks.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
#endif
}

void zrsystem_timestampstart(uint64_t* start)
{
    if (start) *start = zrsystem_timestamp();
}

uint32_t zrsystem_timestampelapsed(const uint64_t* start)
{
    if (!start) return 0;
    return (uint32_t)(zrsystem_timestamp() - *start);
}

uint32_t zrsystem_timestamplow() { return (uint32_t)zrsystem_timestamp(); }
