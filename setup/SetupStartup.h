#pragma once
// The setup program's entry without its window: process initialisation,
// elevation (a restart with "runas"), the restart from a temporary copy, and
// the exit code. The window's run is handed in, so the flow is testable on
// its own.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <string>

// Exit codes of the process.
constexpr int kExitInitFailed = 99;
constexpr int kExitWindowFailed = 1;

bool InitInstance();
void ExitInstance();

// Whether this process runs elevated (through the seams).
bool IsElevated2();
// The process token's TokenIsElevated; true when it cannot be read.
bool TokenIsElevated();
// Starts `file` with the verb "runas" and the same arguments. On success
// `process` (may be null) receives the new process's handle, which the caller
// closes.
bool RunElevated(const std::wstring& file, const std::wstring& arguments, HANDLE* process);

// The run of the setup window with the argument text: its exit code.
using RunMainWindowFn = int (*)(const std::wstring& argumentText);

// The whole entry (wWinMain): 99 when initialisation fails; an unelevated
// start runs the elevated instance and returns its exit code (or runs the
// window here when the elevation was refused); an elevated one runs the
// window.
int SetupMain(const std::wstring& argumentText, RunMainWindowFn runMainWindow);

// The temporary copy's file name for attempt n: name + "~skerl~temp~.exe",
// with n inserted from 1 on.
std::wstring TempCopyName(const std::wstring& nameEng, int n);

// Copies `source` (the program's own file) to the first free temporary
// name and starts it with the argument text. Elevated, the copy goes into a
// fresh folder only Administrators and SYSTEM can write, made in the
// system's temporary folder (where a user cannot rename or delete what
// others made, unlike the user's own); the folder and the copy stay open
// without delete or write sharing until the copy has started, the copy is
// checked against the source before it starts and the started image is
// checked to be the copy. Never relaunches a copy. True when the copy was
// started.
bool RelaunchFromTemp(const std::wstring& source, const std::wstring& nameEng, const std::wstring& argumentText,
                      bool elevated);

// The security of that folder: full control for Administrators and SYSTEM,
// read and execute for Users, nothing inherited.
constexpr wchar_t kAdminOnlyFolderSddl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";
// "<Windows folder>\Temp\" (empty when the Windows folder cannot be had).
std::wstring SystemTempFolder();
// Creates a fresh admin-only folder in the system's temporary folder; empty
// on failure.
std::wstring CreateAdminOnlyTempFolder();
// The copy opened in `file` is the file at `path` itself (its final path, no
// link or reparse point, one name only) and holds the bytes of `source`.
bool VerifyTempCopy(HANDLE file, const std::wstring& path, const std::wstring& source);

