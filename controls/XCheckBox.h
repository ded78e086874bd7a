#pragma once
// XCheckBox: a check box whose off and on strips are the button's images 0
// and 1, so the check state is the image index. With RadioGroup it is a
// radio button: of all boxes of the skin naming the same group at most one
// is checked. UI thread only.
#include <string>

#include "controls/XButton.h"
#include "skin/core/XXSkin.h"

class XCheckBox : public XButton, public IXSkinCheckBox {
public:
    explicit XCheckBox(XSkinCreateParam* params);
    ~XCheckBox() override;

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnFontOrDpiChanged() override;
    int OnLButtonUp(POINT point, int nonClient) override;
    IXSkinCheckBox* AsCheckBox() override { return this; }
    bool RenderIsCurrent() override;

    // ---- IXSkinCheckBox (the script built-ins) ----
    int GetCheck() const override { return imageIndex_; }
    void SetCheck(int check) override { ApplyCheck(check); }

    // 0 or 1; in a radio group the other members are cleared first. Any
    // other value returns 0 and changes nothing.
    int ApplyCheck(int check);
    static void JoinRadioGroup(XRadioGroupMap& map, const std::wstring& group, XCheckBox* box);

    const std::wstring& RadioGroup() const { return radioGroup_; }
    int ImageAlign() const { return imageAlign_; }

protected:
    RECT PictureArea(int w, int h) const override;

private:
    bool LoadStrips();
    void UncheckOthers();

    std::wstring radioGroup_;
    int32_t imageAlign_ = 0;  // 0 none (as 1), 1 leftcenter, 2 lefttop, 3 leftbottom
    int32_t offLine_ = 0, offColumn_ = 0;
    std::wstring onName_;
    int32_t onLine_ = 0, onColumn_ = 0;
    std::wstring offName_;
};
