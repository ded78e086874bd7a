// Link-safe file operations inside one folder: open without following the
// last part, check the handle, then use that same handle.
#include "setup/SetupSafeFiles.h"

#include <vector>
#include "foundation/FoundationSeams.h"
#include "foundation/XPathUtil.h"
#include "foundation/XSysUtil.h"
#include "setup/SetupPath.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void DropEndBS(std::wstring& path) {
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
}

bool HandleInfo(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    *info = {};
    return FoundationSeams().getFileInformationByHandle(handle, info) != FALSE;
}

bool IsLink(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool IsFolder(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SetDeleteDisposition(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// A plain file with one name inside the folder: what may be written, renamed
// or truncated.
bool IsPlainFileInside(const XContainedFolder& folder, HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInfo(handle, &info)) return false;
    return !IsLink(info) && !IsFolder(info) && info.nNumberOfLinks <= 1 && folder.Holds(handle);
}

// The handle's name as the object manager keeps it, for where
// GetFinalPathNameByHandleW gives up: Wine 8's reads the name into a buffer
// of MAX_PATH characters and fails for any longer path. Only a name in the
// DOS device form is taken ("\??\C:\..." or "\??\UNC\server\share\...");
// empty otherwise.
std::wstring ObjectPathOfHandle(HANDLE handle) {
    using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query =
        GetProcAs<NtQueryObjectFn>(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject");
    if (!query) return L"";
    struct NameInfo {
        USHORT length;
        USHORT maximumLength;
        wchar_t* buffer;
    };
    constexpr int kObjectNameInformation = 1;
    std::vector<uint8_t> data(sizeof(NameInfo) + 32768 * sizeof(wchar_t));
    ULONG size = 0;
    if (query(handle, kObjectNameInformation, data.data(), static_cast<ULONG>(data.size()), &size) < 0) return L"";
    const auto* info = reinterpret_cast<const NameInfo*>(data.data());
    if (!info->buffer) return L"";
    const std::wstring name(info->buffer, info->length / sizeof(wchar_t));
    if (name.compare(0, 4, L"\\??\\") != 0) return L"";
    if (name.compare(4, 4, L"UNC\\") == 0) return L"\\\\" + name.substr(8);
    if (name.size() < 6 || name[5] != L':') return L"";
    return name.substr(4);
}

}  // namespace

std::wstring FinalPathOfHandle(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            std::wstring path = ObjectPathOfHandle(handle);
            DropEndBS(path);
            return path;
        }
        if (n < buffer.size()) break;
        buffer.resize(n + 1);
    }
    std::wstring path = FromLongPath(buffer.data());
    DropEndBS(path);
    return path;
}

bool IsSamePathText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool IsPathBelow(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != L'\\') return false;
    return IsSamePathText(path.substr(0, folder.size()), folder);
}

