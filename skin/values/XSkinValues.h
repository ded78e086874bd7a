#pragma once
// Readers of the recurring kinds of skin attribute value: four-number
// rectangles, booleans, colours, text formats, hit-test names and native
// window styles. Plain functions without state; names compare exactly and
// case-sensitively unless a reader says otherwise, and no reader trims blanks.
// Values that do not parse give the documented defaults, never an error.
#include <windows.h>
#include <locale.h>
#include <cstdint>

// Colour values besides 0x00BBGGRR: transparent, and -n (n = 1..20) for the
// system colour of index n (so COLOR_BACKGROUND equals transparent).
constexpr COLORREF kSkinColorTransparent = 0xFFFFFFFF;

// Our own text-format flag: vertical centring of text of several lines.
constexpr int kDtVCenterMulti = int(0x80000000u);

// The hit-test value of a text that is no hit-test name.
constexpr int kSkinHitTestNone = -2;

// The process-wide "C" locale, created on first use and freed at exit.
_locale_t GetCLocale();

// Reads "%f,%f,%f,%f" under the "C" locale; outputs without a number keep
// their values. Then all four are multiplied by dpi / 96 (0: the system DPI).
void ParseRectF(const wchar_t* text, float& a, float& b, float& c, float& d, int dpi);

// 1 for exactly "true" or "1", else 0.
int ParseBool(const wchar_t* text);

// "#rrggbb", "transparent", a CSS colour keyword, "random", or a COLOR_ system
// colour name (any case); anything else is black.
COLORREF ParseColor(const wchar_t* text);

// One of the 148 CSS colour keywords, exact and case-sensitive (lower case).
bool LookupColorKeyword(const wchar_t* name, COLORREF* colour);

// Comma-separated DrawText flag names into `out`; always 1. In a
// right-to-left skin "left" and "right" swap, single lines without "hcenter"
// or "right" go right, and DT_RTLREADING is added.
int ParseTextFormat(const wchar_t* text, int& out, bool rtl);

// A WM_NCHITTEST code name; the two bottom corners swap in a right-to-left
// skin. Anything else gives kSkinHitTestNone.
int ParseHitTest(const wchar_t* text, bool rtl);

// One window style or extended style name; 0 when unknown.
uint32_t WindowStyleValue(const wchar_t* name);
uint32_t WindowStyleExValue(const wchar_t* name);
// Comma-separated names or-ed together; unknown names add nothing.
uint32_t ParseWindowStyle(const wchar_t* text);
uint32_t ParseWindowStyleEx(const wchar_t* text);
