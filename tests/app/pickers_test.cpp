// The pickers driven by the real main window: the window finder (pick,
// cancel, a second start, a pick while the frame is in the tray), the
// user-size dialog with its preview outline, and the selection capture (the
// crop from the frozen screen and the actions).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CMainWndTestPeer.h"
#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/CFindWnd.h"
#include "capture/CFrameWnd.h"
#include "capture/CaptureResource.h"
#include "foundation/XOwners.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/skin/RectTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimerScript.h"

namespace {

// The command ids that OwnerProc has seen, in arrival order. The list is global because a plain
// window procedure has no other place to keep them. It is cleared in SetUp and before any step
// whose commands are checked.
std::vector<UINT> g_ownerCommands;

// Only WM_COMMAND is recorded, and only the low word of wParam, which holds the command id. Every
// message still goes through default handling.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_ownerCommands.push_back(LOWORD(wParam));
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A popup of a class of this test (registered on first use).
XWindowOwner Popup(const wchar_t* className, WNDPROC proc, HBRUSH background, DWORD exStyle, DWORD style,
                   const RECT& r) {
    // The class struct is zeroed first, so every field not set here is null or zero. That includes
    // the cursor and the icon.
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    ::RegisterClassW(&wc);  // fails harmlessly once registered
    // The created window has no parent. Its position and size come from r, so an empty RECT gives
    // a zero-sized window at 0,0. The XWindowOwner takes ownership of the handle.
    return XWindowOwner(::CreateWindowExW(exStyle, className, L"target", WS_POPUP | style, r.left, r.top,
                                          r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr));
}

// A plain window standing where the tray window would be: it records the
// commands the frame posts to it.
XWindowOwner RecordingOwner() { return Popup(L"NfAppPickerOwner", OwnerProc, nullptr, 0, 0, RECT{}); }

// The target is grey, top-most and visible, so that a finder probing the screen under the cursor
// lands on it. UpdateWindow and the pump let it paint before any test moves the cursor.
XWindowOwner TargetWindow(const RECT& r) {
    XWindowOwner w = Popup(L"NfAppPickerTarget", ::DefWindowProcW, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)),
                           WS_EX_TOPMOST, WS_VISIBLE, r);
    ::UpdateWindow(w.get());
    nftest::PumpMessages(100);
    return w;
}

// Every pixel of the pattern window differs from every other.
COLORREF PatternColour(int x, int y) { return RGB(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF); }

