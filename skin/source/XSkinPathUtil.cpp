// FileExists and GetSystemDirectoryPath.
#include "skin/source/XSkinPathUtil.h"

#include <windows.h>
#include "foundation/FoundationSeams.h"

bool FileExists(const wchar_t* path) {
    if (!path) return false;
    DWORD attributes = FoundationSeams().getFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    DWORD error = ::GetLastError();
    // Only a path of MAX_PATH characters or more that was not found is tried again with the "\\?\"
    // prefix, which lifts the length limit.
    if (error == ERROR_PATH_NOT_FOUND && wcslen(path) >= MAX_PATH) {
        const std::wstring longPath = std::wstring(L"\\\\?\\") + path;
        attributes = FoundationSeams().getFileAttributes(longPath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        error = ::GetLastError();
    }
    // Any other error, such as access denied, counts as an existing file.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        return false;
    default:
        return true;
    }
}

std::wstring GetSystemDirectoryPath() {
    wchar_t buffer[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size the folder would need, not a copied length; zero is
    // a failure.
    if (n == 0 || n > MAX_PATH - 1) return std::wstring();
    return std::wstring(buffer, n) + L"\\";
}
