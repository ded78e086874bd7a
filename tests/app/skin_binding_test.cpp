// The capture frame with its real skin: names and bound controls, the skin
// sources and their errors, the feedback lines, mini mode, reloads and the
// skin-folder monitor.
#include <gtest/gtest.h>

#include <string>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XButton.h"
#include "controls/XStatic.h"
#include "foundation/CDirChangeMonitor.h"
#include "foundation/XFileUtil.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinMessages.h"
#include "tests/skin/RectTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

RECT AreaOf(CMainWnd& main) {
    RECT r{};
    Peer(main).GetCaptureAreaScreenRect(&r);
    return r;
}

std::wstring TextOf(AControlBase* control) { return control ? control->GetText() : L"<none>"; }

// A program folder of its own (language, resource.h, data and skins copied
// from the built one), so that tests can change its skins.
class SkinBindingTest : public ::testing::Test {
protected:
    // Every test starts from the saved frame rectangle 200,150 to 1000,750 (800 by 600), not on
    // top, with a tray window created to serve as the owner of the frames.
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        ASSERT_TRUE(apptest::MakeProgramFolder(dir_.path()));
        apptest::UseProgramFolder(seams_, dir_.path());
        Setting& s = GetSetting();
        s.l = 200;
        s.t = 150;
        s.r = 1000;
        s.b = 750;
        s.bAlwaysOnTop = 0;
        ASSERT_TRUE(tray_.CreateTrayWindow());
    }
    // Switching the skin monitor flag off before the defaults end keeps the monitoring test's
    // setting from reaching the next test.
    void TearDown() override {
        GetAppConfig().monitoringSkin = false;
        apptest::EndWithDefaults();
    }
    // Writes raw bytes into the Skin subfolder of this test's own program folder, so the built
    // skins stay untouched.
    void WriteSkin(const wchar_t* name, const std::string& xml) {
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(std::wstring(L"Skin\\") + name), xml));
    }
    AppSeamsOverride seams_;
    nftest::TempDir dir_;
    CTrayWnd tray_;
};

}  // namespace

