#pragma once
// The foundation's calls at its boundary that tests replace: the file-system
// calls whose failures the stream opens, the block writer and the existence
// tests react to (access denied or a failing disk cannot be produced for
// real in the test prefix), the system's version query, the HTTP requests'
// posted notifications, the shell calls that open Explorer windows and the
// text loader's two judgements of encoding; and one hook in the
// multi-source download's coordinator.
// Process-wide; the defaults are the real calls, and tests replace entries
// only through FoundationSeamsOverride. The trust calls of signature checks
// are no seam at all (foundation/XTrustCalls.h).
#include <windows.h>
#include <shtypes.h>
#include <cstdint>

#include "foundation/XScopedOverride.h"

#ifndef NF_SETUP_BUILD
#include <shellapi.h>
#include <shlobj.h>

#include "foundation/XTextFile.h"
#endif

struct FoundationSeamTable {
    FoundationSeamTable();

    decltype(&::CreateFileW) createFile = ::CreateFileW;
    decltype(&::GetFileAttributesW) getFileAttributes = ::GetFileAttributesW;
    decltype(&::SetFileAttributesW) setFileAttributes = ::SetFileAttributesW;
    decltype(&::DeleteFileW) deleteFile = ::DeleteFileW;
    decltype(&::FindFirstFileW) findFirstFile = ::FindFirstFileW;
    decltype(&::WriteFile) writeFile = ::WriteFile;
    decltype(&::MoveFileExW) moveFileEx = ::MoveFileExW;
    // What an opened handle is (attributes, link count): the setup program's
    // checks before it writes or deletes through a handle.
    decltype(&::GetFileInformationByHandle) getFileInformationByHandle = ::GetFileInformationByHandle;
    // ntdll's RtlGetVersion (xwin::GetWindowsVersion); null on a system
    // without it.
    using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOEXW* info);
    RtlGetVersionFn rtlGetVersion = nullptr;
    // PostMessageW of an HTTP request's notifications to its owner.
    decltype(&::PostMessageW) postMessage = ::PostMessageW;
#ifndef NF_SETUP_BUILD
    // The text loader's judgements of encoding (XTextFile), which Wine
    // answers differently from Windows: IsTextUnicode, and the code-page
    // detection through the loader's own MLang object
    // (DetectInputCodepageWithMLang).
    decltype(&::IsTextUnicode) isTextUnicode = ::IsTextUnicode;
    decltype(&DetectInputCodepageWithMLang) detectInputCodepage = DetectInputCodepageWithMLang;
    // SHOpenFolderAndSelectItems and ShellExecuteW of OpenFolderAndSelect.
    decltype(&::SHOpenFolderAndSelectItems) openFolderAndSelectItems = ::SHOpenFolderAndSelectItems;
    decltype(&::ShellExecuteW) shellExecute = ::ShellExecuteW;
    // Called by a multi-source download's coordinator when its waits for a
    // source's answer and for its end have both run out, before it judges
    // the source; a test lets the source finish there. Null: nothing.
    void (*multiSourceWaitsRanOutForTesting)(HANDLE finished) = nullptr;
#endif
};

FoundationSeamTable& FoundationSeams();

// Restores the process-wide table on scope exit.
using FoundationSeamsOverride = XScopedOverride<FoundationSeamTable, FoundationSeams>;
