// The setup program's build of the host window: it always paints, routes
// presses without the border test, leaves DPI changes and the extra mouse
// messages to the host, and its full-screen handler makes the whole window
// client area.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "SkinHostFixture.h"
#include "SkinTreeLimits.h"
#include "foundation/XWndSubclass.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinHostSubclass.h"
#include "skin/core/XSkinMessages.h"

using namespace skintest;

namespace {

class HostRecorder : public XWndSubclass {
public:
    std::vector<UINT> seen;
    bool Saw(UINT msg) const { return std::find(seen.begin(), seen.end(), msg) != seen.end(); }

protected:
    bool ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) override {
        seen.push_back(msg);
        return false;
    }
};

TEST(SetupSkinLoader, TreeDepthChildSkinsAndControlsHaveLimits) { skintest::ExpectTreeLimitsHold(); }

TEST(SetupSkinLoader, TheWindowSizeIsClamped) { skintest::ExpectWindowSizeLimits(); }

TEST(SetupSkinHost, PaintsAlwaysRoutesBorderPressesAndLeavesTheRestToTheHost) {
    SkinHost h(400, 300);
    HostRecorder below;
    ASSERT_TRUE(below.Attach(h.host));
    // The flag is set to 0, yet the check below expects no WM_PAINT to reach the recorder, so this
    // build paints whatever the flag says.
    h.params.paint = 0;  // not read in this build
    // Both flags are switched on so the test can show that this build ignores them: no border test
    // for presses, and no DPI following.
    h.params.resizableFrame = 1;
    h.params.followDpiChanges = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Name='bg' Align='client'/>"))) << h.Error().error.code;
    ::ShowWindow(h.host, SW_SHOWNOACTIVATE);
    ::InvalidateRect(h.host, nullptr, FALSE);
    ::UpdateWindow(h.host);
    // WM_PAINT is handled above the recorder and does not pass down to it.
    EXPECT_FALSE(below.Saw(WM_PAINT));

    ::SendMessageW(h.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 40));
    // The press at x=2 lies right at the left edge, where a border test could turn it into a
    // resize. Here it reaches the client-aligned control instead.
    EXPECT_TRUE(h.Stub(L"bg")->Called(L"OnLButtonDown"));

    // Cleared so that only the DPI and non-client messages sent next are checked.
    below.seen.clear();
    // The suggested rectangle is the 400x300 window scaled by 144/96 = 1.5.
    RECT suggested{0, 0, 600, 450};
    ::SendMessageW(h.host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    ::SendMessageW(h.host, WM_NCLBUTTONDOWN, HTCLIENT, MAKELPARAM(200, 150));
    EXPECT_TRUE(below.Saw(WM_DPICHANGED));
    EXPECT_TRUE(below.Saw(WM_NCLBUTTONDOWN));
    // The skin keeps 96 DPI, so it did not act on WM_DPICHANGED.
    EXPECT_EQ(h.skin->GetDpi(), 96);
    EXPECT_EQ(h.Stub(L"bg")->calls.size(), 2u);  // LoadAttributes and the one press
}

TEST(SetupSkinHost, TheFullScreenHandlerInsetsByTheDialogFrameWhenMaximised) {
    SkinHost h(400, 300);
    h.params.fullscreenHandler = 1;
    ASSERT_TRUE(h.LoadXml(SkinXml(L"<Static Align='client'/>")));
    NCCALCSIZE_PARAMS nc{};
    nc.rgrc[0] = RECT{10, 10, 410, 310};
    // Not maximised, the handler returns 0 and leaves the proposed rectangle as it was, so the
    // whole window becomes client area.
    EXPECT_EQ(::SendMessageW(h.host, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc)), 0);
    const RECT normal{10, 10, 410, 310};
    EXPECT_TRUE(::EqualRect(&nc.rgrc[0], &normal));
    EXPECT_EQ(::SendMessageW(h.host, WM_NCMOUSEMOVE, HTCLIENT, 0), 0);

    // The seam override makes the taskbar count as not auto-hidden, so no screen edge is held
    // back.
    SkinSeamsOverride seams;
    seams->autoHideTaskbar = [](RECT*) { return false; };
    ::ShowWindow(h.host, SW_MAXIMIZE);
    const LONG style = ::GetWindowLongW(h.host, GWL_STYLE);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    RECT frame{};
    ::AdjustWindowRectEx(&frame, (style & ~WS_BORDER) | WS_DLGFRAME, FALSE, ::GetWindowLongW(h.host, GWL_EXSTYLE));
    // AdjustWindowRectEx on an empty rectangle gives negative left and top and positive right and
    // bottom. With a frame of {-3,-3,3,3}, the expected rectangle is {3,3,1917,1077}.
    nc.rgrc[0] = RECT{0, 0, 1920, 1080};
    EXPECT_EQ(::SendMessageW(h.host, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc)), 0);
    const RECT inset{-frame.left, -frame.top, 1920 - frame.right, 1080 - frame.bottom};
    EXPECT_TRUE(::EqualRect(&nc.rgrc[0], &inset));
    // Guards against a zero dialog frame, which would make the inset check pass trivially.
    EXPECT_GT(inset.left, 0);
}

}  // namespace
