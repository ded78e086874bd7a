// Pieces the skinned controls share (see the header).
#include "controls/XControlUtil.h"

#include <cwchar>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "controls/BuildTraits.h"
#include "image/XBitmap.h"
#include "skin/core/AControlBase.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"
#include "skin/ui/XShadowWindow.h"

// Transparency is chosen only when composition is layered but the root is not a layer. Every other
// case, including null params, gets opaque white.
uint32_t DefaultClearValue(const XSkinCreateParam* params) {
    if (params && params->layeredComposition && !params->rootAsLayer) return 0;
    return 0xFFFFFFFFu;
}

std::shared_ptr<XSkinBitmap> LoadControlImage(AControlBase& control, const std::wstring& name, int kind,
                                              int scaleForDpi, uint32_t background, int line, int column,
                                              int keepDepth) {
    XXSkin* skin = control.Skin();
    XSkinFileMan* files = skin ? skin->FileMan().get() : nullptr;
    // Without a skin or a file manager, nothing is loaded and the failure is reported as a
    // file-open error.
    if (!files) {
        control.ReportError(kSkinErrFileOpen, L"Image", name.c_str(), line, column);
        return nullptr;
    }
    XBitmapDecodeParam decode = GetSkinBitmapDecodeOptions();
    // The requested background becomes the decoder's colour word; the other decode options are the
    // skin's defaults.
    decode.colourWord = background;
    auto image = files->LoadBitmap(name.c_str(), keepDepth, kind, scaleForDpi, decode);
    if (!image) {
        // The file manager's own error code is preferred; a zero code falls back to the file-open
        // error.
        const uint32_t code = files->LastError().code ? files->LastError().code : kSkinErrFileOpen;
        control.ReportError(code, L"Image", name.c_str(), line, column);
        return nullptr;
    }
    // Example: a kind 1 strip 130 wide fails, since 130 % 4 = 2. A kind 2 image of 90 x 61 fails
    // the thirds check, since 61 % 3 = 1. A kind 3 image of 90 x 61 passes, because only its width
    // is checked.
    if (xbuild::kControlChecksImageSizes) {
        if (kind == 1 && image->width % 4 != 0) {
            control.ReportError(kSkinErrImageSize4, L"Image", name.c_str(), line, column);
            return nullptr;
        }
        const bool badFrame = (kind == 2 && (image->width % 3 != 0 || image->height % 3 != 0)) ||
                              (kind == 3 && image->width % 3 != 0) || (kind == 4 && image->height % 3 != 0);
        if (badFrame) {
            control.ReportError(kSkinErrImageSize3, L"Image", name.c_str(), line, column);
            return nullptr;
        }
    }
    return image;
}

// LoadControlImage has already reported its own error. The report below is made on top of it, so
// the file-open error is the last one recorded.
std::shared_ptr<XSkinBitmap> LoadBarStrip(AControlBase& control, const std::wstring& path, int line, int column) {
    auto image = LoadControlImage(control, path, 1, control.Common().resizeImageWithDpi, 0, line, column);
    // Whatever the reason (a strip width that is no multiple of 4 included),
    // the report is the file error.
    if (!image) control.ReportError(kSkinErrFileOpen, L"Image", path.c_str(), line, column);
    return image;
}

std::shared_ptr<XSkinBitmap> LoadBarImage(AControlBase& control, const std::wstring& path, int kind, int line,
                                          int column) {
    auto image = LoadControlImage(control, path, kind, control.Common().resizeImageWithDpi, 0, line, column);
    if (image) return image;
    XXSkin* skin = control.Skin();
    // The skin's recorded error tells the causes apart. A frame-size error is left as the last
    // report; any other failure is reported again as file-open.
    const bool frameSize = skin && skin->ErrorInfo().error.code == kSkinErrImageSize3;
    if (!frameSize) control.ReportError(kSkinErrFileOpen, L"Image", path.c_str(), line, column);
    return nullptr;
}

