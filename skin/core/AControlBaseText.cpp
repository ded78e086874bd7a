// The control base's text: the text object, its measuring for fit-to-text
// layouts, bold and underline, and drawing the text into a target.
#include <algorithm>

#include "foundation/XOwners.h"
#include "skin/core/AControlBase.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"

namespace {

// Adds both insets' two sides along one axis, each side truncated to int before the sum: padding
// left 2.7 and right 1.2 with margin left 3 and right 3 give 2 + 1 + 3 + 3 = 9.
int Insets(const XInsetF& a, const XInsetF& b, bool horizontal) {
    return horizontal ? static_cast<int>(a.left) + static_cast<int>(a.right) + static_cast<int>(b.left) +
                            static_cast<int>(b.right)
                      : static_cast<int>(a.top) + static_cast<int>(a.bottom) + static_cast<int>(b.top) +
                            static_cast<int>(b.bottom);
}

}  // namespace

// With an element the text object reads its own attributes; without one it starts from the
// context's default font (or a default font description) and a default style. The font engine
// comes from the create parameters, or 0 without them.
bool AControlBase::CreateTextObject(const XXmlNode* element) {
    auto created = std::make_unique<XSkinText>(createParams_);
    const int engine = createParams_ ? static_cast<int>(createParams_->fontEngine) : 0;
    IXSkinContext* context = skin_;
    bool ok;
    if (element) {
        ok = created->LoadAttributes(context, element, engine);
    } else {
        XSkinFontDesc font;
        if (context && context->GetDefaultFont()) font = *context->GetDefaultFont();
        ok = created->Init(context, font, XSkinTextStyle(), engine);
    }
    // A text object whose attributes failed is kept (the load fails anyway).
    text_ = std::move(created);
    return ok;
}

std::wstring AControlBase::GetText() { return text_ ? text_->GetStyle().text : std::wstring(); }

// The text object is made on first use; if that fails it is dropped and 0 returned. Setting the
// same text returns 1 without relayout or repaint.
int AControlBase::SetText(const std::wstring& value) {
    if (!text_) {
        if (!CreateTextObject(nullptr)) {
            text_.reset();
            return 0;
        }
    }
    if (value == text_->GetStyle().text) return 1;
    text_->SetText(value);
    // Only fit-to-text layouts change size here; the old area is invalidated before the relayout
    // so it gets repainted.
    if (layoutNode_ && (layoutNode_->spec.widthFitText || layoutNode_->spec.heightFitText)) {
        InvalidateSelf();
        const float oldW = layoutNode_->spec.width, oldH = layoutNode_->spec.height;
        RelayoutText(layoutNode_);
        // Alignment is invalidated only when the size actually changed, and the parent's too when
        // it fits its children.
        if (skin_ && (oldW != layoutNode_->spec.width || oldH != layoutNode_->spec.height)) {
            skin_->InvalidateAlign(this);
            if (parent_ && parent_->layoutNode_ &&
                (parent_->layoutNode_->spec.widthFitChild || parent_->layoutNode_->spec.heightFitChild))
                skin_->InvalidateAlign(parent_);
        }
    }
    Render(0);
    InvalidateSelf();
    if (focusWindow_) focusWindow_->SetTitle(value.c_str());
    return 1;
}

SIZE AControlBase::GetTextExtent() {
    if (!text_) return SIZE{0, 0};
    // Markup is measured unwrapped by raising the wrap width to 65535, then the saved width is put
    // back so drawing keeps its wrapping.
    if (text_->GetStyle().markup && text_->GetRichText()) {
        XRichText* rich = text_->GetRichText();
        const int saved = rich->GetWrapWidth();
        rich->SetWrapWidth(65535);
        const SIZE extent = rich->GetExtent();
        rich->SetWrapWidth(saved);
        return extent;
    }
    XFont* font = text_->GetFont();
    if (!font) return SIZE{0, 0};
    // Plain text is measured in a memory DC; the -1 length measures the whole string.
    XMemDC dc(::CreateCompatibleDC(nullptr));
    return font->Measure(dc.get(), text_->GetStyle().text.c_str(), -1, text_->GetStyle().format);
}

// The caller must ensure text_ is set. For markup the renderer keeps width as its wrap width
// afterwards; plain text is laid out with DT_CALCRECT in a box width wide and 65535 high.
int AControlBase::WrappedTextHeight(int width) {
    if (text_->GetStyle().markup && text_->GetRichText()) {
        XRichText* rich = text_->GetRichText();
        rich->SetWrapWidth(width);
        return rich->GetExtent().cy;
    }
    XFont* font = text_->GetFont();
    if (!font) return 0;
    XMemDC dc(::CreateCompatibleDC(nullptr));
    const RECT r = font->CalcRect(dc.get(), text_->GetStyle().text.c_str(), -1, RECT{0, 0, width, 65535},
                                  text_->GetStyle().format | DT_CALCRECT);
    return r.bottom - r.top;
}

