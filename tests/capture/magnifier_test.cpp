// The cursor magnifier: placement beside the cursor, the enlarged screen
// with frame and mask, and fading out.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "OwnerWindow.h"
#include "capture/CMagnifyWnd.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XOwners.h"
#include "image/XLibPng.h"
#include "tests/support/TestSupport.h"

namespace {

using nftest::OwnerWindow;
using nftest::PumpMessages;
using nftest::PumpMessagesUntil;

bool WritePng(const std::wstring& path, XBitmap& image) {
    XFileWriteStream out;
    if (!out.Open(path.c_str())) return false;
    XLibPng png;
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    const bool ok = png.Encode(image, out, options);
    return out.Close() && ok;
}

// BGRA of the canvas pixel.
struct Px {
    int b, g, r, a;
};
Px At(const XBitmap& image, int x, int y) {
    const uint8_t* p = image.Row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// A popup filled with one colour.
class ColourWindow {
public:
    // Registration fails harmlessly after the first window, and the existing class is used.
    ColourWindow(const RECT& r, COLORREF colour) : brush_(::CreateSolidBrush(colour)) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfTestColour";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"NfTestColour", L"", WS_POPUP | WS_VISIBLE,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr,
                                 nullptr);
        ::SetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush_.get()));
        ::InvalidateRect(hwnd, nullptr, TRUE);
        ::UpdateWindow(hwnd);
        PumpMessages(100);
    }
    // The brush member is destroyed after this body runs, so it outlives the window.
    ~ColourWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd = nullptr;

private:
    XBrushHandle brush_;
};

class Magnifier : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(owner_.Create(RECT{100, 100, 300, 250})); }
    // The magnifier as the frame window sets it up, without frame or mask.
    bool CreatePlain() {
        // A zoom of 5 and empty paths give a window with no frame, mask or pattern.
        magnifier_.smooth = 0;
        magnifier_.zoom = 5;
        return magnifier_.Create(owner_.hwnd(), L"", L"", L"");
    }
    OwnerWindow owner_;
    CMagnifyWnd magnifier_;
    nftest::TempDir dir_;
};

// PlaceBeside takes the cursor, the work area, two 10-pixel gaps and a 300 x 300 size. At (1900,
// 1060) below-right would end at 2210, so the window goes above-left: right = 1900 - 10 = 1890 and
// bottom = 1050. At (2500, 1500) the point is first clamped to (1920, 1080), giving right 1910 and
// bottom 1070.
TEST(MagnifierPlacement, FirstCandidateThatFitsTheWorkArea) {
    const RECT area{0, 0, 1920, 1080};
    struct Case {
        const char* what;
        POINT p;
        RECT expected;
    } cases[] = {
        {"room below right", {500, 400}, {510, 410, 810, 710}},
        {"bottom-right corner: above left", {1900, 1060}, {1590, 750, 1890, 1050}},
        {"bottom-left corner: above right", {100, 1060}, {110, 750, 410, 1050}},
        {"top-right corner: below left without a test", {1900, 50}, {1590, 60, 1890, 360}},
        {"outside the area: clamped first", {2500, 1500}, {1610, 770, 1910, 1070}},
    };
    for (const Case& c : cases) {
        const RECT r = CMagnifyWnd::PlaceBeside(c.p, area, 10, 10, 300, 300);
        EXPECT_TRUE(::EqualRect(&r, &c.expected)) << c.what << ": " << r.left << "," << r.top;
    }
}

