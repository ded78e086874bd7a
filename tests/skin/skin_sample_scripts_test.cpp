// The sample skin's scripts, fades and both tooltip styles, from its folder
// and from its zip.
#include <gtest/gtest.h>

#include "SampleSkin.h"
#include "skin/layout/XLayout.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/ui/XSkinTooltip.h"

using namespace skintest;

namespace {

class SampleScriptsTest : public SampleSkinSuite {
protected:
    static int Eval(XXSkin& skin, const wchar_t* code) {
        if (!skin.DoScript(code)) return -99999;
        const XScriptValue* v = skin.GetScriptResult();
        return v ? v->Int() : -99998;
    }
};

TEST_P(SampleScriptsTest, ScriptsRunTimersTickAndControlsFade) {
    SampleSkinHost h(*files);
    ASSERT_TRUE(h.Load(GetParam())) << Utf8(GetSkinErrorText(h.skin->ErrorInfo()));
    XXSkin& skin = *h.skin;
    EXPECT_EQ(1, Eval(skin, L"sampleInits;"));
    // The script timer calls OnTimer(9) through the real message loop.
    ASSERT_TRUE(skin.DoScript(L"StartTicking();"));
    const DWORD end = ::GetTickCount() + 3000;
    while (Eval(skin, L"sampleTicks;") == 0 && ::GetTickCount() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(2);
    }
    EXPECT_EQ(1, Eval(skin, L"sampleTicks;"));
    // A fade started by the script, stepped here.
    AControlBase* check = skin.Ids().FindControl(1003);
    ASSERT_TRUE(check);
    ASSERT_TRUE(skin.DoScript(L"FadeCheck();"));
    skin.TimeMan().StepTransitions();
    EXPECT_EQ(127, check->Common().alpha);
    skin.TimeMan().StepTransitions();
    EXPECT_EQ(0, check->LayoutNode()->spec.visible);
    EXPECT_EQ(255, check->Common().alpha);
    // Reloading runs the init handler once again on fresh script state.
    skin.Unload(false);
    ASSERT_TRUE(h.Load(GetParam()));
    EXPECT_EQ(1, Eval(skin, L"sampleInits;"));
}

TEST_P(SampleScriptsTest, BothTooltipStyles) {
    {
        SampleSkinHost h(*files);
        ASSERT_TRUE(h.Load(GetParam(), L"SkinTips.xml")) << Utf8(GetSkinErrorText(h.skin->ErrorInfo()));
        auto* tip = dynamic_cast<XSkinTooltip*>(h.skin->GetTooltip().get());
        ASSERT_TRUE(tip);
        ASSERT_TRUE(tip->InlineControl());
        AControlBase* close = h.skin->Ids().FindControl(1001);
        tip->Show(close, close->Common().tooltip.c_str());
        EXPECT_TRUE(tip->InlineControl()->IsVisible());
        // Shown below the button and ending at the skin's right edge.
        EXPECT_EQ(h.skin->Rect().right, tip->InlineControl()->LayoutNode()->spec.left +
                                          tip->InlineControl()->LayoutNode()->spec.width);
        EXPECT_EQ(close->Rect().bottom + 3, tip->InlineControl()->LayoutNode()->spec.top);
    }
    {
        SampleSkinHost h(*files);
        ASSERT_TRUE(h.Load(GetParam(), L"SkinTipWindow.xml")) << Utf8(GetSkinErrorText(h.skin->ErrorInfo()));
        auto* tip = dynamic_cast<XSkinTooltip*>(h.skin->GetTooltip().get());
        ASSERT_TRUE(tip && tip->Handle());
        EXPECT_EQ(nullptr, tip->InlineControl());
    }
}

INSTANTIATE_TEST_SUITE_P(FolderAndZip, SampleScriptsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Zip" : "Folder"; });

}  // namespace