// Paints the bitmap whose pointer PatternWindow stores in GWLP_USERDATA. Every other message gets
// default handling.
LRESULT CALLBACK PatternProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        // The user data stays null until PatternWindow sets it, and a paint before that draws
        // nothing.
        if (auto* pattern = reinterpret_cast<XBitmap*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            pattern->BltToDC(dc, 0, 0, 0, 0);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A top-most popup showing `pattern` (which must outlive it).
XWindowOwner PatternWindow(const RECT& r, XBitmap& pattern) {
    // For example, shown {1250,150,1450,300} gives a 200 by 150 bitmap.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Returns an empty owner when the bitmap cannot be created, and the caller asserts on that.
    if (!pattern.Create(w, h, 32)) return XWindowOwner();
    // Each pixel is opaque and set to PatternColour. For example, (3,2) becomes RGB(3, 2, 47),
    // since 3*7 + 2*13 = 47.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pattern.SetPixel(x, y, 0xFF000000u | PatternColour(x, y));
    XWindowOwner window = Popup(L"NfAppPickerPattern", PatternProc, nullptr, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, 0, r);
    ::SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pattern));
    ::ShowWindow(window.get(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(window.get());
    ::GdiFlush();
    // Lets the paint reach the screen before a test freezes it.
    nftest::PumpMessages(200);
    return window;
}

// Gives an all-zero rect if GetWindowRect fails.
RECT WindowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// Each test starts from the app defaults, with capture settings that point at a fresh temp dir.
// The main window is created under a recording owner, which stands in for the tray window.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        apptest::UseCaptureTestSettings(dir_.path());
        owner_ = RecordingOwner();
        g_ownerCommands.clear();
        // Create must return 1 here. A failure aborts the test before any step runs.
        ASSERT_EQ(main_.Create(owner_.get(), 1), 1);
        nftest::PumpMessages(50);
    }
    // The window is destroyed before the defaults are ended, so it is gone before the defaults are
    // torn down.
    void TearDown() override {
        main_.DestroyWnd();
        apptest::EndWithDefaults();
    }
    // The capture area in screen coordinates, as the main window reports it through the peer.
    RECT Area() {
        RECT r{};
        Peer(main_).GetCaptureAreaScreenRect(&r);
        return r;
    }
    // The capture files that have been written into the temp dir so far.
    std::vector<std::wstring> CaptureFiles() { return apptest::CaptureFiles(dir_.path()); }
    size_t FileCount() { return CaptureFiles().size(); }

    // CMD_SEL_CAP, then a drag from `from` to `to` with real mouse input once
    // the selection dialog is up, one step per tick (a dialog still open
    // after the drag is cancelled). True when the dialog ended and the frame
    // is back.
    bool SelectByDragging(POINT from, POINT to) {
        // The values are long long so that p.x * 65536 is computed in 64 bits and cannot overflow.
        const long long cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
        auto moveTo = [cx, cy](POINT p, DWORD flags) {
            INPUT in = {};
            in.type = INPUT_MOUSE;
            // Worked example with cx 1920 and x 1300. Rounding up gives 44374, which maps back to
            // 1300.02 and truncates to 1300. Plain division would give 44373, which maps back to
            // 1299.
            in.mi.dx = static_cast<LONG>((p.x * 65536LL + cx - 1) / cx);  // rounded up: the system truncates
            in.mi.dy = static_cast<LONG>((p.y * 65536LL + cy - 1) / cy);
            in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
            ::SendInput(1, &in, sizeof(in));
        };
        // A point four fifths of the way from `from` to `to`. For 1300,200 to 1350,240 this gives
        // 1340,232.
        const POINT between{(from.x + 4 * to.x) / 5, (from.y + 4 * to.y) / 5};
        // Move to the start, press, move part way, move to the end, then release.
        const std::vector<std::function<void()>> steps{
            [&] { moveTo(from, 0); },
            [&] { moveTo(from, MOUSEEVENTF_LEFTDOWN); },
            [&] { moveTo(between, 0); },
            [&] { moveTo(to, 0); },
            [&] { moveTo(to, MOUSEEVENTF_LEFTUP); },
        };
        // The timer callback is a lambda with no captures, because only then can it serve as a
        // TIMERPROC. So it can reach this state only through a static. It is cleared at the end so
        // that no later tick calls into a finished frame.
        static std::function<void()> tick;
        // The number of steps already sent.
        size_t next = 0;
        // The timer ticks every 60 ms. Until the selection dialog is visible, a tick does nothing.
        // After that, each tick sends one step. Once all steps have been sent, each further tick
        // posts WM_RBUTTONUP to cancel the dialog.
        tick = [&] {
            HWND dialog = apptest::VisibleThreadDialog();
            if (!dialog) return;
            if (next < steps.size()) steps[next++]();
            else ::PostMessageW(dialog, WM_RBUTTONUP, 0, 0);
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 60, [](HWND, UINT, UINT_PTR, DWORD) { tick(); });
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SEL_CAP, 0);
        EXPECT_FALSE(::IsWindowVisible(main_.hwnd()));  // hidden until timer 11 fires
        // Success needs all five steps sent and the main window shown again, within 10 seconds.
        const bool ended =
            nftest::PumpMessagesUntil(10000, [&] { return next == steps.size() && ::IsWindowVisible(main_.hwnd()); });
        ::KillTimer(nullptr, timer);
        tick = nullptr;
        return ended;
    }
    nftest::TempDir dir_;
    XWindowOwner owner_;
    CMainWnd main_;
};

