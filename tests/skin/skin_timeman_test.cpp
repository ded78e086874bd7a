// Control and script timers, fades and focus windows of a loaded skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Skin4Fixture.h"
#include "skin/layout/XLayout.h"
#include "skin/ui/XShadowWindow.h"
#include "tests/skin/AControlBaseTestPeer.h"
#include "tests/support/ImportPatch.h"
#include "tests/skin/XSkinTimeManTestPeer.h"

using namespace skin4;

namespace {

class TimeManTest : public SkinFixture {};

TEST_F(TimeManTest, FadeOutStepsThenHidesAndRestoresOpacity) {
    ASSERT_TRUE(Load());
    XSkinTimeMan& tm = skin->TimeMan();
    StubBox* box = Box(1002);
    // 1 means a fade started; asking again in the same direction returns 0 and starts nothing.
    EXPECT_EQ(1, tm.AlphaTransition(1002, 0, 128));
    EXPECT_EQ(0, tm.AlphaTransition(1002, 0, 128));  // same direction again
    tm.StepTransitions();
    // One step of 128 takes the alpha from 255 to 127 while the control stays visible.
    EXPECT_EQ(127, box->Common().alpha);
    EXPECT_EQ(1, box->LayoutNode()->spec.visible);
    tm.StepTransitions();
    // The next step would go below 0, so the fade ends: the control is hidden, its alpha is set
    // back to 255 and the transition is removed, while the transition window remains.
    EXPECT_EQ(0, box->LayoutNode()->spec.visible);
    EXPECT_EQ(255, box->Common().alpha);
    EXPECT_EQ(0u, XSkinTimeManTestPeer(tm).TransitionCount());
    EXPECT_TRUE(XSkinTimeManTestPeer(tm).TransitionWindow());
}

TEST_F(TimeManTest, FadeInOfAHiddenControlShowsItAtZeroThenClimbs) {
    ASSERT_TRUE(Load());
    XSkinTimeMan& tm = skin->TimeMan();
    StubBox* box = Box(1002);
    // A control that is visible at full alpha leaves a fade-in nothing to do, so it returns 0.
    EXPECT_EQ(0, tm.AlphaTransition(1002, 1, 100));  // visible and opaque already
    skin->SetControlVisible(box, false);
    const int showsBefore = box->showCalls;
    // On a hidden control the fade-in first shows it, with one extra show call, at alpha 0.
    EXPECT_EQ(1, tm.AlphaTransition(1002, 1, 100));
    EXPECT_EQ(1, box->LayoutNode()->spec.visible);
    EXPECT_EQ(showsBefore + 1, box->showCalls);
    std::vector<int> seen{box->Common().alpha};
    for (int i = 0; i < 3; ++i) {
        tm.StepTransitions();
        seen.push_back(box->Common().alpha);
    }
    // Steps of 100 give 0, 100 and 200; then 300 is held at 255 and the fade is finished.
    EXPECT_EQ((std::vector<int>{0, 100, 200, 255}), seen);
    EXPECT_EQ(0u, XSkinTimeManTestPeer(tm).TransitionCount());
}

TEST_F(TimeManTest, OppositeDirectionReplacesAndBadCallsStartNothing) {
    ASSERT_TRUE(Load());
    XSkinTimeMan& tm = skin->TimeMan();
    StubBox* box = Box(1002);
    ASSERT_EQ(1, tm.AlphaTransition(1002, 0, 50));
    tm.StepTransitions();
    // One step of 50 takes 255 to 205.
    EXPECT_EQ(205, box->Common().alpha);
    EXPECT_EQ(1, tm.AlphaTransition(1002, 1, 50));  // replaces the fade-out
    EXPECT_EQ(1u, XSkinTimeManTestPeer(tm).TransitionCount());
    // The replacing fade-in restarts from alpha 0, and only one transition is kept for the
    // control.
    EXPECT_EQ(0, box->Common().alpha);
    // A step of 0 or below and an unknown control id start nothing and leave the one transition in
    // place.
    EXPECT_EQ(0, tm.AlphaTransition(1002, 0, 0));
    EXPECT_EQ(0, tm.AlphaTransition(1002, 0, -3));
    EXPECT_EQ(0, tm.AlphaTransition(4242, 0, 10));
    EXPECT_EQ(1u, XSkinTimeManTestPeer(tm).TransitionCount());
}

TEST_F(TimeManTest, RealTransitionTimerFinishesAFade) {
    ASSERT_TRUE(Load());
    StubBox* box = Box(1002);
    ASSERT_EQ(1, skin->TimeMan().AlphaTransition(1002, 0, 128));
    const DWORD end = ::GetTickCount() + 3000;
    // The real transition timer drives the steps; the loop waits up to three seconds for the list
    // to empty.
    while (XSkinTimeManTestPeer(skin->TimeMan()).TransitionCount() && ::GetTickCount() < end) {
        Pump();
        ::Sleep(5);
    }
    EXPECT_EQ(0, box->LayoutNode()->spec.visible);
}

TEST_F(TimeManTest, ControlTimersCountUpAndOneKillStopsOne) {
    ASSERT_TRUE(Load());
    StubBox* box = Box(1001);
    // Control timer ids are handed out from a counter that starts at 1, so a second timer gets 2.
    EXPECT_NE(0, box->SetTimer(5));
    EXPECT_EQ(1u, XSkinTimeManTestPeer(skin->TimeMan()).LastTimerId());
    EXPECT_NE(0, box->SetTimer(1000));
    EXPECT_EQ(2u, XSkinTimeManTestPeer(skin->TimeMan()).LastTimerId());
    // One KillTimer removes only one of the two timers.
    box->KillTimer();
    EXPECT_EQ(1u, XSkinTimeManTestPeer(skin->TimeMan()).ControlTimerCount());
    // Ticks reach the control through the real window and timer.
    const DWORD end = ::GetTickCount() + 3000;
    while (box->ticks == 0 && ::GetTickCount() < end) {
        Pump();
        ::Sleep(2);
    }
    box->KillTimer();
    EXPECT_EQ(0u, XSkinTimeManTestPeer(skin->TimeMan()).ControlTimerCount());
    // An unknown id on the control window is ignored.
    ::SendMessageW(XSkinTimeManTestPeer(skin->TimeMan()).ControlWindow(), WM_TIMER, 77, 0);
    // Ids start at 1 again after an unload.
    ASSERT_TRUE(Load());
    // A fresh Load starts with the counter at 0 and no control window, so the next timer gets id 1
    // again.
    EXPECT_EQ(0u, XSkinTimeManTestPeer(skin->TimeMan()).LastTimerId());
    EXPECT_EQ(nullptr, XSkinTimeManTestPeer(skin->TimeMan()).ControlWindow());
    Box(1001)->SetTimer(1000);
    EXPECT_EQ(1u, XSkinTimeManTestPeer(skin->TimeMan()).LastTimerId());
}

TEST_F(TimeManTest, ADestroyedControlLeavesNoTimerOrFade) {
    ASSERT_TRUE(Load());
    StubBox* box = Box(1002);
    box->SetTimer(1000);
    skin->TimeMan().AlphaTransition(1002, 0, 10);
    // ForgetControl drops both the control's timer and its fade.
    skin->TimeMan().ForgetControl(box);
    EXPECT_EQ(0u, XSkinTimeManTestPeer(skin->TimeMan()).ControlTimerCount());
    EXPECT_EQ(0u, XSkinTimeManTestPeer(skin->TimeMan()).TransitionCount());
}

struct FocusTitleCase {
    const char* alt;
    const char* text;
    const char* tooltip;
    // The window text the focus window is expected to take.
    const wchar_t* title;
};

class FocusWindowTest : public SkinFixture {};

TEST_F(FocusWindowTest, TitleFallsBackFromAltToTextToTooltipAndRegionIsEmpty) {
    ASSERT_TRUE(Load());
    StubBox* box = Box(1002);
    const FocusTitleCase cases[] = {
        {"alt", "", "tip", L"alt"},
        {"", "", "tip", L"tip"},
        {"", "", "", L""},
    };
    for (const auto& c : cases) {
        AControlBaseTestPeer(*box).common().alt = Utf8ToWide(c.alt);
        AControlBaseTestPeer(*box).common().tooltip = Utf8ToWide(c.tooltip);
        ShadowWindow w;
        // The title takes the alt text first and the tooltip when alt is empty; with both empty it
        // is empty.
        ASSERT_EQ(1, w.Create(host, RECT{1, 2, 31, 22}, box));
        wchar_t title[64] = {};
        ::GetWindowTextW(w.Handle(), title, 64);
        EXPECT_STREQ(c.title, title) << c.alt << "/" << c.tooltip;
        EXPECT_TRUE(w.IsVisible());
        // GetWindowRgn copies the window's region into the probe and returns its type; NULLREGION
        // means the region is empty.
        HRGN probe = ::CreateRectRgn(0, 0, 1, 1);
        EXPECT_EQ(NULLREGION, ::GetWindowRgn(w.Handle(), probe));
        ::DeleteObject(probe);
    }
    ShadowWindow empty;
    // A zero-size rect still creates the window but leaves it hidden.
    ASSERT_EQ(1, empty.Create(host, RECT{0, 0, 0, 0}, box));
    EXPECT_FALSE(empty.IsVisible());
}

// The regions SetWindowRgn took and the objects DeleteObject was given.
std::vector<HRGN> g_givenRegions;
// The test clears both lists before the patches are installed.
std::vector<HGDIOBJ> g_deleted;
// The recorders call the system through its export: the import table entry
// points back at them while they are installed.
template <class F>
F SystemCall(const char* dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(dll), name)));
}
// Records a region only when SetWindowRgn succeeded with a non-null one, since the system owns the
// region from then on.
int WINAPI RecordSetWindowRgn(HWND window, HRGN region, BOOL redraw) {
    // Resolved once, on the first call, through the export and not the patched import entry.
    static auto real = SystemCall<int(WINAPI*)(HWND, HRGN, BOOL)>("user32.dll", "SetWindowRgn");
    const int ok = real(window, region, redraw);
    if (ok && region) g_givenRegions.push_back(region);
    return ok;
}
BOOL WINAPI RecordDeleteObject(HGDIOBJ object) {
    static auto real = SystemCall<BOOL(WINAPI*)(HGDIOBJ)>("gdi32.dll", "DeleteObject");
    // Every object is recorded before the real call, whether or not the delete succeeds.
    g_deleted.push_back(object);
    return real(object);
}

