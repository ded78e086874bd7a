#pragma once
// Integer arithmetic of the layout: floats truncate into ints and sums run in
// 64 bits, both saturating, so huge skin values clamp instead of wrapping.
#include <windows.h>
#include <climits>
#include <cstdint>

namespace layoutmath {

// int64 clamped into the int range.
inline int Sat(int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// A float truncated toward zero into the int range; NaN gives 0.
inline int Trunc(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(f);
}

// a * b / c rounded half away from zero, as MulDiv does, but saturating
// instead of failing with -1. c must not be 0.
inline int MulDivRound(int a, int b, int c) {
    const int64_t p = int64_t(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const uint64_t ap = p < 0 ? uint64_t(-p) : uint64_t(p);
    const uint64_t ac = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
    const uint64_t q = (ap + ac / 2) / ac;
    return Sat(negative ? -int64_t(q) : int64_t(q));
}

// a * b / c truncated toward zero, saturating.
inline int MulDivTrunc(int a, int b, int c) { return Sat(int64_t(a) * b / c); }

inline int Width(const RECT& r) { return Sat(int64_t(r.right) - r.left); }
inline int Height(const RECT& r) { return Sat(int64_t(r.bottom) - r.top); }

}  // namespace layoutmath
