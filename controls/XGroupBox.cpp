// The group box: the built-in frame and the caption gap.
#include "controls/XGroupBox.h"

#include "controls/XControlUtil.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinDrawMode.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"

XGroupBox::XGroupBox(XSkinCreateParam* createParams) : XStatic(createParams) {}

// This does nothing when slot 0 already names an image or no file manager is present.
void XGroupBox::LoadBuiltInFrame() {
    if (!names_[0].empty() || !Skin() || !Skin()->FileMan()) return;
    // The draw type becomes frame before the load. A failed load leaves images_[0] and current_
    // null, so no frame is drawn.
    drawType_ = kDrawFrame;
    XBitmapDecodeParam decode = GetSkinBitmapDecodeOptions();
    decode.colourWord = ClearValue();
    // Without the built-in frame the box simply has none.
    images_[0] = Skin()->FileMan()->LoadBitmap(L"groupbox", 0, ImageKindForDrawMode(kDrawFrame),
                                             Common().resizeImageWithDpi, decode);
    current_ = images_[0];
}

void XGroupBox::MeasureCaption() {
    const SIZE extent = GetTextExtent();
    captionSize_ = extent;
    // The gap starts two thirds of the text height in: text of 60 x 18 gives indent 12 and caption
    // (12,0,72,18).
    indent_ = (2 * extent.cy) / 3;
    caption_ = RECT{indent_, 0, indent_ + extent.cx, extent.cy};
}

bool XGroupBox::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!XStatic::LoadAttributes(element, spec)) return false;
    // Unlike a plain static, the group box always draws its frame, not only its text.
    SetDrawsNothing(false);
    SetTextOnly(false);
    LoadBuiltInFrame();
    std::wstring unused;
    // Without an explicit TextFormat attribute, the format flags are reset to 0.
    if (Text() && !CreateParams()->ReadAttribute(element, L"TextFormat", &unused)) SetTextFormat(*Text(), 0);
    MeasureCaption();
    // The layout's left text margin matches the indent, so the caption text sits over the gap.
    if (spec) spec->textMargin.left = static_cast<float>(indent_);
    return true;
}

void XGroupBox::OnFontOrDpiChanged() {
    XStatic::OnFontOrDpiChanged();
    LoadBuiltInFrame();
    MeasureCaption();
    // The margin is kept in step with the new indent after a font or DPI change.
    if (LayoutNode()) LayoutNode()->spec.textMargin.left = static_cast<float>(indent_);
    Render(0);
}

int XGroupBox::Render(int flags) {
    if (!XStatic::Render(flags)) return 0;
    // The caption is measured again so the gap fits the current text. Clearing after the base
    // render keeps the frame from covering the gap.
    MeasureCaption();
    // The frame line stays open behind the caption text.
    Content().FillRect(caption_, 0);
    return 1;
}
