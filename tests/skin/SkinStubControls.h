/*
 * Tests use these controls to see what the engine does to a control. StubControl reads its extra
 * attributes only after the base accepts the element, and repaints its content bitmap with one
 * fill on every SetRect and Render. Each slot call is logged by name, and mouse calls also log
 * their point. StubButton adds the button interface with a Menu flag and keeps every visual state
 * it is given, and StubCheckBox adds a stored check value. After a load, FindByName and Stub find
 * the controls by their Name.
 */
#pragma once
// Stub controls for the skin engine tests: they stand for the standard tags
// ("Static", "Button", "CheckBox") until the controls library exists, paint
// a flat colour and record their slot calls. Registered on a skin as custom
// tags before each load.
#include <windows.h>
#include <string>
#include <vector>

#include "foundation/XXmlNode.h"
#include "skin/core/AControlBase.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

namespace skintest {

// Attributes of the stubs (besides the common ones):
//   StubColor="#rrggbb" flat colour (opaque); StubAlpha="n" the colour's own
//   alpha; StubOpaque, StubEmpty, StubTextOnly ("1"): the base's flags;
//   NcHit="n": the NcHitTest value; Menu="1" (Button): a menu button.
class StubControl : public AControlBase {
public:
    // The owner is dereferenced for its creation parameters, so it must not be null.
    explicit StubControl(XXSkin* owner) : AControlBase(&owner->Params()) {}

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override {
        // Logged before the base runs, so a rejected element still shows the call.
        calls.push_back(L"LoadAttributes");
        if (!AControlBase::LoadAttributes(element, spec)) return false;
        std::wstring v;
        // The mask drops any top byte from ParseColor, so the alpha comes only from StubAlpha:
        // StubAlpha="128" with a colour of 0x336699 fills with 0x80336699.
        if (CreateParams()->ReadAttribute(element, L"StubColor", &v)) colour = ParseColor(v.c_str()) & 0xFFFFFFu;
        // Text that is not a number gives 0, which makes the fill fully transparent.
        if (CreateParams()->ReadAttribute(element, L"StubAlpha", &v)) colourAlpha = _wtoi(v.c_str());
        if (CreateParams()->ReadAttribute(element, L"StubOpaque", &v)) SetOpaque(ParseBool(v.c_str()) != 0);
        if (CreateParams()->ReadAttribute(element, L"StubEmpty", &v)) SetDrawsNothing(ParseBool(v.c_str()) != 0);
        if (CreateParams()->ReadAttribute(element, L"StubTextOnly", &v))
            SetTextOnly(ParseBool(v.c_str()) != 0);
        if (CreateParams()->ReadAttribute(element, L"NcHit", &v)) SetNcHitTest(_wtoi(v.c_str()));
        return true;
    }
    int SetRect(const RECT* r) override {
        const int result = AControlBase::SetRect(r);
        // Repainting here puts the fill in place as soon as layout sets the rect, with no separate
        // Render call. The base's result is passed on unchanged.
        Render(0);
        return result;
    }
    int Render(int) override {
        // A content bitmap with no pixels, or the DrawsNothing or TextOnly flag, leaves the
        // content untouched.
        if (Content().pixels && !DrawsNothing() && !IsTextOnly())
            Content().Fill((static_cast<uint32_t>(colourAlpha) << 24) | colour);
        return 0;
    }
    int Draw(const RECT* dirty, XBitmap* target, const RECT* targetRect, const RECT* clip) override {
        // Counts every Draw, so tests can tell how often the engine composed this control.
        ++drawCount;
        return AControlBase::Draw(dirty, target, targetRect, clip);
    }
    // Only records the child; the base's AttachControl is not called.
    void AttachControl(AControlBase* child) override { attached.push_back(child); }
    void LoadData(const XXmlNode* element) override { data.push_back(element->name); }
    int OnMouseMove(POINT p, int nc) override { return Record(L"OnMouseMove", p, AControlBase::OnMouseMove(p, nc)); }
    void OnMouseLeave() override {
        calls.push_back(L"OnMouseLeave");
        AControlBase::OnMouseLeave();
    }
    // wheelResult starts at 0; tests set it to choose what the stub answers to the wheel.
    int OnMouseWheel(UINT, short, POINT p) override { return Record(L"OnMouseWheel", p, wheelResult); }
    int OnMouseHWheel(UINT, short, POINT p) override { return Record(L"OnMouseHWheel", p, wheelResult); }
    int OnLButtonDown(POINT p, int) override { return Record(L"OnLButtonDown", p, 1); }
    int OnLButtonUp(POINT p, int) override {
        Record(L"OnLButtonUp", p, 1);
        // The command is posted after the call is recorded, and only when commandId is non-zero
        // and the control has a skin.
        if (Common().commandId && Skin()) Skin()->PostCommand(Common().commandId);
        return 1;
    }
    int OnLButtonDblClk(POINT p) override { return Record(L"OnLButtonDblClk", p, 1); }
    int OnRButtonDown(POINT p) override { return Record(L"OnRButtonDown", p, 1); }
    int OnRButtonUp(POINT p) override { return Record(L"OnRButtonUp", p, 1); }
    int OnMButtonDown(POINT p) override { return Record(L"OnMButtonDown", p, 1); }
    int OnMButtonUp(POINT p) override { return Record(L"OnMButtonUp", p, 1); }
    // Returns 0 unless a test sets focusable, so by default the stub refuses focus.
    int SetFocus() override { return focusable; }
    void KillFocus() override { calls.push_back(L"KillFocus"); }
    void OnFontOrDpiChanged() override {
        calls.push_back(L"OnFontOrDpiChanged");
        AControlBase::OnFontOrDpiChanged();
    }

