#pragma once
// Shell operations of the setup program: shortcuts, starting a program as the
// desktop's shell would (without the installer's elevation) and pinning to
// the taskbar.
#include <windows.h>
#include <shlobj.h>
#include <string>

// Writes a shortcut to `target` (working folder the target's folder, shown
// normally, the target's first icon); arguments and description only when
// not empty. True when the target was set and the link saved; false also
// when an access violation or in-page error inside the link object ended the
// call (SetupFaultGuard.h).
bool CreateShellLink(const std::wstring& linkFile, const std::wstring& target, const std::wstring& arguments,
                     const std::wstring& description);
// The shell's link object (CoCreateInstance), the default of the seam
// SetupSeams().createShellLink.
HRESULT CreateShellLinkObject(IShellLinkW** link);

// Starts the file through the desktop's shell view (in the shell's process,
// with its rights). The first failing HRESULT of the chain, else the call's.
HRESULT ShellExecInExplorerProcess(const std::wstring& file, const std::wstring& arguments,
                                   const std::wstring& folder);

// The fallback: a temporary shortcut linkFolder + "~temp.lnk" opened by
// explorer.exe; waits 2 s for the shell to open it, then deletes it.
bool RunNonElevatedViaExplorer(const std::wstring& linkFolder, const std::wstring& program,
                               const std::wstring& arguments);

// Windows 10 1809 (build 17763) or later.
bool IsWindows1809OrLater();
// Pins the program of the item list to the taskbar (1809 and later only).
bool PinCurrentAppToTaskbarImpl(PCIDLIST_ABSOLUTE item);
