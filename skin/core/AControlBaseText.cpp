// The control base's text: the text object, its measuring for fit-to-text
// layouts, bold and underline, and drawing the text into a target.
#include <algorithm>

#include "foundation/XOwners.h"
#include "skin/core/AControlBase.h"
#include "skin/layout/XLayout.h"
#include "skin/core/XSkinCreateParam.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"

namespace {

int Insets(const XInsetF& a, const XInsetF& b, bool horizontal) {
    return horizontal ? static_cast<int>(a.left) + static_cast<int>(a.right) + static_cast<int>(b.left) +
                            static_cast<int>(b.right)
                      : static_cast<int>(a.top) + static_cast<int>(a.bottom) + static_cast<int>(b.top) +
                            static_cast<int>(b.bottom);
}

}  // namespace

bool AControlBase::CreateTextObject(const XXmlNode* element) {
    auto created = std::make_unique<XSkinText>(params);
    const int engine = params ? static_cast<int>(params->fontEngine) : 0;
    IXSkinContext* context = skin;
    bool ok;
    if (element) {
        ok = created->LoadAttributes(context, element, engine);
    } else {
        XSkinFontDesc font;
        if (context && context->GetDefaultFont()) font = *context->GetDefaultFont();
        ok = created->Init(context, font, XSkinTextStyle(), engine);
    }
    // A text object whose attributes failed is kept (the load fails anyway).
    text = std::move(created);
    return ok;
}

std::wstring AControlBase::GetText() { return text ? text->GetStyle().text : std::wstring(); }

int AControlBase::SetText(const std::wstring& value) {
    if (!text) {
        if (!CreateTextObject(nullptr)) {
            text.reset();
            return 0;
        }
    }
    if (value == text->GetStyle().text) return 1;
    text->SetText(value);
    if (layoutNode && (layoutNode->spec.widthFitText || layoutNode->spec.heightFitText)) {
        InvalidateSelf();
        const float oldW = layoutNode->spec.width, oldH = layoutNode->spec.height;
        RelayoutText(layoutNode);
        if (skin && (oldW != layoutNode->spec.width || oldH != layoutNode->spec.height)) {
            skin->InvalidateAlign(this);
            if (parent && parent->layoutNode &&
                (parent->layoutNode->spec.widthFitChild || parent->layoutNode->spec.heightFitChild))
                skin->InvalidateAlign(parent);
        }
    }
    Render(0);
    InvalidateSelf();
    if (focusWindow) focusWindow->SetTitle(value.c_str());
    return 1;
}

SIZE AControlBase::GetTextExtent() {
    if (!text) return SIZE{0, 0};
    if (text->GetStyle().markup && text->GetRichText()) {
        XRichText* rich = text->GetRichText();
        const int saved = rich->GetWrapWidth();
        rich->SetWrapWidth(65535);
        const SIZE extent = rich->GetExtent();
        rich->SetWrapWidth(saved);
        return extent;
    }
    XFont* font = text->GetFont();
    if (!font) return SIZE{0, 0};
    XMemDC dc(::CreateCompatibleDC(nullptr));
    return font->Measure(dc.get(), text->GetStyle().text.c_str(), -1, text->GetStyle().format);
}

int AControlBase::WrappedTextHeight(int width) {
    if (text->GetStyle().markup && text->GetRichText()) {
        XRichText* rich = text->GetRichText();
        rich->SetWrapWidth(width);
        return rich->GetExtent().cy;
    }
    XFont* font = text->GetFont();
    if (!font) return 0;
    XMemDC dc(::CreateCompatibleDC(nullptr));
    const RECT r = font->CalcRect(dc.get(), text->GetStyle().text.c_str(), -1, RECT{0, 0, width, 65535},
                                  text->GetStyle().format | DT_CALCRECT);
    return r.bottom - r.top;
}

