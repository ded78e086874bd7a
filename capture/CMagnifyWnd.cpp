/*
 * Create builds a 300 x 300 canvas and a source bitmap of 300/zoom per side, opens the hidden
 * layered window and loads the frame, mask and pattern. While the window is shown, the 20 ms
 * follow timer moves it beside the cursor and renders. Rendering copies the screen around the
 * cursor into the source, draws the cursor at its centre, enlarges the source into the canvas,
 * tiles the pattern, draws the frame, applies mask and fade alpha and hands the canvas to the
 * layered window. The fade timer raises fade_ until the window hides.
 */
#include "capture/CMagnifyWnd.h"
#include "foundation/XSysUtil.h"

#include <algorithm>

#include "capture/GdiCapture.h"
#include "foundation/XOwners.h"
#include "image/XBitmapCodec.h"

namespace {

constexpr wchar_t kClassName[] = L"CMagnifyWndClass";
constexpr int kSide = 300;
constexpr uint32_t kSourceGrey = 0xFF808080;

bool LoadImageFile(XBitmap& image, const std::wstring& path) {
    XBitmapLoadOptions options;
    return image.LoadFromFile(path.c_str(), options);
}

// Edges may touch: a rectangle whose right edge equals the area's right edge still fits.
bool FitsInside(const RECT& r, const RECT& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

}  // namespace

CMagnifyWnd::~CMagnifyWnd() {
    DestroyWnd();
    cursorDrawer_.Release();
}

bool CMagnifyWnd::Create(HWND owner, const std::wstring& framePath, const std::wstring& maskPath,
                         const std::wstring& patternPath) {
    width_ = kSide;
    height_ = kSide;
    if (zoom < 1) zoom = 1;  // the source size is divided by it
    if (!canvas_.Create(width_, height_, 32)) return false;
    canvas_.Fill(0x000000FF);
    // With zoom 3 the source is 100 x 100 and with zoom 5 it is 60 x 60. Division truncates, so
    // zoom 7 gives 42.
    if (!source_.Create(width_ / zoom, height_ / zoom, 32)) return false;

    if (!RegisterWndClass(kClassName, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
    if (!CreateWnd(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kClassName, L"CMagnifyWnd",
                   WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, RECT{0, 0, width_, height_}, owner))
        return false;

    if (framePath.empty() || !LoadImageFile(frame_, framePath)) {
        // A missing frame image draws nothing over the picture.
        if (frame_.Create(width_, height_, 32)) frame_.Fill(0x00000000);
    }
    // With no mask file, the mask is fully opaque and matches the window size.
    if (maskPath.empty()) {
        maskWidth_ = width_;
        maskHeight_ = height_;
        mask_.assign(static_cast<size_t>(width_) * height_, 255);
    } else {
        LoadMask(maskPath);
    }
    if (!patternPath.empty()) LoadImageFile(pattern_, patternPath);

    ::SetTimer(hwnd(), kFollowTimer, kTimerIntervalMs, nullptr);
    return true;
}

// The mask is the alpha byte of each 32-bit pixel. On any failure the mask stays empty with size
// 0, so ApplyAlpha falls back to the canvas's own alpha.
void CMagnifyWnd::LoadMask(const std::wstring& path) {
    XBitmap image;
    mask_.clear();
    maskWidth_ = maskHeight_ = 0;
    if (!LoadImageFile(image, path) || image.IsEmpty() || image.bpp != 32) return;
    maskWidth_ = image.width;
    maskHeight_ = image.height;
    mask_.resize(static_cast<size_t>(maskWidth_) * maskHeight_);
    for (int y = 0; y < maskHeight_; ++y) {
        const uint8_t* p = image.Row(y);
        uint8_t* m = mask_.data() + static_cast<size_t>(y) * maskWidth_;
        for (int x = 0; x < maskWidth_; ++x) m[x] = p[4 * x + 3];
    }
}

// On the first show the window is moved and rendered before SWP_SHOWWINDOW, so it appears at the
// right place with content. Calling it while shown only cancels a running fade.
void CMagnifyWnd::Show() {
    if (!shown_) {
        shown_ = 1;
        POINT pt{};
        ::GetCursorPos(&pt);
        UpdatePosition(pt);
        Render(pt);
        ::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    fade_ = 0;
    ::KillTimer(hwnd(), kFadeTimer);
}

// fade_ starts at 50 and each 20 ms tick adds 50, giving 100, 150, 200, 250, 300. The fifth tick
// passes 254 and hides the window.
void CMagnifyWnd::FadeOut() {
    fade_ = kFadeStep;
    ::SetTimer(hwnd(), kFadeTimer, kTimerIntervalMs, nullptr);
}

// Worked example: area 0,0-1920,1080, point (1900, 500), offsets 10, size 300. Below right spans x
// 1910-2210 and does not fit. Above left spans 1590-1890 by 190-490, which fits, so it is
// returned.
RECT CMagnifyWnd::PlaceBeside(POINT p, const RECT& area, int dx, int dy, int w, int h) {
    p.x = std::clamp<LONG>(p.x, area.left, area.right);
    p.y = std::clamp<LONG>(p.y, area.top, area.bottom);
    const POINT corners[3] = {
        {p.x + dx, p.y + dy},          // below right
        {p.x - dx - w, p.y - dy - h},  // above left
        {p.x + dx, p.y - dy - h},      // above right
    };
    for (const POINT& c : corners) {
        const RECT r{c.x, c.y, c.x + w, c.y + h};
        if (FitsInside(r, area)) return r;
    }
    // The fallback is returned without checking that it fits.
    return RECT{p.x - dx - w, p.y + dy, p.x - dx, p.y + dy + h};  // below left
}

void CMagnifyWnd::UpdatePosition(POINT point) {
    const RECT r = PlaceBeside(point, GetWorkAreaAt(point), offsetX, offsetY, width_, height_);
    ::MoveWindow(hwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}

void CMagnifyWnd::CopyScreen(POINT point) {
    source_.Fill(kSourceGrey);
    // The block is centred on the point. With zoom 3 and the point at (50, 40) it is 0,-10 to
    // 100,90. On a virtual screen starting at 0,0 the part 0,0-100,90 is copied to source row 10
    // and rows 0-9 stay grey.
    const int side = kSide / zoom;
    const RECT wanted{point.x - side / 2, point.y - side / 2, point.x - side / 2 + source_.width,
                      point.y - side / 2 + source_.height};
    // A block reaching past the screen would come back all black: copy only
    // the part on the screen, the rest stays grey.
    RECT onScreen{};
    const RECT screen = VirtualScreenRect();
    if (!::IntersectRect(&onScreen, &wanted, &screen)) return;
    HDC screenDC = ::GetDC(nullptr);
    if (!screenDC) return;
    if (HDC dc = source_.GetDC()) {
        ::BitBlt(dc, onScreen.left - wanted.left, onScreen.top - wanted.top, onScreen.right - onScreen.left,
                 onScreen.bottom - onScreen.top, screenDC, onScreen.left, onScreen.top, SRCCOPY);
        ::GdiFlush();
        source_.ReleaseDC();
        // GDI leaves alpha 0; the screen is opaque.
        for (int y = onScreen.top - wanted.top; y < onScreen.bottom - wanted.top; ++y) {
            uint8_t* p = source_.Row(y) + static_cast<ptrdiff_t>(onScreen.left - wanted.left) * 4;
            for (int x = onScreen.left; x < onScreen.right; ++x, p += 4) p[3] = 255;
        }
    }
    ::ReleaseDC(nullptr, screenDC);
}

// Exact factors 3 and 5 without smoothing use the dedicated Zoom3x/Zoom5x. Every other case, such
// as zoom 2 or 4, or smoothing on, resamples the whole source bilinearly onto the whole canvas.
void CMagnifyWnd::Enlarge() {
    if (!smooth && zoom == 3)
        source_.Zoom3x(canvas_);
    else if (!smooth && zoom == 5)
        source_.Zoom5x(canvas_);
    else
        source_.ResampleBilinear(canvas_, 0, 0, canvas_.width, canvas_.height, 0, 0, source_.width, source_.height);
}

// The mask is used only when its size equals the canvas. Worked example: mask 255 with fade_ 100
// gives alpha 155, and a channel of 200 at alpha 128 becomes 200*128/255 = 100.
void CMagnifyWnd::ApplyAlpha() {
    if (canvas_.bpp != 32) return;
    const bool useMask = maskWidth_ == canvas_.width && maskHeight_ == canvas_.height && !mask_.empty();
    for (int y = 0; y < canvas_.height; ++y) {
        uint8_t* p = canvas_.Row(y);
        const uint8_t* m = useMask ? mask_.data() + static_cast<size_t>(y) * maskWidth_ : nullptr;
        for (int x = 0; x < canvas_.width; ++x, p += 4) {
            int a = m ? m[x] : p[3];
            if (fade_ > 0) a = std::max(0, a - fade_);
            p[3] = static_cast<uint8_t>(a);
            // Premultiplied, as the layered window wants it.
            p[0] = static_cast<uint8_t>(p[0] * a / 255);
            p[1] = static_cast<uint8_t>(p[1] * a / 255);
            p[2] = static_cast<uint8_t>(p[2] * a / 255);
        }
    }
}

// The cursor is drawn into the source before enlarging, so it is magnified with the screen. The
// frame goes over the pattern, and alpha comes last because it premultiplies everything drawn
// before.
void CMagnifyWnd::Render(POINT point) {
    if (source_.IsEmpty() || canvas_.IsEmpty()) return;
    CopyScreen(point);
    if (drawCursor) {
        // This is half the block side, the point's own position in the copied block: 50 for zoom
        // 3.
        const int centre = (kSide / zoom) / 2;
        cursorDrawer_.Draw(source_.pixels, centre, centre, source_.width, source_.height, source_.bytesPerPixel,
                           source_.stride);
    }
    Enlarge();
    if (!pattern_.IsEmpty()) {
        for (int y = 0; y < canvas_.height; y += pattern_.height)
            for (int x = 0; x < canvas_.width; x += pattern_.width) pattern_.DrawTo(canvas_, x, y, 0, 0, -1, -1, true);
    }
    if (!frame_.IsEmpty()) frame_.DrawTo(canvas_, 0, 0, 0, 0, -1, -1, true);
    ApplyAlpha();

    HDC dc = canvas_.GetDC();
    if (!dc) return;
    // The position pointer is null, so the window stays where UpdatePosition moved it.
    POINT origin{0, 0};
    SIZE size{width_, height_};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::UpdateLayeredWindow(hwnd(), nullptr, nullptr, &size, dc, &origin, 0, &blend, ULW_ALPHA);
    canvas_.ReleaseDC();
}

void CMagnifyWnd::OnTimer(UINT_PTR id) {
    if (id == kFollowTimer) {
        if (!shown_) return;
        POINT pt{};
        ::GetCursorPos(&pt);
        UpdatePosition(pt);
        Render(pt);
    } else if (id == kFadeTimer) {
        fade_ += kFadeStep;
        // Once faded, the window hides and the timer stops; the follow timer keeps running but
        // renders nothing while hidden.
        if (fade_ > 254) {
            fade_ = 0;
            if (shown_) {
                ::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
                shown_ = 0;
            }
            ::KillTimer(hwnd(), kFadeTimer);
        }
    }
}

LRESULT CMagnifyWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Timers other than these two go to default handling.
    if (msg == WM_TIMER && (wParam == kFollowTimer || wParam == kFadeTimer)) {
        OnTimer(wParam);
        return 0;
    }
    return DefaultHandling(msg, wParam, lParam);
}
