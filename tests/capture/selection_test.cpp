// Region selection on a frozen picture, with its zoom window, driven by
// mouse messages (the real cursor moved along) while the dialog runs modally.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "OwnerWindow.h"
#include "capture/CSelectionDlg.h"
#include "capture/CZoomWnd.h"
#include "foundation/XOwners.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimerScript.h"

namespace {

using nftest::OwnerWindow;
using nftest::PumpMessages;
using nftest::TimerScript;

constexpr RECT kScreen{0, 0, 640, 480};

// A picture whose every pixel differs from its neighbours and stays above
// the darkening step.
uint32_t SourceColour(int x, int y) {
    const uint32_t b = 40 + x % 200, g = 40 + y % 200, r = 100 + (x + y) % 100;
    return 0xFF000000u | (b << 16) | (g << 8) | r;  // 0xAABBGGRR
}
void FillSource(XBitmap& bmp) {
    ASSERT_TRUE(bmp.Create(kScreen.right, kScreen.bottom, 32));
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) bmp.SetPixel(x, y, SourceColour(x, y));
}
COLORREF Bright(int x, int y) { return SourceColour(x, y) & 0xFFFFFF; }
COLORREF Dark(int x, int y) {
    const COLORREF c = Bright(x, y);
    return RGB(GetRValue(c) - 30, GetGValue(c) - 30, GetBValue(c) - 30);
}
LPARAM Pt(int x, int y) { return MAKELPARAM(x, y); }

// Mouse messages for the dialog, with the real cursor moved there first:
// the system's own mouse messages then tell the same position.
void Send(HWND d, UINT msg, int x, int y) {
    ::SetCursorPos(x, y);
    ::PostMessageW(d, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, Pt(x, y));
}
void Down(HWND d, int x, int y) { Send(d, WM_LBUTTONDOWN, x, y); }
void Move(HWND d, int x, int y) { Send(d, WM_MOUSEMOVE, x, y); }
void Up(HWND d, int x, int y) { Send(d, WM_LBUTTONUP, x, y); }

// Reads a pixel of the window once any pending paint is done. A step can run
// before the dialog is on screen, when its DC has nothing to read yet
// (CLR_INVALID): give it up to a second.
COLORREF PixelOf(HWND w, int x, int y) {
    COLORREF c = CLR_INVALID;
    for (int i = 0; i < 50 && c == CLR_INVALID; ++i) {
        if (i) ::Sleep(20);
        ::UpdateWindow(w);
        XWindowDC dc(w);
        c = ::GetPixel(dc, x, y);
    }
    return c;
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        FillSource(source_);
        ASSERT_TRUE(owner_.Create(RECT{700, 100, 900, 250}));
    }
    // Runs the dialog with the steps, from when it is on screen; each gets
    // the dialog window.
    INT_PTR Run(CSelectionDlg& dlg, std::vector<std::function<void(HWND)>> steps) {
        std::vector<std::function<void()>> wrapped;
        for (auto& s : steps) wrapped.push_back([&dlg, s] { s(dlg.hwnd()); });
        // A safety net: a dialog still open at the end is cancelled.
        wrapped.push_back([&dlg] { ::PostMessageW(dlg.hwnd(), WM_RBUTTONUP, 0, 0); });
        TimerScript script(std::move(wrapped), 40, [&dlg] { return dlg.hwnd() && ::IsWindowVisible(dlg.hwnd()); });
        return dlg.DoModal(owner_.hwnd());
    }
    XBitmap source_;
    OwnerWindow owner_;
};

