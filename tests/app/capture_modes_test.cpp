// The capture modes on the real frame: every mode's rectangle, cursor and
// clipboard and what follows (file, clipboard, editor, print dialog,
// selection), the countdown, continuous capture and a repeated
// selection command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CMainWndTestPeer.h"
#include "CaptureTestFixture.h"
#include "tests/skin/RectTestUtil.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "foundation/XFileUtil.h"

namespace {

using namespace capturetest;

// The commands the frame posted to itself (a hotkey's, Ctrl+C's, a start),
// handled now.
void DispatchPosted(HWND window) {
    // Only WM_COMMAND messages for this window are removed and dispatched, so other queued
    // messages stay in the queue.
    MSG m;
    while (::PeekMessageW(&m, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ::DispatchMessageW(&m);
}

// Ctrl+key reaching the window as the program's message loop passes it on:
// the accelerator table first, else the key message itself.
void CtrlKey(HWND window, UINT key) {
    // The accelerator table is loaded once from the test executable's module and kept for later
    // calls.
    static const HACCEL accel = ::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_ACCEL));
    // The current keyboard state is saved so the Control flags can be forced and then put back.
    BYTE saved[256] = {}, held[256] = {};
    ::GetKeyboardState(saved);
    std::memcpy(held, saved, sizeof(held));
    // 0x80 is the pressed bit, so TranslateAcceleratorW sees Ctrl held together with the key.
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(held);
    // This is a synthetic WM_KEYDOWN with a repeat count of 1 in lParam.
    MSG msg{window, WM_KEYDOWN, key, 1};
    // As in the program's message loop, the key message is dispatched only when no accelerator
    // took it.
    if (!::TranslateAcceleratorW(window, accel, &msg)) ::DispatchMessageW(&msg);
    ::SetKeyboardState(saved);
    // The accelerator or the key handler may post commands, so those are dispatched now.
    DispatchPosted(window);
}

// The virtual screen spans all monitors: its origin plus its size. For example, x -1920 with width
// 3840 gives a right edge of 1920.
RECT VirtualScreen() {
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

RECT MonitorRect(HMONITOR monitor) {
    MONITORINFO info{sizeof(info)};
    ::GetMonitorInfoW(monitor, &info);
    // rcMonitor is the whole monitor, not its work area.
    return info.rcMonitor;
}

// In the popup menu open on this thread: the keyboard moves down to the
// first monitor's item (id 1) and takes it with Enter.
void CALLBACK ChooseFirstMonitor(HWND, UINT, UINT_PTR, DWORD) {
    // Popup menus use the class #32768. The loop skips menus that are hidden or belong to another
    // thread.
    HWND popup = ::FindWindowW(L"#32768", nullptr);
    while (popup && !(::IsWindowVisible(popup) && ::GetWindowThreadProcessId(popup, nullptr) == ::GetCurrentThreadId()))
        popup = ::FindWindowExW(nullptr, popup, L"#32768", nullptr);
    if (!popup) return;
    // Each tick presses Down until item 1 is highlighted and then presses Enter. The repeating
    // timer moves the highlight one step per tick.
    HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    const bool onIt = (::GetMenuState(menu, 1, MF_BYCOMMAND) & MF_HILITE) != 0;
    ::PostMessageW(popup, WM_KEYDOWN, onIt ? VK_RETURN : VK_DOWN, 0);
}

// The selection dialog, driven from a timer of this thread once it is up.
struct {
    // driven stops a second run once the dialog has been found. dialog records the dialog's screen
    // rectangle, and act is what is done inside the dialog.
    bool driven;
    RECT dialog;
    void (*act)(HWND dialog);
} g_selection;
// The timer fires inside the dialog's modal message loop, which pumps this thread's messages.
void CALLBACK DriveSelection(HWND, UINT, UINT_PTR, DWORD) {
    if (g_selection.driven) return;
    HWND dialog = apptest::VisibleThreadDialog();
    if (!dialog) return;
    g_selection.driven = true;
    ::GetWindowRect(dialog, &g_selection.dialog);
    // act runs while the dialog's modal loop is still active.
    g_selection.act(dialog);
}
// A drag from (10, 10) to (50, 40) in the dialog's coordinates.
void DragInDialog(HWND dialog) {
    ::SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(dialog, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 40));
    ::SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
}
// Timer 11 of the frame with the dialog driven by `act`.
void RunSelection(CMainWnd& main, void (*act)(HWND)) {
    // The selection state is reset on each run, so that driven reports only this selection.
    g_selection = {};
    g_selection.act = act;
    // This is a 30 ms thread timer with no window. It keeps polling until the dialog appears.
    const UINT_PTR driver = ::SetTimer(nullptr, 0, 30, DriveSelection);
    // OnTimer with the selection timer opens the dialog modally and returns only after it closes.
    // The driver is killed after that.
    Peer(main).OnTimer(CMainWnd::kTimerSelection);
    ::KillTimer(nullptr, driver);
}

TEST_F(CaptureTest, EachModeCapturesWithItsArgumentsAndWhatFollows) {
    // Each row runs a mode against the same 80 x 60 grid area, and is checked for the rectangle,
    // the cursor flag, the clipboard, the saved file, the status and whatever follows the capture.
    const RECT r{1200, 300, 1280, 360};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    Setting& s = GetSetting();
    s.format = 1;
    s.selCapAction = 0;
    const std::wstring editor = dir_.file(L"editor stub.exe");
    ASSERT_TRUE(::CopyFileW(L"" NF_EDITOR_STUB, editor.c_str(), FALSE));
    s.sEditorPathName = editor;
    std::vector<std::wstring> printed;
    // The print dialog is replaced so that it records the path and checks the 80 x 60 image. It
    // returns IDCANCEL, so nothing is printed.
    AppSeams().printDialog = [&](HWND, const XBitmap& image, const std::wstring& path) {
        printed.push_back(path);
        EXPECT_EQ(image.width, 80);
        EXPECT_EQ(image.height, 60);
        return INT_PTR(IDCANCEL);
    };
    HMONITOR first = nullptr;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
            *reinterpret_cast<HMONITOR*>(p) = m;
            // Returning FALSE stops the enumeration after the first monitor.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&first));
    ASSERT_TRUE(first);

    const HWND w = main_.hwnd();
    // command, hotkey and ctrl each return a callable for a table row. hotkey sends WM_HOTKEY with
    // Ctrl+Alt+S, then dispatches whatever command the frame posted to itself.
    auto command = [w](UINT id) { return [w, id] { ::SendMessageW(w, WM_COMMAND, id, 0); }; };
    auto hotkey = [w](UINT id) {
        return [w, id] {
            ::SendMessageW(w, WM_HOTKEY, id, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'S'));
            DispatchPosted(w);
        };
    };
    auto ctrl = [w](UINT key) { return [w, key] { CtrlKey(w, key); }; };
    // The countdown starts at 3 and makes no capture before its third tick. After that tick its
    // timer is gone, so KillTimer fails.
    auto countdownEnd = [&] {
        ::SendMessageW(w, WM_COMMAND, CMD_COUNTDOWN, 0);  // 3
        Peer(main_).OnTimer(CMainWnd::kTimerCountdown);         // 2
        Peer(main_).OnTimer(CMainWnd::kTimerCountdown);         // 1
        EXPECT_TRUE(calls_.empty());
        Peer(main_).OnTimer(CMainWnd::kTimerCountdown);  // 0: the capture
        EXPECT_FALSE(::KillTimer(w, CMainWnd::kTimerCountdown));
    };
    // The command only posts the start, so no capture happens until dispatch. KillTimer returning
    // true then shows that the continuous timer is running, and the row stops it afterwards.
    auto continuousTick = [&] {
        ::SendMessageW(w, WM_COMMAND, CMD_CONT_CAP, 0);
        EXPECT_TRUE(calls_.empty());
        DispatchPosted(w);  // the start: timer 10 and its first tick at once
        EXPECT_TRUE(::KillTimer(w, CMainWnd::kTimerContinuous));
        ::SendMessageW(w, WM_COMMAND, CMD_STOP_CONT_CAP, 0);
    };
    // CMD_ETC opens a popup menu, and a 20 ms thread timer picks the first monitor's item from the
    // keyboard.
    auto monitorItem = [w] {
        const UINT_PTR chooser = ::SetTimer(nullptr, 0, 20, ChooseFirstMonitor);
        ::SendMessageW(w, WM_COMMAND, CMD_ETC, 0);
        ::KillTimer(nullptr, chooser);
    };
    // The selection hides the frame and takes its picture only when the dialog opens and is
    // dragged.
    auto selection = [&] {
        ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);
        EXPECT_FALSE(::IsWindowVisible(w));
        EXPECT_TRUE(calls_.empty());
        RunSelection(main_, DragInDialog);
        EXPECT_TRUE(g_selection.driven);
        EXPECT_FALSE(::KillTimer(w, CMainWnd::kTimerSelection));
    };

    // Where indexes the where array that is built for each row.
    enum Where { kArea, kWindowMonitor, kFirstMonitor, kAllMonitors };
    // The after bits combine; for example, kSaved | kEditor = 3 expects a file and a started
    // editor.
    enum : int { kNothing = 0, kSaved = 1, kEditor = 2, kPrint = 4, kSelection = 8 };
    // kSetting makes a row's expectation follow the value in the current loop pass: 1 first, then
    // 0.
    constexpr int kSetting = -1;  // bCaptureCursor, bCap2ClipboardAlways
    const struct {
        const char* mode;
        std::function<void()> run;
        Where where;
        int cursor, clipboard, after;
    } rows[] = {
        {"capture button", command(CMD_CAPTURE), kArea, 0, kSetting, kSaved},
        {"clipboard button", command(CMD_CLIPBOARD), kArea, 0, 1, kNothing},
        {"editor button", command(CMD_EDITOR), kArea, 0, kSetting, kSaved | kEditor},
        {"capture hotkey", hotkey(CMD_KEY_CAPTURE), kArea, kSetting, kSetting, kSaved},
        {"clipboard hotkey", hotkey(CMD_KEY_CLIPBOARD), kArea, kSetting, 1, kNothing},
        {"Ctrl+C", ctrl('C'), kArea, kSetting, 1, kNothing},
        {"editor hotkey", hotkey(CMD_KEY_EDITOR), kArea, kSetting, kSetting, kSaved | kEditor},
        {"Ctrl+E", ctrl('E'), kArea, kSetting, kSetting, kSaved | kEditor},
        {"countdown end", countdownEnd, kArea, kSetting, kSetting, kSaved},
        {"continuous tick", continuousTick, kArea, kSetting, kSetting, kSaved},
        {"print", command(CMD_PRINT), kArea, kSetting, kSetting, kSaved | kPrint},
        {"full screen", command(CMD_CAP_FULLSCREEN), kWindowMonitor, kSetting, kSetting, kSaved},
        {"one monitor", monitorItem, kFirstMonitor, kSetting, kSetting, kSaved},
        {"selection", selection, kAllMonitors, kSetting, 0, kSelection},
    };

    // Each run records its own stub output file and the picture the editor should have received.
    struct EditorRun {
        std::wstring out, picture;  // no picture: the editor must not start
    };
    std::vector<EditorRun> editorRuns;
    // Every row runs once with the cursor and clipboard settings on and once with them off, giving
    // 28 runs.
    for (const int setting : {1, 0}) {
        s.bCaptureCursor = setting;
        s.bCap2ClipboardAlways = setting;
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << row.mode << ", settings " << setting);
            // Calls, prints, selection state, status priority and the clipboard are all cleared,
            // so each check reflects this row alone.
            calls_.clear();
            printed.clear();
            g_selection = {};
            Peer(main_).statusPriority() = 0;
            ASSERT_TRUE(::OpenClipboard(w));
            ::EmptyClipboard();
            ::CloseClipboard();
            const std::vector<std::wstring> before = Files();
            // Each run names a separate stub output file by its index, so editor starts can be
            // matched to runs later.
            const std::wstring out = dir_.file(L"editor " + std::to_wstring(editorRuns.size()) + L".txt");
            ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", out.c_str());
            // The expected rectangles are the area, the monitor nearest the frame, the first
            // monitor and the virtual screen, in the order of Where.
            const RECT where[] = {r, MonitorRect(::MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST)),
                                  MonitorRect(first), VirtualScreen()};

            row.run();

            // Each mode must make exactly one capture call.
            ASSERT_EQ(calls_.size(), 1u);
            const CaptureCall& call = calls_[0];
            EXPECT_TRUE(::EqualRect(&call.rect, &where[row.where]))
                << call.rect.left << "," << call.rect.top << "," << call.rect.right << "," << call.rect.bottom;
            // The buttons pass 0 for the cursor whatever the setting is, while the other modes
            // follow bCaptureCursor.
            EXPECT_EQ(call.drawCursor, row.cursor == kSetting ? setting : row.cursor);
            const int toClipboard = row.clipboard == kSetting ? setting : row.clipboard;
            // Every mode leaves the frame visible again.
            EXPECT_TRUE(::IsWindowVisible(w));

            std::vector<std::wstring> added;
            for (const std::wstring& f : Files())
                if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
            // Saving rows and the selection add exactly one file. Clipboard-only rows add none and
            // report "Copied to the clipboard." instead.
            const bool saves = (row.after & (kSaved | kSelection)) != 0;
            ASSERT_EQ(added.size(), saves ? 1u : 0u);
            const std::wstring path = saves ? dir_.file(added[0]) : L"";
            if (saves) {
                EXPECT_EQ(LoadRecentFiles().at(0), path);
                EXPECT_EQ(Status(), L"Saved: " + added[0]);
            } else {
                EXPECT_EQ(Status(), L"Copied to the clipboard.");
            }
            // CF_DIB is present only when the row expects the clipboard: always for the clipboard
            // modes, never for the selection, and by the setting for the rest.
            EXPECT_EQ(::IsClipboardFormatAvailable(CF_DIB) != FALSE, toClipboard == 1);
            EXPECT_EQ(printed, (row.after & kPrint) ? std::vector<std::wstring>{path} : std::vector<std::wstring>{});
            EXPECT_EQ(g_selection.driven, (row.after & kSelection) != 0);
            // The selection dialog covers the virtual screen. The drag from (10, 10) to (50, 40)
            // saves a picture of 40 x 30.
            if (row.after & kSelection) {
                EXPECT_TRUE(::EqualRect(&g_selection.dialog, &where[kAllMonitors]));
                XBitmap saved;
                ASSERT_TRUE(LoadImage32(path, saved));
                EXPECT_EQ(saved.width, 40);
                EXPECT_EQ(saved.height, 30);
            }
            // Only the editor rows record the saved path. The other rows expect no output file at
            // all.
            editorRuns.push_back({out, (row.after & kEditor) ? path : L""});
        }
    }
    // A notification code other than a menu's or an accelerator's is ignored.
    calls_.clear();
    ::SendMessageW(w, WM_COMMAND, MAKEWPARAM(CMD_CAPTURE, EN_CHANGE), 0);
    // EN_CHANGE in the high word is ignored, so no capture is made.
    EXPECT_TRUE(calls_.empty());

    // The editor started for exactly the editor rows, with the saved file.
    EXPECT_TRUE(nftest::PumpMessagesUntil(15000, [&] {
        // The wait lasts up to 15 s, until every run that expects the editor has its output file.
        for (const EditorRun& run : editorRuns)
            if (!run.picture.empty() && !IsFileExist(run.out)) return false;
        return true;
    }));
    // A further 300 ms pump gives any editor that should not have started time to show up.
    nftest::PumpMessages(300);
    for (const EditorRun& run : editorRuns) {
        // Runs without an expected picture must not have produced any output file.
        if (run.picture.empty()) {
            EXPECT_FALSE(IsFileExist(run.out)) << testing::PrintToString(run.out);
            continue;
        }
        const std::vector<uint8_t> bytes = nftest::ReadFileBytes(run.out);
        const std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        EXPECT_EQ(line, L"\"" + editor + L"\" \"" + run.picture + L"\"");
    }
    ::SetEnvironmentVariableW(L"NF_EDITOR_STUB_OUT", nullptr);
}

