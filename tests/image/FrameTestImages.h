#pragma once
// Unique-colour images and a per-pixel check for the frame-drawing tests.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include "image/XBitmap.h"

namespace frametest {

constexpr uint32_t kUntouched = 0x00ABCDEF;

inline uint32_t Unique(int x, int y) {
    return 0xFF400000u | (static_cast<uint32_t>(y + 1) << 8) | static_cast<uint32_t>(x + 1);
}

inline void MakeUnique(XBitmap& b, int w, int h) {
    ASSERT_TRUE(b.Create(w, h, 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, Unique(x, y));
}

// Source coordinate of every target pixel along one axis, or -1 for a pixel
// that must stay untouched.
using AxisMap = std::function<int(int)>;

// Every target pixel is the source pixel the two maps name, or untouched.
inline void ExpectMapped(const XBitmap& target, const AxisMap& column, const AxisMap& row) {
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            const int sx = column(x), sy = row(y);
            const uint32_t expected = sx < 0 || sy < 0 ? kUntouched : Unique(sx, sy);
            ASSERT_EQ(target.GetPixel(x, y), expected) << "at " << x << "," << y;
        }
    }
}

// A nine-grid axis: first `a` pixels from the source start, last `c` pixels
// from the source end (source length n), the middle repeating `m` pixels that
// start at `a0`.
inline AxisMap NineGrid(int size, int n, int a, int m, int a0, int c) {
    return [=](int v) {
        if (v < a) return v;
        if (v >= size - c) return v - (size - c) + (n - c);
        return a0 + (v - a) % m;
    };
}

}  // namespace frametest
