#pragma once
// The setup program's calls at its boundary that tests replace: the token's
// elevation, COM start, the shell starts, the shell's link object, the
// admin-only folder's creation (Wine keeps no DACL, so only the request can
// be checked), the system's temporary folder, the message boxes, the folder
// dialog, the crash report's question, the error report's system facts, the
// user's UI language, the clock, the Windows version and the copy of the
// extraction's last path. Process-wide; the defaults (SetupSeams.cpp) are the
// real calls, and tests replace entries only through SetupSeamsOverride (or,
// in a test program of their own, once at its start). Checks of trust (the
// system-folder load, signatures, checksums) are never here.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/XScopedOverride.h"

struct IShellLinkW;

struct SetupSeamTable {
    SetupSeamTable();

    // Whether this process runs elevated (its token's TokenElevation).
    bool (*isElevated)();
    // CoInitialize at the program's start.
    HRESULT(WINAPI* coInitialize)(LPVOID);
    // ShellExecuteExW: the runas start and the elevated copy's start.
    BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOW*);
    // CreateDirectoryW of the admin-only temporary folder.
    BOOL(WINAPI* createDirectory)(LPCWSTR, LPSECURITY_ATTRIBUTES);
    // ShellExecuteW: the start of the temporary copy.
    HINSTANCE(WINAPI* shellExecute)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    // CoCreateInstance of the shell's link object (IShellLinkW) for
    // shortcuts; called under the fault guard (SetupFaultGuard.h).
    HRESULT (*createShellLink)(IShellLinkW** link);
    // The system's temporary folder ("<Windows>\Temp\").
    std::wstring (*systemTempFolder)();
    // MessageBoxW of the setup data's warnings; the box's result.
    std::function<int(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)> messageBox;
    // The folder dialog (BrowseForFolder): the folder chosen, empty when
    // cancelled.
    std::function<std::wstring(HWND owner, const std::wstring& initialFolder, const std::wstring& title)>
        browseFolder;
    // The crash report's question: IDYES or IDNO.
    int (*askCrashReport)();
    // GlobalMemoryStatusEx for the error report's log.
    BOOL(WINAPI* memoryStatus)(LPMEMORYSTATUSEX);
    // The size of a file in bytes, -1 when it cannot be opened.
    int64_t (*fileSize)(const std::wstring& path);
    // GetUserDefaultUILanguage: the setup's first language choice.
    LANGID (*uiLanguage)();
    // GetLocalTime: the date of the script built-ins.
    SYSTEMTIME (*localTime)();
    // The Windows version code (foundation's xwin::GetWindowsVersion) of
    // the script built-ins' version checks.
    int (*windowsVersion)();
    // _wcsdup of the extraction thread's last target path, which the
    // completion message carries; null when memory is short.
    wchar_t* (*duplicatePath)(const wchar_t* path);
};

SetupSeamTable& SetupSeams();

// Restores the process-wide table on scope exit.
using SetupSeamsOverride = XScopedOverride<SetupSeamTable, SetupSeams>;