TEST_F(Magnifier, IsAHiddenLayeredToolWindowUntilShownBesideTheCursor) {
    ASSERT_TRUE(CreatePlain());
    CMagnifyWnd& m = magnifier_;
    EXPECT_EQ(m.zoom, 5);
    // The 300-pixel canvas divided by a zoom of 5 leaves a source 60 pixels wide.
    EXPECT_EQ(m.source().width, 60);
    EXPECT_FALSE(::IsWindowVisible(m.hwnd()));
    EXPECT_EQ(::GetWindow(m.hwnd(), GW_OWNER), owner_.hwnd());
    const LONG_PTR ex = ::GetWindowLongPtrW(m.hwnd(), GWL_EXSTYLE);
    EXPECT_TRUE((ex & WS_EX_LAYERED) && (ex & WS_EX_TOOLWINDOW));
    wchar_t text[64] = {};
    ::GetClassNameW(m.hwnd(), text, 64);
    EXPECT_STREQ(text, L"CMagnifyWndClass");

    // The bottom-right corner of the work area the system reports, whatever
    // the screen's size.
    MONITORINFO mi{sizeof(mi)};
    // Uses the primary monitor's work area, which leaves out the taskbar.
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    const POINT corner{mi.rcWork.right - 20, mi.rcWork.bottom - 20};
    ::SetCursorPos(corner.x, corner.y);
    m.Show();
    EXPECT_EQ(m.shown(), 1);
    EXPECT_TRUE(::IsWindowVisible(m.hwnd()));
    RECT r{};
    ::GetWindowRect(m.hwnd(), &r);
    // In the corner the window sits above-left, 10 pixels from the cursor on each axis.
    EXPECT_EQ(r.right, corner.x - 10);  // above left of the cursor in the bottom-right corner
    EXPECT_EQ(r.bottom, corner.y - 10);
    // Without a mask the window is a full opaque square.
    for (int y = 0; y < 300; y += 13)
        for (int x = 0; x < 300; x += 13) ASSERT_EQ(At(m.canvas(), x, y).a, 255) << x << "," << y;

    // It follows the cursor while shown.
    ::SetCursorPos(500, 400);
    // Following happens through the window's own messages, so the test pumps until the window
    // reaches 510,410, the below-right spot for (500, 400).
    EXPECT_TRUE(PumpMessagesUntil(1000, [&] {
        ::GetWindowRect(m.hwnd(), &r);
        return r.left == 510 && r.top == 410;
    }));

}

TEST_F(Magnifier, EnlargesTheScreenAroundTheCursorAndLeavesOffScreenPartsGrey) {
    ASSERT_TRUE(CreatePlain());
    CMagnifyWnd& m = magnifier_;
    // With no cursor drawn, the canvas holds only enlarged screen pixels.
    m.drawCursor = 0;
    ColourWindow blue(RECT{0, 0, 200, 200}, RGB(0, 0, 255));

    // The window stays hidden so it never shows up in its own picture.
    m.Render(POINT{100, 100});
    // The source spans 70..130 around (100, 100), so canvas (40, 40) shows screen (78, 78), inside
    // the blue window.
    const Px centre = At(m.canvas(), 40, 40);  // 5 x 5 blocks of the screen
    EXPECT_EQ(centre.b, 255);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(centre.a, 255);

    // At the screen's corner the part of the source off the screen is grey.
    m.Render(POINT{0, 0});
    // The source spans -30..30 around (0, 0), so canvas (20, 20) shows screen (-26, -26), which is
    // off screen.
    const Px off = At(m.canvas(), 20, 20);
    EXPECT_EQ(off.b, 0x80);
    EXPECT_EQ(off.g, 0x80);
    EXPECT_EQ(off.r, 0x80);
    const Px on = At(m.canvas(), 200, 200);  // screen (10, 10)
    EXPECT_EQ(on.b, 255);
    EXPECT_EQ(on.r, 0);
}

