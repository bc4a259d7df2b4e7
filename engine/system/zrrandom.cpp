// Random numbers: L'Ecuyer's combined generator with a Bays-Durham shuffle (ran2 of
// Numerical Recipes in C, 2nd edition), seeded once from the time-stamp counter.
#include "engine/system/zrsystem.h"

enum : int32_t {
    zrrandom_m1 = 2147483563, zrrandom_a1 = 40014, zrrandom_q1 = 53668, zrrandom_r1 = 12211,
    zrrandom_m2 = 2147483399, zrrandom_a2 = 40692, zrrandom_q2 = 52774, zrrandom_r2 = 3791,
    zrrandom_tablesize = 32,
    zrrandom_div = 1 + (zrrandom_m1 - 1) / zrrandom_tablesize,   // 67108862
};
static const double zrrandom_scale = 4.6566134e-10;       // about 1 / m1
static const double zrrandom_highest = 1.0 - 1.2e-7;     // keeps every draw below 1

struct zrrandomstate_t {
    int32_t state1;   // 1 .. m1 - 1
    int32_t state2;   // 1 .. m2 - 1
    int32_t last;
    int32_t table[zrrandom_tablesize];
};
static zrrandomstate_t zrrandomstate;

// One step of a multiplicative generator by Schrage's method: a * s mod m without overflow.
static int32_t zrrandom_step(int32_t s, int32_t a, int32_t m, int32_t q, int32_t r)
{
    int32_t k = s / q;
    s = a * (s - k * q) - k * r;
    if (s < 0) s += m;
    return s;
}

void zrsystem_seedrandom(int32_t seed)
{
    if (seed < 1) seed = 1;   // a zero state would stay zero for ever
    zrrandomstate.state1 = seed;
    zrrandomstate.state2 = seed;
    for (int32_t j = zrrandom_tablesize + 7; j >= 0; j--) {
        zrrandomstate.state1 =
            zrrandom_step(zrrandomstate.state1, zrrandom_a1, zrrandom_m1, zrrandom_q1, zrrandom_r1);
        if (j < zrrandom_tablesize) zrrandomstate.table[j] = zrrandomstate.state1;
    }
    zrrandomstate.last = zrrandomstate.table[0];
}

void zrsystem_initrandom()
{
    int32_t seed = (int32_t)(zrsystem_timestamplow() >> 1);
    if (seed < 1) seed = 1;
    zrsystem_log("zrsystem:  init random with %d\n", seed);
    zrsystem_seedrandom(seed);
}

float zrsystem_random()
{
    zrrandomstate_t& r = zrrandomstate;
    r.state1 = zrrandom_step(r.state1, zrrandom_a1, zrrandom_m1, zrrandom_q1, zrrandom_r1);
    r.state2 = zrrandom_step(r.state2, zrrandom_a2, zrrandom_m2, zrrandom_q2, zrrandom_r2);
    int32_t j = r.last / zrrandom_div;
    r.last = r.table[j] - r.state2;
    r.table[j] = r.state1;
    if (r.last < 1) r.last += zrrandom_m1 - 1;
    float value = (float)(zrrandom_scale * r.last);
    if (value > zrrandom_highest) return (float)zrrandom_highest;
    return value;
}
