// The standard-tag factory through real skin loads: each tag's class, the
// engine's ChildSkin, unknown and wrongly cased tags, and custom tags bound
// as the built-in ones are.
#include <gtest/gtest.h>

#include <functional>

#include "ControlsFixture.h"
#include "controls/XCheckBox.h"
#include "controls/XGroupBox.h"
#include "controls/XListBox.h"
#include "controls/XProgress.h"
#include "controls/XRegion.h"
#include "controls/XSplitter.h"
#include "controls/XStatic.h"

using namespace ctltest;

namespace {

// A TagCase pairs a body with a class check. Since dynamic_cast also succeeds for derived classes,
// a check can exclude a subclass, as the Static and Button cases do.
struct TagCase {
    const wchar_t* element;
    std::function<bool(AControlBase*)> isClass;
};

template <class T>
bool Is(AControlBase* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

TEST(ControlFactory, EachStandardTagGivesItsClass) {
    const TagCase cases[] = {
        {L"<Static Name=\"c\" Width=\"10\" Height=\"10\"/>", [](AControlBase* c) { return Is<XStatic>(c) && !Is<XGroupBox>(c); }},
        {L"<Button Name=\"c\" Image=\"strip.png\"/>", [](AControlBase* c) { return Is<XButton>(c) && !Is<XCheckBox>(c); }},
        {L"<CheckBox Name=\"c\"/>", Is<XCheckBox>},
        {L"<ListBox Name=\"c\"><Data Text=\"a\"/></ListBox>", Is<XListBox>},
        {L"<Progress Name=\"c\" BackImage=\"red.png\"/>", Is<XProgress>},
        {L"<GroupBox Name=\"c\" Width=\"50\" Height=\"50\"/>", Is<XGroupBox>},
        {L"<Region Name=\"c\" Image=\"border.png\"/>", Is<XRegion>},
        {L"<Static Width=\"100\" Height=\"100\"><Splitter Name=\"c\" Align=\"right\" Width=\"4\"/></Static>",
         Is<XSplitter>},
    };
    for (const TagCase& tc : cases) {
        SCOPED_TRACE(skintest::Utf8(tc.element));
        ControlsHost host;
        // The error code is streamed so that a failed load shows why it failed.
        ASSERT_TRUE(host.LoadBody(tc.element)) << host.Error().error.code;
        AControlBase* control = host.Find(L"c");
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(tc.isClass(control));
        // Every built-in control is bound to the host's skin and points at that skin's own
        // parameter object.
        EXPECT_EQ(control->Skin(), host.skin.get());
        EXPECT_EQ(control->CreateParams(), &host.skin->Params());
    }
}

TEST(ControlFactory, TagsAreExactAndUnknownTagsFailWithTheirPosition) {
    // Tags are case-sensitive, so "static" and "BUTTON" fail just like the unknown "Knob".
    for (const wchar_t* tag : {L"static", L"BUTTON", L"Knob"}) {
        SCOPED_TRACE(skintest::Utf8(tag));
        ControlsHost host;
        EXPECT_FALSE(host.LoadBody(L"\n  <" + std::wstring(tag) + L" Width=\"5\"/>"));
        EXPECT_EQ(host.Error().error.code, 0xBADB203u);
        // The error's detail carries the offending tag as written.
        EXPECT_EQ(host.Error().detail, tag);
        EXPECT_EQ(host.Error().line, 2);
    }
}

TEST(ControlFactory, ChildSkinGoesToTheEngine) {
    ControlsHost host;
    // Child.xml is written into the host's folder so that ChildSkin's File can find it.
    host.Write(L"Child.xml", skintest::SkinXml(L"<Button Name=\"inner\" Image=\"strip.png\"/>"));
    ASSERT_TRUE(host.LoadBody(L"<ChildSkin Name=\"child\" File=\"Child.xml\" Width=\"100\" Height=\"50\"/>"))
        << host.Error().error.code;
    AControlBase* child = host.Find(L"child");
    ASSERT_NE(child, nullptr);
    // AsSkin is non-null, so ChildSkin became a nested skin rather than a plain control.
    EXPECT_NE(child->AsSkin(), nullptr);
    // Without File the engine reports its own error, not the factory's.
    ControlsHost bad;
    EXPECT_FALSE(bad.LoadBody(L"<ChildSkin/>"));
    EXPECT_EQ(bad.Error().error.code, 0xBADB20Du);
}

// A custom control that records how it was bound.
struct CustomControl : AControlBase {
    // The constructor gets only the skin's parameters. Skin() and Parent() are read later, in
    // LoadAttributes, which proves the factory binds them before attributes load.
    explicit CustomControl(XXSkin* s) : AControlBase(&s->Params()) {}
    ~CustomControl() override { ++destroyed; }
    // LoadAttributes records the binding first. With a Fail attribute it reports an error and
    // returns false, which aborts the load; otherwise it defers to the base class.
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override {
        boundSkin = Skin();
        boundParent = Parent();
        std::wstring v;
        if (CreateParams()->ReadAttribute(element, L"Fail", &v)) {
            ReportError(0xBADB303, L"Fail", v.c_str(), element->line, element->column);
            return false;
        }
        return AControlBase::LoadAttributes(element, spec);
    }
    // These fields are static so the test can still read them after the control is gone.
    static inline int destroyed = 0;
    static inline XXSkin* boundSkin = nullptr;
    static inline AControlBase* boundParent = nullptr;
};

// MakeCustom has the factory signature RegisterCustomTag takes. The context pointer, nullptr here,
// is ignored.
AControlBase* MakeCustom(void*, XXSkin* skin) { return new CustomControl(skin); }

TEST(ControlFactory, CustomTagsAreBoundLikeBuiltInOnesAndDestroyedOnFailure) {
    {
        ControlsHost host;
        host.skin->RegisterCustomTag(L"Gauge", MakeCustom, nullptr);
        ASSERT_TRUE(host.LoadBody(L"<Static Name=\"p\" Width=\"50\" Height=\"50\"><Gauge Name=\"g\"/></Static>"));
        EXPECT_EQ(CustomControl::boundSkin, host.skin.get());
        EXPECT_EQ(CustomControl::boundParent, host.Find(L"p"));
        EXPECT_NE(dynamic_cast<CustomControl*>(host.Find(L"g")), nullptr);
    }
    // The counter is reset only after the first host is torn down, because that teardown destroyed
    // g as well.
    CustomControl::destroyed = 0;
    ControlsHost host;
    host.skin->RegisterCustomTag(L"Gauge", MakeCustom, nullptr);
    EXPECT_FALSE(host.LoadBody(L"<Gauge Fail=\"1\"/>"));
    // The control that failed to load is destroyed exactly once.
    EXPECT_EQ(CustomControl::destroyed, 1);
    EXPECT_EQ(host.Error().error.code, 0xBADB303u);
    EXPECT_EQ(host.Error().detail, L"Fail");
}

}  // namespace
