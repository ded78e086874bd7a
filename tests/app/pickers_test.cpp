// The pickers driven by the real main window: the window finder (pick,
// cancel, a second start, a pick while the frame is in the tray), the
// user-size dialog with its preview, and the selection capture's actions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "capture/CFindWnd.h"
#include "capture/CFrameWnd.h"
#include "capture/CaptureResource.h"
#include "foundation/XOwners.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimerScript.h"

namespace {

std::vector<UINT> g_ownerCommands;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_ownerCommands.push_back(LOWORD(wParam));
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A plain window standing where the tray window would be: it records the
// commands the frame posts to it.
XWindowOwner RecordingOwner() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfAppPickerOwner";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    return XWindowOwner(::CreateWindowExW(0, L"NfAppPickerOwner", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr));
}

XWindowOwner TargetWindow(const RECT& r) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = L"NfAppPickerTarget";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner w(::CreateWindowExW(WS_EX_TOPMOST, L"NfAppPickerTarget", L"target", WS_POPUP | WS_VISIBLE, r.left,
                                     r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    ::UpdateWindow(w.get());
    nftest::PumpMessages(100);
    return w;
}

RECT WindowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// The selection dialog of this thread (a visible dialog box), or null.
HWND SelectionDialog() {
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t cls[32] = {};
            ::GetClassNameW(w, cls, 32);
            if (::IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(apptest::StartWithDefaults());
        Setting& s = GetSetting();
        s.sTargetPath = dir_.path() + L"\\";
        s.dxgiCaptureWhenHDROn = 0;
        s.l = 200;
        s.t = 150;
        s.r = 1000;
        s.b = 750;
        owner_ = RecordingOwner();
        g_ownerCommands.clear();
        ASSERT_EQ(main_.Create(owner_.get(), 1), 1);
        nftest::PumpMessages(50);
    }
    void TearDown() override {
        main_.DestroyWnd();
        apptest::EndWithDefaults();
    }
    RECT Area() {
        RECT r{};
        main_.GetCaptureAreaScreenRect(&r);
        return r;
    }
    size_t FileCount() {
        size_t n = 0;
        WIN32_FIND_DATAW d;
        HANDLE f = ::FindFirstFileW((dir_.path() + L"\\Cap *").c_str(), &d);
        if (f == INVALID_HANDLE_VALUE) return 0;
        do ++n;
        while (::FindNextFileW(f, &d));
        ::FindClose(f);
        return n;
    }
    nftest::TempDir dir_;
    XWindowOwner owner_;
    CMainWnd main_;
};

TEST_F(PickerTest, TheFinderPicksCancelsAndTakesTheTargetOnASecondStart) {
    const RECT target{1300, 200, 1700, 500};
    XWindowOwner window = TargetWindow(target);
    const RECT before = Area();
    struct {
        const char* what;
        UINT msg;
        bool picked;
    } cases[] = {{"right button: cancelled", WM_RBUTTONUP, false}, {"left button: picked", WM_LBUTTONUP, true}};
    for (const auto& c : cases) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_FIND_TARGET, 0);
        ASSERT_TRUE(main_.finder) << c.what;
        ::SetCursorPos(1500, 350);
        main_.finder->OnTimer();
        const RECT outlined = WindowRect(main_.finder->hwnd());
        ASSERT_FALSE(::IsRectEmpty(&outlined));
        ::PostMessageW(main_.finder->sub().hwnd(), c.msg, 0, 0);
        ASSERT_TRUE(nftest::PumpMessagesUntil(2000, [&] { return !main_.finder; })) << c.what;
        nftest::PumpMessages(50);
        const RECT area = Area();
        EXPECT_TRUE(::EqualRect(&area, c.picked ? &outlined : &before)) << c.what;
    }
    // A second CMD_FIND_TARGET ends the finder with its current target.
    ::MoveWindow(main_.hwnd(), 200, 150, 800, 600, TRUE);
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_FIND_TARGET, 0);
    ::SetCursorPos(1500, 350);
    main_.finder->OnTimer();
    const RECT outlined = WindowRect(main_.finder->hwnd());
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_FIND_TARGET, 0);
    EXPECT_FALSE(main_.finder);
    const RECT area = Area();
    EXPECT_TRUE(::EqualRect(&area, &outlined));
}

