// Link-safe file operations inside one folder: open without following the
// last part, check the handle, then use that same handle.
#include "setup/SetupSafeFiles.h"

#include <winternl.h>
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

// The path as the file functions take it: full, '/' turned into '\', dot
// segments and the periods and spaces Win32 drops resolved, no long-path
// prefix and no trailing '\'.
std::wstring PlainFullPath(const std::wstring& path) {
    std::wstring text = FromLongPath(GetFullPath(SlashesToBackslashes(path)));
    DropEndBS(text);
    return text;
}

// The long form of an existing path (short 8.3 names expanded); the path as
// it is when that fails.
std::wstring LongForm(const std::wstring& path) {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = ::GetLongPathNameW(ToLongPath(path).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return path;
    std::wstring own = FromLongPath(buffer.data());
    DropEndBS(own);
    return own;
}

// The length of the root of a plain full path: 2 for "X:", the end of the
// share for "\\server\share"; 0 for anything else.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':' && ::IsCharAlphaW(path[0]) && (path.size() == 2 || path[2] == L'\\'))
        return 2;
    // "\\?\" and "\\.\" device paths are no shares.
    if (path.size() < 3 || path.compare(0, 2, L"\\\\") != 0 || path[2] == L'?' || path[2] == L'.') return 0;
    const size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return 0;
    const size_t share = path.find(L'\\', server + 1);
    if (share == server + 1) return 0;
    return share == std::wstring::npos ? path.size() : share;
}

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