TEST_F(Selection, DragDownRightShowsTheBandBrightWithARedOutline) {
    CSelectionDlg dlg(&source_, kScreen, ::LoadCursorW(nullptr, IDC_CROSS));
    const INT_PTR result = Run(dlg, {
        [&](HWND d) {
            RECT r{};
            ::GetWindowRect(d, &r);
            EXPECT_TRUE(::EqualRect(&r, &kScreen));
            EXPECT_TRUE(::GetWindowLongPtrW(d, GWL_EXSTYLE) & WS_EX_TOPMOST);
            HWND zoom = dlg.zoomWindow();
            ASSERT_TRUE(zoom);
            EXPECT_EQ(::GetParent(zoom), d);
            EXPECT_FALSE(::IsWindowEnabled(zoom));
            // The picture is the darkened source.
            EXPECT_EQ(PixelOf(d, 500, 50), Dark(500, 50));
            Move(d, 100, 100);
            Down(d, 100, 100);
            Move(d, 200, 150);
        },
        [&](HWND d) {
            EXPECT_EQ(PixelOf(d, 150, 125), Bright(150, 125));  // inside
            EXPECT_EQ(PixelOf(d, 100, 120), RGB(255, 0, 0));    // left edge
            EXPECT_EQ(PixelOf(d, 200, 150), RGB(255, 0, 0));    // bottom-right corner, inclusive
            EXPECT_EQ(PixelOf(d, 201, 120), Dark(201, 120));    // just outside
            EXPECT_EQ(PixelOf(d, 150, 99), Dark(150, 99));
            RECT z{};
            ::GetWindowRect(dlg.zoomWindow(), &z);
            EXPECT_EQ(z.left, 220);
            EXPECT_EQ(z.top, 170);
            EXPECT_EQ(z.right - z.left, 200);
            Up(d, 200, 150);
        },
    });
    EXPECT_EQ(result, IDOK);
    const RECT expectedSelection{100, 100, 200, 150};
    const RECT expectedBand{100, 100, 201, 151};
    EXPECT_TRUE(::EqualRect(&dlg.selection(), &expectedSelection));
    EXPECT_TRUE(::EqualRect(&dlg.lastBand(), &expectedBand));
}

TEST_F(Selection, ShrinkingTheBandDarkensWhatItLeaves) {
    CSelectionDlg dlg(&source_, kScreen, nullptr);
    const INT_PTR result = Run(dlg, {
        [&](HWND d) {
            Down(d, 100, 100);
            Move(d, 300, 300);
        },
        [&](HWND d) {
            ASSERT_EQ(PixelOf(d, 250, 250), Bright(250, 250));
            Move(d, 150, 150);
        },
        [&](HWND d) {
            // (The zoom window now covers 170..370 on both axes.)
            EXPECT_EQ(PixelOf(d, 250, 120), Dark(250, 120));
            EXPECT_EQ(PixelOf(d, 120, 250), Dark(120, 250));
            EXPECT_EQ(PixelOf(d, 300, 120), Dark(300, 120));  // the old right edge
            EXPECT_EQ(PixelOf(d, 120, 300), Dark(120, 300));  // the old bottom edge
            EXPECT_EQ(PixelOf(d, 149, 149), Bright(149, 149));
            EXPECT_EQ(PixelOf(d, 150, 130), RGB(255, 0, 0));
            // Then over the starting point to the top-left.
            Move(d, 60, 70);
        },
        [&](HWND d) {
            // (The zoom window now covers 80..280 by 90..290.)
            EXPECT_EQ(PixelOf(d, 70, 80), Bright(70, 80));
            EXPECT_EQ(PixelOf(d, 100, 75), RGB(255, 0, 0));  // the start is the new right edge
            EXPECT_EQ(PixelOf(d, 60, 85), RGB(255, 0, 0));
            Up(d, 60, 70);
        },
    });
    EXPECT_EQ(result, IDOK);
    const RECT expected{100, 100, 60, 70};  // not normalised
    EXPECT_TRUE(::EqualRect(&dlg.selection(), &expected));
}

