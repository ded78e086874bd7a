// The setup window's message loop, exit code and RichEdit library.
#include "setup/SetupMessageLoop.h"

#include <algorithm>
#include <string>
#include "foundation/XSysUtil.h"

void RunSetupMessageLoop(const SetupLoopParams& params) {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && msg.hwnd && params.window &&
            ::GetParent(msg.hwnd) == params.window) {
            // Hosted native controls (RichEdit, edit fields) pass Tab on to
            // the next tab stop rather than typing it.
            if (HWND next = ::GetNextDlgTabItem(params.window, msg.hwnd, FALSE)) ::SetFocus(next);
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
            if (params.onEnterKey) params.onEnterKey();
            continue;
        }
        // The accelerators first: IsDialogMessageW takes (and dispatches)
        // every message of the window and its children, so after it Esc and
        // Ctrl+R would never reach the table.
        if (params.window && params.accelerators && ::TranslateAcceleratorW(params.window, params.accelerators, &msg))
            continue;
        if (params.window && ::IsDialogMessageW(params.window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        if (params.destroyed && *params.destroyed) break;
    }
}

int SetupExitCode(int32_t scriptExitCode, uint32_t extractExitCode) {
    return std::max<int32_t>(scriptExitCode, static_cast<int32_t>(extractExitCode));
}

namespace {

struct RichEditLibrary {
    HMODULE module = nullptr;
    RichEditLibrary() {
        for (const wchar_t* name : {L"MSFTEDIT.dll", L"RichEd32.dll", L"RichEd20.dll"})
            if ((module = LoadSystemLibrary(name)) != nullptr) break;
    }
    ~RichEditLibrary() {
        if (module) ::FreeLibrary(module);
    }
};

}  // namespace

HMODULE LoadRichEditLibrary() {
    static RichEditLibrary library;
    return library.module;
}
