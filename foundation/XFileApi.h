#pragma once
// The file-system calls whose failures the stream opens, the block writer and
// the existence tests react to, gathered so tests can make them fail (access
// denied or a failing disk cannot be produced for real in the test prefix). Process-wide; replace
// entries only in tests, with XFileApiOverride.
#include <windows.h>

#include "foundation/XScopedOverride.h"

struct XFileApi {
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
};

XFileApi& FileApi();

// Restores the process-wide table on scope exit.
using XFileApiOverride = XScopedOverride<XFileApi, FileApi>;
