// Drawing the built-in skin images and finding the carried ones.
#include "skin/image/XSkinDefaultImages.h"

#include <windows.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <cwchar>
#include "image/XBitmap.h"
#include "skin/BuildTraits.h"
#include "skin/source/XSkinCreateParam.h"

namespace {

// COLORREF of a system colour with full alpha (0xAABBGGRR).
uint32_t SysColour(int index) { return ::GetSysColor(index) | 0xFF000000u; }

// A one-pixel outline around columns x0..x1 of the whole height.
void Outline(XBitmap& b, int x0, int x1, uint32_t colour) {
    // HLine takes a start column, a row and an end column; VLine takes a column and a row range.
    // With x0 = 0 and x1 = 29 on a 120-pixel-high bitmap, this draws the box from (0,0) to
    // (29,119).
    b.HLine(x0, 0, x1, colour);
    b.HLine(x0, b.height - 1, x1, colour);
    b.VLine(x0, 0, b.height - 1, colour);
    b.VLine(x1, 0, b.height - 1, colour);
}

void DrawSystemColourButtons(XBitmap& bitmap) {
    bitmap.Fill(SysColour(COLOR_BTNFACE));
    // A width of 120 gives q = 30 and cells 0..29, 30..59, 60..89 and 90..119. The fourth cell
    // keeps only the face colour, and a bitmap narrower than 4 pixels stays plain face.
    const int q = bitmap.width / 4;
    if (q <= 0) return;
    Outline(bitmap, 0, q - 1, SysColour(COLOR_BTNSHADOW));
    Outline(bitmap, q, 2 * q - 1, SysColour(COLOR_ACTIVEBORDER));
    Outline(bitmap, 2 * q, 3 * q - 1, SysColour(COLOR_3DDKSHADOW));
}

bool DrawThemedButtons(XBitmap& bitmap) {
    HTHEME theme = ::OpenThemeData(nullptr, L"Button");
    if (!theme) return false;
    // Alpha 0 keeps everything outside the themed buttons transparent.
    bitmap.Fill(0x00FFFFFF);
    const int q = bitmap.width / 4;
    HDC dc = bitmap.GetDC();
    if (dc) {
        for (int k = 0; k < 4; ++k) {
            // Part state k + 1 runs through the theme's push-button states 1 to 4, one per cell.
            RECT cell = {k * q, 0, (k + 1) * q, bitmap.height};
            ::DrawThemeBackground(theme, dc, BP_PUSHBUTTON, k + 1, &cell, nullptr);
        }
        bitmap.ReleaseDC();
    }
    ::CloseThemeData(theme);
    // Returns true even when no DC was had, because the theme opened; the system-colour fallback
    // is then not drawn.
    return true;
}

void DrawMenuButtons(const XSkinCreateParam* params, XBitmap& bitmap) {
    // No creation parameters count as light mode.
    const bool dark = params && params->darkMode;
    bitmap.Fill(dark ? 0xFF303030u : 0xFFFFFFFFu);
    const uint32_t hot = dark ? 0xFF3E3E3Eu : 0xFFE8E8E9u;
    // Only columns 30..89 get the hot colour, which matches the 120-pixel width that
    // DrawBuiltInImage creates.
    bitmap.FillRect(RECT{30, 0, 60, bitmap.height}, hot);
    bitmap.FillRect(RECT{60, 0, 90, bitmap.height}, hot);
}

void DrawGroupBox(XBitmap& bitmap) {
    // The background is transparent black. The grey top and left edges and the white bottom and
    // right edges span 7..53 on the 60-pixel bitmap.
    bitmap.Fill(0);
    bitmap.HLine(7, 7, 53, 0xFFA0A0A0u);
    bitmap.VLine(7, 7, 53, 0xFFA0A0A0u);
    bitmap.HLine(7, 53, 53, 0xFFFFFFFFu);
    bitmap.VLine(53, 7, 53, 0xFFFFFFFFu);
}

}  // namespace

void DrawThemedDefaultImage(const XSkinCreateParam* params, XBitmap& bitmap) {
    // Themed drawing needs the build flag, parameters asking for visual styles, and a Button theme
    // that opens; if any of these is missing, system colours are used.
    if (xbuild::kSkinThemedDefaultButton && params && params->visualStyles && DrawThemedButtons(bitmap)) return;
    DrawSystemColourButtons(bitmap);
}

// *known is set before any return, so a caller can tell a failed Create (known true, false
// returned) from a name that is not drawn (known false).
bool DrawBuiltInImage(const wchar_t* name, const XSkinCreateParam* params, XBitmap& bitmap, bool* known) {
    *known = true;
    if (std::wcscmp(name, L"button_default") == 0) {
        if (!bitmap.Create(120, 120, 32)) return false;
        DrawThemedDefaultImage(params, bitmap);
        return true;
    }
    // When the build flag is off, "button_menu" is not a drawn name, and LoadBitmap looks for it
    // among the carried PNGs and skin files.
    if (xbuild::kSkinMenuButtonImage && std::wcscmp(name, L"button_menu") == 0) {
        if (!bitmap.Create(120, 120, 32)) return false;
        DrawMenuButtons(params, bitmap);
        return true;
    }
    if (std::wcscmp(name, L"groupbox") == 0) {
        if (!bitmap.Create(60, 60, 32)) return false;
        DrawGroupBox(bitmap);
        return true;
    }
    *known = false;
    return false;
}

const unsigned char* FindBuiltInPng(const wchar_t* name, size_t* size) {
    struct Entry {
        const wchar_t* name;
        const unsigned char* bytes;
        const size_t* size;
    };
    static const Entry kImages[] = {
        {L"checkbox_on_default", kCheckboxOnDefaultPng, &kCheckboxOnDefaultPngSize},
        {L"checkbox_off_default", kCheckboxOffDefaultPng, &kCheckboxOffDefaultPngSize},
        {L"static_default", kStaticDefaultPng, &kStaticDefaultPngSize},
    };
    for (const auto& image : kImages) {
        if (std::wcscmp(name, image.name) == 0) {
            *size = *image.size;
            return image.bytes;
        }
    }
    return nullptr;
}
