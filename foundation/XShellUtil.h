#pragma once
// Shell helpers: the folder picker, showing a file in Explorer, the standard
// user folders and the width of multi-line text.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <string>

// The shell folder browser starting at `initialFolder`; the chosen folder, or
// empty when cancelled.
std::wstring BrowseForFolder(HWND owner, const std::wstring& initialFolder, const std::wstring& title);

// The main program's helpers (XShellFolders.cpp).
#ifndef NF_SETUP_BUILD
// Explorer shows the file selected in its folder, or the folder itself; a
// missing path shows its parent folder when that exists.
bool OpenFolderAndSelect(const std::wstring& path);
// The widest line of `text` (split at "\n") in the DC's font; 0 for no text.
int GetMultiLineTextWidth(HDC dc, const wchar_t* text);
// %LOCALAPPDATA%\Programs\ (created when missing), else the program folder.
std::wstring GetUserProgramsFolder();
// Documents\Nimbrafocus\ (not created); empty when Documents is unknown.
std::wstring GetDefaultOutputFolder();
#endif  // NF_SETUP_BUILD
