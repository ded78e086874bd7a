// GDI capture of real windows on the test display.
#include <gtest/gtest.h>

#include <cstring>

#include "capture/GdiCapture.h"
#include "foundation/XOwners.h"
#include "tests/support/TestSupport.h"

namespace {

// A top-most popup filled with one colour.
class ColourWindow {
public:
    // The function-local static registers the class only once per process, however many windows
    // are made.
    ColourWindow(const RECT& r, COLORREF colour) : brush_(::CreateSolidBrush(colour)) {
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NfCaptureTestColour";
            return ::RegisterClassW(&wc);
        }();
        (void)atom;
        // The window is created hidden and shown without activation, so it does not take focus.
        // The later invalidate and update repaint it with the brush just set on the class.
        window_.reset(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"NfCaptureTestColour", L"", WS_POPUP,
                                        r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr));
        ::SetClassLongPtrW(window_.get(), GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush_.get()));
        ::ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
        ::UpdateWindow(window_.get());
        ::InvalidateRect(window_.get(), nullptr, TRUE);
        ::UpdateWindow(window_.get());
    }
    HWND get() const { return window_.get(); }

private:
    // The brush is declared before the window, so it is destroyed after the window that paints
    // with it.
    XBrushHandle brush_;
    XWindowOwner window_;
};

// The colour of an image pixel as 0x00RRGGBB... in COLORREF order.
COLORREF At(const XBitmap& b, int x, int y) {
    // Pixels are 4 bytes each, stored blue, green, red; RGB reorders them into a COLORREF.
    const uint8_t* p = b.Row(y) + x * 4;
    return RGB(p[2], p[1], p[0]);
}

// Counts pixels of the image rectangle that are not the colour.
int Mismatches(const XBitmap& b, const RECT& r, COLORREF colour) {
    // The rectangle is half-open: right and bottom are not counted.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += At(b, x, y) != colour;
    return n;
}

// Flushes batched GDI calls and pumps for 300 ms so the windows are painted before the screen is
// copied.
void Settle() {
    ::GdiFlush();
    nftest::PumpMessages(300);
}

TEST(GdiCapture, CopiesWhatTheScreenShows) {
    ColourWindow red({100, 100, 300, 250}, RGB(220, 30, 40));
    ColourWindow blue({300, 100, 400, 250}, RGB(20, 60, 200));
    Settle();

    GdiCapture engine;
    EXPECT_EQ(engine.Init(), CAPTURE_OK);
    CapturedImage image;
    // The rectangle is 340 x 170. The red window at screen x 100..300 lands at image x 20..220 and
    // y 10..160, and the blue one at image x 220..320.
    ASSERT_EQ(engine.Capture({80, 90, 420, 260}, image), CAPTURE_OK);
    ASSERT_TRUE(image.sdr);
    EXPECT_EQ(image.sdr->width, 340);
    EXPECT_EQ(image.sdr->height, 170);
    EXPECT_EQ(image.sdr->bpp, 32u);
    EXPECT_EQ(image.sdr->allocKind, XBMP_DIB_TOPDOWN);
    EXPECT_EQ(Mismatches(*image.sdr, {20, 10, 220, 160}, RGB(220, 30, 40)), 0);
    EXPECT_EQ(Mismatches(*image.sdr, {220, 10, 320, 160}, RGB(20, 60, 200)), 0);
    EXPECT_FALSE(image.hdr);
    EXPECT_TRUE(engine.Release());
}

