// How the main window drives the engines: a fresh engine per capture, DXGI
// only for HDR rectangles, re-initialising on a lost duplication, one GDI
// retry after any other failure, and the cursor drawn into the 8-bit image.
// The window itself comes with the application; this fixture does its steps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "DxgiFakes.h"
#include "capture/DxgiCapture.h"
#include "capture/GdiCapture.h"
#include "capture/XCursorDrawer.h"
#include "foundation/XOwners.h"
#include "tests/support/TestSupport.h"

using namespace fakes;

namespace {

// wine_get_version is exported from ntdll only under Wine. It gates the expectations that hold
// only there.
bool IsWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

struct FlowResult {
    int status = 0;
    int flags = 1;  // 1 save the 8-bit picture, 2 an HDR copy is wanted
    RECT rect{};
};

class MainWindowCapture {
public:
    // When false, InitCapture refuses before any Dxgi is built.
    bool dxgiCaptureWhenHDROn = true;
    bool saveHDRImageWhenHDROn = true;
    // Builds the IDxgi for each DxgiCapture. Fixtures replace it to inject the fake system.
    std::function<std::unique_ptr<IDxgi>()> makeDxgi = [] { return std::make_unique<Dxgi>(); };
    std::unique_ptr<ICapture> engine;
    std::shared_ptr<CapturedImage> image = std::make_shared<CapturedImage>();
    XCursorDrawer cursor;  // scale 1, border 0
    int noOutputNotices = 0;  // the "can't use DXGI" message boxes

    // Reuses an existing DxgiCapture. Otherwise it builds one and keeps it only if Init succeeds,
    // returning the failure code so that Capture can count CAPTURE_E_NO_OUTPUT as a notice.
    CaptureError InitCapture() {
        if (!dxgiCaptureWhenHDROn) return CAPTURE_E_UNAVAILABLE;
        if (dynamic_cast<DxgiCapture*>(engine.get())) return CAPTURE_OK;
        auto dxgi = std::make_unique<DxgiCapture>(makeDxgi());
        const CaptureError code = dxgi->Init();
        if (code != CAPTURE_OK) return code;  // the engine's destructor releases it
        engine = std::move(dxgi);
        return CAPTURE_OK;
    }

    FlowResult Capture(const RECT& rect, const CURSORINFO* drawCursor) {
        FlowResult result;
        // Every capture starts without an engine, so the reuse branch in InitCapture is never
        // taken from here.
        engine.reset();
        const CaptureError init = InitCapture();
        if (init != CAPTURE_OK) {
            if (init == CAPTURE_E_NO_OUTPUT) ++noOutputNotices;
            engine = std::make_unique<GdiCapture>();
        }
        if (auto* dxgi = dynamic_cast<DxgiCapture*>(engine.get())) {
            // DXGI keeps the capture only when the rectangle holds HDR content. The HDR-copy flag
            // is added only when that setting is on.
            if (!dxgi->IsHdrInRect(rect)) engine = std::make_unique<GdiCapture>();
            else if (saveHDRImageWhenHDROn) result.flags |= 2;
        }
        CaptureError code = engine->Capture(rect, *image);
        // A lost duplication gets one Release and re-Init on the same engine and one more capture.
        // A NO_OUTPUT from the re-Init is counted, but the capture is still tried. With script
        // {S_OK, ACCESS_LOST}, priming takes the first step, the capture fails on the second,
        // re-Init creates the factory again, and the retry gets a default good frame.
        if (code == CAPTURE_E_ACCESS_LOST) {
            engine->Release();
            if (engine->Init() == CAPTURE_E_NO_OUTPUT) ++noOutputNotices;
            code = engine->Capture(rect, *image);
        }
        // Any remaining failure gets exactly one GDI attempt. If that also fails, a default
        // FlowResult with status 0 is returned.
        if (code != CAPTURE_OK) {
            engine = std::make_unique<GdiCapture>();
            // GDI writes no HDR image: whatever the failed DXGI attempt left
            // there is no picture to save.
            result.flags &= ~2;
            if (engine->Capture(rect, *image) != CAPTURE_OK) return FlowResult{};
        }
        // The cursor goes into the 8-bit image only, at a position relative to the rectangle. A
        // cursor at (20, 10) in a rectangle starting at (4, 2) lands at (16, 8).
        if (drawCursor && image->sdr && image->sdr->pixels) {
            const XBitmap& sdr = *image->sdr;
            cursor.DrawCursor(*drawCursor, sdr.pixels, drawCursor->ptScreenPos.x - rect.left,
                              drawCursor->ptScreenPos.y - rect.top, sdr.width, sdr.height, sdr.bytesPerPixel,
                              sdr.stride);
        }
        result.status = 1;
        result.rect = rect;
        return result;
    }

