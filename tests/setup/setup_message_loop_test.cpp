// The setup window's message loop on a plain window with two edit fields
// (the hosted native controls), its exit code rule and the RichEdit library.
#include <gtest/gtest.h>
#include <windows.h>
#include <climits>
#include "foundation/XOwners.h"
#include "setup/SetupCommandIds.h"
#include "setup/SetupMessageLoop.h"

namespace {

struct LoopWindow {
    static inline uint8_t destroyed = 0;
    static inline std::vector<WPARAM> commands;
    // The edit field that last took the keyboard focus (its EN_SETFOCUS).
    // Read instead of GetFocus, which is null whenever a window of another
    // process running beside the test is active.
    static inline HWND focused = nullptr;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_COMMAND && LOWORD(w) >= 32768) commands.push_back(LOWORD(w));
        if (m == WM_COMMAND && HIWORD(w) == EN_SETFOCUS) focused = reinterpret_cast<HWND>(l);
        if (m == WM_DESTROY) {
            destroyed = 1;
            ::PostQuitMessage(0);
        }
        return ::DefWindowProcW(h, m, w, l);
    }
};

TEST(SetupMessageLoop, TabEnterAcceleratorsAndTheEnd) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LoopWindow::Proc;
    wc.lpszClassName = L"NfSetupLoopTest";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowW(L"NfSetupLoopTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    HWND first = ::CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 20, window, nullptr, nullptr, nullptr);
    HWND second = ::CreateWindowW(L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 100, 20, window, nullptr, nullptr, nullptr);
    ::ShowWindow(window, SW_SHOW);
    ::SetFocus(first);
    ACCEL keys[] = {{FVIRTKEY | FNOINVERT, VK_ESCAPE, ID_SETUP_ESCAPE}, {FVIRTKEY | FNOINVERT, VK_RETURN, ID_SETUP_ENTER}};
    HACCEL table = ::CreateAcceleratorTableW(keys, 2);
    LoopWindow::destroyed = 0;
    LoopWindow::commands.clear();
    LoopWindow::focused = nullptr;

    int enters = 0;
    HWND focusAfterTab = nullptr;
    std::wstring textAfterEnter = L"?";
    ::PostMessageW(first, WM_KEYDOWN, VK_TAB, 0);
    ::PostMessageW(window, WM_APP, 0, 0);  // marks the point after Tab
    ::PostMessageW(second, WM_KEYDOWN, VK_RETURN, 0);
    ::PostMessageW(second, WM_KEYDOWN, VK_ESCAPE, 0);  // Esc in a hosted control still reaches the table
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    SetupLoopParams params;
    params.window = window;
    params.accelerators = table;
    params.onEnterKey = [&] {
        ++enters;
        focusAfterTab = LoopWindow::focused;
        wchar_t text[32] = {};
        ::GetWindowTextW(second, text, 32);
        textAfterEnter = text;
    };
    params.destroyed = &LoopWindow::destroyed;
    RunSetupMessageLoop(params);
    ::DestroyAcceleratorTable(table);

    EXPECT_EQ(focusAfterTab, second);
    EXPECT_EQ(enters, 1);  // Enter reaches the script, not the accelerator table
    EXPECT_EQ(textAfterEnter, L"");
    EXPECT_EQ(LoopWindow::commands, (std::vector<WPARAM>{ID_SETUP_ESCAPE}));
    EXPECT_FALSE(::IsWindow(window));
    MSG left;  // the quit the destroy posted
    while (::PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(SetupMessageLoop, ExitCodeIsTheLargerSigned) {
    struct {
        int32_t script;
        uint32_t extract;
        int code;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 2, 2}, {909, 1, 909}, {-5, 0, 0}, {-5, 0xFFFFFFFEu, -2}, {3, 0x80000000u, 3}};
    for (const auto& c : cases) EXPECT_EQ(SetupExitCode(c.script, c.extract), c.code) << c.script << " " << c.extract;
}

TEST(SetupMessageLoop, RichEditLibraryIsLoadedOnce) {
    HMODULE module = LoadRichEditLibrary();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadRichEditLibrary(), module);
    XWindowOwner edit(::CreateWindowExW(0, L"RICHEDIT50W", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(edit);
}

}  // namespace
