#pragma once
// Processes and windows for the setup program: starting a program and
// waiting for it, finding a process by name, nested message pumps and
// keeping a window inside its work area.
#include <windows.h>
#include <string>

// Starts "\"program\" arguments" and waits for its end, dispatching this
// thread's pending paints every 10 ms. The process id, 0 when it could not
// start; `exitCode` (may be null) receives its exit code. When `cancel` (an
// event, may be null) is set first, the wait ends with the program still
// running and `exitCode` untouched. The process handle is closed either way.
DWORD ExecWait(const std::wstring& program, const std::wstring& arguments, DWORD* exitCode, HANDLE cancel = nullptr);

// Dispatches every pending message of exactly this kind; false when none was.
bool PumpMessagesOf(UINT message);

// Dispatches this thread's messages for at most about 10 ms. False when
// WM_QUIT came by; it is posted again, so the outer message loop still ends.
bool PumpMessagesFor10ms();

// The id of a running process whose executable name equals `name` (without
// regard to case); 0 when none.
DWORD FindProcessByName(const std::wstring& name);

// Moves the window into the work area of its nearest monitor; no move (and no
// repaint) when it already lies inside.
void FitWindowToWorkArea(HWND window);