TEST_F(CaptureTest, ASelectionCommandWhileOneIsPendingOrOpenIsIgnored) {
    const HWND w = main_.hwnd();
    // The first command hides the frame and the second one is ignored, so only one selection is
    // pending.
    ASSERT_TRUE(::IsWindowVisible(w));
    ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);
    ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);  // pressed twice: still one selection
    // Another press while the dialog is open starts no second one; the
    // right button then cancels.
    static HWND frame;
    // The captureless lambda below becomes a function pointer, so it reaches the frame through a
    // static.
    frame = w;
    RunSelection(main_, [](HWND dialog) {
        ::SendMessageW(frame, WM_COMMAND, CMD_SEL_CAP, 0);
        // KillTimer fails, which shows the press inside the dialog set no second selection timer.
        EXPECT_FALSE(::KillTimer(frame, CMainWnd::kTimerSelection));
        ::SendMessageW(dialog, WM_RBUTTONUP, 0, 0);
    });
    EXPECT_TRUE(g_selection.driven);
    // The single selection made one capture call, and cancelling it with the right button saved
    // nothing.
    EXPECT_EQ(calls_.size(), 1u);
    EXPECT_TRUE(::IsWindowVisible(w));  // back, as it was before
    EXPECT_TRUE(Files().empty());

    // Over: the next command starts a selection again.
    ::SendMessageW(w, WM_COMMAND, CMD_SEL_CAP, 0);
    // The frame hides again, which shows the finished selection no longer blocks a new one.
    EXPECT_FALSE(::IsWindowVisible(w));
    RunSelection(main_, [](HWND dialog) { ::SendMessageW(dialog, WM_RBUTTONUP, 0, 0); });
    EXPECT_EQ(calls_.size(), 2u);
    EXPECT_TRUE(::IsWindowVisible(w));
}