    // Every Record adds one point, but calls also holds entries with no point (LoadAttributes,
    // OnMouseLeave, KillFocus, HoverLinkedButtons), so the indexes of points and calls need not
    // match.
    int Record(const wchar_t* name, POINT p, int result) {
        calls.push_back(name);
        points.push_back(p);
        return result;
    }
    bool Called(const wchar_t* name) const {
        for (const auto& c : calls)
            if (c == name) return true;
        return false;
    }

    uint32_t colour = 0x808080;  // 0x00BBGGRR
    int colourAlpha = 255;
    int drawCount = 0;
    int wheelResult = 0;
    int focusable = 0;
    std::vector<std::wstring> calls;
    std::vector<POINT> points;
    std::vector<AControlBase*> attached;
    std::vector<std::wstring> data;
};

class StubButton : public StubControl, public IXSkinButton {
public:
    using StubControl::StubControl;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override {
        if (!StubControl::LoadAttributes(element, spec)) return false;
        std::wstring v;
        if (CreateParams()->ReadAttribute(element, L"Menu", &v)) menu = ParseBool(v.c_str()) != 0;
        return true;
    }
    IXSkinButton* AsButton() override { return this; }
    bool IsMenuButton() const override { return menu; }
    // Keeps every state in order, so a test can check the sequence of states rather than only the
    // last one.
    void SetVisualState(int state) override { states.push_back(state); }
    void HoverLinkedButtons() override { calls.push_back(L"HoverLinkedButtons"); }

    bool menu = false;
    std::vector<int> states;
};

class StubCheckBox : public StubButton, public IXSkinCheckBox {
public:
    using StubButton::StubButton;
    IXSkinCheckBox* AsCheckBox() override { return this; }
    int GetCheck() const override { return check; }
    // The value is stored as given, with no range check.
    void SetCheck(int c) override { check = c; }
    int check = 0;
};

inline AControlBase* MakeStubStatic(void*, XXSkin* skin) { return new StubControl(skin); }
inline AControlBase* MakeStubButton(void*, XXSkin* skin) { return new StubButton(skin); }
inline AControlBase* MakeStubCheckBox(void*, XXSkin* skin) { return new StubCheckBox(skin); }

// The standard tag names served by the stubs.
inline void RegisterStubTags(XXSkin& skin) {
    skin.RegisterCustomTag(L"Static", MakeStubStatic, nullptr);
    skin.RegisterCustomTag(L"Button", MakeStubButton, nullptr);
    skin.RegisterCustomTag(L"CheckBox", MakeStubCheckBox, nullptr);
}

// The control of that Name anywhere under root, or null.
inline AControlBase* FindByName(AControlBase* root, const wchar_t* name) {
    // Searches depth first: each child is checked before its own subtree, so the first match in
    // child order wins. Root itself is never compared.
    for (AControlBase* child : root->Children()) {
        if (child->Common().name == name) return child;
        if (AControlBase* deeper = FindByName(child, name)) return deeper;
    }
    return nullptr;
}

inline StubControl* Stub(XXSkin& skin, const wchar_t* name) {
    // Null both when no control has that name and when the control found is not a StubControl.
    return dynamic_cast<StubControl*>(FindByName(&skin, name));
}

}  // namespace skintest