// Fit-to-width sets width from the unwrapped extent (and height too if both fit); fit-to-height
// alone wraps to the inner width, e.g. width 100 with horizontal insets 10 wraps at 90. Under 1
// pixel of room leaves the height as it was.
void AControlBase::RelayoutText(XLayoutNode* node) {
    if (!node || !text_) return;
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

// The fresh object keeps the current style (text, format) and needs text_ set; old stays alive in
// the local until this returns, so OnTextObjectReplaced runs while its GDI font still exists.
void AControlBase::ReplaceTextFont(const XSkinFontDesc& font) {
    auto fresh = std::make_unique<XSkinText>(createParams_);
    fresh->Init(skin_, font, text_->GetStyle(), createParams_ ? static_cast<int>(createParams_->fontEngine) : 0);
    // A hosted window still draws with the old object's GDI font: it gets
    // the new one before the old one is released.
    const std::unique_ptr<XSkinText> old = std::move(text_);
    text_ = std::move(fresh);
    OnTextObjectReplaced();
}

// Rebuilds the text object from the same font description; fit-to-text sizes are recomputed but
// alignment is not invalidated here.
void AControlBase::OnFontOrDpiChanged() {
    if (!text_) return;
    ReplaceTextFont(text_->GetFontDesc());
    if (layoutNode_ && (layoutNode_->spec.widthFitText || layoutNode_->spec.heightFitText)) RelayoutText(layoutNode_);
}

// Bold or underline of the plain text's fonts (markup keeps its own tags);
// false when the value was already set.
bool AControlBase::SetFontFlag(int32_t XSkinFontDesc::*flag, int value) {
    // Compared as booleans, so 2 and 1 count as the same value. For markup nothing is replaced yet
    // true is returned, so callers still re-render.
    if ((text_->GetFontDesc().*flag != 0) == (value != 0)) return false;
    if (!text_->GetStyle().markup) {
        XSkinFontDesc font = text_->GetFontDesc();
        font.*flag = value ? 1 : 0;
        ReplaceTextFont(font);
    }
    return true;
}

// Returns 0 without a text object and 1 when the flag was already set. A child skin repaints its
// root skin; otherwise the skin's own control is invalidated.
int AControlBase::SetBold(int bold) {
    if (!text_) return 0;
    if (!SetFontFlag(&XSkinFontDesc::bold, bold)) return 1;
    if (layoutNode_ && (layoutNode_->spec.widthFitText || layoutNode_->spec.heightFitText)) {
        InvalidateSelf();
        RelayoutText(layoutNode_);
        if (skin_) {
            skin_->InvalidateAlign(this);
            if (skin_->IsChildSkin()) RepaintRootSkin(skin_);
            else skin_->InvalidateControl();
        }
    }
    Render(0);
    InvalidateSelf();
    return 1;
}

// Unlike SetBold, no relayout or alignment invalidation follows.
int AControlBase::SetUnderline(int underline) {
    if (!text_) return 0;
    if (!SetFontFlag(&XSkinFontDesc::underline, underline)) return 1;
    Render(0);
    InvalidateSelf();
    return 1;
}

// The box is the rectangle less textMargin, moved into the target's pixels: rect_.left 120, margin
// 4 and destRect.left 100 give box.left 24. The clip defaults to destRect; padding, clamped alpha
// and right-to-left go to the text draw.
void AControlBase::DrawTextOn(XBitmap* dest, const RECT* destRect, const RECT* clip, int alpha) {
    if (!layoutNode_ || !text_ || !dest) return;
    const XAlignSpec& s = layoutNode_->spec;
    RECT box{rect_.left + static_cast<LONG>(s.textMargin.left), rect_.top + static_cast<LONG>(s.textMargin.top),
             rect_.right - static_cast<LONG>(s.textMargin.right),
             rect_.bottom - static_cast<LONG>(s.textMargin.bottom)};
    ::OffsetRect(&box, -destRect->left, -destRect->top);
    RECT clipLocal = clip ? *clip : *destRect;
    ::OffsetRect(&clipLocal, -destRect->left, -destRect->top);
    const RECT padding{static_cast<LONG>(s.textPadding.left), static_cast<LONG>(s.textPadding.top),
                       static_cast<LONG>(s.textPadding.right), static_cast<LONG>(s.textPadding.bottom)};
    text_->Draw(*dest, box, &clipLocal, padding, common_.enabledLook != 0, hoverLook_ != 0,
               static_cast<BYTE>(std::clamp(alpha, 0, 255)), createParams_ && createParams_->rtl);
}