TEST_F(PickerTest, APickWhileTheFrameIsInTheTrayBringsItBackThroughShow) {
    XWindowOwner window = TargetWindow({1300, 200, 1700, 500});
    ::ShowWindow(main_.hwnd(), SW_HIDE);
    g_ownerCommands.clear();
    main_.StartFinder();
    ASSERT_TRUE(main_.finder);
    ::SetCursorPos(1500, 350);
    main_.finder->OnTimer();
    EXPECT_TRUE(main_.ApplyFoundWindow());
    nftest::PumpMessages(50);
    EXPECT_EQ(g_ownerCommands, std::vector<UINT>{CMD_SHOW});
    EXPECT_FALSE(main_.ApplyFoundWindow());  // no finder any more
}

TEST_F(PickerTest, TheUserSizeDialogPreviewsAndOkAppliesAndStoresTheSize) {
    ::MoveWindow(main_.hwnd(), 200, 150, 800, 600, TRUE);
    const RECT start = Area();
    RECT previewed{};
    HWND dialog = nullptr;
    auto findDialog = [&] {
        dialog = ::GetActiveWindow();
        if (dialog == main_.hwnd()) dialog = nullptr;
        return dialog;
    };
    nftest::TimerScript script({
        [&] {
            if (findDialog()) ::SetDlgItemTextW(dialog, IDC_USER_SIZE_WIDTH, L"640");
        },
        [&] {
            nftest::PumpMessages(20);
            if (main_.previewFrame) previewed = WindowRect(main_.previewFrame->hwnd());
            if (dialog) ::SetDlgItemTextW(dialog, IDC_USER_SIZE_HEIGHT, L"480");
        },
        [&] {
            if (dialog) ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        [&] {
            if (findDialog()) ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        },
    }, 60);
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SIZE_USER_INPUT, 0);
    const RECT area = Area();
    EXPECT_EQ(area.right - area.left, 640);
    EXPECT_EQ(area.bottom - area.top, 480);
    EXPECT_EQ(GetSetting().userInpuSize.cx, 640);
    EXPECT_EQ(GetSetting().userInpuSize.cy, 480);
    EXPECT_EQ(previewed.left, start.left);
    EXPECT_EQ(previewed.top, start.top);
    EXPECT_EQ(previewed.right - previewed.left, 640);
    EXPECT_FALSE(main_.previewFrame);
}

TEST_F(PickerTest, TheSelectionIsSavedCopiedOrBothByTheAction) {
    const long long cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    auto moveTo = [cx, cy](int x, int y, DWORD flags) {
        INPUT in = {};
        in.type = INPUT_MOUSE;
        in.mi.dx = static_cast<LONG>((x * 65536LL + cx - 1) / cx);
        in.mi.dy = static_cast<LONG>((y * 65536LL + cy - 1) / cy);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
        ::SendInput(1, &in, sizeof(in));
    };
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
        // The drag starts once the selection dialog is up, one step per tick.
        const std::vector<std::function<void()>> steps{
            [&] { moveTo(1300, 200, 0); },
            [&] { moveTo(1300, 200, MOUSEEVENTF_LEFTDOWN); },
            [&] { moveTo(1340, 230, 0); },
            [&] { moveTo(1350, 240, 0); },
            [&] { moveTo(1350, 240, MOUSEEVENTF_LEFTUP); },
        };
        static std::function<void()> tick;
        size_t next = 0;
        tick = [&] {
            HWND dialog = SelectionDialog();
            if (!dialog) return;
            if (next < steps.size()) steps[next++]();
            else ::PostMessageW(dialog, WM_RBUTTONUP, 0, 0);
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 60, [](HWND, UINT, UINT_PTR, DWORD) { tick(); });
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SEL_CAP, 0);
        EXPECT_FALSE(::IsWindowVisible(main_.hwnd()));  // hidden until timer 11 fires
        const bool ended =
            nftest::PumpMessagesUntil(10000, [&] { return next == steps.size() && ::IsWindowVisible(main_.hwnd()); });
        ::KillTimer(nullptr, timer);
        ASSERT_TRUE(ended) << c.action;
        EXPECT_EQ(FileCount(), c.files) << c.action;
        EXPECT_EQ(::IsClipboardFormatAvailable(CF_DIB) != FALSE, c.clipboard) << c.action;
    }
}

}  // namespace