// One capture at a time: what the modal loops of a capture deliver (a
// hotkey, a continuous tick, another selection) takes no second picture.
TEST_F(CaptureTest, AHotkeyUnderTheFlowsMessageBoxTakesNoSecondPicture) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    GetSetting().format = 2;
    // With the PNG encoder failing, the save opens its message box. The replaced box then sends a
    // hotkey, a continuous tick and a clipboard command from inside that flow.
    g_pngBytes = -1;  // the PNG encoder fails: its box opens
    imageSeams_->createEncoder = SizedEncoders;
    const HWND w = main_.hwnd();
    int boxes = 0;
    AppSeams().messageBox = [&](HWND, const wchar_t*, const wchar_t*, UINT) {
        ++boxes;
        ::SendMessageW(w, WM_HOTKEY, CMD_KEY_CAPTURE, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'S'));
        DispatchPosted(w);
        Peer(main_).OnContinuousCaptureTick();
        ::SendMessageW(w, WM_COMMAND, CMD_CLIPBOARD, 0);
        return IDOK;
    };
    ::SendMessageW(w, WM_HOTKEY, CMD_KEY_CAPTURE, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'S'));
    DispatchPosted(w);
    EXPECT_EQ(boxes, 1);
    // Only the first capture ran; nothing sent while the box was open took a picture.
    EXPECT_EQ(calls_.size(), 1u);
    // Afterwards captures run again.
    AppSeams().messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; };
    ::SendMessageW(w, WM_COMMAND, CMD_CLIPBOARD, 0);
    // After the box closes, a clipboard command captures again.
    EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(CaptureTest, TheSelectionSavesTheFrozenPictureWhatever) {
    XWindowOwner grid = GridWindow(RECT{0, 0, 100, 100});
    // The area is aimed away from the grid, so any stray capture would record a second call and a
    // different picture.
    AimCaptureArea(RECT{1200, 300, 1240, 340});  // where a stray capture would go
    Setting& s = GetSetting();
    s.format = 2;
    s.selCapAction = 0;
    // Continuous mode is switched on, so the timer tick inside the dialog would capture if it were
    // not held back.
    Peer(main_).continuous() = 1;
    // Statics let the captureless lambda reach the frame and the grid window.
    static CMainWnd* frame;
    static HWND gridWindow;
    frame = &main_;
    gridWindow = grid.get();
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_SEL_CAP, 0);
    RunSelection(main_, [](HWND dialog) {
        CMainWnd& main = *frame;
        ::ShowWindow(gridWindow, SW_HIDE);  // the screen changes under the frozen picture
        Peer(main).OnTimer(CMainWnd::kTimerContinuous);
        ::SendMessageW(main.hwnd(), WM_HOTKEY, CMD_KEY_CAPTURE, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'S'));
        DispatchPosted(main.hwnd());
        ::SendMessageW(main.hwnd(), WM_COMMAND, CMD_SEL_CAP, 0);
        // After the tick, the hotkey and the repeated selection command are ignored, the drag
        // selects (10, 10) to (50, 40) of the frozen picture.
        DragInDialog(dialog);
    });
    Peer(main_).continuous() = 0;
    ::KillTimer(main_.hwnd(), CMainWnd::kTimerContinuous);
    EXPECT_TRUE(g_selection.driven);
    EXPECT_EQ(calls_.size(), 1u);
    const std::vector<std::wstring> files = Files();
    ASSERT_EQ(files.size(), 1u);
    XBitmap saved;
    ASSERT_TRUE(LoadImage32(dir_.file(files[0]), saved));
    ASSERT_EQ(saved.width, 40);
    ASSERT_EQ(saved.height, 30);
    // Saved pixel (39, 29) comes from screen (49, 39), and 49 / 20 = 2 and 39 / 20 = 1 put it in
    // cell (2, 1), a cell painted before the grid was hidden.
    EXPECT_EQ(Bgr(saved, 0, 0), Bgr(CellColour(0, 0)));   // screen (10, 10)
    EXPECT_EQ(Bgr(saved, 39, 29), Bgr(CellColour(2, 1))); // screen (49, 39)
}

