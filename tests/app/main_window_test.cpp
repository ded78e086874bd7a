// The capture frame window: placement, closing, keys, minimum size and the
// border magnifier (armed on a sizing border, shown by its timer, faded when
// the mouse leaves).
#include <gtest/gtest.h>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XButton.h"
#include "controls/XStatic.h"
#include "foundation/XOwners.h"
#include "tests/skin/RectTestUtil.h"
#include "tests/support/MouseInput.h"
#include "tests/support/TestSupport.h"

namespace {

RECT WindowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

void SetKeys(std::initializer_list<int> down) {
    BYTE state[256] = {};
    for (int k : down) state[k] = 0x80;
    ::SetKeyboardState(state);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        Setting& s = GetSetting();
        s.l = 100;
        s.t = 100;
        s.r = 500;
        s.b = 400;
        ASSERT_TRUE(tray_.CreateTrayWindow());
        SetKeys({});
    }
    void TearDown() override {
        SetKeys({});
        apptest::EndWithDefaults();
    }
    // Frames made next have a skin with nothing but a capture area 10 px
    // inside the window.
    void UseInsetSkin() {
        ASSERT_TRUE(apptest::MakeProgramFolder(dir_.path(), false));
        ASSERT_TRUE(nftest::WriteFileBytes(dir_.file(L"Skin\\Skin.xml"), apptest::InsetCaptureAreaSkin(10)));
        apptest::UseProgramFolder(seams_, dir_.path());
    }
    AppSeamsOverride seams_;
    nftest::TempDir dir_;
    CTrayWnd tray_;
};

}  // namespace

TEST(MainWindowPlacement, StoredRectanglesOpenVisiblyInsideAWorkArea) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ASSERT_EQ(work.right, 1920);  // the test display
    ASSERT_EQ(work.bottom, 1080);
    const struct {
        RECT stored, expected;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},
        {{100, 100, 110, 400}, {100, 100, 200, 400}},        // narrow: 100 wide from its left edge
        {{100, 100, 500, 119}, {100, 100, 500, 200}},        // low
        {{1900, 100, 1905, 400}, {1820, 100, 1920, 400}},    // widened, then kept inside
        {{5000, 3000, 5600, 3400}, {1320, 680, 1920, 1080}}, // a monitor that is gone
        {{-300, -200, 3000, 2000}, {0, 0, 1920, 1080}},      // larger than the work area
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceStoredRect(c.stored), c.expected) << testing::PrintToString(c.stored);
}

TEST(MainWindowKeys, ArrowStepsGrowAfterTenRepeatsUpToFifty) {
    UINT last = 0;
    int repeat = 0;
    std::vector<int> steps;
    for (int i = 0; i < 70; ++i) steps.push_back(KeyStep(VK_RIGHT, last, repeat));
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(steps[i], 1) << i;
    EXPECT_EQ(steps[11], 1);
    EXPECT_EQ(steps[12], 2);
    EXPECT_EQ(steps[20], 10);
    EXPECT_EQ(steps[60], 50);
    EXPECT_EQ(steps[69], 50);
    EXPECT_EQ(KeyStep(VK_LEFT, last, repeat), 1);  // another key starts again
    EXPECT_EQ(repeat, 0);
}

TEST_F(MainWindowTest, CreationPlacesAndStylesTheFrame) {
    CMainWnd main;
    EXPECT_EQ(main.Create(nullptr, 1), 0);
    EXPECT_EQ(main.hwnd(), nullptr);
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_EQ(WindowRect(w), (RECT{100, 100, 500, 400}));
    EXPECT_EQ(::GetWindow(w, GW_OWNER), tray_.hwnd());
    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_STYLE) & WS_THICKFRAME);
    wchar_t title[64] = {};
    ::GetWindowTextW(w, title, 64);
    EXPECT_EQ(std::wstring(title), GetAppTitle());
    wchar_t cls[64] = {};
    ::GetClassNameW(w, cls, 64);
    EXPECT_STREQ(cls, L"NimbrafocusClass");

    // Moves keep the stored rectangle in step; the minimum track size is
    // the frame around the capture area.
    ::MoveWindow(w, 200, 150, 300, 250, TRUE);
    EXPECT_EQ(GetSetting().l, 200);
    EXPECT_EQ(GetSetting().b, 400);
    RECT area{};
    ASSERT_TRUE(Peer(main).GetCaptureAreaScreenRect(&area));
    MINMAXINFO info{};
    ::SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 300 - (area.right - area.left));
    EXPECT_EQ(info.ptMinTrackSize.y, 250 - (area.bottom - area.top));
}

