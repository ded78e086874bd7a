#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "image/XBitmap.h"

namespace {

// The widening rule of the format: sign to bit 31, the rest up by 13, x 2^112.
float HalfToFloat(uint16_t h) {
    const uint32_t bits = (static_cast<uint32_t>(h & 0x8000) << 16) | (static_cast<uint32_t>(h & 0x7FFF) << 13);
    return std::bit_cast<float>(bits) * 0x1p112f;
}

uint8_t ExpectedAlpha(float a) {
    if (a >= 1 || std::isnan(a)) return 255;
    if (a <= 0) return 0;
    return static_cast<uint8_t>(a * 255.0 + 0.5);
}

TEST(LinearToSrgb8, CurvePoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in;
        int out;
    } cases[] = {
        {0.5f, 188}, {1.0f, 255}, {7.0f, 255}, {0.0f, 0}, {-1.0f, 0}, {nan, 255},
        {0.003f, 10},  // linear segment: trunc(0.003 * 255 * 12.92 + 0.5)
        {0.0031308f, 10}, {0.18f, 118},
    };
    for (const auto& c : cases) EXPECT_EQ(XBitmap::LinearToSrgb8(c.in), c.out) << c.in;
}

TEST(ScRgbFloatToSdr8, WhiteLevelChannelOrderAndAlpha) {
    // R, G, B, A in; B, G, R, A out.
    const float src[3][4] = {
        {203.0f / 80, 203.0f / 80, 203.0f / 80, 1.0f},
        {0.5f * 203 / 80, 0.0f, -2.0f, 0.5f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    uint8_t out[3][4] = {};
    XBitmap::ScRgbFloatToSdr8(3, 1, src, sizeof src, out, sizeof out, 203.0f);
    EXPECT_EQ((std::vector<int>{out[0][0], out[0][1], out[0][2], out[0][3]}), (std::vector<int>{255, 255, 255, 255}));
    // Alpha is scaled, not curve-encoded: 0.5 is 128, not 188.
    EXPECT_EQ((std::vector<int>{out[1][0], out[1][1], out[1][2], out[1][3]}), (std::vector<int>{0, 0, 188, 128}));
    EXPECT_EQ((std::vector<int>{out[2][0], out[2][1], out[2][2], out[2][3]}), (std::vector<int>{0, 0, 0, 0}));
}

// The fast path (threshold search) must equal the curve for every input;
// floats are sampled densely over [0, 1.1], above and below each level.
TEST(ScRgbFloatToSdr8, MatchesTheCurveEverywhere) {
    for (float white : {80.0f, 203.0f}) {
        std::vector<float> src;
        for (uint32_t bits = 0; bits <= std::bit_cast<uint32_t>(1.1f); bits += 1021) src.push_back(std::bit_cast<float>(bits));
        // The first float of each output level and its neighbours.
        for (int level = 1; level < 256; ++level) {
            uint32_t lo = 0, hi = std::bit_cast<uint32_t>(1.0f);
            while (hi - lo > 1) {
                const uint32_t mid = lo + (hi - lo) / 2;
                (XBitmap::LinearToSrgb8(std::bit_cast<float>(mid)) >= level ? hi : lo) = mid;
            }
            for (uint32_t b : {hi - 1, hi, hi + 1}) src.push_back(std::bit_cast<float>(b) * (white / 80.0f));
        }
        for (float v : {-0.0f, -1e-30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
            src.push_back(v);
        while (src.size() % 4) src.push_back(0.25f);
        const int pixels = static_cast<int>(src.size() / 4);
        const int width = 1024, rows = (pixels + width - 1) / width;
        src.resize(static_cast<size_t>(width) * rows * 4, 0.5f);
        std::vector<uint8_t> out(static_cast<size_t>(width) * rows * 4);
        XBitmap::ScRgbFloatToSdr8(width, rows, src.data(), width * 16, out.data(), width * 4, white);
        const float k = white / 80.0f;
        for (size_t p = 0; p < src.size() / 4; ++p) {
            const float* s = &src[p * 4];
            ASSERT_EQ(out[p * 4 + 0], XBitmap::LinearToSrgb8(s[2] / k)) << s[2] << " white " << white;
            ASSERT_EQ(out[p * 4 + 1], XBitmap::LinearToSrgb8(s[1] / k)) << s[1];
            ASSERT_EQ(out[p * 4 + 2], XBitmap::LinearToSrgb8(s[0] / k)) << s[0];
            ASSERT_EQ(out[p * 4 + 3], ExpectedAlpha(s[3])) << s[3];
        }
    }
}

// Every half value in every channel, on an image large enough to be split
// over threads, with a padded target stride.
TEST(ScRgbHalfToSdr8, EveryHalfValueInEveryChannel) {
    const int width = 700, rows = 800;  // 560,000 pixels
    const ptrdiff_t targetStride = width * 4 + 12;
    std::vector<uint16_t> src(static_cast<size_t>(width) * rows * 4);
    for (size_t p = 0; p < src.size() / 4; ++p)
        for (size_t c = 0; c < 4; ++c) src[p * 4 + c] = static_cast<uint16_t>(p * 40503u + c * 12345u);
    std::vector<uint8_t> out(static_cast<size_t>(targetStride) * rows, 0xEE);
    const float white = 240.0f, k = white / 80.0f;
    XBitmap::ScRgbHalfToSdr8(width, rows, src.data(), width * 8, out.data(), targetStride, white);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t* s = &src[(static_cast<size_t>(y) * width + x) * 4];
            const uint8_t* d = &out[y * targetStride + x * 4];
            ASSERT_EQ(d[0], XBitmap::LinearToSrgb8(HalfToFloat(s[2]) / k)) << std::hex << s[2];
            ASSERT_EQ(d[1], XBitmap::LinearToSrgb8(HalfToFloat(s[1]) / k)) << std::hex << s[1];
            ASSERT_EQ(d[2], XBitmap::LinearToSrgb8(HalfToFloat(s[0]) / k)) << std::hex << s[0];
            ASSERT_EQ(d[3], ExpectedAlpha(HalfToFloat(s[3]))) << std::hex << s[3];
        }
        ASSERT_EQ(out[y * targetStride + width * 4], 0xEE) << "padding written in row " << y;
    }
    // The pattern reaches all 65536 values in each channel.
    std::vector<bool> seen(65536);
    for (size_t i = 0; i < src.size(); i += 4) seen[src[i]] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 65536);
}

TEST(ScRgbHalfToSdr8, HalfAlphaOneIsOpaqueAtAnyWhite) {
    const uint16_t px[4] = {0x3C00, 0x3C00, 0x3C00, 0x3C00};  // 1.0 everywhere
    for (float white : {80.0f, 203.0f, 1000.0f}) {
        uint8_t out[4] = {};
        XBitmap::ScRgbHalfToSdr8(1, 1, px, 8, out, 4, white);
        EXPECT_EQ(out[3], 255) << white;
        EXPECT_EQ(out[0], XBitmap::LinearToSrgb8(1.0f / (white / 80.0f))) << white;
    }
}

// The UI thread and a saving worker may convert with different white levels
// at the same time: each call must use its own level.
TEST(ScRgbHalfToSdr8, ConcurrentWhiteLevelsDoNotMix) {
    std::vector<uint16_t> src(256 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(0x3000 + i * 3);
    auto run = [&](float white, bool* ok) {
        const float k = white / 80.0f;
        std::vector<uint8_t> out(256 * 4);
        for (int round = 0; round < 300 && *ok; ++round) {
            XBitmap::ScRgbHalfToSdr8(256, 1, src.data(), 0, out.data(), 0, white);
            for (int x = 0; x < 256; ++x)
                if (out[x * 4] != XBitmap::LinearToSrgb8(HalfToFloat(src[x * 4 + 2]) / k)) *ok = false;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(run, 100.0f, &ok1), t2(run, 300.0f, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
