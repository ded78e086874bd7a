// Layout attributes of a skin element.
#include "skin/layout/XLayoutAttributes.h"

#include <cwchar>
#include <string>
#include <utility>

#include "foundation/XDpiApi.h"
#include "foundation/XXmlNode.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/values/XSkinValues.h"

namespace {

// One row per Align keyword: the kind it gives, and the kind it gives under right-to-left.
struct AlignName {
    const wchar_t* text;
    int32_t kind;
    int32_t kindRtl;  // mirrored for a right-to-left skin
};

// Right-to-left swaps only horizontal placement; top, bottom, client, the fixed kinds, stack and
// the centered kinds stay the same.
constexpr AlignName kAlignNames[] = {
    {L"left", kAlignLeft, kAlignRight},
    {L"right", kAlignRight, kAlignLeft},
    {L"top", kAlignTop, kAlignTop},
    {L"bottom", kAlignBottom, kAlignBottom},
    {L"client", kAlignClient, kAlignClient},
    {L"fixed", kAlignFixed, kAlignFixed},
    {L"hardfixed", kAlignHardFixed, kAlignHardFixed},
    {L"stack", kAlignStack, kAlignStack},
    {L"center", kAlignCenter, kAlignCenter},
    {L"top_center", kAlignTopCenter, kAlignTopCenter},
    {L"rightbottom", kAlignRightBottom, kAlignLeftBottom},
    {L"leftbottom", kAlignLeftBottom, kAlignRightBottom},
    {L"righttop", kAlignRightTop, kAlignLeftTop},
    {L"lefttop", kAlignLeftTop, kAlignRightTop},
    {L"leftcenter", kAlignLeftCenter, kAlignRightCenter},
    {L"rightcenter", kAlignRightCenter, kAlignLeftCenter},
};

// Decimal integer text (leading blanks and a sign, up to the first other
// character; no digits: 0; out of range: clamped) at 96 DPI, scaled.
float PixelValue(const std::wstring& text, int dpi) {
    // With text "12" at 144 DPI the result is 18.
    const long v = wcstol(text.c_str(), nullptr, 10);
    return float(v) * float(dpi) / 96.0f;
}

// Width or Height: a fit keyword sets its flag and leaves the size unset, a
// trailing "%" gives a percentage, anything else is pixels.
void ReadSize(const std::wstring& text, int dpi, float* size, int32_t* percent, int32_t* fitText,
              int32_t* fitChild, int32_t* fitParent) {
    // Keywords match exactly and are case-sensitive.
    if (text == L"fit2text") {
        *fitText = 1;
    } else if (text == L"fit2child") {
        *fitChild = 1;
    } else if (text == L"fit2parent") {
        *fitParent = 1;
    } else if (!text.empty() && text.back() == L'%') {
        *percent = 1;
        float value = 0.0f;  // the decimal point is "." whatever the process locale
        // A percentage is not DPI-scaled: "33.5%" stores 33.5, which the extent calculation later
        // truncates to 33.
        _swscanf_l(text.c_str(), L"%f", GetCLocale(), &value);
        *size = value;
    } else {
        *size = PixelValue(text, dpi);
    }
}

// Insets are written top, right, bottom, left.
void ReadInset(const std::wstring& text, int dpi, XInsetF* in) {
    // "0,10,0,2" gives top 0, right 10, bottom 0, left 2.
    ParseRectF(text.c_str(), in->top, in->right, in->bottom, in->left, dpi);
}

}  // namespace

bool LoadLayoutAttributes(IXSkinContext& skin, XAlignSpec* spec, const XXmlNode* element) {
    *spec = XAlignSpec{};
    const XSkinCreateParam& param = skin.GetCreateParam();
    const bool rtl = param.rtl != 0;
    int dpi = skin.GetDpi();
    if (dpi == 0) dpi = GetSystemDpi();
    std::wstring text;
    auto read = [&](const wchar_t* name) { return param.ReadAttribute(element, name, &text); };

    if (!read(L"Align")) {
        // Without Align an item docks at the top, whatever AlignRTL says.
        spec->align = kAlignTop;
    } else {
        if (rtl) read(L"AlignRTL");
        const AlignName* found = nullptr;
        // A linear, case-sensitive search over the keyword table.
        for (const AlignName& a : kAlignNames) {
            if (text == a.text) {
                found = &a;
                break;
            }
        }
        if (!found) {
            skin.ReportError(kSkinErrAlign, skin.GetSkinFileName(), text.c_str(), element ? element->line : 0,
                             element ? element->column : 0);
            return false;
        }
        // The AlignRTL value is mirrored too, so under right-to-left an AlignRTL of "left" yields
        // kAlignRight.
        spec->align = rtl ? found->kindRtl : found->kind;
    }

    if (read(L"Width")) {
        ReadSize(text, dpi, &spec->width, &spec->widthPercent, &spec->widthFitText, &spec->widthFitChild,
                 &spec->widthFitParent);
    }
    if (read(L"Height")) {
        ReadSize(text, dpi, &spec->height, &spec->heightPercent, &spec->heightFitText, &spec->heightFitChild,
                 &spec->heightFitParent);
    }
    const std::pair<const wchar_t*, float*> pixels[] = {
        {L"MinWidth", &spec->minWidth}, {L"MinHeight", &spec->minHeight}, {L"MaxWidth", &spec->maxWidth},
        {L"MaxHeight", &spec->maxHeight}, {L"Left", &spec->left},          {L"Top", &spec->top},
    };
    for (const auto& [name, field] : pixels) {
        if (read(name)) *field = PixelValue(text, dpi);
    }
    // Position is read after Width, Height, Left and Top, so it overrides all four.
    if (read(L"Position")) ParseRectF(text.c_str(), spec->left, spec->top, spec->width, spec->height, dpi);
    if (read(L"Show")) spec->visible = ParseBool(text.c_str());
    if (read(L"Margin")) ReadInset(text, dpi, &spec->margin);
    if (read(L"Padding")) ReadInset(text, dpi, &spec->padding);
    if (read(L"TextPadding")) ReadInset(text, dpi, &spec->textPadding);
    if (read(L"TextMargin")) ReadInset(text, dpi, &spec->textMargin);
    if (read(L"HideWhenSmall")) spec->hideWhenSmall = ParseBool(text.c_str());
    if (read(L"FixedSize")) spec->fixedSize = ParseBool(text.c_str());

    // Insets are swapped under right-to-left: a margin read as left 2, right 10 becomes left 10,
    // right 2.
    if (rtl) {
        for (XInsetF* in : {&spec->margin, &spec->padding, &spec->textPadding, &spec->textMargin}) {
            std::swap(in->left, in->right);
        }
    }
    return true;
}
