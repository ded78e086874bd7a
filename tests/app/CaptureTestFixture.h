#pragma once
// What the capture flow and capture mode tests share: the real frame whose
// capture area can be pointed at a window painted with a grid of known
// colours, every capture recorded with its arguments, and encoders that
// write a chosen number of bytes in place of the real JPEG and PNG ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CTrayWnd.h"
#include "capture/CaptureSeams.h"
#include "controls/XStatic.h"
#include "foundation/XOwners.h"
#include "foundation/XWriteStream.h"
#include "image/ImageSeams.h"
#include "image/XBitmapCodec.h"
#include "tests/support/TestSupport.h"

namespace capturetest {

// A cell's colour in the painted grid: unique per cell.
inline COLORREF CellColour(int cx, int cy) { return RGB(40 + cx * 50, 30 + cy * 60, (cx * 7 + cy * 13) * 9 % 256); }

inline LRESULT CALLBACK GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        for (int y = 0; y * 20 < client.bottom; ++y)
            for (int x = 0; x * 20 < client.right; ++x) {
                HBRUSH b = ::CreateSolidBrush(CellColour(x, y));
                RECT cell{x * 20, y * 20, x * 20 + 20, y * 20 + 20};
                ::FillRect(dc, &cell, b);
                ::DeleteObject(b);
            }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A top-most popup painted with a grid of 20-pixel cells.
inline XWindowOwner GridWindow(const RECT& r) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = GridProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfAppCaptureGrid";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner w(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"NfAppCaptureGrid", L"", WS_POPUP, r.left,
                                     r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    ::ShowWindow(w.get(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(w.get());
    ::GdiFlush();
    nftest::PumpMessages(300);
    return w;
}

inline uint32_t Bgr(const XBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * b.bytesPerPixel;
    return p[0] | p[1] << 8 | p[2] << 16;
}
inline uint32_t Bgr(COLORREF c) { return GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16; }

inline bool LoadImage32(const std::wstring& path, XBitmap& out) {
    XBitmapLoadOptions options;
    options.requestedBpp = 32;
    return out.LoadFromFile(path.c_str(), options);
}

// What one capture took: the screen rectangle the GDI engine copied, and
// whether the cursor was read to be drawn into it.
struct CaptureCall {
    RECT rect;
    int drawCursor;
};

// The captures of the running test, recorded beneath the frame at the
// engine's screen blit and the cursor drawer's cursor query.
inline std::vector<CaptureCall>* g_captureCalls = nullptr;
inline BOOL WINAPI RecordingBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                                   int sourceY, DWORD rop) {
    if (g_captureCalls)
        g_captureCalls->push_back({RECT{sourceX, sourceY, sourceX + width, sourceY + height}, 0});
    return ::BitBlt(target, x, y, width, height, source, sourceX, sourceY, rop);
}
inline BOOL WINAPI RecordingGetCursorInfo(PCURSORINFO info) {
    if (g_captureCalls && !g_captureCalls->empty()) g_captureCalls->back().drawCursor = 1;
    return ::GetCursorInfo(info);
}

// The frame with its real skin; every capture it takes is recorded.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        g_captureCalls = &calls_;
        captureSeams_->bitBlt = RecordingBitBlt;
        captureSeams_->getCursorInfo = RecordingGetCursorInfo;
        apptest::UseCaptureTestSettings(dir_.path());
        ASSERT_TRUE(apptest::OpenCaptureFrame(tray_, main_, messages_));
    }
    void TearDown() override {
        main_.DestroyWnd();
        g_captureCalls = nullptr;
        apptest::EndWithDefaults();
    }
    // Moves the frame so that its capture area covers `r` exactly.
    void AimCaptureArea(const RECT& r) {
        Peer(main_).FitCaptureArea(r);
        RECT area{};
        ASSERT_TRUE(Peer(main_).GetCaptureAreaScreenRect(&area));
        ASSERT_TRUE(::EqualRect(&area, &r)) << area.left << "," << area.top << "," << area.right << "," << area.bottom;
    }
    std::wstring Status() { return Peer(main_).message() ? Peer(main_).message()->GetText() : L"<none>"; }
    // A target folder that cannot be made: a file stands where its parent
    // folder would be.
    std::wstring UnmakeableFolder() {
        EXPECT_TRUE(nftest::WriteFileBytes(dir_.file(L"a file"), "x"));
        return dir_.file(L"a file\\folder\\");
    }
    std::vector<std::wstring> Files() const { return apptest::CaptureFiles(dir_.path()); }

    nftest::TempDir dir_;
    CTrayWnd tray_;
    CMainWnd main_;
    std::vector<CaptureCall> calls_;
    std::vector<std::wstring> messages_;
    ImageSeamsOverride imageSeams_;
    CaptureSeamsOverride captureSeams_;
};

// Encoders that write a chosen number of bytes (or fail) in place of the
// real JPEG and PNG encoders.
struct SizedEncoder : XBitmapEncoder {
    int64_t bytes;
    explicit SizedEncoder(int64_t n) : bytes(n) {}
    bool Encode(XBitmap&, XWriteStream& stream, XBitmapEncodeOptions&) override {
        if (bytes < 0) return false;
        std::vector<uint8_t> block(static_cast<size_t>(bytes), 0x5A);
        return bytes == 0 || stream.Write(block.data(), bytes);
    }
    XErrorPair LastError() const override { return {XIMG_E_NODECODER, 0}; }
};
inline int64_t g_jpegBytes = 0, g_pngBytes = 0;
inline std::unique_ptr<XBitmapEncoder> SizedEncoders(int32_t format) {
    if (format == XIMG_JPEG) return std::make_unique<SizedEncoder>(g_jpegBytes);
    if (format == XIMG_PNG) return std::make_unique<SizedEncoder>(g_pngBytes);
    return nullptr;
}

}  // namespace capturetest
