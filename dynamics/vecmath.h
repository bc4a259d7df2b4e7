// Vector and matrix arithmetic of the dynamics: vec3 and 4 x 4 column-major float matrices of
// which only the rotation part is used.
#pragma once

#include "dynamics/parts.h"

#include <cmath>

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(float k, vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline vec3& operator+=(vec3& a, vec3 b) { return a = a + b; }
inline vec3& operator-=(vec3& a, vec3 b) { return a = a - b; }

inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
inline bool vecfinite(vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// m v for a column-major matrix, without translation.
inline vec3 MatrixTurn(const float* m, vec3 v)
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The matrix whose first three rows are r0, r1, r2; fourth row and column (0, 0, 0, 1).
inline void MatrixFromRows(float* m, vec3 r0, vec3 r1, vec3 r2)
{
    const vec3 rows[3] = {r0, r1, r2};
    for (int i = 0; i < 16; i++) m[i] = 0;
    for (int r = 0; r < 3; r++) {
        m[0 * 4 + r] = rows[r].x;
        m[1 * 4 + r] = rows[r].y;
        m[2 * 4 + r] = rows[r].z;
    }
    m[15] = 1;
}
