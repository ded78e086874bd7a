// The frame hit test's arithmetic: the bands at a DPI from the skin's values
// or the system frame, and the band or corner under a point.
#include <gtest/gtest.h>

#include "skin/core/XFrameHitTest.h"

namespace {

struct BandsCase {
    const char* name;
    int dpi;
    uint32_t frameWidth, frameHeight, cornerSize;
    int systemX, systemY;
    XFrameBands expected;
};

TEST(FrameBandsAt, SkinValuesOrTheSystemFrameScaledByDpi) {
    const BandsCase cases[] = {
        {"system frame, 16 corners", 96, 0, 0, 0, 4, 4, {4, 4, 4, 16}},
        {"system frame at 144", 144, 0, 0, 0, 4, 5, {4, 5, 5, 24}},
        {"system frame capped at 8", 96, 0, 0, 0, 12, 20, {8, 8, 8, 16}},
        {"FrameHeight alone is ignored", 96, 0, 30, 0, 4, 4, {4, 4, 4, 16}},
        {"skin frame", 96, 6, 30, 0, 4, 4, {6, 6, 30, 16}},
        {"skin frame at 192", 192, 6, 30, 10, 4, 4, {12, 12, 60, 20}},
        {"skin frame, no top band", 96, 5, 0, 0, 4, 4, {5, 5, 0, 16}},
        {"corner only", 120, 0, 0, 20, 4, 4, {4, 4, 4, 25}},
    };
    for (const BandsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const XFrameBands b = FrameBandsAt(c.dpi, c.frameWidth, c.frameHeight, c.cornerSize, c.systemX, c.systemY);
        EXPECT_EQ(b.side, c.expected.side);
        EXPECT_EQ(b.bottom, c.expected.bottom);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.corner, c.expected.corner);
    }
}

struct HitCase {
    POINT point;
    int expected;
};

// A 400 x 300 skin with 4-pixel sides and bottom, a 30-pixel top band and
// 16-pixel corners.
TEST(FrameHitTest, CornersThenBandsThenInside) {
    const XFrameBands bands{4, 4, 30, 16};
    const HitCase cases[] = {
        {{0, 0}, HTTOPLEFT},
        {{4, 16}, HTTOPLEFT},       // the side band up to the corner's reach
        {{16, 4}, HTTOPLEFT},       // the top edge's corner part
        {{5, 16}, HTTOP},           // past the side band: the top band
        {{17, 4}, HTTOP},
        {{396, 10}, HTTOPRIGHT},
        {{384, 4}, HTTOPRIGHT},
        {{383, 5}, HTTOP},
        {{384, 284}, HTBOTTOMRIGHT},  // a square corner
        {{383, 299}, HTBOTTOM},
        {{399, 283}, HTRIGHT},
        {{4, 284}, HTBOTTOMLEFT},
        {{16, 296}, HTBOTTOMLEFT},
        {{17, 296}, HTBOTTOM},
        {{200, 30}, HTTOP},
        {{200, 31}, 0},
        {{200, 296}, HTBOTTOM},
        {{4, 150}, HTLEFT},
        {{5, 150}, 0},
        {{396, 150}, HTRIGHT},
        {{395, 150}, 0},
        {{200, 150}, 0},
        {{-20, 150}, HTLEFT},      // outside the skin: the nearest band
        {{200, 500}, HTBOTTOM},
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(FrameHitTest(400, 300, c.point, bands), c.expected) << c.point.x << "," << c.point.y;
}

}  // namespace