TEST_F(Selection, EndsByButtonsAndEscapeButNotByEnter) {
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR expected;
        RECT selection;
    } cases[] = {
        {"click without moving", [](HWND d) {
             Down(d, 50, 60);
             Up(d, 50, 60);
         }, IDOK, {50, 60, 50, 60}},
        {"right button", [](HWND d) { ::PostMessageW(d, WM_RBUTTONUP, 0, Pt(50, 60)); }, IDCANCEL, {}},
        {"Esc", [](HWND d) {
             ::PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 0);
             ::PostMessageW(d, WM_KEYUP, VK_ESCAPE, 0);
         }, IDCANCEL, {}},
    };
    for (const Case& c : cases) {
        CSelectionDlg dlg(&source_, kScreen, nullptr);
        EXPECT_EQ(Run(dlg, {c.act}), c.expected) << c.what;
        EXPECT_TRUE(::EqualRect(&dlg.selection(), &c.selection)) << c.what;
    }

    // Without a picture there is nothing to select from.
    XBitmap empty;
    CSelectionDlg nothing(&empty, kScreen, nullptr);
    EXPECT_EQ(nothing.DoModal(owner_.hwnd()), IDCANCEL);

    CSelectionDlg dlg(&source_, kScreen, nullptr);
    bool stillOpen = false;
    const INT_PTR result = Run(dlg, {
        [](HWND d) {
            ::PostMessageW(d, WM_KEYDOWN, VK_RETURN, 0);
            ::PostMessageW(d, WM_KEYUP, VK_RETURN, 0);
            ::PostMessageW(d, WM_COMMAND, IDOK, 0);
            ::PostMessageW(d, WM_KEYDOWN, 'A', 0);
        },
        [&](HWND d) {
            stillOpen = d && ::IsWindowVisible(d);
            ::PostMessageW(d, WM_RBUTTONUP, 0, 0);
        },
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Selection, ZoomWindowKeepsBesideThePointer) {
    const RECT down{0, 0, 0, 0};
    const RECT upLeft{300, 300, 250, 250};  // dragged up and left
    struct Case {
        const char* what;
        int x, y;
        bool dragging;
        RECT selection;
        POINT expected;
    } cases[] = {
        {"below right", 100, 100, false, down, {120, 120}},
        {"near the right edge", 600, 100, false, down, {380, 120}},
        {"near the bottom edge", 100, 400, false, down, {120, 180}},
        {"near both", 600, 400, false, down, {380, 180}},
        {"dragging up-left", 300, 300, true, upLeft, {80, 80}},
        {"dragging up-left near the top", 300, 100, true, upLeft, {80, 120}},
        {"dragging up-left near the left", 100, 300, true, upLeft, {120, 80}},
        {"not dragging: the selection does not count", 300, 200, false, upLeft, {320, 220}},
    };
    for (const Case& c : cases) {
        const POINT p = CSelectionDlg::ZoomPosition(c.x, c.y, c.dragging, c.selection, 640, 480);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }

    // The same, live: dragging towards the top-left.
    CSelectionDlg dlg(&source_, kScreen, nullptr);
    RECT zoom{};
    Run(dlg, {
        [](HWND d) {
            Down(d, 400, 400);
            Move(d, 300, 300);
        },
        [&](HWND d) {
            ::GetWindowRect(dlg.zoomWindow(), &zoom);
            Up(d, 300, 300);
        },
    });
    EXPECT_EQ(zoom.left, 80);
    EXPECT_EQ(zoom.top, 80);
}

TEST_F(Selection, ZoomImageEnlargesThreeTimesWithACrosshair) {
    CZoomWnd zoom;
    ASSERT_TRUE(zoom.Create(owner_.hwnd(), &source_));
    const XBitmap& img = zoom.image();
    ASSERT_EQ(img.width, 200);
    ASSERT_EQ(img.height, 200);
    auto px = [&](int x, int y) { return img.GetPixel(x, y) & 0xFFFFFF; };
    auto src = [&](int x, int y) { return source_.GetPixel(x, y) & 0xFFFFFF; };
    const uint32_t white = 0xFFFFFF, grey = 0xC8C8C8;

    zoom.BuildZoomImage(100, 100);  // the source from (67, 67)
    EXPECT_EQ(px(3, 3), src(68, 68));
    EXPECT_EQ(px(5, 5), src(68, 68));
    EXPECT_EQ(px(150, 50), src(117, 83));
    EXPECT_EQ(px(50, 100), src(83, 100) ^ 0xC8C8C8);   // crosshair row
    EXPECT_EQ(px(40, 102), src(80, 101) ^ 0xC8C8C8);
    EXPECT_EQ(px(100, 50), src(100, 83) ^ 0xC8C8C8);   // crosshair column
    EXPECT_EQ(px(101, 101), src(100, 100));            // both: inverted twice
    EXPECT_EQ(px(198, 50), white);                     // past the 66 x 66 blocks
    EXPECT_EQ(px(0, 50), grey);                        // the edge
    EXPECT_EQ(px(199, 120), grey);
    EXPECT_EQ(px(120, 199), grey);

    zoom.BuildZoomImage(10, 10);  // the source from (-23, -23)
    EXPECT_EQ(px(30, 30), white);  // off the source: checkerboard
    EXPECT_EQ(px(35, 30), grey);
    EXPECT_EQ(px(69, 69), src(0, 0));
    EXPECT_EQ(px(71, 71), src(0, 0));
    EXPECT_EQ(px(72, 71), src(1, 0));
}

}  // namespace
