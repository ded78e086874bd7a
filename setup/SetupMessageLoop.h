#pragma once
// The setup window's message loop and the pieces of its run that need no
// skin: Tab between hosted native controls, Enter for the script, the
// dialog keys and the accelerators, and the exit code.
#include <windows.h>
#include <cstdint>
#include <functional>

struct SetupLoopParams {
    HWND window = nullptr;           // the setup window
    HACCEL accelerators = nullptr;   // table 109
    std::function<void()> onEnterKey;  // runs "OnEnterKey();" in the skin's script
    const uint8_t* destroyed = nullptr;  // set by the window's WM_DESTROY
};

// GetMessageW until WM_QUIT, or until the destroyed flag is set after a
// dispatched message. Tab in a native child of the window moves the focus to
// the next tab stop; Enter, for whatever window, runs onEnterKey and never
// reaches a control; other messages go through the accelerators, then
// IsDialogMessageW, then TranslateMessage and DispatchMessageW.
void RunSetupMessageLoop(const SetupLoopParams& params);

// The larger of the script's and the extraction's exit codes (signed).
int SetupExitCode(int32_t scriptExitCode, uint32_t extractExitCode);

// "MSFTEDIT.dll", else "RichEd32.dll", else "RichEd20.dll" from the system
// folder, loaded once per process and kept; null when none loads.
HMODULE LoadRichEditLibrary();
