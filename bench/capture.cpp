// Capture speed:
//  - full-screen GDI capture into a CapturedImage (reused images, as the
//    main window reuses its one image) set against a bare BitBlt + GetDIBits
//    of the same rectangle in the same run;
//  - the half-float -> 8-bit conversion of a 3840x2160 DXGI frame: placing a
//    mapped frame into the HDR and 8-bit images (upright and rotated), the
//    bare conversion alone, and, where a D3D11 device exists, the whole
//    ConvertFrames step from a staging texture (map, place, convert).
#include <windows.h>
#include <d3d11.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/DxgiCapture.h"
#include "capture/GdiCapture.h"
#include "foundation/XSysUtil.h"
#include "image/XBitmap.h"
#include "image/XCodecConfig.h"
#include "bench/BenchUtil.h"
#include "image/XHalfFloat.h"

namespace {

using bench::Now;
using bench::BestOf;

void BenchGdi() {
    const RECT screen = VirtualScreenRect();
    const int w = screen.right - screen.left, h = screen.bottom - screen.top;
    constexpr int kRuns = 20;

    GdiCapture engine;
    CapturedImage image;
    const double first = BestOf(1, [&] { engine.Capture(screen, image); });
    const double engineTime = BestOf(kRuns, [&] { engine.Capture(screen, image); });

    // The bare system path: blit into a compatible bitmap, read it out.
    HDC screenDC = ::GetDC(nullptr);
    HDC memDC = ::CreateCompatibleDC(screenDC);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screenDC, w, h);
    HGDIOBJ old = ::SelectObject(memDC, bitmap);
    std::vector<uint8_t> bits(static_cast<size_t>(w) * h * 4);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    const double bare = BestOf(kRuns, [&] {
        ::BitBlt(memDC, 0, 0, w, h, screenDC, screen.left, screen.top, SRCCOPY | CAPTUREBLT);
        ::SelectObject(memDC, old);
        ::GetDIBits(memDC, bitmap, 0, h, bits.data(), &bi, DIB_RGB_COLORS);
        old = ::SelectObject(memDC, bitmap);
    });
    ::SelectObject(memDC, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memDC);
    ::ReleaseDC(nullptr, screenDC);

    std::printf("GDI full screen %dx%d (best of %d):\n", w, h, kRuns);
    std::printf("  GdiCapture::Capture, reused image   %8.2f ms\n", engineTime * 1e3);
    std::printf("  GdiCapture::Capture, first (alloc)  %8.2f ms\n", first * 1e3);
    std::printf("  bare BitBlt + GetDIBits             %8.2f ms\n", bare * 1e3);
    std::printf("  ratio engine / bare                 %8.2f\n", engineTime / bare);
}

void BenchConversion() {
    constexpr int w = 3840, h = 2160, kRuns = 10;
    std::vector<uint16_t> frame(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = FloatToHalf(x * 4.0f / w), p[1] = FloatToHalf(y * 4.0f / h), p[2] = FloatToHalf(0.3f),
            p[3] = FloatToHalf(1.0f);
        }
    CapturedImage image;
    EnsureHdrImage(image.hdr, w, h);
    EnsureSdrImage(image.sdr, w, h);
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(frame.data());

    const double bareConvert = BestOf(kRuns, [&] {
        XBitmap::ScRgbHalfToSdr8(w, h, rows, w * 8, image.sdr->pixels, image.sdr->stride, 200.0f);
    });
    const double upright = BestOf(kRuns, [&] {
        DxgiCapture::PlaceFrame(rows, w * 8, w, h, DXGI_MODE_ROTATION_IDENTITY, 200.0f, 0, 0, *image.hdr,
                                *image.sdr);
    });
    // A 90-degree output delivers the frame as 2160 x 3840.
    const double rotated = BestOf(kRuns, [&] {
        DxgiCapture::PlaceFrame(rows, h * 8, h, w, DXGI_MODE_ROTATION_ROTATE90, 200.0f, 0, 0, *image.hdr,
                                *image.sdr);
    });
    const double mpix = double(w) * h / 1e6;
    std::printf("Half-float -> 8-bit, %dx%d frame (best of %d):\n", w, h, kRuns);
    std::printf("  ScRgbHalfToSdr8 alone               %8.2f ms  (%6.0f Mpx/s)\n", bareConvert * 1e3,
                mpix / bareConvert);
    std::printf("  PlaceFrame upright (copy + convert) %8.2f ms  (%6.0f Mpx/s)\n", upright * 1e3, mpix / upright);
    std::printf("  PlaceFrame rotated 90               %8.2f ms  (%6.0f Mpx/s)\n", rotated * 1e3, mpix / rotated);

    // The whole step from a staging texture, where D3D11 is there.
    HMODULE d3d = LoadSystemLibrary(L"d3d11.dll");
    auto create = d3d ? reinterpret_cast<decltype(&D3D11CreateDevice)>(
                            reinterpret_cast<void*>(::GetProcAddress(d3d, "D3D11CreateDevice")))
                      : nullptr;
    DxgiFrame f;
    if (!create || FAILED(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                 f.device.put(), nullptr, f.context.put()))) {
        std::printf("  ConvertFrames from staging          (no D3D11 device)\n");
        return;
    }
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = w;
    desc.Height = h;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    D3D11_SUBRESOURCE_DATA init{frame.data(), static_cast<UINT>(w * 8), 0};
    if (FAILED(f.device->CreateTexture2D(&desc, &init, f.staging.put()))) {
        std::printf("  ConvertFrames from staging          (texture not created)\n");
        return;
    }
    f.part = RECT{0, 0, w, h};
    std::vector<DxgiFrame> frames{f};
    const double whole = BestOf(kRuns, [&] { DxgiCapture::ConvertFrames(RECT{0, 0, w, h}, image, frames); });
    std::printf("  ConvertFrames from staging          %8.2f ms  (%6.0f Mpx/s)\n", whole * 1e3, mpix / whole);
}

}  // namespace

int main() {
    XCodecInstallDefaultAllocator();
    std::printf("processors: %u\n", GetCodecConfig().processorCount);
    BenchGdi();
    BenchConversion();
    return 0;
}
