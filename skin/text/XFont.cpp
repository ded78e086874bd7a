// CreateXFont: the font of a skin's engine, made through the skin's seams.
#include "skin/text/XFont.h"
#include "skin/SkinSeams.h"
#include "skin/text/XFontGDI.h"
#include "skin/text/XFontGDIP.h"
#include "skin/BuildTraits.h"

#include <cmath>

std::shared_ptr<XFont> CreateEngineFont(int engine) {
    // The setup program draws all text with GDI fonts.
    if constexpr (xbuild::kSkinGdiPlusFonts) {
        if (engine == XFONT_ENGINE_GDIPLUS) return CreateGdiPlusFont();
    }
    if (engine == XFONT_ENGINE_GDI || engine == XFONT_ENGINE_GDIPLUS) return std::make_shared<XFontGDI>();
    return nullptr;
}

std::shared_ptr<XFont> CreateXFont(int engine) {
    const auto& make = SkinSeams().makeFont;
    // A seam's makeFont, when set, replaces the engine's own fonts for every engine value.
    return make ? make(engine) : CreateEngineFont(engine);
}

float ClampFontPoints(float points) {
    // NaN is tested first, since fmin and fmax would return the other argument for it; 300 becomes
    // 256 and -300 becomes -256.
    if (std::isnan(points)) return 0.0f;
    return std::fmax(-XFONT_MAX_POINTS, std::fmin(points, XFONT_MAX_POINTS));
}

int FontPixelHeight(float points, int dpi) {
    const double pixels = static_cast<double>(dpi) * ClampFontPoints(points) / 72.0;
    // 12 pt at 96 DPI is 16 pixels; 256 pt at 960 DPI is about 3413, clamped to 1024. The negated
    // test also catches a result that is not a number.
    if (!(std::fabs(pixels) <= XFONT_MAX_PIXELS)) return pixels < 0 ? -XFONT_MAX_PIXELS : XFONT_MAX_PIXELS;
    return static_cast<int>(pixels);
}