// Each round starts the finder and puts the cursor inside the target. It runs one finder tick by
// hand to get the outline, then ends the finder with a message to its sub window.
TEST_F(PickerTest, TheFinderPicksCancelsAndTakesTheTargetOnASecondStart) {
    const RECT target{1300, 200, 1700, 500};
    XWindowOwner window = TargetWindow(target);
    // The area before any pick. Both cancel rounds must leave it unchanged.
    const RECT before = Area();
    struct {
        const char* what;
        UINT msg;
        WPARAM wParam;
        bool picked;
    } cases[] = {{"right button: cancelled", WM_RBUTTONUP, 0, false},
                 {"Esc: cancelled", WM_KEYUP, VK_ESCAPE, false},
                 {"left button: picked", WM_LBUTTONUP, 0, true}};
    // The cancel cases run before the pick, so `before` still holds for them.
    for (const auto& c : cases) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_FIND_TARGET, 0);
        ASSERT_TRUE(Peer(main_).finder()) << c.what;
        ::SetCursorPos(1500, 350);
        // Calling OnTimer directly outlines the window under the cursor now, without waiting for
        // the finder's own timer.
        Peer(main_).finder()->OnTimer();
        const RECT outlined = WindowRect(Peer(main_).finder()->hwnd());
        ASSERT_FALSE(::IsRectEmpty(&outlined));
        ::PostMessageW(Peer(main_).finder()->sub().hwnd(), c.msg, c.wParam, 0);
        // The finder is gone once its message has been handled.
        ASSERT_TRUE(nftest::PumpMessagesUntil(2000, [&] { return !Peer(main_).finder(); })) << c.what;
        nftest::PumpMessages(50);
        const RECT area = Area();
        // A pick moves the capture area onto the outlined rect, and a cancel leaves the area at
        // `before`.
        EXPECT_TRUE(::EqualRect(&area, c.picked ? &outlined : &before)) << c.what;
    }
    // A second CMD_FIND_TARGET ends the finder with its current target.
    ::MoveWindow(main_.hwnd(), 200, 150, 800, 600, TRUE);
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_FIND_TARGET, 0);
    ::SetCursorPos(1500, 350);
    // The main window was moved, so the area no longer matches the target before this pick.
    Peer(main_).finder()->OnTimer();
    const RECT outlined = WindowRect(Peer(main_).finder()->hwnd());
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_FIND_TARGET, 0);
    // The finder is checked straight after SendMessage, with no pump, so the second command must
    // end it synchronously.
    EXPECT_FALSE(Peer(main_).finder());
    const RECT area = Area();
    EXPECT_TRUE(::EqualRect(&area, &outlined));
}

// While the frame is hidden, the peer starts the finder directly.
TEST_F(PickerTest, APickWhileTheFrameIsInTheTrayBringsItBackThroughShow) {
    XWindowOwner window = TargetWindow({1300, 200, 1700, 500});
    ::ShowWindow(main_.hwnd(), SW_HIDE);
    g_ownerCommands.clear();
    Peer(main_).StartFinder();
    ASSERT_TRUE(Peer(main_).finder());
    ::SetCursorPos(1500, 350);
    Peer(main_).finder()->OnTimer();
    // Applying the pick must make the frame ask its owner to show it again, and the owner records
    // that request as CMD_SHOW.
    EXPECT_TRUE(Peer(main_).ApplyFoundWindow());
    nftest::PumpMessages(50);
    EXPECT_EQ(g_ownerCommands, std::vector<UINT>{CMD_SHOW});
    EXPECT_FALSE(Peer(main_).ApplyFoundWindow());  // no finder any more
}

// The outline shows where the capture area goes: it keeps its top-left
// corner, a cleared side hides the outline, and OK moves the area there.
TEST_F(PickerTest, TheUserSizeDialogOutlinesEveryChangeAndOkAppliesAndStoresTheSize) {
    ::MoveWindow(main_.hwnd(), 200, 150, 800, 600, TRUE);
    const RECT start = Area();
    // The stored size is copied first, to check that Cancel leaves it unchanged.
    const auto stored = GetSetting().userInpuSize;
    const int startHeight = start.bottom - start.top;
    std::vector<RECT> outlines;  // the preview outline before each step
    // Each step pumps the pending previews and records the current outline, or all -1 when there
    // is no preview frame. Only then does it act. So each outline shows the result of the step
    // before it.
    auto step = [&](std::function<void(HWND)> act) {
        return [this, &outlines, act] {
            HWND dialog = apptest::VisibleThreadDialog();
            nftest::PumpMessages(20);  // the posted previews
            const auto& frame = Peer(main_).previewFrame();
            // The record is taken before the action, so a step that never runs adds no outline.
            outlines.push_back(frame ? WindowRect(frame->hwnd()) : RECT{-1, -1, -1, -1});
            act(dialog);
        };
    };
    // Posts a BN_CLICKED command for button `id` to the dialog.
    auto press = [](int id) { return [id](HWND d) { ::PostMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }; };
    auto type = [](int id, const wchar_t* text) { return [id, text](HWND d) { ::SetDlgItemTextW(d, id, text); }; };
    // The condition handed to each TimerScript: a dialog of this thread is visible.
    auto onScreen = [] { return apptest::VisibleThreadDialog() != nullptr; };

    // Cancel leaves everything as it was.
    {
        nftest::TimerScript script({step(type(IDC_USER_SIZE_WIDTH, L"300")), step(press(IDCANCEL))}, 60, onScreen);
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SIZE_USER_INPUT, 0);
    }
    // The first outline is taken before any typing, and the second after the width became 300.
    ASSERT_EQ(outlines.size(), 2u);
    // The outline keeps the top-left corner and the old height, and is 300 wide.
    EXPECT_EQ(outlines[1], (RECT{start.left, start.top, start.left + 300, start.bottom}));
    EXPECT_EQ(Area(), start);
    EXPECT_EQ(GetSetting().userInpuSize.cx, stored.cx);
    EXPECT_EQ(GetSetting().userInpuSize.cy, stored.cy);
    // The preview frame is gone once the dialog ends.
    EXPECT_FALSE(Peer(main_).previewFrame());

    outlines.clear();
    {
        nftest::TimerScript script({
            step(type(IDC_USER_SIZE_WIDTH, L"640")),
            step(type(IDC_USER_SIZE_HEIGHT, L"")),
            step(type(IDC_USER_SIZE_HEIGHT, L"480")),
            step(press(IDOK)),
            step(press(IDCANCEL)),  // a safety net
        }, 60, onScreen);
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SIZE_USER_INPUT, 0);
    }
    // There are 4 outlines, not 5. OK closes the dialog, so the Cancel step never runs.
    ASSERT_EQ(outlines.size(), 4u);
    // After the width became 640, the height is still the start height.
    EXPECT_EQ(outlines[1], (RECT{start.left, start.top, start.left + 640, start.top + startHeight}));
    EXPECT_TRUE(::IsRectEmpty(&outlines[2])) << testing::PrintToString(outlines[2]);  // height 0
    const RECT last{start.left, start.top, start.left + 640, start.top + 480};
    // This outline was taken just before OK was pressed.
    EXPECT_EQ(outlines[3], last);
    EXPECT_EQ(Area(), last);
    EXPECT_EQ(GetSetting().userInpuSize.cx, 640);
    EXPECT_EQ(GetSetting().userInpuSize.cy, 480);
    EXPECT_FALSE(Peer(main_).previewFrame());
}