void AControlBase::RelayoutText(XLayoutNode* node) {
    if (!node || !text) return;
    XAlignSpec& s = node->spec;
    if (s.widthFitText) {
        const SIZE extent = GetTextExtent();
        s.width = static_cast<float>(extent.cx + Insets(s.textPadding, s.textMargin, true));
        if (s.heightFitText) s.height = static_cast<float>(extent.cy + Insets(s.textPadding, s.textMargin, false));
    } else if (s.heightFitText) {
        const int available = static_cast<int>(s.width) - Insets(s.textPadding, s.textMargin, true);
        if (available < 1) return;
        s.height = static_cast<float>(WrappedTextHeight(available) + Insets(s.textPadding, s.textMargin, false));
    }
}

void AControlBase::ReplaceTextFont(const XSkinFontDesc& font) {
    auto fresh = std::make_unique<XSkinText>(params);
    fresh->Init(skin, font, text->GetStyle(), params ? static_cast<int>(params->fontEngine) : 0);
    // A hosted window still draws with the old object's GDI font: it gets
    // the new one before the old one is released.
    const std::unique_ptr<XSkinText> old = std::move(text);
    text = std::move(fresh);
    OnTextObjectReplaced();
}

void AControlBase::OnFontOrDpiChanged() {
    if (!text) return;
    ReplaceTextFont(text->GetFontDesc());
    if (layoutNode && (layoutNode->spec.widthFitText || layoutNode->spec.heightFitText)) RelayoutText(layoutNode);
}

// Bold or underline of the plain text's fonts (markup keeps its own tags);
// false when the value was already set.
bool AControlBase::SetFontFlag(int32_t XSkinFontDesc::*flag, int value) {
    if ((text->GetFontDesc().*flag != 0) == (value != 0)) return false;
    if (!text->GetStyle().markup) {
        XSkinFontDesc font = text->GetFontDesc();
        font.*flag = value ? 1 : 0;
        ReplaceTextFont(font);
    }
    return true;
}

int AControlBase::SetBold(int bold) {
    if (!text) return 0;
    if (!SetFontFlag(&XSkinFontDesc::bold, bold)) return 1;
    if (layoutNode && (layoutNode->spec.widthFitText || layoutNode->spec.heightFitText)) {
        InvalidateSelf();
        RelayoutText(layoutNode);
        if (skin) {
            skin->InvalidateAlign(this);
            if (skin->IsChildSkin()) RepaintRootSkin(skin);
            else skin->InvalidateControl();
        }
    }
    Render(0);
    InvalidateSelf();
    return 1;
}

int AControlBase::SetUnderline(int underline) {
    if (!text) return 0;
    if (!SetFontFlag(&XSkinFontDesc::underline, underline)) return 1;
    Render(0);
    InvalidateSelf();
    return 1;
}

void AControlBase::DrawTextOn(XBitmap* dest, const RECT* destRect, const RECT* clip, int alpha) {
    if (!layoutNode || !text || !dest) return;
    const XAlignSpec& s = layoutNode->spec;
    RECT box{rect.left + static_cast<LONG>(s.textMargin.left), rect.top + static_cast<LONG>(s.textMargin.top),
             rect.right - static_cast<LONG>(s.textMargin.right),
             rect.bottom - static_cast<LONG>(s.textMargin.bottom)};
    ::OffsetRect(&box, -destRect->left, -destRect->top);
    RECT clipLocal = clip ? *clip : *destRect;
    ::OffsetRect(&clipLocal, -destRect->left, -destRect->top);
    const RECT padding{static_cast<LONG>(s.textPadding.left), static_cast<LONG>(s.textPadding.top),
                       static_cast<LONG>(s.textPadding.right), static_cast<LONG>(s.textPadding.bottom)};
    text->Draw(*dest, box, &clipLocal, padding, common.enabledLook != 0, hoverLook != 0,
               static_cast<BYTE>(std::clamp(alpha, 0, 255)), params && params->rtl);
}