TEST_F(Magnifier, FrameIsDrawnOverThePictureAndTheMaskShapesTheWindow) {
    XBitmap frame;
    ASSERT_TRUE(frame.Create(300, 300, 32));
    frame.Fill(0x00000000);
    // The frame is transparent everywhere except this bar.
    frame.FillRect(RECT{140, 100, 160, 110}, 0xFF00FF00);  // an opaque green bar
    XBitmap mask;
    ASSERT_TRUE(mask.Create(300, 300, 32));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            mask.SetPixel(x, y, std::hypot(x - 150.0, y - 150.0) <= 140.0 ? 0xFFFFFFFF : 0x00FFFFFF);
    XBitmap smallMask;
    ASSERT_TRUE(smallMask.Create(100, 100, 32));
    smallMask.Fill(0x00000000);
    XBitmap opaqueMask;  // no alpha channel
    ASSERT_TRUE(opaqueMask.Create(300, 300, 24));
    ASSERT_TRUE(WritePng(dir_.file(L"magnifier.png"), frame));
    ASSERT_TRUE(WritePng(dir_.file(L"magnifier_mask.png"), mask));
    ASSERT_TRUE(WritePng(dir_.file(L"small_mask.png"), smallMask));
    ASSERT_TRUE(WritePng(dir_.file(L"opaque_mask.png"), opaqueMask));
    // 300 = 42 * 7 + 6, so the last row and column of tiles are cut to 6 pixels.
    XBitmap pattern;  // half-transparent red, tiled with cut last tiles
    ASSERT_TRUE(pattern.Create(7, 7, 32));
    pattern.Fill(0x800000FF);
    ASSERT_TRUE(WritePng(dir_.file(L"pattern.png"), pattern));
    // Blue covers the whole 60 x 60 source around (200, 200).
    ColourWindow blue(RECT{0, 0, 400, 400}, RGB(0, 0, 255));

    {
        CMagnifyWnd m;
        m.drawCursor = 0;
        ASSERT_TRUE(m.Create(owner_.hwnd(), dir_.file(L"magnifier.png"), dir_.file(L"magnifier_mask.png"), L""));
        m.Render(POINT{200, 200});
        const Px corner = At(m.canvas(), 2, 2);
        EXPECT_EQ(corner.a, 0);
        // The canvas is premultiplied, so a pixel with alpha 0 also has zero colour.
        EXPECT_EQ(corner.b, 0);  // premultiplied
        const Px bar = At(m.canvas(), 150, 105);
        EXPECT_EQ(bar.g, 255);
        EXPECT_EQ(bar.b, 0);
        EXPECT_EQ(bar.a, 255);
        const Px picture = At(m.canvas(), 150, 200);
        EXPECT_EQ(picture.b, 255);
        EXPECT_EQ(picture.a, 255);
    }
    {
        CMagnifyWnd m;
        m.drawCursor = 0;
        ASSERT_TRUE(m.Create(owner_.hwnd(), L"", L"", dir_.file(L"pattern.png")));
        m.Render(POINT{200, 200});
        for (POINT p : {POINT{3, 3}, POINT{150, 150}, POINT{299, 299}}) {
            const Px mixed = At(m.canvas(), p.x, p.y);
            // Half-transparent red over full blue gives about 128 of each colour, with full alpha.
            EXPECT_NEAR(mixed.r, 128, 4) << p.x;
            EXPECT_NEAR(mixed.b, 128, 4) << p.x;
            EXPECT_EQ(mixed.a, 255) << p.x;
        }
    }
    struct Case {
        const char* what;
        const wchar_t* mask;
        // The width of the mask plane that was loaded: the small mask loads at 100 but is not
        // used, and the other two load nothing.
        int planeWidth;
    } ignored[] = {
        {"mask of another size", L"small_mask.png", 100},
        {"mask without alpha", L"opaque_mask.png", 0},
        {"missing mask file", L"none.png", 0},
    };
    for (const Case& c : ignored) {
        CMagnifyWnd m;
        m.drawCursor = 0;
        ASSERT_TRUE(m.Create(owner_.hwnd(), L"", dir_.file(c.mask), L"")) << c.what;
        EXPECT_EQ(m.maskWidth(), c.planeWidth) << c.what;
        m.Render(POINT{200, 200});
        EXPECT_EQ(At(m.canvas(), 2, 2).a, 255) << c.what;  // the canvas keeps its own alpha
    }
}

TEST_F(Magnifier, FadeOutHidesAfterFiveStepsAndShowMakesItOpaqueAgain) {
    ASSERT_TRUE(CreatePlain());
    CMagnifyWnd& m = magnifier_;
    ::SetCursorPos(500, 400);
    m.Show();
    ASSERT_TRUE(::IsWindowVisible(m.hwnd()));

    // FadeOut takes its first step at once, leaving fade at 50.
    m.FadeOut();
    EXPECT_EQ(m.fade(), 50);
    for (int step = 2; step <= 5; ++step) {
        ::SendMessageW(m.hwnd(), WM_TIMER, CMagnifyWnd::kFadeTimer, 0);
        // Each timer tick adds 50 while the window stays shown.
        EXPECT_EQ(m.fade(), 50 * step);
        EXPECT_EQ(m.shown(), 1);
    }
    m.Render(POINT{500, 400});
    // At a fade of 250, the canvas alpha drops to 255 - 250.
    EXPECT_EQ(At(m.canvas(), 150, 150).a, 5);  // 255 - 250
    ::SendMessageW(m.hwnd(), WM_TIMER, CMagnifyWnd::kFadeTimer, 0);
    // The sixth step hides the window and resets the fade.
    EXPECT_EQ(m.shown(), 0);
    EXPECT_EQ(m.fade(), 0);
    EXPECT_FALSE(::IsWindowVisible(m.hwnd()));

    // Show during a fade stops it.
    m.Show();
    m.FadeOut();
    m.Show();
    EXPECT_EQ(m.fade(), 0);
    // Pumping for 300 ms gives a fade timer time to fire; the window staying shown proves that
    // Show stopped it.
    PumpMessages(300);
    EXPECT_EQ(m.shown(), 1);
    EXPECT_TRUE(::IsWindowVisible(m.hwnd()));

    // The real timer hides it.
    m.FadeOut();
    // The window's own timer, not the hand-sent messages, drives the fade to the end.
    EXPECT_TRUE(PumpMessagesUntil(2000, [&] { return m.shown() == 0; }));
}

}  // namespace