TEST_F(MainWindowTest, KeysMoveAndSizeTheWindow) {
    UseInsetSkin();
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    MINMAXINFO info{};
    ::SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 20);  // window minus capture area
    EXPECT_EQ(Peer(main).minTrackHeight(), 20);

    for (int i = 0; i < 13; ++i) Peer(main).OnKeyDown(VK_RIGHT);  // 11 x 1, then 1 and 2
    EXPECT_EQ(WindowRect(w), (RECT{114, 100, 514, 400}));
    Peer(main).OnTimer(CMainWnd::kTimerKeyRepeat);  // a pause forgets the key
    Peer(main).OnKeyDown(VK_RIGHT);
    EXPECT_EQ(WindowRect(w).left, 115);

    SetKeys({VK_SHIFT, VK_LSHIFT});
    Peer(main).OnKeyDown(VK_DOWN);
    EXPECT_EQ(WindowRect(w), (RECT{115, 100, 515, 401}));
    ::MoveWindow(w, 115, 100, 20, 300, TRUE);
    Peer(main).OnKeyDown(VK_LEFT);  // at the minimum width: nothing
    EXPECT_EQ(WindowRect(w), (RECT{115, 100, 135, 400}));

    SetKeys({VK_CONTROL});
    Peer(main).OnKeyDown(VK_LEFT);
    EXPECT_EQ(WindowRect(w), (RECT{115, 100, 135, 400}));
    const int onTop = GetSetting().bAlwaysOnTop;
    Peer(main).OnKeyDown('A');
    EXPECT_EQ(GetSetting().bAlwaysOnTop, !onTop);
    EXPECT_EQ((::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, GetSetting().bAlwaysOnTop != 0);

    SetKeys({});
    GetSetting().bEscExit = 0;
    Peer(main).OnKeyDown(VK_ESCAPE);
    EXPECT_TRUE(::IsWindowVisible(w));
    GetSetting().bEscExit = 1;
    GetSetting().bMoveToTrayWhenExit = 1;
    Peer(main).OnKeyDown(VK_ESCAPE);
    EXPECT_FALSE(::IsWindowVisible(w));
}

TEST_F(MainWindowTest, ClosingHidesIntoTheTrayOrEndsTheProgram) {
    GetSetting().bMoveToTrayWhenExit = 1;
    ASSERT_TRUE(tray_.ShowMainWindow());
    HWND w = tray_.mainWnd()->hwnd();
    ::SetTimer(w, CMainWnd::kTimerCountdown, 1000, nullptr);
    ::SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(w));
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_FALSE(::KillTimer(w, CMainWnd::kTimerCountdown));  // the countdown ended
    nftest::PumpMessagesUntil(1000, [&] { return tray_.iconShown(); });
    EXPECT_TRUE(tray_.iconShown());

    ASSERT_TRUE(tray_.ShowMainWindow());
    GetSetting().bMoveToTrayWhenExit = 0;
    ::SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(w));
    nftest::PumpMessagesUntil(1000, [&] { return !::IsWindow(tray_.hwnd()); });
    EXPECT_FALSE(::IsWindow(tray_.hwnd()));  // the program ends
}

TEST_F(MainWindowTest, TheMagnifierComesOnASizingBorderAndFades) {
    UseInsetSkin();
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    ::SetCursorPos(102, 200);  // on the left border, within 10 px of the capture area
    ::SendMessageW(w, WM_NCMOUSEMOVE, HTLEFT, MAKELPARAM(102, 200));
    EXPECT_EQ(Peer(main).magnifierArmed(), 1);
    EXPECT_TRUE(::KillTimer(w, CMainWnd::kTimerMagnifierShow));  // 3000 ms timer ran
    Peer(main).OnTimer(CMainWnd::kTimerMagnifierShow);
    EXPECT_EQ(Peer(main).magnifier().shown(), 1);
    EXPECT_EQ(Peer(main).magnifier().fade(), 0);

    ::SendMessageW(w, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(102, 200));  // not a sizing border
    EXPECT_EQ(Peer(main).magnifierArmed(), 0);
    EXPECT_EQ(Peer(main).magnifier().fade(), CMagnifyWnd::kFadeStep);

    Peer(main).continuous() = 1;  // never while continuous capture runs
    ::SendMessageW(w, WM_NCMOUSEMOVE, HTLEFT, MAKELPARAM(102, 200));
    EXPECT_EQ(Peer(main).magnifierArmed(), 0);
}

