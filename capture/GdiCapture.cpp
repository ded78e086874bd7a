#include "capture/GdiCapture.h"

#include <cstring>

#include "capture/CaptureSeams.h"
#include "foundation/XOwners.h"

RECT VirtualScreenRect() {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

CaptureError GdiCapture::Capture(const RECT& screenRect, CapturedImage& image) {
    const int width = screenRect.right - screenRect.left, height = screenRect.bottom - screenRect.top;
    if (!EnsureSdrImage(image.sdr, width, height)) return CAPTURE_E_FAILED;
    XBitmap& sdr = *image.sdr;

    // A screen blit whose source reaches past the virtual screen can come out
    // all black (Wine blackens the whole target), so only the part on screen
    // is copied and the rest is black, as the screen shows nothing there.
    const RECT screen = VirtualScreenRect();
    RECT source;
    const bool onScreen = ::IntersectRect(&source, &screenRect, &screen) != FALSE;
    if (!onScreen || !::EqualRect(&source, &screenRect))
        std::memset(sdr.pixels, 0, static_cast<size_t>(sdr.stride) * sdr.height);
    if (!onScreen) return CAPTURE_OK;

    XWindowDC screenDC(nullptr);
    if (!screenDC) return CAPTURE_E_FAILED;
    HDC target = sdr.GetDC();
    if (!target) return CAPTURE_E_FAILED;
    const BOOL copied = CaptureSeams().bitBlt(target, source.left - screenRect.left, source.top - screenRect.top,
                                              source.right - source.left, source.bottom - source.top, screenDC,
                                              source.left, source.top, SRCCOPY | CAPTUREBLT);
    ::GdiFlush();  // the pixels are read straight from the DIB memory next
    sdr.ReleaseDC();
    return copied ? CAPTURE_OK : CAPTURE_E_FAILED;
}
