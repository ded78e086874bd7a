// Draw-mode names and drawing a skin image by mode.
#include "skin/image/XSkinDrawMode.h"

#include <algorithm>
#include <cwchar>
#include "image/XBitmap.h"

namespace {

// Each name's index is its XImageDrawMode value, so this order must follow the enum; for example,
// "hframe" at index 5 parses to kDrawHFrame.
constexpr const wchar_t* kModeNames[] = {L"default", L"center",   L"tile",      L"stretch",    L"frame",
                                         L"hframe",  L"vframe",   L"fillframe", L"left_center"};

}  // namespace

bool ParseImageDrawMode(const wchar_t* text, int* mode) {
    if (!text) return false;
    for (int i = 0; i < static_cast<int>(std::size(kModeNames)); ++i) {
        if (std::wcscmp(text, kModeNames[i]) == 0) {
            *mode = i;
            return true;
        }
    }
    return false;
}

// Both nine-grid modes give kind 2, so "frame" and "fillframe" of one file share a cache key when
// the rest of the request matches.
int ImageKindForDrawMode(int mode) {
    switch (mode) {
    case kDrawFrame:
    case kDrawFillFrame:
        return 2;
    case kDrawHFrame:
        return 3;
    case kDrawVFrame:
        return 4;
    default:
        return 0;
    }
}

bool DrawBitmapByMode(int mode, const XBitmap& s, XBitmap& t, int w, int h) {
    // The range check comes before the empty-area check, so an unknown mode is false even for a 0
    // by 0 area.
    if (mode < kDrawDefault || mode > kDrawLeftCenter) return false;
    if (w <= 0 || h <= 0) return true;  // an empty area: nothing to draw
    const int sw = s.width, sh = s.height;
    switch (mode) {
    case kDrawDefault:
        s.DrawTo(t, 0, 0, 0, 0, w, h);
        return true;
    case kDrawCenter:
        // The offset goes negative when the source is larger: w = 100 and sw = 140 give x = -20.
        s.DrawTo(t, (w - sw) / 2, (h - sh) / 2, 0, 0, w, h);
        return true;
    case kDrawTile:
        // An empty source draws nothing and still returns true.
        if (sw > 0 && sh > 0) s.TileTo(t, RECT{0, 0, w, h}, 0, 0, sw, sh);
        return true;
    case kDrawStretch:
        s.DrawScaled(t, 0, 0, w, h, 0, 0, sw, sh);
        return true;
    case kDrawFrame:
    case kDrawFillFrame:
        s.DrawFrame(t, RECT{0, 0, sw, sh}, RECT{0, 0, w, h}, mode == kDrawFillFrame, false);
        return true;
    case kDrawHFrame: {
        // Only min(sh, h) rows are used: with sh = 30 and h = 20, the top 20 source rows go into a
        // 20-row strip, and target rows below fh stay untouched.
        const int fh = std::min(sh, h);
        if (fh != 0) s.DrawHFrame(t, RECT{0, 0, sw, fh}, RECT{0, 0, w, fh}, false);
        return true;
    }
    case kDrawVFrame: {
        const int fw = std::min(sw, w);
        if (fw != 0) s.DrawVFrame(t, RECT{0, 0, fw, sh}, RECT{0, 0, fw, h}, false);
        return true;
    }
    case kDrawLeftCenter:
        s.DrawTo(t, 0, (h - sh) / 2, 0, 0, w, h);
        return true;
    default:
        return false;
    }
}