TEST_F(MainWindowTest, TheShowTimerPutsTheMagnifierBesideTheCursorAndLeavingTheFrameFadesIt) {
    UseInsetSkin();
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    HWND m = Peer(main).magnifier().hwnd();
    ASSERT_TRUE(m);
    EXPECT_EQ(::GetWindow(m, GW_OWNER), w);
    ::SetCursorPos(102, 200);
    ::SendMessageW(w, WM_NCMOUSEMOVE, HTLEFT, MAKELPARAM(102, 200));
    ASSERT_EQ(Peer(main).magnifierArmed(), 1);
    EXPECT_FALSE(::IsWindowVisible(m));
    // The show timer's tick, as the message loop delivers it.
    ::PostMessageW(w, WM_TIMER, CMainWnd::kTimerMagnifierShow, 0);
    ASSERT_TRUE(nftest::PumpMessagesUntil(1000, [&] { return Peer(main).magnifier().shown() == 1; }));
    EXPECT_TRUE(::IsWindowVisible(m));
    const RECT placed = WindowRect(m);
    EXPECT_EQ(placed.left, 112);  // below right of the cursor
    EXPECT_EQ(placed.top, 210);

    // Leaving the frame while it is being sized keeps the magnifier.
    ::SendMessageW(w, WM_ENTERSIZEMOVE, 0, 0);
    ::SendMessageW(w, WM_NCMOUSELEAVE, 0, 0);
    EXPECT_EQ(Peer(main).magnifier().fade(), 0);
    EXPECT_EQ(Peer(main).magnifierArmed(), 1);
    ::SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);  // on the border still: kept
    EXPECT_EQ(Peer(main).magnifier().fade(), 0);

    // Otherwise it fades out and hides, and the show timer is gone.
    ::SendMessageW(w, WM_NCMOUSELEAVE, 0, 0);
    EXPECT_EQ(Peer(main).magnifierArmed(), 0);
    EXPECT_EQ(Peer(main).magnifier().fade(), CMagnifyWnd::kFadeStep);
    EXPECT_FALSE(::KillTimer(w, CMainWnd::kTimerMagnifierShow));
    EXPECT_TRUE(nftest::PumpMessagesUntil(2000, [&] { return Peer(main).magnifier().shown() == 0; }));
    EXPECT_FALSE(::IsWindowVisible(m));
}

