// Readers of skin attribute values and their name tables.
#include "skin/values/XSkinValues.h"

#include <commctrl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <span>
#include <string>

#include "foundation/XDpiApi.h"
#include "foundation/XStrTok.h"
#include "skin/BuildTraits.h"

namespace {

// One row of a name table; name points at a string literal, so the tables own no memory and are
// only read.
template <typename T>
struct NameValue {
    const wchar_t* name;
    T value;
};

// Linear scan with an exact, case-sensitive wcscmp; the first matching row wins. count lets a
// caller search only a prefix of the table (the setup program's shorter lists), and i < N keeps a
// count larger than the table inside it. value is written only on a match.
template <typename T, size_t N>
bool FindName(const NameValue<T> (&table)[N], size_t count, const wchar_t* name, T* value) {
    for (size_t i = 0; i < count && i < N; ++i) {
        if (wcscmp(table[i].name, name) == 0) {
            *value = table[i].value;
            return true;
        }
    }
    return false;
}

// Created by GetCLocale and shared by every reader in the process; null until the first successful
// creation.
_locale_t g_cLocale = nullptr;

// Registered with atexit by GetCLocale; nulling the pointer means a later GetCLocale creates a new
// locale instead of returning the freed one.
void FreeCLocale() {
    if (g_cLocale) _free_locale(g_cLocale);
    g_cLocale = nullptr;
}

// Turns a 0xRRGGBB literal into COLORREF's 0x00BBGGRR order by swapping the outer bytes: coral
// 0xFF7F50 becomes 0x507FFF.
#define RGB_HEX(x) COLORREF((((x) >> 16) & 0xFF) | ((x)&0xFF00) | (((x)&0xFF) << 16))

// The colour keywords of CSS Color Level 4, written as 0xRRGGBB.
const NameValue<COLORREF> kColorKeywords[] = {
    {L"aliceblue", RGB_HEX(0xF0F8FF)},
    {L"antiquewhite", RGB_HEX(0xFAEBD7)},
    {L"aqua", RGB_HEX(0x00FFFF)},
    {L"aquamarine", RGB_HEX(0x7FFFD4)},
    {L"azure", RGB_HEX(0xF0FFFF)},
    {L"beige", RGB_HEX(0xF5F5DC)},
    {L"bisque", RGB_HEX(0xFFE4C4)},
    {L"black", RGB_HEX(0x000000)},
    {L"blanchedalmond", RGB_HEX(0xFFEBCD)},
    {L"blue", RGB_HEX(0x0000FF)},
    {L"blueviolet", RGB_HEX(0x8A2BE2)},
    {L"brown", RGB_HEX(0xA52A2A)},
    {L"burlywood", RGB_HEX(0xDEB887)},
    {L"cadetblue", RGB_HEX(0x5F9EA0)},
    {L"chartreuse", RGB_HEX(0x7FFF00)},
    {L"chocolate", RGB_HEX(0xD2691E)},
    {L"coral", RGB_HEX(0xFF7F50)},
    {L"cornflowerblue", RGB_HEX(0x6495ED)},
    {L"cornsilk", RGB_HEX(0xFFF8DC)},
    {L"crimson", RGB_HEX(0xDC143C)},
    {L"cyan", RGB_HEX(0x00FFFF)},
    {L"darkblue", RGB_HEX(0x00008B)},
    {L"darkcyan", RGB_HEX(0x008B8B)},
    {L"darkgoldenrod", RGB_HEX(0xB8860B)},
    {L"darkgray", RGB_HEX(0xA9A9A9)},
    {L"darkgreen", RGB_HEX(0x006400)},
    {L"darkgrey", RGB_HEX(0xA9A9A9)},
    {L"darkkhaki", RGB_HEX(0xBDB76B)},
    {L"darkmagenta", RGB_HEX(0x8B008B)},
    {L"darkolivegreen", RGB_HEX(0x556B2F)},
    {L"darkorange", RGB_HEX(0xFF8C00)},
    {L"darkorchid", RGB_HEX(0x9932CC)},
    {L"darkred", RGB_HEX(0x8B0000)},
    {L"darksalmon", RGB_HEX(0xE9967A)},
    {L"darkseagreen", RGB_HEX(0x8FBC8F)},
    {L"darkslateblue", RGB_HEX(0x483D8B)},
    {L"darkslategray", RGB_HEX(0x2F4F4F)},
    {L"darkslategrey", RGB_HEX(0x2F4F4F)},
    {L"darkturquoise", RGB_HEX(0x00CED1)},
    {L"darkviolet", RGB_HEX(0x9400D3)},
    {L"deeppink", RGB_HEX(0xFF1493)},
    {L"deepskyblue", RGB_HEX(0x00BFFF)},
    {L"dimgray", RGB_HEX(0x696969)},
    {L"dimgrey", RGB_HEX(0x696969)},
    {L"dodgerblue", RGB_HEX(0x1E90FF)},
    {L"firebrick", RGB_HEX(0xB22222)},
    {L"floralwhite", RGB_HEX(0xFFFAF0)},
    {L"forestgreen", RGB_HEX(0x228B22)},
    {L"fuchsia", RGB_HEX(0xFF00FF)},
    {L"gainsboro", RGB_HEX(0xDCDCDC)},
    {L"ghostwhite", RGB_HEX(0xF8F8FF)},
    {L"gold", RGB_HEX(0xFFD700)},
    {L"goldenrod", RGB_HEX(0xDAA520)},
    {L"gray", RGB_HEX(0x808080)},
    {L"green", RGB_HEX(0x008000)},
    {L"greenyellow", RGB_HEX(0xADFF2F)},
    {L"grey", RGB_HEX(0x808080)},
    {L"honeydew", RGB_HEX(0xF0FFF0)},
    {L"hotpink", RGB_HEX(0xFF69B4)},
    {L"indianred", RGB_HEX(0xCD5C5C)},
    {L"indigo", RGB_HEX(0x4B0082)},
    {L"ivory", RGB_HEX(0xFFFFF0)},
    {L"khaki", RGB_HEX(0xF0E68C)},
    {L"lavender", RGB_HEX(0xE6E6FA)},
    {L"lavenderblush", RGB_HEX(0xFFF0F5)},
    {L"lawngreen", RGB_HEX(0x7CFC00)},
    {L"lemonchiffon", RGB_HEX(0xFFFACD)},
    {L"lightblue", RGB_HEX(0xADD8E6)},
    {L"lightcoral", RGB_HEX(0xF08080)},
    {L"lightcyan", RGB_HEX(0xE0FFFF)},
    {L"lightgoldenrodyellow", RGB_HEX(0xFAFAD2)},
    {L"lightgray", RGB_HEX(0xD3D3D3)},
    {L"lightgreen", RGB_HEX(0x90EE90)},
    {L"lightgrey", RGB_HEX(0xD3D3D3)},
    {L"lightpink", RGB_HEX(0xFFB6C1)},
    {L"lightsalmon", RGB_HEX(0xFFA07A)},
    {L"lightseagreen", RGB_HEX(0x20B2AA)},
    {L"lightskyblue", RGB_HEX(0x87CEFA)},
    {L"lightslategray", RGB_HEX(0x778899)},
    {L"lightslategrey", RGB_HEX(0x778899)},
    {L"lightsteelblue", RGB_HEX(0xB0C4DE)},
    {L"lightyellow", RGB_HEX(0xFFFFE0)},
    {L"lime", RGB_HEX(0x00FF00)},
    {L"limegreen", RGB_HEX(0x32CD32)},
    {L"linen", RGB_HEX(0xFAF0E6)},
    {L"magenta", RGB_HEX(0xFF00FF)},
    {L"maroon", RGB_HEX(0x800000)},
    {L"mediumaquamarine", RGB_HEX(0x66CDAA)},
    {L"mediumblue", RGB_HEX(0x0000CD)},
    {L"mediumorchid", RGB_HEX(0xBA55D3)},
    {L"mediumpurple", RGB_HEX(0x9370DB)},
    {L"mediumseagreen", RGB_HEX(0x3CB371)},
    {L"mediumslateblue", RGB_HEX(0x7B68EE)},
    {L"mediumspringgreen", RGB_HEX(0x00FA9A)},
    {L"mediumturquoise", RGB_HEX(0x48D1CC)},
    {L"mediumvioletred", RGB_HEX(0xC71585)},
    {L"midnightblue", RGB_HEX(0x191970)},
    {L"mintcream", RGB_HEX(0xF5FFFA)},
    {L"mistyrose", RGB_HEX(0xFFE4E1)},
    {L"moccasin", RGB_HEX(0xFFE4B5)},
    {L"navajowhite", RGB_HEX(0xFFDEAD)},
    {L"navy", RGB_HEX(0x000080)},
    {L"oldlace", RGB_HEX(0xFDF5E6)},
    {L"olive", RGB_HEX(0x808000)},
    {L"olivedrab", RGB_HEX(0x6B8E23)},
    {L"orange", RGB_HEX(0xFFA500)},
    {L"orangered", RGB_HEX(0xFF4500)},
    {L"orchid", RGB_HEX(0xDA70D6)},
    {L"palegoldenrod", RGB_HEX(0xEEE8AA)},
    {L"palegreen", RGB_HEX(0x98FB98)},
    {L"paleturquoise", RGB_HEX(0xAFEEEE)},
    {L"palevioletred", RGB_HEX(0xDB7093)},
    {L"papayawhip", RGB_HEX(0xFFEFD5)},
    {L"peachpuff", RGB_HEX(0xFFDAB9)},
    {L"peru", RGB_HEX(0xCD853F)},
    {L"pink", RGB_HEX(0xFFC0CB)},
    {L"plum", RGB_HEX(0xDDA0DD)},
    {L"powderblue", RGB_HEX(0xB0E0E6)},
    {L"purple", RGB_HEX(0x800080)},
    {L"rebeccapurple", RGB_HEX(0x663399)},
    {L"red", RGB_HEX(0xFF0000)},
    {L"rosybrown", RGB_HEX(0xBC8F8F)},
    {L"royalblue", RGB_HEX(0x4169E1)},
    {L"saddlebrown", RGB_HEX(0x8B4513)},
    {L"salmon", RGB_HEX(0xFA8072)},
    {L"sandybrown", RGB_HEX(0xF4A460)},
    {L"seagreen", RGB_HEX(0x2E8B57)},
    {L"seashell", RGB_HEX(0xFFF5EE)},
    {L"sienna", RGB_HEX(0xA0522D)},
    {L"silver", RGB_HEX(0xC0C0C0)},
    {L"skyblue", RGB_HEX(0x87CEEB)},
    {L"slateblue", RGB_HEX(0x6A5ACD)},
    {L"slategray", RGB_HEX(0x708090)},
    {L"slategrey", RGB_HEX(0x708090)},
    {L"snow", RGB_HEX(0xFFFAFA)},
    {L"springgreen", RGB_HEX(0x00FF7F)},
    {L"steelblue", RGB_HEX(0x4682B4)},
    {L"tan", RGB_HEX(0xD2B48C)},
    {L"teal", RGB_HEX(0x008080)},
    {L"thistle", RGB_HEX(0xD8BFD8)},
    {L"tomato", RGB_HEX(0xFF6347)},
    {L"turquoise", RGB_HEX(0x40E0D0)},
    {L"violet", RGB_HEX(0xEE82EE)},
    {L"wheat", RGB_HEX(0xF5DEB3)},
    {L"white", RGB_HEX(0xFFFFFF)},
    {L"whitesmoke", RGB_HEX(0xF5F5F5)},
    {L"yellow", RGB_HEX(0xFFFF00)},
    {L"yellowgreen", RGB_HEX(0x9ACD32)},
};
// Keeps the count the header promises. Lookup is linear, so the alphabetical order only helps
// readers, and synonyms such as gray/grey or aqua/cyan carry equal values.
static_assert(std::size(kColorKeywords) == 148);

#undef RGB_HEX

// Indices that ParseColor negates into a COLORREF. Names must be upper case because ParseColor
// upper-cases its text before searching; COLOR_BTNFACE and COLOR_3DFACE share index 15.
const NameValue<int> kSystemColors[] = {
    {L"COLOR_BACKGROUND", 1},      {L"COLOR_ACTIVECAPTION", 2},
    {L"COLOR_INACTIVECAPTION", 3}, {L"COLOR_MENU", 4},
    {L"COLOR_WINDOW", 5},          {L"COLOR_WINDOWFRAME", 6},
    {L"COLOR_MENUTEXT", 7},        {L"COLOR_WINDOWTEXT", 8},
    {L"COLOR_CAPTIONTEXT", 9},     {L"COLOR_ACTIVEBORDER", 10},
    {L"COLOR_INACTIVEBORDER", 11}, {L"COLOR_APPWORKSPACE", 12},
    {L"COLOR_HIGHLIGHT", 13},      {L"COLOR_HIGHLIGHTTEXT", 14},
    {L"COLOR_BTNFACE", 15},        {L"COLOR_3DFACE", 15},
    {L"COLOR_BTNSHADOW", 16},      {L"COLOR_GRAYTEXT", 17},
    {L"COLOR_BTNTEXT", 18},        {L"COLOR_INACTIVECAPTIONTEXT", 19},
    {L"COLOR_BTNHIGHLIGHT", 20},
};

// A text-format name with separate flag values for left-to-right and right-to-left skins;
// ParseTextFormat reads one column.
struct TextFormatName {
    const wchar_t* name;
    uint32_t ltr;
    uint32_t rtl;
};

// The format of multi-line text centred vertically, and "center": centred
// both ways, multi-line in the main program and single-line in the setup
// program.
constexpr uint32_t kMultiLineCentre = 0x80000000;
// Chosen at compile time from the build traits, so "center" maps to different flags in the two
// programs while the other rows are the same in both.
constexpr uint32_t kCenterFormat = xbuild::kSkinMultiLineCentre ? kMultiLineCentre | 0x5 : 0x25;

// In the rtl column "left" and "right" trade values, and "top" and "right" there are 0, so naming
// them adds no bit.
const TextFormatName kTextFormats[] = {
    {L"top", 0x0, 0x0},
    {L"left", 0x0, 0x2},
    {L"hcenter", 0x1, 0x1},
    {L"right", 0x2, 0x0},
    {L"vcenter", 0x4, 0x4},
    {L"bottom", 0x8, 0x8},
    {L"wordbreak", 0x10, 0x10},
    {L"singleline", 0x20, 0x20},
    {L"expandtabs", 0x40, 0x40},
    {L"tabstop", 0x80, 0x80},
    {L"noclip", 0x100, 0x100},
    {L"externalleading", 0x200, 0x200},
    {L"noprefix", 0x800, 0x800},
    {L"internal", 0x1000, 0x1000},
    {L"pathellipsis", 0x4000, 0x4000},
    {L"endellipsis", 0x8000, 0x8000},
    {L"xycenter", 0x25, 0x25},
    {L"center", kCenterFormat, kCenterFormat},
    // Right-to-left text is centred vertically the same way. Last: the
    // setup program's table ends before it.
    {L"vcentermulti", kMultiLineCentre, kMultiLineCentre},
};
// Drops the final row when the build trait is off, which is why "vcentermulti" must stay last: any
// row added after it would be dropped with it.
constexpr size_t kTextFormatCount = std::size(kTextFormats) - (xbuild::kSkinMultiLineCentre ? 0 : 1);

struct HitTestName {
    const wchar_t* name;
    int ltr;
    int rtl;
};

// Searched in full, with no build-dependent count. Every row has the same code in both columns
// except the two bottom corners, whose codes are exchanged; HTGROWBOX and HTSIZE both give 4.
const HitTestName kHitTests[] = {
    {L"HTTRANSPARENT", -1, -1}, {L"HTNOWHERE", 0, 0},  {L"HTCLIENT", 1, 1},       {L"HTCAPTION", 2, 2},
    {L"HTSYSMENU", 3, 3},       {L"HTGROWBOX", 4, 4},  {L"HTSIZE", 4, 4},         {L"HTMENU", 5, 5},
    {L"HTHSCROLL", 6, 6},       {L"HTVSCROLL", 7, 7},  {L"HTMINBUTTON", 8, 8},    {L"HTMAXBUTTON", 9, 9},
    {L"HTLEFT", 10, 10},        {L"HTRIGHT", 11, 11},  {L"HTTOP", 12, 12},        {L"HTTOPLEFT", 13, 13},
    {L"HTTOPRIGHT", 14, 14},    {L"HTBOTTOM", 15, 15}, {L"HTBOTTOMLEFT", 16, 17}, {L"HTBOTTOMRIGHT", 17, 16},
    {L"HTBORDER", 18, 18},      {L"HTOBJECT", 19, 19}, {L"HTCLOSE", 20, 20},      {L"HTHELP", 21, 21},
};

// Stringizes the argument and widens it, so each row's name is exactly the identifier as written
// and its value is that constant from the Windows headers.
#define STYLE(x) \
    { L## #x, uint32_t(x) }

// Styles of different control classes share bit values, so a name only means something for the
// control it is applied to. Several names, such as WS_OVERLAPPED, ES_LEFT and LVS_ICON, are 0 and
// add nothing when or-ed.
const NameValue<uint32_t> kWindowStyles[] = {
    STYLE(WS_OVERLAPPED),
    STYLE(WS_POPUP),
    STYLE(WS_CHILD),
    STYLE(WS_MINIMIZE),
    STYLE(WS_VISIBLE),
    STYLE(WS_DISABLED),
    STYLE(WS_CLIPSIBLINGS),
    STYLE(WS_CLIPCHILDREN),
    STYLE(WS_MAXIMIZE),
    STYLE(WS_CAPTION),
    STYLE(WS_BORDER),
    STYLE(WS_DLGFRAME),
    STYLE(WS_VSCROLL),
    STYLE(WS_HSCROLL),
    STYLE(WS_SYSMENU),
    STYLE(WS_THICKFRAME),
    STYLE(WS_GROUP),
    STYLE(WS_TABSTOP),
    STYLE(WS_MINIMIZEBOX),
    STYLE(WS_MAXIMIZEBOX),
    STYLE(WS_TILED),
    STYLE(WS_ICONIC),
    STYLE(WS_SIZEBOX),
    STYLE(WS_TILEDWINDOW),
    STYLE(ES_LEFT),
    STYLE(ES_CENTER),
    STYLE(ES_RIGHT),
    STYLE(ES_MULTILINE),
    STYLE(ES_UPPERCASE),
    STYLE(ES_LOWERCASE),
    STYLE(ES_PASSWORD),
    STYLE(ES_AUTOVSCROLL),
    STYLE(ES_AUTOHSCROLL),
    STYLE(ES_NOHIDESEL),
    STYLE(ES_OEMCONVERT),
    STYLE(ES_READONLY),
    STYLE(ES_WANTRETURN),
    STYLE(ES_NUMBER),
    STYLE(LVS_ICON),
    STYLE(LVS_REPORT),
    STYLE(LVS_SMALLICON),
    STYLE(LVS_LIST),
    STYLE(LVS_TYPEMASK),
    STYLE(LVS_SINGLESEL),
    STYLE(LVS_SHOWSELALWAYS),
    STYLE(LVS_SORTASCENDING),
    STYLE(LVS_SORTDESCENDING),
    STYLE(LVS_SHAREIMAGELISTS),
    STYLE(LVS_NOLABELWRAP),
    STYLE(LVS_AUTOARRANGE),
    STYLE(LVS_EDITLABELS),
    STYLE(LVS_OWNERDATA),
    STYLE(LVS_NOSCROLL),
    STYLE(LVS_TYPESTYLEMASK),
    STYLE(LVS_ALIGNTOP),
    STYLE(LVS_ALIGNLEFT),
    STYLE(LVS_ALIGNMASK),
    STYLE(LVS_OWNERDRAWFIXED),
    STYLE(LVS_NOCOLUMNHEADER),
    STYLE(LVS_NOSORTHEADER),
    // The setup program's table ends here.
    STYLE(LVA_DEFAULT),
    STYLE(CBS_SIMPLE),
    STYLE(CBS_DROPDOWN),
    STYLE(CBS_DROPDOWNLIST),
    STYLE(CBS_OWNERDRAWFIXED),
    STYLE(CBS_OWNERDRAWVARIABLE),
    STYLE(CBS_AUTOHSCROLL),
    STYLE(CBS_OEMCONVERT),
    STYLE(CBS_SORT),
    STYLE(CBS_HASSTRINGS),
    STYLE(CBS_NOINTEGRALHEIGHT),
    STYLE(CBS_DISABLENOSCROLL),
    STYLE(UDS_ALIGNRIGHT),
    STYLE(UDS_AUTOBUDDY),
    STYLE(UDS_ARROWKEYS),
};
// Together with the static_assert below, this guards only the total sizes. The setup program's
// cut-offs at 60 and 26 count from the top, so a row inserted above a marked cut changes which
// names that program loses while both checks still pass.
static_assert(std::size(kWindowStyles) == 75);

const NameValue<uint32_t> kWindowStylesEx[] = {
    STYLE(WS_EX_DLGMODALFRAME),
    STYLE(WS_EX_NOPARENTNOTIFY),
    STYLE(WS_EX_TOPMOST),
    STYLE(WS_EX_ACCEPTFILES),
    STYLE(WS_EX_TRANSPARENT),
    STYLE(WS_EX_MDICHILD),
    STYLE(WS_EX_TOOLWINDOW),
    STYLE(WS_EX_WINDOWEDGE),
    STYLE(WS_EX_CLIENTEDGE),
    STYLE(WS_EX_CONTEXTHELP),
    STYLE(WS_EX_RIGHT),
    STYLE(WS_EX_LEFT),
    STYLE(WS_EX_RTLREADING),
    STYLE(WS_EX_LTRREADING),
    STYLE(WS_EX_LEFTSCROLLBAR),
    STYLE(WS_EX_RIGHTSCROLLBAR),
    STYLE(WS_EX_CONTROLPARENT),
    STYLE(WS_EX_STATICEDGE),
    STYLE(WS_EX_APPWINDOW),
    STYLE(WS_EX_OVERLAPPEDWINDOW),
    STYLE(WS_EX_PALETTEWINDOW),
    STYLE(WS_EX_LAYERED),
    STYLE(WS_EX_NOINHERITLAYOUT),
    STYLE(WS_EX_LAYOUTRTL),
    STYLE(WS_EX_COMPOSITED),
    STYLE(WS_EX_NOACTIVATE),
    // The setup program's table ends here.
    STYLE(LVS_EX_FULLROWSELECT),
};
static_assert(std::size(kWindowStylesEx) == 27);

#undef STYLE

// With the trait on, every row is searchable; with it off, only the first 60 and 26, which end at
// the rows marked in the tables.
constexpr size_t kWindowStyleCount = xbuild::kSkinControlStyleNames ? std::size(kWindowStyles) : 60;
constexpr size_t kWindowStyleExCount = xbuild::kSkinControlStyleNames ? std::size(kWindowStylesEx) : 26;

// Or-s the value that the given lookup returns for each comma-separated token. Unknown and
// zero-valued names leave the result unchanged; "WS_CHILD,WS_VISIBLE" gives WS_CHILD | WS_VISIBLE.
uint32_t ParseStyleNames(const wchar_t* text, uint32_t (*value)(const wchar_t*)) {
    uint32_t style = 0;
    XStrTok tok(text, L',');
    for (const wchar_t* t = tok.Current(); t; t = tok.Next()) style |= value(t);
    return style;
}

}  // namespace

// atexit is registered only when creation succeeded, so a failed creation returns null and the
// next call tries again.
_locale_t GetCLocale() {
    if (!g_cLocale) {
        g_cLocale = _create_locale(LC_ALL, "C");
        if (g_cLocale) atexit(FreeCLocale);
    }
    return g_cLocale;
}

// Null or empty text skips parsing but still scales, so the caller's values are always converted
// from 96-DPI units. Example: "10,20,30,40" at dpi 144 gives 15, 30, 45, 60.
void ParseRectF(const wchar_t* text, float& a, float& b, float& c, float& d, int dpi) {
    if (text && *text) {
        // Seeding read with the current values means fields that the scan stops before keep them:
        // "5,6" changes only a and b.
        float read[4] = {a, b, c, d};
        // The "C" locale fixes the decimal point as '.', whatever the user's locale, so "1.5"
        // reads the same on every system.
        _swscanf_l(text, L"%f,%f,%f,%f", GetCLocale(), &read[0], &read[1], &read[2], &read[3]);
        // A "nan" that the C library accepts counts as no number.
        float* outputs[4] = {&a, &b, &c, &d};
        for (int i = 0; i < 4; ++i) {
            if (!std::isnan(read[i])) *outputs[i] = read[i];
        }
    }
    const float scale = float(dpi ? dpi : GetSystemDpi());
    a = a * scale / 96.0f;
    b = b * scale / 96.0f;
    c = c * scale / 96.0f;
    d = d * scale / 96.0f;
}

bool LookupColorKeyword(const wchar_t* name, COLORREF* colour) {
    return name && FindName(kColorKeywords, std::size(kColorKeywords), name, colour);
}

// Exact comparison: "True", "yes" and " 1" all give 0.
int ParseBool(const wchar_t* text) {
    if (!text) return 0;
    return wcscmp(text, L"true") == 0 || wcscmp(text, L"1") == 0 ? 1 : 0;
}

// Tries the forms in a fixed order (hex, "transparent", keyword, "random", system colour) and
// returns at the first match. Text that matches none, including null or empty text, gives 0, which
// is black.
COLORREF ParseColor(const wchar_t* text) {
    // The caller's text stays as it is: the reader lower-cases its own copy.
    std::wstring lower(text ? text : L"");
    for (wchar_t& ch : lower) ch = wchar_t(towlower(ch));

    if (!lower.empty() && lower[0] == L'#') {
        unsigned int red = 0, green = 0, blue = 0;
        // Reads up to two hex digits per part and ignores anything after them; missing parts stay
        // 0. So "#ff8000" gives red 0xFF, green 0x80 and blue 0 (COLORREF 0x0080FF), and "#f"
        // gives 0x00000F.
        swscanf(lower.c_str() + 1, L"%2x%2x%2x", &red, &green, &blue);
        // A signed field ("#-1") would read as a full 32-bit value and turn
        // into "transparent" or a system colour; keep each part a byte.
        return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
    }
    if (lower == L"transparent") return kSkinColorTransparent;
    COLORREF color = 0;
    // Matched against the lower-cased copy, so "Red" works here although LookupColorKeyword itself
    // is case-sensitive.
    if (LookupColorKeyword(lower.c_str(), &color)) return color;
    // Each call draws new values, so the same text gives a different colour on every read.
    if (lower == L"random") {
        const int red = rand() % 255;
        const int green = rand() % 255;
        const int blue = rand() % 255;
        return RGB(red, green, blue);
    }
    // The table holds upper-case names, so the lower-cased copy is reused and upper-cased. For
    // example, "color_window" finds index 5 and returns COLORREF(-5), which is 0xFFFFFFFB.
    std::wstring upper(std::move(lower));
    for (wchar_t& ch : upper) ch = wchar_t(towupper(ch));
    int index = 0;
    if (FindName(kSystemColors, std::size(kSystemColors), upper.c_str(), &index)) return COLORREF(-index);
    return 0;
}

// Each token that XStrTok yields is matched against the active rows: the first match adds its
// column's bits, and unknown tokens are skipped. out is always written, and is 0 when nothing
// matched in a left-to-right skin.
int ParseTextFormat(const wchar_t* text, int& out, bool rtl) {
    uint32_t flags = 0;
    bool right = false;
    XStrTok tok(text, L',');
    for (const wchar_t* t = tok.Current(); t; t = tok.Next()) {
        for (const TextFormatName& f : std::span(kTextFormats, kTextFormatCount)) {
            if (wcscmp(f.name, t) == 0) {
                flags |= rtl ? f.rtl : f.ltr;
                // In the rtl column "right" is 0, so this flag is the only record that it was
                // named.
                if (wcscmp(t, L"right") == 0) right = true;
                break;
            }
        }
    }
    if (rtl) {
        // Example in a right-to-left skin: "singleline" gives DT_SINGLELINE | DT_RIGHT |
        // DT_RTLREADING, and "singleline,hcenter" stays centred without DT_RIGHT.
        // "singleline,right" gets no DT_RIGHT, which leaves the text on the left.
        if ((flags & DT_SINGLELINE) && !(flags & DT_CENTER) && !right) flags |= DT_RIGHT;
        flags |= DT_RTLREADING;
    }
    out = int(flags);
    return 1;
}

// Exact, case-sensitive names. Null text gives kSkinHitTestNone, which differs from
// HTTRANSPARENT's -1.
int ParseHitTest(const wchar_t* text, bool rtl) {
    if (!text) return kSkinHitTestNone;
    for (const HitTestName& h : kHitTests) {
        if (wcscmp(h.name, text) == 0) return rtl ? h.rtl : h.ltr;
    }
    return kSkinHitTestNone;
}

// Both lookups search only the build's active prefix, so a name past the cut-off reads as unknown
// and gives 0, the same as a zero-valued style.
uint32_t WindowStyleValue(const wchar_t* name) {
    uint32_t value = 0;
    return name && FindName(kWindowStyles, kWindowStyleCount, name, &value) ? value : 0;
}

uint32_t WindowStyleExValue(const wchar_t* name) {
    uint32_t value = 0;
    return name && FindName(kWindowStylesEx, kWindowStyleExCount, name, &value) ? value : 0;
}

uint32_t ParseWindowStyle(const wchar_t* text) { return ParseStyleNames(text, WindowStyleValue); }

uint32_t ParseWindowStyleEx(const wchar_t* text) { return ParseStyleNames(text, WindowStyleExValue); }