TEST_F(CaptureTest, PrintingAfterAFailedSaveStillOpensTheDialogWithItsPath) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    GetSetting().format = 1;
    // A folder that cannot be made makes the JPEG encoder fail. The print dialog still opens, with
    // a path that does not exist.
    GetSetting().sTargetPath = UnmakeableFolder();
    std::vector<std::wstring> printed;
    AppSeams().printDialog = [&](HWND, const XBitmap& image, const std::wstring& path) {
        printed.push_back(path);
        EXPECT_EQ(image.width, 40);
        return INT_PTR(IDCANCEL);
    };
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PRINT, 0);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_FALSE(IsFileExist(printed[0]));
    EXPECT_EQ(messages_.size(), 1u);  // the encoder's text

    // The automatic format with no file written: no path, no dialog.
    GetSetting().format = 0;
    GetSetting().sTargetPath = dir_.path() + L"\\";
    // When both encoders fail in the automatic format, no path results, so the print dialog does
    // not open again.
    g_jpegBytes = g_pngBytes = -1;
    imageSeams_->createEncoder = SizedEncoders;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_PRINT, 0);
    EXPECT_EQ(printed.size(), 1u);
}

TEST_F(CaptureTest, ButtonsLeaveTheCursorOutAndHotkeysDrawItFromItsHotspot) {
    const RECT r{1200, 300, 1280, 360};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    GetSetting().format = 2;
    GetSetting().bCaptureCursor = 1;
    ::SetCursorPos(1220, 320);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    CURSORINFO info{sizeof(info)};
    ASSERT_TRUE(::GetCursorInfo(&info));
    ASSERT_TRUE(info.hCursor) << "flags " << info.flags;
    std::vector<uint8_t> button, hotkey;
    // pixels copies the raw bytes of the frame's last captured 8-bit bitmap.
    auto pixels = [&] {
        const XBitmap& b = *Peer(main_).capturedImage()->sdr;
        return std::vector<uint8_t>(b.pixels, b.pixels + size_t(b.stride) * b.height);
    };
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CAPTURE, 0);
    button = pixels();
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_KEY_CAPTURE, 0);
    hotkey = pixels();
    int differ = 0;
    for (size_t i = 0; i < button.size(); ++i) differ += button[i] != hotkey[i];
    // The hotkey capture draws the cursor, so more than 20 bytes differ from the button capture.
    EXPECT_GT(differ, 20);
    const XBitmap& b = *Peer(main_).capturedImage()->sdr;
    // Every pixel that differs lies at or right of and below (19, 19), one pixel short of the
    // hotspot's offset of 20.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (std::memcmp(b.Row(y) + x * 4, button.data() + y * b.stride + x * 4, 3) != 0) {
                EXPECT_GE(x, 20 - 1);  // at or after the hotspot
                EXPECT_GE(y, 20 - 1);
            }
    // The cursor setting is switched off again so later tests are unaffected.
    GetSetting().bCaptureCursor = 0;
}