TEST_F(SkinBindingTest, TheSkinNamesItsControlsAndTheCaptureAreaIsSeeThrough) {
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    // Each skin name must resolve to exactly this id; the table lets one loop check every pair.
    const struct {
        const wchar_t* name;
        UINT id;
    } names[] = {{L"STATIC_CAPTURE_AREA", 32778}, {L"STATIC_BORDER_EX2", 32926}, {L"PANEL_NORMAL", 32853},
                 {L"CMD_TOGGLE_SKIN_MODE_R", 32971}, {L"CMD_MIN", 32786}, {L"STATIC_TOOLBAR", 32944}};
    for (const auto& n : names) {
        UINT id = 0;
        EXPECT_TRUE(Peer(main).skin().Ids().LookupName(n.name, &id));
        EXPECT_EQ(id, n.id);
    }
    ASSERT_NE(Peer(main).captureArea(), nullptr);
    for (XStatic* f : Peer(main).frames()) EXPECT_NE(f, nullptr);
    EXPECT_NE(Peer(main).message(), nullptr);
    EXPECT_NE(Peer(main).pinButton(), nullptr);
    EXPECT_NE(Peer(main).setSizeButton(), nullptr);
    // The control with id 32797 carries the application title as its text.
    EXPECT_EQ(TextOf(Peer(main).skin().Ids().FindControl(32797)), GetAppTitle());
    // The first frame starts in the same colour that the flash test later expects to come back.
    EXPECT_EQ(Peer(main).frames()[0]->Colour(), int32_t(RGB(0xFF, 0x00, 0xCC)));

    // What lies under the capture area is what a screen copy of it shows.
    HWND below = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1920, 1080, nullptr, nullptr, nullptr, nullptr);
    ::SetClassLongPtrW(below, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(::GetStockObject(BLACK_BRUSH)));
    // Red marks the popup below: it is filled before and again after the frame is raised, so
    // whatever the frame leaves see-through shows red.
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    ::SetWindowPos(below, main.hwnd(), 0, 0, 1920, 1080, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    HDC dc = ::GetDC(below);
    RECT all{0, 0, 1920, 1080};
    ::FillRect(dc, &all, red);
    ::ReleaseDC(below, dc);
    nftest::PumpMessages(300);
    ::SetWindowPos(main.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    nftest::PumpMessages(300);
    dc = ::GetDC(below);
    ::FillRect(dc, &all, red);
    ::ReleaseDC(below, dc);
    nftest::PumpMessages(100);
    const RECT area = AreaOf(main);
    RECT window{};
    ::GetWindowRect(main.hwnd(), &window);
    HDC screen = ::GetDC(nullptr);
    // The bar is sampled 300 pixels right of and 10 pixels below the window's corner, on the frame
    // itself; the middle is the centre of the capture area.
    COLORREF bar = 0, middle = 0;
    // The skin paints from its own queue: wait until the frame is on screen.
    nftest::PumpMessagesUntil(5000, [&] {
        bar = ::GetPixel(screen, window.left + 300, window.top + 10);
        // The wait ends once that pixel is no longer red, which only happens after the frame has
        // painted over the popup.
        return bar != RGB(255, 0, 0);
    });
    middle = ::GetPixel(screen, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
    ::ReleaseDC(nullptr, screen);
    // The capture area's centre must still show the popup's red while the frame's own pixel does
    // not, which is what a see-through capture area means.
    EXPECT_EQ(middle, RGB(255, 0, 0));
    EXPECT_NE(bar, RGB(255, 0, 0));
    ::DestroyWindow(below);
    ::DeleteObject(red);
}

// The zip holds plain text only, next to a working Skin folder.
TEST_F(SkinBindingTest, TheFolderBeatsTheZipAndABrokenSkinIsReported) {
    ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"Skin.zip"), std::string("not a zip")));
    {
        HWND owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        CMainWnd main;
        // A result of 1 shows the folder was used and the broken zip was never needed.
        EXPECT_EQ(main.Create(owner, 1), 1);  // from the folder
        main.DestroyWnd();
        ::DestroyWindow(owner);
    }
    // Only the broken zip: the message names the error, line and column,
    // and the window closes itself.
    ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"Skin\\Skin.xml"), std::string("<XSkin><Head/>\n<Body><Static></Body>")));
    // The Skin.xml written just above leaves Static unclosed on its second line, so the caught
    // message must point at Line:2; the catcher collects the box texts the failed load raises.
    apptest::BoxCatcher box(L"Nimbrafocus");
    CMainWnd main;
    // -1 reports the failure, yet the window still exists right after and only vanishes while
    // messages are pumped, so its closing is queued rather than immediate.
    EXPECT_EQ(main.Create(tray_.hwnd(), 1), -1);
    ASSERT_EQ(box.texts().size(), 1u);
    EXPECT_NE(box.texts()[0].find(L"The skin cannot be loaded."), std::wstring::npos);
    EXPECT_NE(box.texts()[0].find(L" Line:2 Col:"), std::wstring::npos);
    EXPECT_TRUE(::IsWindow(main.hwnd()));
    nftest::PumpMessagesUntil(1000, [&] { return !::IsWindow(main.hwnd()); });
    EXPECT_FALSE(::IsWindow(main.hwnd()));
}

TEST_F(SkinBindingTest, WithoutACaptureAreaTheSkinIsRefusedAndTheWindowStays) {
    // The skin is well-formed and sized, but no control in it is the capture area.
    WriteSkin(L"Skin.xml",
              "<XSkin><Head><WindowSize Width=\"300\" Height=\"200\"/></Head><Body><Static Align=\"client\"/></Body></XSkin>");
    apptest::BoxCatcher box(L"Nimbrafocus");
    CMainWnd main;
    EXPECT_EQ(main.Create(tray_.hwnd(), 1), -1);
    ASSERT_EQ(box.texts().size(), 1u);
    EXPECT_NE(box.texts()[0].find(L"Error at skin"), std::wstring::npos);
    nftest::PumpMessages(200);
    // Unlike the parse failure above, the window is still there after 200 ms of pumping.
    EXPECT_TRUE(::IsWindow(main.hwnd()));
}