// Wine turns a screen blit that reaches off screen all black; the on-screen
// part must still come through, and the rest is black.
TEST(GdiCapture, RectPartlyOffScreenKeepsTheVisiblePart) {
    // The capture spans -100..100 and -50..100, giving a 200 x 150 image. The green window's
    // visible part lands at image x 100..200 and y 50..150, and the strips off screen to the left
    // and top must be black.
    ColourWindow green({0, 0, 200, 150}, RGB(30, 200, 60));
    Settle();
    GdiCapture engine;
    CapturedImage image;
    ASSERT_EQ(engine.Capture({-100, -50, 100, 100}, image), CAPTURE_OK);
    EXPECT_EQ(Mismatches(*image.sdr, {100, 50, 200, 150}, RGB(30, 200, 60)), 0);
    EXPECT_EQ(Mismatches(*image.sdr, {0, 0, 100, 150}, RGB(0, 0, 0)), 0);
    EXPECT_EQ(Mismatches(*image.sdr, {0, 0, 200, 50}, RGB(0, 0, 0)), 0);

    const RECT screen = VirtualScreenRect();
    ColourWindow corner({screen.right - 50, screen.bottom - 40, screen.right, screen.bottom}, RGB(250, 250, 10));
    Settle();
    // The capture reaches 30 pixels past the right edge and 20 below the bottom, giving an 80 x 60
    // image whose top-left 50 x 40 is the yellow window.
    ASSERT_EQ(engine.Capture({screen.right - 50, screen.bottom - 40, screen.right + 30, screen.bottom + 20}, image),
              CAPTURE_OK);
    EXPECT_EQ(Mismatches(*image.sdr, {0, 0, 50, 40}, RGB(250, 250, 10)), 0);
    EXPECT_EQ(Mismatches(*image.sdr, {50, 0, 80, 60}, RGB(0, 0, 0)), 0);
    EXPECT_EQ(Mismatches(*image.sdr, {0, 40, 80, 60}, RGB(0, 0, 0)), 0);

    // Wholly off screen: black, still a capture.
    ASSERT_EQ(engine.Capture({-500, -500, -400, -450}, image), CAPTURE_OK);
    EXPECT_EQ(Mismatches(*image.sdr, {0, 0, 100, 50}, RGB(0, 0, 0)), 0);
}

TEST(GdiCapture, ReusesAFittingImageAndNeverTouchesTheHdrImage) {
    ColourWindow grey({500, 500, 600, 600}, RGB(90, 90, 90));
    Settle();
    GdiCapture engine;
    CapturedImage image;
    // The HDR image is filled with 0x5A, so any write to it would show up in the check at the end.
    image.hdr = std::make_shared<XBitmap>();
    ASSERT_TRUE(image.hdr->CreateHeap(4, 4, 64));
    std::memset(image.hdr->pixels, 0x5A, static_cast<size_t>(image.hdr->stride) * 4);
    XBitmap* hdr = image.hdr.get();

    ASSERT_EQ(engine.Capture({510, 510, 560, 540}, image), CAPTURE_OK);
    XBitmap* first = image.sdr.get();
    uint8_t* firstPixels = first->pixels;
    // A second capture of the same 50 x 30 size must reuse the same bitmap object and the same
    // pixel buffer.
    ASSERT_EQ(engine.Capture({520, 520, 570, 550}, image), CAPTURE_OK);
    EXPECT_EQ(image.sdr.get(), first);
    EXPECT_EQ(image.sdr->pixels, firstPixels);
    EXPECT_EQ(Mismatches(*image.sdr, {0, 0, 50, 30}, RGB(90, 90, 90)), 0);

    // A smaller rectangle resizes the image to 20 x 10.
    ASSERT_EQ(engine.Capture({520, 520, 540, 530}, image), CAPTURE_OK);
    EXPECT_EQ(image.sdr->width, 20);
    EXPECT_EQ(image.sdr->height, 10);

    EXPECT_EQ(image.hdr.get(), hdr);
    EXPECT_EQ(hdr->width, 4);
    for (int i = 0; i < hdr->stride * 4; ++i) ASSERT_EQ(hdr->pixels[i], 0x5A);

    // An empty rectangle gives no image to capture into.
    EXPECT_EQ(engine.Capture({10, 10, 10, 20}, image), CAPTURE_E_FAILED);
}

}  // namespace