    template <typename T>
    bool EngineIs() const { return dynamic_cast<T*>(engine.get()) != nullptr; }
};

// A top-most popup filled with one colour.
XWindowOwner ColourWindow(const RECT& r, HBRUSH brush) {
    // The class is registered once per process. SetClassLongPtrW below changes the background of
    // the class, so it applies to every window of this class.
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfCaptureFlowColour";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner w(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"NfCaptureFlowColour", L"", WS_POPUP, r.left,
                                     r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    ::SetClassLongPtrW(w.get(), GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
    ::ShowWindow(w.get(), SW_SHOWNOACTIVATE);
    ::InvalidateRect(w.get(), nullptr, TRUE);
    ::UpdateWindow(w.get());
    ::GdiFlush();
    // Lets the window paint before anything captures it.
    nftest::PumpMessages(300);
    return w;
}

// Packs blue into the low byte, then green, then red. RGB(10, 180, 90) reads back as 0x0AB45A.
uint32_t Bgr(const XBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * 4;
    return p[0] | p[1] << 8 | p[2] << 16;
}

// Uses the real Dxgi, with no fakes. The capture rectangle starts at (690, 290), so image pixel
// (60, 50) is screen point (750, 340), inside the coloured window.
TEST(CaptureFlow, WhereDxgiCannotDuplicateGdiTakesTheCapture) {
    XBrushHandle brush(::CreateSolidBrush(RGB(10, 180, 90)));
    XWindowOwner window = ColourWindow({700, 300, 800, 380}, brush.get());
    MainWindowCapture main;
    const FlowResult r = main.Capture({690, 290, 810, 390}, nullptr);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(main.EngineIs<GdiCapture>());
    EXPECT_EQ(r.flags, 1);
    if (IsWine()) {
        EXPECT_EQ(main.noOutputNotices, 1);  // no desktop duplication here
    }
    ASSERT_TRUE(main.image->sdr);
    EXPECT_EQ(Bgr(*main.image->sdr, 60, 50), 0x0AB45Au);
    EXPECT_FALSE(main.image->hdr && main.image->hdr->pixels);
}

TEST(CaptureFlow, DxgiSwitchedOffUsesGdiWithoutNotice) {
    MainWindowCapture main;
    main.dxgiCaptureWhenHDROn = false;
    int dxgiMade = 0;
    main.makeDxgi = [&] {
        ++dxgiMade;
        return std::make_unique<Dxgi>();
    };
    EXPECT_EQ(main.InitCapture(), CAPTURE_E_UNAVAILABLE);
    EXPECT_EQ(main.Capture({0, 0, 32, 32}, nullptr).status, 1);
    EXPECT_TRUE(main.EngineIs<GdiCapture>());
    EXPECT_EQ(dxgiMade, 0);
    EXPECT_EQ(main.noOutputNotices, 0);
}

class CaptureFlowFakes : public ::testing::Test {
protected:
    void SetUp() override {
        // Every Dxgi the fixture's window builds runs on the fake system's hooks.
        if (!TestDevice::Get()) GTEST_SKIP() << "no D3D11 device on this system";
        main.makeDxgi = [this] { return std::make_unique<Dxgi>(system.Hooks()); };
    }
    // The first call creates the adapter. Every output covers the 64x48 desktop at the origin.
    FakeOutput& AddOutput(int colorSpace) {
        return system.AddOutput(system.factory->adapters.empty() ? system.AddAdapter()
                                                                 : *system.factory->adapters[0].get(),
                                {0, 0, 64, 48}, DXGI_MODE_ROTATION_IDENTITY, colorSpace);
    }
    FakeSystem system;
    MainWindowCapture main;
};

// Colour space 0 is not HDR, so IsHdrInRect sends the capture to GDI.
TEST_F(CaptureFlowFakes, SdrOutputOnlyIsTakenByGdi) {
    AddOutput(0);
    const FlowResult r = main.Capture({0, 0, 64, 48}, nullptr);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(main.EngineIs<GdiCapture>());
    EXPECT_EQ(r.flags, 1);
    EXPECT_FALSE(main.image->hdr);
}

TEST_F(CaptureFlowFakes, LostDuplicationIsReinitialisedAndCapturedAgain) {
    FakeOutput& output = AddOutput(kColorSpaceHdr10);
    // A third acquire finds the script empty and gets a good frame.
    output.duplication->script = {{S_OK}, {DXGI_ERROR_ACCESS_LOST}};  // priming, then the capture
    const FlowResult r = main.Capture({0, 0, 64, 48}, nullptr);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(main.EngineIs<DxgiCapture>());
    EXPECT_EQ(r.flags, 3);
    EXPECT_EQ(system.factoryCalls, 2);
    ASSERT_TRUE(main.image->hdr);
    // Row 7, column 5 of the half-float image holds 8 bytes per pixel. Its first channel is the
    // desktop x, which is 5 by DesktopPixel.
    EXPECT_EQ(HalfToFloat(reinterpret_cast<const uint16_t*>(main.image->hdr->Row(7) + 5 * 8)[0]), 5.0f);
}

TEST_F(CaptureFlowFakes, OtherDxgiFailuresAreRetriedOnceWithGdi) {
    FakeOutput& output = AddOutput(kColorSpaceHdr10);
    // DEVICE_REMOVED is not ACCESS_LOST, so it skips re-initialisation and goes straight to the
    // GDI retry.
    output.duplication->script = {{S_OK}, {DXGI_ERROR_DEVICE_REMOVED}};
    const FlowResult r = main.Capture({0, 0, 64, 48}, nullptr);
    ASSERT_EQ(r.status, 1);
    EXPECT_TRUE(main.EngineIs<GdiCapture>());
    EXPECT_EQ(r.flags, 1);  // no HDR copy of a capture DXGI did not make
}

TEST_F(CaptureFlowFakes, CursorGoesIntoTheEightBitImageOnly) {
    AddOutput(kColorSpaceHdr10);
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    info.flags = CURSOR_SHOWING;
    info.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    info.ptScreenPos = {20, 10};

    // The same fake system captured without a cursor, as the reference image.
    MainWindowCapture plain;
    plain.makeDxgi = main.makeDxgi;
    ASSERT_EQ(plain.Capture({4, 2, 64, 48}, nullptr).status, 1);
    ASSERT_EQ(main.Capture({4, 2, 64, 48}, &info).status, 1);
    ASSERT_TRUE(main.EngineIs<DxgiCapture>());
    const XBitmap& with = *main.image->sdr;
    const XBitmap& without = *plain.image->sdr;
    int changed = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (Bgr(with, x, y) != Bgr(without, x, y)) {
                ++changed;
                EXPECT_GE(x, 16);  // at and right of / below the hotspot (20 - 4, 10 - 2)
                EXPECT_GE(y, 8);
            }
    // More than 20 pixels must differ, so the cursor was actually drawn.
    EXPECT_GT(changed, 20);

    // Asked to draw into the half-float image, the drawer refuses.
    XBitmap& hdr = *main.image->hdr;
    // A snapshot of the HDR bytes. The refused draw must leave them exactly as they were.
    const std::vector<uint8_t> before(hdr.pixels, hdr.pixels + static_cast<size_t>(hdr.stride) * hdr.height);
    EXPECT_FALSE(main.cursor.DrawCursor(info, hdr.pixels, 16, 8, hdr.width, hdr.height, hdr.bytesPerPixel,
                                        hdr.stride));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), hdr.pixels));
}

}  // namespace