TEST_F(SkinBindingTest, StatusTooltipAndPositionLines) {
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    // Priority 2 holds the line; any later text of lower priority is dropped while it shows.
    Peer(main).SetStatusText(L"failed", 2);
    Peer(main).SetStatusText(L"saved", 1);  // lower priority: dropped
    EXPECT_EQ(TextOf(Peer(main).message()), L"failed");
    // KillTimer succeeding proves that setting the text started the status timer; the handler is
    // then called by hand so the test need not wait for it.
    EXPECT_TRUE(::KillTimer(main.hwnd(), CMainWnd::kTimerStatus));
    Peer(main).OnTimer(CMainWnd::kTimerStatus);
    EXPECT_EQ(TextOf(Peer(main).message()), L"");
    EXPECT_EQ(Peer(main).statusPriority(), 0);
    // With the line cleared and its priority back at 0, the priority 1 text is accepted this time.
    Peer(main).SetStatusText(L"saved", 1);
    EXPECT_EQ(TextOf(Peer(main).message()), L"saved");

    ::SendMessageW(main.hwnd(), WM_XSKINNOTIFY_MOUSEOVER, CMD_CAPTURE, 0);
    EXPECT_EQ(TextOf(Peer(main).ttMessage()), L"Save the capture area as a file (Ctrl+Alt+S)");
    ::SendMessageW(main.hwnd(), WM_XSKINNOTIFY_MOUSEOVER, CMD_PIN, 0);
    EXPECT_EQ(TextOf(Peer(main).ttMessage()), L"Keep the frame on top");
    ::SendMessageW(main.hwnd(), WM_XSKINNOTIFY_MOUSEOVER, 4242, 0);  // unknown: nothing
    EXPECT_EQ(TextOf(Peer(main).ttMessage()), L"Keep the frame on top");
    ::SendMessageW(main.hwnd(), WM_XSKINNOTIFY_MOUSELEAVE, CMD_PIN, 0);
    EXPECT_EQ(TextOf(Peer(main).ttMessage()), L"");

    ::MoveWindow(main.hwnd(), 300, 200, 640, 480, TRUE);
    Peer(main).OnTimer(CMainWnd::kTimerPositionText);
    const RECT area = AreaOf(main);
    wchar_t expected[64];
    swprintf(expected, 64, L"X: %d   Y: %d ", int(area.left), int(area.top));
    EXPECT_EQ(TextOf(Peer(main).status()), expected);
    swprintf(expected, 64, L"%d x %d", int(area.right - area.left), int(area.bottom - area.top));
    EXPECT_EQ(TextOf(Peer(main).setSizeButton()), expected);

    // The frame flashes after a capture and comes back.
    Peer(main).FlashFrameColour();
    Peer(main).OnTimer(CMainWnd::kTimerFrameFlash);
    EXPECT_EQ(Peer(main).frames()[2]->Colour(), int32_t(RGB(0x00, 0xF0, 0xFF)));
    Peer(main).OnTimer(CMainWnd::kTimerFrameNormal);
    EXPECT_EQ(Peer(main).frames()[2]->Colour(), int32_t(RGB(0xFF, 0x00, 0xCC)));
}

TEST_F(SkinBindingTest, TheTooltipLineIsDrawnAgainOnlyWhenItsTextChanges) {
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    nftest::PumpMessages(50);
    ASSERT_NE(Peer(main).ttMessage(), nullptr);
    const RECT line = Peer(main).ttMessage()->Rect();
    bool painted = false;
    // The hook replaces host invalidation for this test and marks painted when the whole host
    // (null rectangle) or any part overlapping the tooltip line is invalidated.
    SkinSeamsOverride skinSeams;
    skinSeams->invalidateHost = [&](HWND, const RECT* r) {
        RECT common;
        if (!r || ::IntersectRect(&common, r, &line)) painted = true;
    };
    // Every move over a button repeats its notice; the line is drawn again
    // for the first of a button and for the leave only.
    const struct {
        UINT message;
        UINT id;
        bool paints;
    } steps[] = {{WM_XSKINNOTIFY_MOUSEOVER, CMD_CAPTURE, true},  {WM_XSKINNOTIFY_MOUSEOVER, CMD_CAPTURE, false},
                 {WM_XSKINNOTIFY_MOUSEOVER, CMD_PIN, true},      {WM_XSKINNOTIFY_MOUSEOVER, CMD_PIN, false},
                 {WM_XSKINNOTIFY_MOUSELEAVE, CMD_PIN, true},     {WM_XSKINNOTIFY_MOUSELEAVE, CMD_PIN, false}};
    for (const auto& step : steps) {
        // Labels any failure with the step's message and control id.
        SCOPED_TRACE(testing::Message() << (step.message == WM_XSKINNOTIFY_MOUSEOVER ? "over " : "leave ") << step.id);
        painted = false;
        ::SendMessageW(main.hwnd(), step.message, step.id, 0);
        // The short pump lets any drawing queued by the notice happen before painted is checked.
        nftest::PumpMessages(30);
        EXPECT_EQ(painted, step.paints);
    }
    EXPECT_EQ(TextOf(Peer(main).ttMessage()), L"");
}

