#pragma once
// A font description of the skin: the skin's default font and the font of
// every text object.
#include <cstdint>
#include <string>

struct XSkinFontDesc {
    std::wstring face;
    float size = 9.0f;    // points
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t color = 0;    // COLORREF, or -n for the system colour n
};