namespace {

// True when `upper` lies above `lower` in the z-order.
bool Above(HWND upper, HWND lower) {
    for (HWND w = ::GetWindow(lower, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
        if (w == upper) return true;
    return false;
}

bool TopMost(HWND w) { return (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

}  // namespace

TEST_F(MainWindowTest, TheFrameSizesFromEveryEdgeAndCornerWhateverLiesThere) {
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    const RECT r = WindowRect(w);
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    const struct {
        POINT at;
        LRESULT code;
    } cases[] = {
        {{r.left + 1, r.top + 1}, HTTOPLEFT},         {{mx, r.top + 1}, HTTOP},
        {{r.right - 2, r.top + 1}, HTTOPRIGHT},       {{r.right - 2, my}, HTRIGHT},
        {{r.right - 2, r.bottom - 2}, HTBOTTOMRIGHT}, {{mx, r.bottom - 2}, HTBOTTOM},
        {{r.left + 1, r.bottom - 2}, HTBOTTOMLEFT},   {{r.left + 1, my}, HTLEFT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(::SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.code)
            << c.at.x << "," << c.at.y;
    // Inside the band a button is still a button.
    AControlBase* capture = Peer(main).skin().Ids().FindControl(CMD_CAPTURE);
    ASSERT_TRUE(capture);
    const POINT centre{r.left + (capture->Rect().left + capture->Rect().right) / 2,
                       r.top + (capture->Rect().top + capture->Rect().bottom) / 2};
    EXPECT_EQ(::SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT);
}

// Real presses on frame buttons dragged off and released elsewhere: down
// through the sizing band out of the frame (the band lies over the
// buttons' outer pixels, so the pointer passes from the button through
// non-client area), into the see-through capture area and out at the side.
// Each ends in the button's normal look.
TEST_F(MainWindowTest, APressDraggedOffAFrameButtonEndsInItsNormalLook) {
    GetSetting().r = 900;  // wide enough for every button of the bar
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    ::SetForegroundWindow(w);
    nftest::PumpMessages(100);
    const RECT frame = WindowRect(w);
    for (const UINT id : {UINT(CMD_CAPTURE), UINT(CMD_COUNTDOWN)}) {
        auto* button = dynamic_cast<XButton*>(Peer(main).skin().Ids().FindControl(id));
        ASSERT_TRUE(button);
        ASSERT_FALSE(button->IsEmptyRect()) << id;
        const RECT& r = button->Rect();
        const POINT centre{frame.left + (r.left + r.right) / 2, frame.top + (r.top + r.bottom) / 2};
        for (const POINT to : {POINT{centre.x, frame.bottom + 40}, POINT{centre.x, frame.top + 150},
                               POINT{frame.right + 40, centre.y}}) {
            SCOPED_TRACE(testing::Message() << id << " to " << to.x << "," << to.y);
            nftest::MouseTo(POINT{centre.x, centre.y - 1});
            nftest::LeftDrag(centre, to, 4, [&] { EXPECT_EQ(button->DisplayState(), kSkinButtonPressed); }, [] {});
            EXPECT_FALSE(button->IsPressed());
            EXPECT_EQ(button->DisplayState(), kSkinButtonNormal);
        }
    }
    nftest::MouseTo(POINT{frame.right + 40, frame.bottom + 40});
}

TEST_F(MainWindowTest, PinKeepsTheFrameAboveAnActivatedWindowAndShowsItsState) {
    GetSetting().bAlwaysOnTop = 1;
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    HWND w = main.hwnd();
    ASSERT_TRUE(Peer(main).magnifier().hwnd());  // an owned window above the frame
    ASSERT_TRUE(Peer(main).pinButton());
    nftest::PumpMessagesUntil(1000, [&] { return TopMost(w); });  // timer 8
    EXPECT_TRUE(TopMost(w));
    EXPECT_EQ(Peer(main).pinButton()->GetState(), 1);  // the pinned look

    XWindowOwner other(::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 50, 50, 600, 500, nullptr,
                                         nullptr, nullptr, nullptr));
    auto activate = [&] {
        ::SetForegroundWindow(other.get());
        ::SetWindowPos(other.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        nftest::PumpMessages(50);
    };
    activate();
    EXPECT_TRUE(Above(w, other.get()));

    ::SendMessageW(w, WM_COMMAND, CMD_PIN, 0);  // off
    EXPECT_FALSE(TopMost(w));
    EXPECT_EQ(Peer(main).pinButton()->GetState(), 0);
    activate();
    EXPECT_TRUE(Above(other.get(), w));

    ::SendMessageW(w, WM_COMMAND, CMD_PIN, 0);  // on again, the magnifier still there
    EXPECT_TRUE(TopMost(w));
    EXPECT_EQ(Peer(main).pinButton()->GetState(), 1);
    Peer(main).ReloadSkin(0);  // a new skin shows the setting too
    ASSERT_TRUE(Peer(main).pinButton());
    EXPECT_EQ(Peer(main).pinButton()->GetState(), 1);
    EXPECT_EQ(::GetWindow(Peer(main).magnifier().hwnd(), GW_OWNER), w);
    EXPECT_TRUE(Above(Peer(main).magnifier().hwnd(), w));
    ::SetForegroundWindow(w);  // the frame's own activation keeps it top-most
    nftest::PumpMessages(50);
    activate();
    EXPECT_TRUE(TopMost(w));
    EXPECT_TRUE(Above(w, other.get()));
}

TEST_F(MainWindowTest, TheIntervalTextIsSetAtCreationAndAfterASkinReload) {
    GetSetting().nContCapTimeMS = 3000;
    CMainWnd main;
    ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
    ASSERT_TRUE(Peer(main).contCapTime());
    EXPECT_EQ(Peer(main).contCapTime()->GetText(), L"3 s");
    GetSetting().nContCapTimeMS = 700;
    Peer(main).ReloadSkin(0);
    ASSERT_TRUE(Peer(main).contCapTime());
    EXPECT_EQ(Peer(main).contCapTime()->GetText(), L"0.7 s");
}

TEST_F(MainWindowTest, DamagedStoredValuesStillOpenTheFrameOnScreenAndStoreThatPlace) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT stored[] = {
        {0, INT32_MAX, 100, 0},  // inverted, far below: once opened at (0, 32767)
        {INT32_MAX, 100, 100, 400},
        {100, INT32_MAX - 5, 500, 400},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
    };
    for (const RECT& r : stored) {
        SCOPED_TRACE(testing::PrintToString(r));
        Setting& s = GetSetting();
        s.l = r.left;
        s.t = r.top;
        s.r = r.right;
        s.b = r.bottom;
        CMainWnd main;
        ASSERT_EQ(main.Create(tray_.hwnd(), 1), 1);
        const RECT placed = WindowRect(main.hwnd());
        EXPECT_GE(placed.left, work.left);
        EXPECT_GE(placed.top, work.top);
        EXPECT_LE(placed.right, work.right);
        EXPECT_LE(placed.bottom, work.bottom);
        EXPECT_GE(placed.right - placed.left, CMainWnd::kMinimumSide);
        EXPECT_GE(placed.bottom - placed.top, CMainWnd::kMinimumSide);
        EXPECT_EQ((RECT{s.l, s.t, s.r, s.b}), placed);  // what is stored back is on screen
        Peer(main).realClose() = 1;
        main.DestroyWnd();
    }
}