TEST_F(SkinBindingTest, MiniModeKeepsTheCornerOrTheCapturePixelsAndMaximisedStaysMaximised) {
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    RECT before{};
    ::GetWindowRect(main.hwnd(), &before);
    ::SendMessageW(main.hwnd(), WM_COMMAND, CMD_TOGGLE_SKIN_MODE, 0);
    nftest::PumpMessages(100);
    EXPECT_EQ(GetSetting().bMiniMode, 1);
    RECT after{};
    ::GetWindowRect(main.hwnd(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    ASSERT_NE(Peer(main).captureArea(), nullptr);

    // The area is taken in mini mode; switching back must leave the capture area on the same
    // screen pixels, so the frame grows around it.
    const RECT area = AreaOf(main);
    ::SendMessageW(main.hwnd(), WM_COMMAND, CMD_TOGGLE_SKIN_MODE_R, 0);
    nftest::PumpMessages(100);
    EXPECT_EQ(GetSetting().bMiniMode, 0);
    EXPECT_EQ(AreaOf(main), area);

    // Reloading while maximised must keep the window maximised and must not write the maximised
    // rectangle into the saved one, so restoring returns to the stored rectangle.
    const Setting stored = GetSetting();
    ::ShowWindow(main.hwnd(), SW_MAXIMIZE);
    Peer(main).ReloadSkin(0);
    EXPECT_TRUE(::IsZoomed(main.hwnd()));
    EXPECT_EQ(GetSetting().l, stored.l);
    EXPECT_EQ(GetSetting().r, stored.r);
    ::ShowWindow(main.hwnd(), SW_RESTORE);
    RECT restored{};
    ::GetWindowRect(main.hwnd(), &restored);
    EXPECT_EQ(restored, (RECT{stored.l, stored.t, stored.r, stored.b}));
}

TEST_F(SkinBindingTest, ABurstOfSkinChangesReloadsOnceAndOnlyTheMonitorIsHeard) {
    // The skin monitor is only started when this flag is on; TearDown switches it off again.
    GetAppConfig().monitoringSkin = true;
    apptest::FrameWatch watch;
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    ASSERT_TRUE(Peer(main).skinMonitor());
    // The load done by Create counts as the first.
    EXPECT_EQ(watch.skinLoads, 1);

    // A notice of the monitor's message from anyone but the monitor (here:
    // sent directly, with the right id and a well-formed record) is ignored.
    DirChangeInfo info;
    // A well-formed modified record and a bare number as lParam are both sent with the monitor's
    // id; KillTimer failing afterwards shows that neither started the reload timer.
    info.action = FILE_ACTION_MODIFIED;
    ::SendMessageW(main.hwnd(), RegisterDirChangeMonitorMessage(), Peer(main).skinMonitor()->id,
                   reinterpret_cast<LPARAM>(&info));
    ::SendMessageW(main.hwnd(), RegisterDirChangeMonitorMessage(), Peer(main).skinMonitor()->id, 0x10);
    EXPECT_FALSE(::KillTimer(main.hwnd(), CMainWnd::kTimerSkinReload));

    // Three rewrites of the same bytes plus three new files cause a burst of change notices.
    const std::vector<uint8_t> skin = nftest::ReadFileBytes(dir_.file(L"Skin\\Skin.xml"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"Skin\\Skin.xml"), skin.data(), skin.size()));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"Skin\\extra" + std::to_wstring(i) + L".png"), std::string("x")));
    }
    // Waits up to 3 s for the second load, then pumps 500 ms more so a third load would be
    // counted; exactly two shows that the burst led to a single reload.
    nftest::PumpMessagesUntil(3000, [&] { return watch.skinLoads > 1; });
    nftest::PumpMessages(500);
    EXPECT_EQ(watch.skinLoads, 2);
    // The reloaded skin still binds a capture area.
    EXPECT_NE(Peer(main).captureArea(), nullptr);
}

TEST_F(SkinBindingTest, FittingTheCaptureAreaOverATarget) {
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    // The target is 200 wide and 160 high at 500,400; the frame moves and resizes so its capture
    // area lands exactly on it.
    const RECT small{500, 400, 700, 560};
    Peer(main).FitCaptureArea(small);
    EXPECT_EQ(AreaOf(main), small);  // covered exactly

    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Here the window rectangle must equal the work area, so for this target the frame as a whole,
    // not its capture area, is fitted to the rectangle.
    Peer(main).FitCaptureArea(work);  // a maximised window's rectangle: the whole frame stays inside
    RECT window{};
    ::GetWindowRect(main.hwnd(), &window);
    EXPECT_EQ(window, work);
}