bool XContainedFolder::Open(const std::wstring& folder, bool forRemoval) {
    handle_.reset();
    path_.clear();
    std::wstring text = FromLongPath(GetFullPath(SlashesToBackslashes(folder)));
    DropEndBS(text);
    if (text.empty()) return false;
    // Without FILE_SHARE_DELETE: while held, nobody renames the folder or puts
    // a link in its place.
    // Delete access (for CloseAndRemoveIfEmpty) only when asked and nobody
    // else holds the folder without sharing deletion (a program's current
    // directory). Held with it, the folder is listed through its handle
    // (ListFolderEntries): a search by path would not share it.
    XHandle handle;
    for (DWORD access : {DWORD{FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | DELETE},
                         DWORD{FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES}}) {
        if (!forRemoval && (access & DELETE)) continue;
        handle.reset(FoundationSeams().createFile(ToLongPath(text).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
        if (handle || ::GetLastError() != ERROR_SHARING_VIOLATION) break;
    }
    if (!handle) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInfo(handle, &info) || !IsFolder(info) || IsLink(info)) return false;
    // A folder reached through a link or junction somewhere above it has a
    // final path other than its own (short 8.3 names are not a difference).
    std::wstring own = text;
    std::vector<wchar_t> longName(32768);
    const DWORD n = ::GetLongPathNameW(ToLongPath(text).c_str(), longName.data(), static_cast<DWORD>(longName.size()));
    if (n > 0 && n < longName.size()) own = FromLongPath(longName.data());
    DropEndBS(own);
    const std::wstring final = FinalPathOfHandle(handle);
    if (final.empty() || !IsSamePathText(final, own)) return false;
    handle_ = std::move(handle);
    path_ = final;
    return true;
}

bool XContainedFolder::Holds(HANDLE handle) const {
    return IsOpen() && IsPathBelow(FinalPathOfHandle(handle), path_);
}

bool XContainedFolder::CloseAndRemoveIfEmpty() {
    if (!IsOpen()) return false;
    const bool marked = SetDeleteDisposition(handle_);  // refused while the folder holds anything
    handle_.reset();
    return marked && FoundationSeams().getFileAttributes(ToLongPath(path_).c_str()) == INVALID_FILE_ATTRIBUTES;
}

HANDLE OpenContainedForWrite(const XContainedFolder& folder, const std::wstring& path, DWORD* error) {
    for (int attempt = 0;; ++attempt) {
        HANDLE h = FoundationSeams().createFile(path.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            *error = ::GetLastError();
            // A read-only or hidden file refuses the open: it goes (through the
            // same checks) and is created afresh.
            if (*error == ERROR_ACCESS_DENIED && attempt == 0 &&
                DeleteContainedFile(folder, path) == ContainedResult::ok)
                continue;
            return nullptr;
        }
        XHandle file(h);
        const bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;
        if (!IsPlainFileInside(folder, file)) {
            // Made through a link that leads outside: the new empty file was
            // ours and goes again; an existing file is left as it is.
            if (created) SetDeleteDisposition(file);
            *error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        if (!created && !::SetEndOfFile(file)) {
            *error = ::GetLastError();
            return nullptr;
        }
        return file.release();
    }
}

bool RenameContainedFile(const XContainedFolder& folder, const std::wstring& path, const std::wstring& newPath) {
    XHandle file(FoundationSeams().createFile(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !IsPlainFileInside(folder, file)) return false;
    const std::wstring target = ToLongPath(newPath);
    std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

ContainedResult DeleteContainedFile(const XContainedFolder& folder, const std::wstring& path) {
    XHandle file(FoundationSeams().createFile(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                      nullptr));
    if (!file) {
        switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ContainedResult::missing;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return ContainedResult::inUse;
        default: return ContainedResult::failed;
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInfo(file, &info)) return ContainedResult::failed;
    // A file link opened as itself goes as the link; a folder, a file that
    // shares its data with another name, or anything reached through a link
    // outside stays.
    if (IsFolder(info) || info.nNumberOfLinks > 1 || !folder.Holds(file)) return ContainedResult::refused;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = (info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        if (basic.FileAttributes != FILE_ATTRIBUTE_NORMAL) basic.FileAttributes &= ~FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
    if (SetDeleteDisposition(file)) return ContainedResult::ok;
    // A running program's image refuses deletion.
    return ::GetLastError() == ERROR_ACCESS_DENIED ? ContainedResult::inUse : ContainedResult::failed;
}

bool IsContainedPlainFile(const XContainedFolder& folder, const std::wstring& path) {
    XHandle file(FoundationSeams().createFile(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && IsPlainFileInside(folder, file);
}

bool RemoveContainedFolderIfEmpty(const XContainedFolder& folder, const std::wstring& path) {
    XHandle handle(FoundationSeams().createFile(path.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || !HandleInfo(handle, &info) || !IsFolder(info) || IsLink(info) || !folder.Holds(handle)) return false;
    std::vector<XFolderEntry> entries;
    if (!ListFolderEntries(handle, entries) || !entries.empty()) return false;
    return SetDeleteDisposition(handle);
}

HANDLE OpenContainedForRead(const XContainedFolder& folder, const std::wstring& path) {
    XHandle file(FoundationSeams().createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !IsPlainFileInside(folder, file)) return nullptr;
    return file.release();
}

std::wstring ScheduleContainedFileRemoval(const XContainedFolder& folder, const std::wstring& path) {
    XHandle file(FoundationSeams().createFile(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file || !IsPlainFileInside(folder, file)) return L"";
    // The name Windows acts on at the restart: where the checked file lies
    // now, not the path it was reached by.
    const std::wstring final = FinalPathOfHandle(file);
    if (!IsPathBelow(final, folder.Path()) ||
        !FoundationSeams().moveFileEx(ToLongPath(final).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return L"";
    return final;
}

bool ScheduleContainedFolderRemoval(const XContainedFolder& folder) {
    if (!folder.IsOpen()) return false;
    const std::wstring final = FinalPathOfHandle(folder.Handle());
    return !final.empty() && IsSamePathText(final, folder.Path()) &&
           FoundationSeams().moveFileEx(ToLongPath(final).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool CreateContainedFolder(const XContainedFolder& folder, const std::wstring& relative) {
    if (!folder.IsOpen()) return false;
    std::vector<XHandle> held;
    std::wstring path = folder.Path();
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) end = relative.size();
        const std::wstring part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (part == L"." || part == L"..") return false;
        path += L'\\';
        path += part;
        const std::wstring longPath = ToLongPath(path);
        if (!::CreateDirectoryW(longPath.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
        XHandle handle(FoundationSeams().createFile(longPath.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!handle || !HandleInfo(handle, &info) || !IsFolder(info) || IsLink(info) || !folder.Holds(handle))
            return false;
        held.push_back(std::move(handle));
    }
    return true;
}

bool ListFolderEntries(HANDLE folder, std::vector<XFolderEntry>& entries) {
    entries.clear();
    std::vector<uint8_t> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size())))
            return ::GetLastError() == ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({std::move(name), info->FileAttributes});
            if (!info->NextEntryOffset) break;
            at += info->NextEntryOffset;
        }
    }
}