void DrawControlBorder(const AControlBase& control, XBitmap& target, int w, int h) {
    if (control.Common().borderWidth == 0 || w <= 0 || h <= 0) return;
    // The outline runs along the last pixel row and column: for w = 50 the right edge lies at x =
    // 49. The rounded corners outside it are then cleared to 0.
    const RECT frame{0, 0, w - 1, h - 1};
    target.DrawRoundFrame(frame, control.Common().borderColor, control.Common().borderRound);
    target.ClearRoundCorners(frame, 0, control.Common().borderRound);
}

// The look compares equal field by field, so any change in image, size, clear value, border or
// content rebuild count makes it differ from the recorded one.
XControlLook ControlLook(const AControlBase& control, std::shared_ptr<XSkinBitmap> image, int drawType,
                         uint32_t clear) {
    XControlLook look;
    look.image = std::move(image);
    look.drawType = drawType;
    look.width = control.Rect().right - control.Rect().left;
    look.height = control.Rect().bottom - control.Rect().top;
    look.clear = clear;
    look.borderWidth = control.Common().borderWidth;
    look.borderColor = control.Common().borderColor;
    look.borderRound = control.Common().borderRound;
    look.contentBuilds = control.ContentBuilds();
    return look;
}

// Pixels are 4 bytes, and byte 3 of each pixel is alpha.
bool RowOpaque(const uint8_t* row, int w) {
    int x = 0;
#ifdef __SSE2__
    if (xbuild::kVectorOpacityScan) {
        // Viewed as little-endian 32-bit lanes, the alpha byte is the top byte, so this mask
        // isolates it in each of four pixels.
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; x + 4 <= w; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 4));
            // The byte mask is 0xFFFF only when all four masked lanes equal the mask, that is,
            // every alpha is 255.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) != 0xFFFF) return false;
        }
    }
#endif
    // This handles the pixels the vector loop left over, or the whole row without SSE2. Example: w
    // = 10 gives 8 vector pixels and 2 here.
    for (; x < w; ++x)
        if (row[x * 4 + 3] != 0xFF) return false;
    return true;
}

bool AreaOpaque(const XBitmap& bitmap, int w, int h) {
    // An empty area, a depth other than 32 bpp, missing pixels, or a bitmap smaller than w x h all
    // count as not opaque.
    if (w <= 0 || h <= 0 || bitmap.bpp != 32 || !bitmap.pixels || bitmap.width < w || bitmap.height < h) return false;
    for (int y = 0; y < h; ++y)
        if (!RowOpaque(bitmap.Row(y), w)) return false;
    return true;
}

// A re-render happens only when the size differs from the old one and the control is visible.
// Controls that draw nothing or have an empty rectangle are skipped.
void RerenderAfterResize(AControlBase& control, int oldWidth, int oldHeight) {
    if (control.DrawsNothing() || control.IsEmptyRect()) return;
    const int w = control.Rect().right - control.Rect().left, h = control.Rect().bottom - control.Rect().top;
    if ((w != oldWidth || h != oldHeight) && control.IsVisible()) control.Render(0);
}

// Base 10 only; trailing text is ignored, so "12px" gives 12 and "abc" gives 0.
int ReadInt(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

void SetTextFormat(XSkinText& text, UINT format) { text.SetFormat(format); }

void MakeFocusWindow(AControlBase& control) {
    XXSkin* skin = control.Skin();
    // No focus window is made without a skin, without creation parameters, in keyboard mode 0, or
    // without a host window.
    if (!skin || !control.CreateParams() || control.CreateParams()->keyboardMode == 0 || !skin->HostWindow()) return;
    control.SetFocusWindow(ShadowWindow::Make(skin->HostWindow(), control.Rect(), &control));
}

// The script text is passed as is; the result is the skin's DoScript result.
bool RunSkinScript(XXSkin& skin, const std::wstring& script) { return skin.DoScript(script.c_str()); }
