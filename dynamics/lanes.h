// Four floats side by side, worked on together: each lane runs exactly the float operations a
// single value would, so a result does not depend on its lane or its neighbours.
#pragma once

#include <cmath>
#include <cstdint>

typedef float lanes __attribute__((vector_size(16)));
typedef int32_t lanemask __attribute__((vector_size(16)));   // comparisons: -1 true, 0 false
inline constexpr int LaneCount = 4;

inline lanes broadcast(float v) { return lanes{v, v, v, v}; }
inline lanes absolute(lanes v) { return lanes(lanemask(v) & 0x7fffffff); }
inline lanes squareroot(lanes v)
{
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    for (int k = 0; k < LaneCount; k++) v[k] = std::sqrt(v[k]);
    return v;
#endif
}
// Bit k set when lane k of the mask is true.
inline int lanebits(lanemask m)
{
#if defined(__SSE__)
    return __builtin_ia32_movmskps(lanes(m));
#else
    return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8);
#endif
}
// floor of finite floats: the conversion truncates toward zero, and from 2^23 up every float
// is whole.
inline lanes wholebelow(lanes x)
{
    const lanemask small = absolute(x) < broadcast(8388608.0f);
    const lanes safe = small ? x : lanes{};
    const lanes t = __builtin_convertvector(__builtin_convertvector(safe, lanemask), lanes);
    const lanes below = t > safe ? t - broadcast(1.0f) : t;
    return small ? below : x;
}
// Four vectors of four turned into four: out[i][k] = in[k][i].
inline void transpose(const lanes (&in)[4], lanes (&out)[4])
{
    const lanes t0 = __builtin_shufflevector(in[0], in[1], 0, 4, 1, 5);
    const lanes t1 = __builtin_shufflevector(in[2], in[3], 0, 4, 1, 5);
    const lanes t2 = __builtin_shufflevector(in[0], in[1], 2, 6, 3, 7);
    const lanes t3 = __builtin_shufflevector(in[2], in[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}
