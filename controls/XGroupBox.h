#pragma once
// XGroupBox: a frame with its caption set into the top line; the frame line
// is open behind the caption. UI thread only.
#include "controls/XStatic.h"

class XGroupBox : public XStatic {
public:
    explicit XGroupBox(XSkinCreateParam* params);

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void OnFontOrDpiChanged() override;
    int Render(int flags) override;

    const RECT& CaptionRect() const { return caption_; }
    int CaptionIndent() const { return indent_; }

private:
    // Caption size and rectangle from the text's extent.
    void MeasureCaption();
    void LoadBuiltInFrame();

    SIZE captionSize_{};
    RECT caption_{};
    int32_t indent_ = 0;
};