// Files pile up in one dir across the cases. Action 1 only copies, leaving 0 files. Action 2 saves
// and copies, giving 1 file. Action 0 only saves, giving 2 files.
TEST_F(PickerTest, TheSelectionIsSavedCopiedOrBothByTheAction) {
    const struct {
        int action;
        size_t files;
        bool clipboard;
    } cases[] = {{1, 0, true}, {2, 1, true}, {0, 2, false}};
    GetSetting().format = 2;
    for (const auto& c : cases) {
        GetSetting().selCapAction = c.action;
        ::OpenClipboard(main_.hwnd());
        ::EmptyClipboard();
        ::CloseClipboard();
        // A 50 by 40 drag onto the screen.
        ASSERT_TRUE(SelectByDragging({1300, 200}, {1350, 240})) << c.action;
        EXPECT_EQ(FileCount(), c.files) << c.action;
        EXPECT_EQ(::IsClipboardFormatAvailable(CF_DIB) != FALSE, c.clipboard) << c.action;
    }
}

// The pattern gives every pixel a distinct colour, so any offset or scaling in the crop shows up
// as a mismatch.
TEST_F(PickerTest, TheSelectionIsCutPixelExactlyFromTheFrozenScreen) {
    const RECT shown{1250, 150, 1450, 300};
    XBitmap pattern;
    XWindowOwner window = PatternWindow(shown, pattern);
    ASSERT_TRUE(window);
    GetSetting().format = 2;
    GetSetting().selCapAction = 0;
    // The cursor is not captured, so it cannot overwrite any pattern pixels.
    GetSetting().bCaptureCursor = 0;
    // Dragged up and to the left: the selection is the normalised rectangle.
    ASSERT_TRUE(SelectByDragging({1350, 240}, {1300, 200}));
    const std::vector<std::wstring> files = CaptureFiles();
    ASSERT_EQ(files.size(), 1u);
    XBitmap saved;
    XBitmapLoadOptions options;
    options.requestedBpp = 32;
    ASSERT_TRUE(saved.LoadFromFile((dir_.path() + L"\\" + files[0]).c_str(), options));
    // The normalised rectangle from 1300,200 to 1350,240 is 50 by 40.
    ASSERT_EQ(saved.width, 50);
    ASSERT_EQ(saved.height, 40);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            // Saved pixel (x,y) came from screen (1300+x, 200+y), which is pattern (50+x, 50+y).
            const COLORREF expected = PatternColour(1300 - shown.left + x, 200 - shown.top + y);
            // The alpha byte is masked off. Every mismatch is counted, but only the first five are
            // reported.
            if ((saved.GetPixel(x, y) & 0xFFFFFF) != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << saved.GetPixel(x, y) << " not "
                              << expected;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
