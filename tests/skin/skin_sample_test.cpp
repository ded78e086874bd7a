// The sample skin from a folder and from a zip, laid out, painted into a
// real window and read back through the window's DC.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "SampleSkin.h"

using namespace skintest;

namespace {

// The bool parameter selects the source: false loads the sample's folder, true its zip.
class SampleSkinTest : public SampleSkinSuite {};

// Pixels of a 32-bpp bitmap (0x00RRGGBB), top row first.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Rows are stored top first, index y * width + x. RGB reorders 0x00RRGGBB into a COLORREF, so
    // values compare directly with the probe colours.
    COLORREF At(int x, int y) const {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// The alpha byte is masked off, so a buffer pixel equals its copy read through a DC whatever alpha
// the buffer holds. Each row is read as 32-bit pixels.
Capture Pixels(const XBitmap& b) {
    Capture c;
    c.width = b.width;
    c.height = b.height;
    for (int y = 0; y < b.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(b.Row(y));
        for (int x = 0; x < b.width; ++x) c.pixels.push_back(row[x] & 0xFFFFFF);
    }
    return c;
}

// The window's client area as its DC gives it.
Capture CaptureWindow(HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    XBitmap shot;
    shot.Create(client.right, client.bottom, 32);
    HDC dc = ::GetDC(hwnd);
    ::BitBlt(shot.GetDC(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    shot.ReleaseDC();
    ::ReleaseDC(hwnd, dc);
    return Pixels(shot);
}

// Compares red, green and blue separately. A tolerance of 0 asks for exact equality.
void ExpectNear(COLORREF actual, COLORREF expected, int tolerance, const char* what) {
    EXPECT_NEAR(GetRValue(actual), GetRValue(expected), tolerance) << what;
    EXPECT_NEAR(GetGValue(actual), GetGValue(expected), tolerance) << what;
    EXPECT_NEAR(GetBValue(actual), GetBValue(expected), tolerance) << what;
}

// Points inside flat-coloured controls of the sample, with their colours.
struct Probe {
    const char* what;
    POINT point;
    COLORREF colour;
};
// Used both as drawn and, in the right-to-left test, read at 399 - x: the mirrored column in the
// 400-pixel-wide client.
const Probe kProbes[] = {
    {"grip", {394, 294}, RGB(0x80, 0x80, 0x80)},
    {"close button", {385, 15}, RGB(0xC0, 0x30, 0x30)},
    {"right column", {390, 150}, RGB(0x60, 0x60, 0x60)},
    {"top-level item", {370, 40}, RGB(0xFF, 0xFF, 0x00)},
    {"nested skin, top", {300, 230}, RGB(0x00, 0xC0, 0xC0)},
    {"nested skin, button", {370, 230}, RGB(0xC0, 0x00, 0xC0)},
    {"nested skin, bottom", {300, 270}, RGB(0xC0, 0xC0, 0x00)},
    {"hard-fixed", {260, 50}, RGB(0x00, 0x80, 0x00)},
    {"content", {150, 120}, RGB(0xFF, 0xFF, 0xFF)},
};

TEST_P(SampleSkinTest, LoadsEveryPartOfTheSample) {
    SampleSkinHost h(*files);
    // On failure, prints the error code in hex and the detail text.
    ASSERT_TRUE(h.Load(GetParam())) << std::hex << h.skin->ErrorInfo().error.code << " "
                                    << Utf8(h.skin->ErrorInfo().detail);
    RECT window{};
    ::GetWindowRect(h.host, &window);
    EXPECT_EQ(window.right - window.left, 400);  // Head WindowSize
    EXPECT_EQ(window.bottom - window.top, 300);

    // Ids from the control-ID file; "$" texts from the language file.
    EXPECT_EQ(h.Stub(L"close")->Common().id, 1001u);
    EXPECT_EQ(h.Stub(L"check")->Common().id, 1003u);
    EXPECT_EQ(h.Stub(L"title")->GetText(), L"Sample window");
    EXPECT_EQ(h.Stub(L"close")->Common().tooltip, L"Close the window\nwith this button");
    // Data goes to its parent; a hidden item keeps no area.
    EXPECT_EQ(h.Stub(L"side")->data.size(), 2u);
    EXPECT_FALSE(h.Stub(L"tile3")->IsVisible());
    // Images from the source, including the SVG.
    for (const wchar_t* name : {L"titlebar", L"icon", L"side", L"strip"}) {
        auto* stub = dynamic_cast<ImageStub*>(h.Stub(name));
        ASSERT_NE(stub, nullptr);
        EXPECT_TRUE(stub->image) << Utf8(name);
    }
    // The nested skin is a control of the parent, found by its id too.
    AControlBase* nested = FindByName(h.skin.get(), L"nested");
    ASSERT_NE(nested, nullptr);
    ASSERT_NE(nested->AsSkin(), nullptr);
    EXPECT_TRUE(nested->AsSkin()->IsChildSkin());
    EXPECT_EQ(h.skin->Ids().FindControl(1004), nested);
    ASSERT_NE(h.Stub(L"childButton"), nullptr);
    EXPECT_EQ(h.Stub(L"childButton")->Rect().right, 380);

    // Places of a few align kinds in a 400 x 300 window.
    const RECT close = h.Stub(L"close")->Rect(), grip = h.Stub(L"grip")->Rect(), side = h.Stub(L"side")->Rect();
    EXPECT_EQ(close.right, 400);
    EXPECT_EQ(grip.right, 400);
    EXPECT_EQ(grip.bottom, 300);
    // 25 % of the 400-pixel width is 100.
    EXPECT_EQ(side.right - side.left, 100);  // 25 %
    EXPECT_EQ(h.Stub(L"half")->Rect().left, 110);
}

TEST_P(SampleSkinTest, TheWindowShowsTheRootBufferAndTheStubColours) {
    SampleSkinHost h(*files);
    ASSERT_TRUE(h.Load(GetParam()));
    const Capture screen = CaptureWindow(h.host);
    const Capture buffer = Pixels(h.skin->Composition());
    int differing = 0;
    // The buffer may be larger than the client area. Only the client area is compared, and every
    // pixel must match.
    ASSERT_GE(buffer.width, screen.width);
    ASSERT_GE(buffer.height, screen.height);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) differing += screen.At(x, y) != buffer.At(x, y);
    EXPECT_EQ(differing, 0);
    for (const Probe& p : kProbes) ExpectNear(screen.At(p.point.x, p.point.y), p.colour, 0, p.what);
    // Red at alpha 128 over white: c = (s * a + d * (255 - a)) / 255.
    const int g = (0 * 128 + 255 * 127) / 255;
    ExpectNear(screen.At(150, 80), RGB(255, g, g), 1, "half-transparent");
}

// Each probe's colour at x in the left-to-right capture must appear at 399 - x in the
// right-to-left one. For example, the grip at 394 moves to 5.
TEST_P(SampleSkinTest, RightToLeftMirrorsThePicture) {
    Capture ltr, rtl;
    {
        SampleSkinHost h(*files);
        ASSERT_TRUE(h.Load(GetParam()));
        ltr = CaptureWindow(h.host);
    }
    {
        SampleSkinHost h(*files);
        h.params.rtl = 1;
        ASSERT_TRUE(h.Load(GetParam()));
        rtl = CaptureWindow(h.host);
        EXPECT_EQ(h.Stub(L"close")->Rect().left, 0);
    }
    for (const Probe& p : kProbes) {
        EXPECT_EQ(rtl.At(399 - p.point.x, p.point.y), ltr.At(p.point.x, p.point.y)) << p.what;
        ExpectNear(rtl.At(399 - p.point.x, p.point.y), p.colour, 0, p.what);
    }
}

TEST_P(SampleSkinTest, DarkModeTakesTheDVariants) {
    SampleSkinHost h(*files);
    // Dark mode must make the background take the value 0x101010.
    h.params.darkMode = 1;
    ASSERT_TRUE(h.Load(GetParam()));
    EXPECT_EQ(h.Stub(L"background")->colour, 0x101010u);
}

TEST_P(SampleSkinTest, AWindowSizedToItsFirstTopChild) {
    SampleSkinHost h(*files);
    ASSERT_TRUE(h.Load(GetParam(), L"SkinFit.xml"));
    RECT window{};
    ::GetWindowRect(h.host, &window);
    EXPECT_EQ(window.right - window.left, 300);
    EXPECT_EQ(window.bottom - window.top, 80);
}

// 144 DPI is 1.5 times 96. The suggested 600 x 450 is 400 x 300 scaled by that factor. The nested
// skin must adopt the new DPI as well, and its button grows from 20 to 20 * 144 / 96 = 30.
TEST_P(SampleSkinTest, ADpiChangeRescalesTheNestedSkinToo) {
    SampleSkinHost h(*files);
    h.params.followDpiChanges = 1;
    ASSERT_TRUE(h.Load(GetParam()));
    RECT suggested{0, 0, 600, 450};
    ::SendMessageW(h.host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(h.skin->GetDpi(), 144);
    AControlBase* nested = FindByName(h.skin.get(), L"nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->AsSkin()->GetDpi(), 144);
    const RECT button = h.Stub(L"childButton")->Rect();
    EXPECT_EQ(button.right - button.left, 30);  // 20 at 96 DPI
    EXPECT_EQ(nested->Rect().right - nested->Rect().left, 150);
    EXPECT_TRUE(h.Stub(L"childTop")->Called(L"OnFontOrDpiChanged"));
}

// Names the instances Folder and Zip after the bool parameter.
INSTANTIATE_TEST_SUITE_P(Sources, SampleSkinTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

}  // namespace