TEST_F(CaptureTest, ACountdownShowsThreeTwoOneZeroAndRestartsAtFour) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    GetSetting().format = 2;
    std::vector<std::wstring> shown;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_COUNTDOWN, 0);
    // The command shows "Capture in 3" at once, and one tick then shows 2.
    shown.push_back(Status());
    Peer(main_).OnCountdownTick();
    shown.push_back(Status());
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_COUNTDOWN, 0);  // starts over
    // The command during the countdown sets the count back to 3 without changing the text. The
    // next three ticks show 2, then 1, then the saved file.
    EXPECT_EQ(Peer(main_).countdown(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Files().empty());
        // The priority is reset before each tick so that its text can replace the one before.
        Peer(main_).statusPriority() = 0;
        Peer(main_).OnCountdownTick();
        shown.push_back(Status());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Capture in 3", L"Capture in 2", L"Capture in 2", L"Capture in 1",
                                                 L"Saved: " + (Files().empty() ? L"" : Files()[0])}));
    EXPECT_EQ(Files().size(), 1u);
    // After the capture the countdown timer is no longer set.
    EXPECT_FALSE(::KillTimer(main_.hwnd(), CMainWnd::kTimerCountdown));
}

TEST_F(CaptureTest, ContinuousIntervalStepsAndPanels) {
    Setting& s = GetSetting();
    s.nContCapTimeMS = 1500;
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_INC, 0);  // off: nothing
    EXPECT_EQ(s.nContCapTimeMS, 1500);

    // The panels swap at once, laid out where the other one was.
    ASSERT_TRUE(Peer(main_).panelNormal() && Peer(main_).panelContCap());
    EXPECT_TRUE(Peer(main_).panelNormal()->IsVisible());
    EXPECT_FALSE(Peer(main_).panelContCap()->IsVisible());
    const RECT normal = Peer(main_).panelNormal()->Rect();
    GetAppConfig().monitoringSkin = true;  // panels only, no picture
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP, 0);
    EXPECT_EQ(Peer(main_).continuous(), 1);
    EXPECT_FALSE(Peer(main_).panelNormal()->IsVisible());
    EXPECT_TRUE(Peer(main_).panelContCap()->IsVisible());
    // The continuous panel is laid out over the normal one, sharing its bottom edge.
    EXPECT_EQ(Peer(main_).panelContCap()->Rect().bottom, normal.bottom);
    AControlBase* stop = Peer(main_).skin().Ids().FindControl(CMD_STOP_CONT_CAP);
    ASSERT_TRUE(stop);
    EXPECT_FALSE(::IsRectEmpty(&stop->Rect()));
    // A hit test at the stop button's centre finds the button, so it is laid out and can be
    // clicked.
    EXPECT_EQ(Peer(main_).skin().MouseSearch(
                  POINT{(stop->Rect().left + stop->Rect().right) / 2, (stop->Rect().top + stop->Rect().bottom) / 2}),
              stop);
    GetAppConfig().monitoringSkin = false;
    nftest::PumpMessages(50);
    // No file is written while monitoringSkin is set.
    EXPECT_TRUE(Files().empty());
    Peer(main_).UpdateContCapTimeText();
    ASSERT_TRUE(Peer(main_).contCapTime());
    const std::wstring one = Peer(main_).contCapTime()->GetText();
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_DEC, 0);
    EXPECT_EQ(s.nContCapTimeMS, 500);
    const std::wstring half = Peer(main_).contCapTime()->GetText();
    EXPECT_EQ(one, L"1 s");  // whole seconds from one second up: never "1.5 s"
    EXPECT_EQ(half, L"0.5 s");

    // From 5000, four 1000 ms steps reach 1000 and nine 100 ms steps reach 100. Going up, 100 ms
    // steps lead back to 1000 and 1000 ms steps continue beyond it.
    s.nContCapTimeMS = 5000;
    std::vector<int> steps;
    for (int i = 0; i < 13; ++i) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_DEC, 0);
        steps.push_back(s.nContCapTimeMS);
    }
    for (int i = 0; i < 11; ++i) {
        ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_CONT_CAP_INC, 0);
        steps.push_back(s.nContCapTimeMS);
    }
    EXPECT_EQ(steps, (std::vector<int>{4000, 3000, 2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 200, 300,
                                       400, 500, 600, 700, 800, 900, 1000, 2000, 3000}));
    ::SendMessageW(main_.hwnd(), WM_COMMAND, CMD_STOP_CONT_CAP, 0);
    EXPECT_EQ(Peer(main_).continuous(), 0);
    EXPECT_TRUE(Peer(main_).panelNormal()->IsVisible());
    EXPECT_FALSE(Peer(main_).panelContCap()->IsVisible());
    // Stopping brings the normal panel back at exactly its original rectangle and stops the
    // continuous timer.
    EXPECT_EQ(Peer(main_).panelNormal()->Rect(), normal);
    EXPECT_FALSE(::KillTimer(main_.hwnd(), CMainWnd::kTimerContinuous));
}