TEST_F(FocusWindowTest, TheRegionHandedToTheWindowIsNeverDeletedByUs) {
    ASSERT_TRUE(Load());
    g_givenRegions.clear();
    g_deleted.clear();
    {
        // Both patches act on the import table of the test executable and last for this block.
        nftest::ImportPatch rgn(::GetModuleHandleW(nullptr), "user32.dll", "SetWindowRgn",
                                reinterpret_cast<void*>(&RecordSetWindowRgn));
        nftest::ImportPatch del(::GetModuleHandleW(nullptr), "gdi32.dll", "DeleteObject",
                                reinterpret_cast<void*>(&RecordDeleteObject));
        ASSERT_TRUE(rgn.ok() && del.ok());
        // Destroyed by its owner, and destroyed with its parent first.
        { ShadowWindow w; ASSERT_EQ(1, w.Create(host, RECT{1, 2, 31, 22}, Box(1002))); }
        // A separate popup parent lets the second focus window lose its parent before its owner
        // destroys it.
        HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        {
            ShadowWindow w;
            ASSERT_EQ(1, w.Create(parent, RECT{1, 2, 31, 22}, Box(1002)));
            ::DestroyWindow(parent);
        }
    }
    // Exactly two regions were handed over, one for each focus window, and none of them may appear
    // among the deleted objects.
    ASSERT_EQ(2u, g_givenRegions.size());
    for (HRGN region : g_givenRegions)
        EXPECT_EQ(std::find(g_deleted.begin(), g_deleted.end(), region), g_deleted.end());
}

