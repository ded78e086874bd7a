// The check box and radio groups.
#include "controls/XCheckBox.h"

#include <typeinfo>

#include "controls/XControlUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"

XCheckBox::XCheckBox(XSkinCreateParam* createParams) : XButton(createParams) {}

XCheckBox::~XCheckBox() = default;

// Only an exact XCheckBox can answer true, so a derived class that draws more never reuses content
// it did not draw.
bool XCheckBox::RenderIsCurrent() { return typeid(*this) == typeid(XCheckBox) && RenderedContentCurrent(); }

void XCheckBox::Reset() {
    radioGroup_.clear();
    imageAlign_ = 0;
    XButton::Reset();
}

// Loads the off strip, then the on strip, with default names when none were given; on either
// failure it returns false with every image already released. A state is one quarter of the off
// strip, so a 64×16 strip gives 16×16 states.
bool XCheckBox::LoadStrips() {
    for (auto& image : images_) image.reset();
    current_.reset();
    const std::wstring off = offName_.empty() ? L"checkbox_off_default" : offName_;
    const std::wstring on = onName_.empty() ? L"checkbox_on_default" : onName_;
    auto offImage = LoadStrip(off, offLine_, offColumn_);
    if (!offImage) return false;
    auto onImage = LoadStrip(on, onLine_, onColumn_);
    if (!onImage) return false;
    images_[0] = offImage;
    images_[1] = onImage;
    current_ = offImage;
    imageIndex_ = 0;
    stateWidth_ = offImage->width / 4;
    stateHeight_ = offImage->height;
    return true;
}

bool XCheckBox::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!spec || !element || !Skin()) return false;
    const XSkinCreateParam& p = *CreateParams();
    std::wstring v;
    auto read = [&](const wchar_t* name) { return p.ReadAttribute(element, name, &v); };

    // The box is drawn "default", "fillframe" or "hframe".
    if (read(L"ImageType") && !ParseDrawModeAmong(v.c_str(), {kDrawDefault, kDrawFillFrame, kDrawHFrame}, &drawType_)) {
        ReportError(kSkinErrPropertyValue, L"ImageType", v.c_str(), element->line, element->column);
        return false;
    }
    // An unknown word keeps the current value (0 after Reset), which PictureArea centres as it
    // does leftcenter.
    if (read(L"ImageAlign")) {
        if (v == L"leftcenter") imageAlign_ = 1;
        else if (v == L"lefttop") imageAlign_ = 2;
        else if (v == L"leftbottom") imageAlign_ = 3;
    }
    offName_ = read(L"ImageOff") ? v : L"";
    onName_ = read(L"ImageOn") ? v : L"";
    // Both strips report load errors at the element's own position.
    offLine_ = onLine_ = element->line;
    offColumn_ = onColumn_ = element->column;
    if (!LoadStrips()) return false;

    // A width or height of -1 is unset and takes the state size, unless the alignment stretches
    // along that axis (top or bottom for width, left or right for height).
    if (spec->align != kAlignTop && spec->align != kAlignBottom && spec->width == -1.0f)
        spec->width = static_cast<float>(stateWidth_);
    if (spec->align != kAlignLeft && spec->align != kAlignRight && spec->height == -1.0f)
        spec->height = static_cast<float>(stateHeight_);
    // The text starts after the box.
    if (p.rtl) spec->textMargin.right += static_cast<float>(stateWidth_);
    else spec->textMargin.left += static_cast<float>(stateWidth_);

    // An empty RadioGroup joins nothing.
    if (read(L"RadioGroup") && !v.empty()) {
        radioGroup_ = v;
        JoinRadioGroup(Skin()->GetRadioGroups(), radioGroup_, this);
    }
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    if (read(L"OnClick")) onClick_ = v;
    // A box that asks for TabStop can be reached by the keyboard as a
    // button can (the button's attribute loading is not run here).
    if (Common().tabStop) MakeFocusWindow(*this);
    return true;
}

// The cross-fade stops before the strips are reloaded, and the previous check state is reapplied.
// If loading fails, nothing is rendered.
void XCheckBox::OnFontOrDpiChanged() {
    AControlBase::OnFontOrDpiChanged();
    StopTransition();
    const int previous = imageIndex_;
    if (!LoadStrips()) return;
    SetState(previous);
    Render(0);
}

// For the default and leftcenter cases, h = 30 and stateHeight_ = 16 give top = 7, so the area
// runs from 7 to 23.
RECT XCheckBox::PictureArea(int w, int h) const {
    switch (imageAlign_) {
    case 2: return RECT{0, 0, w, h};
    case 3: return RECT{0, h - stateHeight_, w, h};
    default: {
        const int top = (h - stateHeight_) / 2;
        return RECT{0, top, w, top + stateHeight_};
    }
    }
}

// The first join creates the group's list; joining again adds the same box twice.
void XCheckBox::JoinRadioGroup(XRadioGroupMap& map, const std::wstring& group, XCheckBox* box) {
    map[group].push_back(box);
}

// Only members whose state is nonzero get SetState(0).
void XCheckBox::UncheckOthers() {
    if (radioGroup_.empty() || !Skin()) return;
    auto& groups = Skin()->GetRadioGroups();
    auto found = groups.find(radioGroup_);
    if (found == groups.end()) return;
    for (AControlBase* member : found->second) {
        if (member != this && member->GetState() != 0) member->SetState(0);
    }
}

// Checking a radio button clears the others in its group before this box is set.
int XCheckBox::ApplyCheck(int check) {
    // Only 0 and 1 exist; anything else must not disturb the group.
    if (check != 0 && check != 1) return 0;
    if (check == 1) UncheckOthers();
    return SetState(check);
}

// The box toggles before Release, so anything run while the command is delivered already sees the
// new state.
int XCheckBox::OnLButtonUp(POINT point, int) {
    if (!EndHeldPress(point)) return 0;
    // A checked radio button cannot be unchecked by clicking it.
    if (!radioGroup_.empty() && imageIndex_ == 1) return 1;
    const int previous = imageIndex_;
    SetState(previous == 0 ? 1 : 0);
    bool through = false, sent = false, alive = true;
    const int result = Release(0, &through, &sent, &alive);
    // When alive is false, nothing of this box may be touched.
    if (!alive) return 0;
    // The toggle sticks only after a click that went through and has
    // something to deliver; otherwise the previous state comes back.
    if (!through || (!sent && onClick_.empty())) {
        SetState(previous);
        return result;
    }
    RunClickScript();
    // Only a change from unchecked to checked clears the rest of the group.
    if (previous == 0) UncheckOthers();
    return result;
}
