// The main program's queries of one file: existence (with the long-path
// retry), size and CRC-32. Not in the setup program's build.
#include "foundation/XFileUtil.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"

namespace {
bool IsLongPath(const std::wstring& path) { return path.size() >= MAX_PATH; }
}  // namespace

bool IsFileExist(const std::wstring& path) {
    DWORD attrs = FoundationSeams().getFileAttributes(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return !(attrs & FILE_ATTRIBUTE_DIRECTORY);
    DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || IsLongPath(path)) {
        attrs = FoundationSeams().getFileAttributes(ToLongPath(path).c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES) return !(attrs & FILE_ATTRIBUTE_DIRECTORY);
        err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return false;
    }
    if (err == ERROR_BAD_NETPATH || err == ERROR_BAD_NET_NAME || err == ERROR_INVALID_NAME) return false;
    // Anything else (access denied, a locked volume): something is there.
    return true;
}

bool IsFileExistByFind(const std::wstring& path) {
    WIN32_FIND_DATAW fd{};
    XFindHandle find(FoundationSeams().findFirstFile(path.c_str(), &fd));
    if (!find && IsLongPath(path)) find = XFindHandle(FoundationSeams().findFirstFile(ToLongPath(path).c_str(), &fd));
    if (!find) return false;
    // Some redirectors answer a missing name with a blank archive entry.
    const bool blank = fd.dwFileAttributes == FILE_ATTRIBUTE_ARCHIVE &&
                       !fd.ftCreationTime.dwLowDateTime && !fd.ftCreationTime.dwHighDateTime &&
                       !fd.ftLastAccessTime.dwLowDateTime && !fd.ftLastAccessTime.dwHighDateTime &&
                       !fd.ftLastWriteTime.dwLowDateTime && !fd.ftLastWriteTime.dwHighDateTime &&
                       !fd.nFileSizeHigh && !fd.nFileSizeLow && !fd.dwReserved0 && !fd.dwReserved1;
    if (blank) return false;
    return !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t GetFileSizeByPath(const std::wstring& path) {
    XHandle file(FoundationSeams().createFile(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return -1;
    return ::GetFileSize(file.get(), nullptr);
}

bool GetFileCrc32(const std::wstring& path, uint32_t* crc) {
    if (crc) *crc = 0;
    XHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file || !crc) return false;
    uint8_t block[4096];
    uint32_t value = 0;
    for (;;) {
        DWORD got = 0;
        // A read error ends with failure rather than the CRC of a part.
        if (!::ReadFile(file.get(), block, sizeof block, &got, nullptr)) return false;
        if (got == 0) break;
        value = Crc32Update(value, block, got);
    }
    *crc = value;
    return true;
}