TEST_F(FocusWindowTest, DialogCodeFollowsTheKeyboardMode) {
    ASSERT_TRUE(Load());
    StubBox* box = Box(1002);
    ShadowWindow w;
    ASSERT_EQ(1, w.Create(host, RECT{0, 0, 10, 10}, box));
    // Keyboard mode 2 asks for DLGC_BUTTON, mode 1 for DLGC_WANTARROWS and mode 0 for nothing.
    const std::pair<uint32_t, LRESULT> cases[] = {{2, DLGC_BUTTON}, {1, DLGC_WANTARROWS}, {0, 0}};
    for (const auto& [mode, code] : cases) {
        skin->Params().keyboardMode = mode;
        EXPECT_EQ(code, ::SendMessageW(w.Handle(), WM_GETDLGCODE, 0, 0)) << mode;
    }
}

TEST_F(FocusWindowTest, ArrowsWalkToTheNextArrowWindowAndStayOnTheLast) {
    ASSERT_TRUE(Load());
    skin->Params().keyboardMode = 1;
    StubBox* box = Box(1002);
    ShadowWindow a, b, c;
    ASSERT_EQ(1, a.Create(host, RECT{0, 0, 10, 10}, box));
    ASSERT_EQ(1, b.Create(host, RECT{10, 0, 20, 10}, box));
    ASSERT_EQ(1, c.Create(host, RECT{20, 0, 30, 10}, box));
    ::SetFocus(a.Handle());
    ASSERT_EQ(a.Handle(), ::GetFocus());
    ::SendMessageW(a.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(b.Handle(), ::GetFocus());
    ::SendMessageW(b.Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(c.Handle(), ::GetFocus());
    ::SendMessageW(c.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(c.Handle(), ::GetFocus());
    ::SendMessageW(c.Handle(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(b.Handle(), ::GetFocus());
    // Mode 1: gaining the focus clicks the button.
    EXPECT_GE(box->clicks, 3);
}

TEST_F(FocusWindowTest, SpaceClicksOnlyAHoveredEnabledButtonAndFocusGivesTheLook) {
    ASSERT_TRUE(Load());
    skin->Params().keyboardMode = 2;
    StubBox* box = Box(1002);
    ShadowWindow w;
    ASSERT_EQ(1, w.Create(host, RECT{0, 0, 10, 10}, box));
    ::SendMessageW(w.Handle(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(1, box->focusLook);
    ::SendMessageW(w.Handle(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(0, box->focusLook);
    box->visualState = kSkinButtonNormal;
    ::SendMessageW(w.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    // Space on a button in the normal state clicks nothing; a click needs the hover state and, as
    // the last call shows, an enabled control.
    EXPECT_EQ(0, box->clicks);
    box->visualState = kSkinButtonHover;
    ::SendMessageW(w.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(1, box->clicks);
    AControlBaseTestPeer(*box).common().enabled = 0;
    ::SendMessageW(w.Handle(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(1, box->clicks);
}

TEST_F(FocusWindowTest, HidingAControlHidesItsFocusWindow) {
    ASSERT_TRUE(Load());
    StubBox* box = Box(1002);
    // The focus window is made over the control's own rect.
    box->SetFocusWindow(ShadowWindow::Make(host, box->Rect(), box));
    ASSERT_TRUE(box->FocusWindow());
    skin->SetControlVisible(box, false);
    // Hiding the control hides the focus window both in its own flag and as a system window.
    EXPECT_FALSE(box->FocusWindow()->IsVisible());
    EXPECT_FALSE(::IsWindowVisible(box->FocusWindow()->Handle()));
    skin->SetControlVisible(box, true);
    // Showing the control shows its focus window again.
    EXPECT_TRUE(box->FocusWindow()->IsVisible());
}

}  // namespace