// Creates the folder `name` in the folder held as `parent`, or opens the one
// that is there, in one step and without following a link of that name: the
// name is looked up in the held folder itself, which a path would reach only
// while nothing on its way has changed. Null on failure.
XHandle CreateChildFolder(HANDLE parent, const std::wstring& name) {
    static const auto create = GetProcAs<NtCreateFileFn>(::GetModuleHandleW(L"ntdll.dll"), "NtCreateFile");
    if (!create || name.empty() || name.size() > 0x7FFF) {
        ::SetLastError(ERROR_INVALID_NAME);
        return XHandle();
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result =
        create(&handle, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr,
               FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN_IF,
               FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        ::SetLastError(ERROR_CANNOT_MAKE);
        return XHandle();
    }
    return XHandle(handle);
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
    using NtQueryObjectFn = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = GetProcAs<NtQueryObjectFn>(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject");
    if (!query) return L"";
    std::vector<uint8_t> data(sizeof(OBJECT_NAME_INFORMATION) + 32768 * sizeof(wchar_t));
    ULONG size = 0;
    if (query(handle, ObjectNameInformation, data.data(), static_cast<ULONG>(data.size()), &size) < 0) return L"";
    const UNICODE_STRING& text = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(data.data())->Name;
    if (!text.Buffer) return L"";
    const std::wstring name(text.Buffer, text.Length / sizeof(wchar_t));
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

std::wstring ResolveFolderPath(const std::wstring& folder) {
    // Only a full path: a relative one would depend on the current folder.
    if (RootLength(FromLongPath(SlashesToBackslashes(folder))) == 0) return L"";
    const std::wstring text = PlainFullPath(folder);
    const size_t root = RootLength(text);
    if (root == 0 || text.size() <= root) return L"";
    // The folder itself is not followed: its own name (long when it exists)
    // goes after its parent's final path.
    std::wstring own = LongForm(text);
    if (own.size() <= root) own = text;
    std::wstring rest = own.substr(own.find_last_of(L'\\'));
    std::wstring above = text.substr(0, text.find_last_of(L'\\'));
    for (;;) {
        // A drive or share root opens with its trailing '\'.
        const std::wstring path = above.size() <= root ? above + L"\\" : above;
        XHandle handle(FoundationSeams().createFile(ToLongPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (handle) {
            const std::wstring final = FinalPathOfHandle(handle);
            return final.empty() ? std::wstring() : final + rest;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || above.size() <= root) return L"";
        // Not there yet: it is created below the nearest folder that is.
        const size_t slash = above.find_last_of(L'\\');
        rest.insert(0, above.substr(slash));
        above.resize(slash);
    }
}

bool XContainedFolder::Open(const std::wstring& folder, bool forRemoval, const std::wstring& resolved) {
    handle_.reset();
    path_.clear();
    const std::wstring text = PlainFullPath(folder);
    if (text.empty()) return false;
    // A folder reached through a link or junction somewhere above it has a
    // final path other than its own (short 8.3 names are not a difference);
    // that is the folder only when it was so when the folder was chosen.
    std::wstring expected = resolved.empty() ? LongForm(text) : resolved;
    DropEndBS(expected);
    // The folder itself is opened as itself: a link there is refused.
    return Hold(text, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, forRemoval, expected);
}

bool XContainedFolder::CreateAndOpen(const std::wstring& folder, const std::wstring& resolved) {
    if (Open(folder, false, resolved)) return true;
    const std::wstring text = PlainFullPath(folder);
    const size_t root = RootLength(text);
    if (root == 0 || text.size() <= root) return false;
    std::wstring expected = resolved;
    DropEndBS(expected);
    // Up to the nearest folder that is there; what it must be is the
    // resolved path without as many parts as were taken from the folder's.
    size_t cut = text.size(), expectedCut = expected.size();
    for (;;) {
        cut = text.rfind(L'\\', cut - 1);
        if (cut == std::wstring::npos || cut < root) return false;
        if (!expected.empty()) {
            expectedCut = expected.rfind(L'\\', expectedCut - 1);
            if (expectedCut == std::wstring::npos || expectedCut == 0) return false;
        }
        const std::wstring above = text.substr(0, cut);
        // The folder above is reached as the folder's own path reaches it:
        // its last part followed too. A drive or share root opens with its
        // trailing '\'.
        XContainedFolder parent;
        DWORD error = 0;
        if (parent.Hold(above.size() <= root ? above + L"\\" : above, FILE_FLAG_BACKUP_SEMANTICS, false,
                        expected.empty() ? LongForm(above) : expected.substr(0, expectedCut), &error))
            return CreateContainedFolder(parent, text.substr(cut + 1)) && Open(folder, false, resolved);
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    }
}

bool XContainedFolder::Hold(const std::wstring& path, DWORD flags, bool forRemoval, const std::wstring& expected,
                            DWORD* openError) {
    handle_.reset();
    path_.clear();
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
        handle.reset(FoundationSeams().createFile(ToLongPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_EXISTING, flags, nullptr));
        if (handle || ::GetLastError() != ERROR_SHARING_VIOLATION) break;
    }
    if (openError) *openError = handle ? 0 : ::GetLastError();
    if (!handle) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInfo(handle, &info) || !IsFolder(info) || IsLink(info)) return false;
    const std::wstring final = FinalPathOfHandle(handle);
    if (final.empty() || !IsSamePathText(final, expected)) return false;
    handle_ = std::move(handle);
    path_ = final;
    return true;
}

bool XContainedFolder::Holds(HANDLE handle) const { return IsOpen() && IsPathBelow(FinalPathOfHandle(handle), path_); }

bool XContainedFolder::CloseAndRemoveIfEmpty() {
    if (!IsOpen()) return false;
    const bool marked = SetDeleteDisposition(handle_);  // refused while the folder holds anything
    handle_.reset();
    return marked && FoundationSeams().getFileAttributes(ToLongPath(path_).c_str()) == INVALID_FILE_ATTRIBUTES;
}

HANDLE OpenContainedForWrite(const XContainedFolder& folder, const std::wstring& path, DWORD* error) {
    for (int attempt = 0;; ++attempt) {
        HANDLE h = FoundationSeams().createFile(path.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
    XHandle file(FoundationSeams().createFile(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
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
    XHandle file(FoundationSeams().createFile(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                              kShareAll, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) end = relative.size();
        const std::wstring part = relative.substr(start, end - start);
        if (part == L"." || part == L"..") return false;
        start = end + 1;
    }
    // The parts as the paths written into them later name them: Win32 drops
    // a period that ends a part, and the periods and spaces that end the last.
    const std::wstring full = PlainFullPath(folder.Path() + L"\\" + relative);
    if (IsSamePathText(full, folder.Path())) return true;
    if (!IsPathBelow(full, folder.Path())) return false;
    std::vector<XHandle> held;
    HANDLE parent = folder.Handle();
    for (size_t start = folder.Path().size() + 1; start < full.size();) {
        size_t end = full.find(L'\\', start);
        if (end == std::wstring::npos) end = full.size();
        XHandle handle = CreateChildFolder(parent, full.substr(start, end - start));
        start = end + 1;
        BY_HANDLE_FILE_INFORMATION info;
        if (!handle || !HandleInfo(handle, &info) || !IsFolder(info) || IsLink(info) || !folder.Holds(handle))
            return false;
        parent = handle.get();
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