TEST_F(CaptureTest, ContinuousTicksAreQuietAndSkippedUnderAMessageBox) {
    const RECT r{1200, 300, 1240, 340};
    XWindowOwner grid = GridWindow(r);
    AimCaptureArea(r);
    GetSetting().format = 2;
    GetSetting().dxgiCaptureWhenHDROn = 1;  // no duplication here: a box unless quiet
    // While inCaptureMessage is set, a continuous tick is skipped and writes no file.
    Peer(main_).inCaptureMessage() = 1;
    Peer(main_).OnContinuousCaptureTick();
    EXPECT_TRUE(Files().empty());
    Peer(main_).inCaptureMessage() = 0;
    // Once the flag is cleared, the tick captures quietly: DXGI is on without any duplication, yet
    // no message appears.
    Peer(main_).OnContinuousCaptureTick();
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CaptureTest, AFailedMonitorCaptureShowsTheWindowAgain) {
    ASSERT_TRUE(::IsWindowVisible(main_.hwnd()));
    // An empty monitor rectangle makes the capture fail. The frame still shows again, no file is
    // written, and Capture itself returns status 0.
    Peer(main_).CaptureMonitor(RECT{0, 0, 0, 0});
    EXPECT_TRUE(::IsWindowVisible(main_.hwnd()));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(main_.Capture(RECT{0, 0, 0, 0}, 0, 0, 0).status, 0);
}

}  // namespace
