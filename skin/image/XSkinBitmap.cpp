// Skin images: decode parameters, DPI scaling and SVG re-rendering.
#include "skin/image/XSkinBitmap.h"

#include "foundation/XDpiApi.h"
#include "foundation/XMemoryReadStream.h"
#include "image/XBitmapCodec.h"
#include "skin/BuildTraits.h"

void XBitmapDecodeParam::CopyTo(XBitmapLoadOptions& options) const {
    options.scaleDenominator = scaleDenominator;
    options.maxWidth = maxWidth;
    options.maxHeight = maxHeight;
    options.requestedBpp = requestedBpp;
    options.requestedWidth = requestedWidth;
    options.requestedHeight = requestedHeight;
    // Every field is copied one to one; colourWord only changes to the signed type.
    options.colourWord = static_cast<int32_t>(colourWord);
    options.ignoreAlpha = ignoreAlpha;
    options.correctAspect = correctAspect;
    options.sdrWhiteNits = sdrWhiteNits;
}

XBitmapDecodeParam GetSkinBitmapDecodeOptions() {
    // The defaults are built on first use, and each call returns a copy of them.
    static const XBitmapDecodeParam defaults;
    return defaults;
}

std::shared_ptr<XSkinBitmap> MakeSharedSkinBitmap() { return std::make_shared<XSkinBitmap>(); }

SIZE XSkinBitmap::ScaledSize(int32_t w, int32_t h, int kind, int dpi) {
    // Division truncates, and the 64-bit product keeps large sizes at high DPI from overflowing.
    // Example: w 100, h 30, kind 1, dpi 144 gives nw 150 and nh 45; because 100 is a multiple of
    // 4, nw drops to 148.
    int64_t nw = int64_t{w} * dpi / 96, nh = int64_t{h} * dpi / 96;
    switch (kind) {
    case 1:
        if (w % 4 == 0) nw -= nw % 4;
        break;
    case 2:
        if (w % 3 == 0 && h % 3 == 0) {
            nw -= nw % 3;
            nh -= nh % 3;
        }
        break;
    case 3:
        if (w % 3 == 0) nw -= nw % 3;
        break;
    case 4:
        if (h % 3 == 0) nh -= nh % 3;
        break;
    default: break;
    }
    return {static_cast<LONG>(nw), static_cast<LONG>(nh)};
}

bool DecodeBitmapFromMemory(const std::vector<uint8_t>& bytes, XBitmap& target, int32_t width, int32_t height,
                            uint32_t colour) {
    XMemoryReadStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    XBitmapLoadOptions options;
    options.requestedBpp = 32;
    options.requestedWidth = width;
    options.requestedHeight = height;
    options.colourWord = static_cast<int32_t>(colour);
    return target.LoadFromStream(stream, options);
}

int XSkinBitmap::ScaleForDpi(const XSkinBitmap& source, XSkinBitmap& target, int kind, int dpi) {
    // With dpi 0 the size uses the system DPI, but the dpi == 192 test below still sees 0.
    const int scaleDpi = dpi == 0 ? GetSystemDpi() : dpi;
    const SIZE size = ScaledSize(source.width, source.height, kind, scaleDpi);
    // An SVG source is decoded again from its bytes at the new size, and the target shares the
    // same byte buffer so that it can be rendered again later.
    if (xbuild::kSkinSvgSources && source.sourceKept && source.sourceBytes) {
        DecodeBitmapFromMemory(*source.sourceBytes, target, size.cx, size.cy, source.colour);
        target.sourceKept = 1;
        target.sourceBytes = source.sourceBytes;
        target.colour = source.colour;
        return 1;
    }
    // The main program doubles pixels only at an explicit 192 (a system DPI
    // of 192 is scaled); the setup program whenever the system runs at 192.
    const bool doubled = xbuild::kSkinDoubleAtSystemDpi ? GetSystemDpi() == 192 : dpi == 192;
    if (!target.Create(size.cx, size.cy, source.bpp)) return 1;
    target.colour = source.colour;
    // Example for kind 1: with a source 100 wide and a target 148 wide, state k is drawn from
    // source x k*25 (width 25) to target x k*37 (width 37).
    if (doubled) {
        source.Zoom2x(target);
    } else if (kind == 1) {
        // Each state by itself, so that neighbours do not bleed into it.
        for (int k = 0; k < 4; ++k)
            source.DrawScaled(target, k * size.cx / 4, 0, size.cx / 4, size.cy, k * source.width / 4, 0,
                              source.width / 4, source.height);
    } else {
        source.DrawScaled(target, 0, 0, size.cx, size.cy, 0, 0, source.width, source.height);
    }
    return 1;
}
