// File and folder helpers of the setup program.
#include "setup/SetupFiles.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"
#include "setup/SetupPath.h"
#include "setup/SetupSafeFiles.h"

std::wstring GetFreshTempFileName() {
    const std::wstring folder = GetTempFolder();
    wchar_t name[MAX_PATH + 1] = {};
    if (folder.empty() || !::GetTempFileNameW(folder.c_str(), L"tmp.", 0, name)) return L"";
    ::DeleteFileW(name);
    return name;
}

std::wstring GetKnownFolderPath(int csidl, const std::wstring& subfolder) {
    wchar_t buffer[MAX_PATH + 1] = {};
    std::wstring path;
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) path = buffer;
    if (!subfolder.empty()) path = PathJoin(path, subfolder, L"\\");
    if (!::PathIsDirectoryW(path.c_str()) && !CreateDirectoryTree(path)) path = ModuleFolder();
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

void ListFiles(bool append, std::vector<std::wstring>& list, const std::wstring& patternText) {
    std::vector<std::wstring> found;
    FindFiles(SlashesToBackslashes(patternText), found);
    if (!append) list.clear();
    list.insert(list.end(), found.begin(), found.end());
}

namespace {

constexpr DWORD kFolderFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

bool MarkForDeletion(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Deletes what the folder at `path` (held open as `handle`, so it cannot be
// replaced during the walk) holds. Every subfolder is opened as itself (a
// junction or folder link is not followed), checked to lie inside `root`,
// held while its entries go, and removed through its handle: a link goes as
// the link, and nothing that leads out of the tree is entered or deleted.
void DeleteEntriesOf(const XContainedFolder& root, HANDLE handle, const std::wstring& path) {
    std::vector<XFolderEntry> entries;
    ListFolderEntries(handle, entries);
    for (const XFolderEntry& e : entries) {
        const std::wstring entry = PathJoin(path, e.name, L"\\");
        if (!(e.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DeleteContainedFile(root, entry);
            continue;
        }
        XHandle folder(FoundationSeams().createFile(entry.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kFolderFlags,
                                            nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!folder || !FoundationSeams().getFileInformationByHandle(folder, &info) || !root.Holds(folder)) continue;
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteEntriesOf(root, folder, entry);
        MarkForDeletion(folder);
    }
}

}  // namespace

bool DeleteFolderRecursive(const std::wstring& folder) {
    XContainedFolder root;
    if (!root.Open(folder, true)) {
        // A junction or folder link given as the folder: only the link goes,
        // when it can be opened as itself; never what it points at.
        XHandle link(FoundationSeams().createFile(ToLongPath(FromLongPath(folder)).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kFolderFlags,
                                          nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!link || !FoundationSeams().getFileInformationByHandle(link, &info) ||
            !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !MarkForDeletion(link))
            return false;
        link.reset();
        return FoundationSeams().getFileAttributes(ToLongPath(FromLongPath(folder)).c_str()) == INVALID_FILE_ATTRIBUTES;
    }
    DeleteEntriesOf(root, root.Handle(), folder);
    return root.CloseAndRemoveIfEmpty();
}

std::wstring DeletableFolder(const std::wstring& folder) {
    if (folder.find(kPathErrorMarker) != std::wstring::npos) return L"";
    // The checks look at the path the file system will see: long-form
    // prefixes taken off, dot segments resolved ("C:\x\.." is the drive root).
    std::wstring path = FromLongPath(SlashesToBackslashes(folder));
    RemoveDotSegments(path);
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    if (path.size() <= 4 || path.find(kPathErrorMarker) != std::wstring::npos) return L"";
    if (path.compare(0, 2, L"\\\\") == 0) {
        // \\server\share\folder: at least one folder below the share.
        const size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos || server == 2) return L"";
        const size_t share = path.find(L'\\', server + 1);
        if (share == std::wstring::npos || share == server + 1 || share + 1 >= path.size()) return L"";
        // "\\?\" and "\\.\" device paths that are not drives or shares.
        if (path[2] == L'?' || path[2] == L'.') return L"";
        return path;
    }
    // X:\folder; "X:folder", "\folder" and "folder" depend on the current
    // drive or directory.
    if (!::IsCharAlphaW(path[0]) || path[1] != L':' || path[2] != L'\\' || path[3] == L'\\') return L"";
    if (IsSystemFolderOrAbove(path)) return L"";
    return path;
}

bool IsSystemFolderOrAbove(const std::wstring& folder) {
    static const int kFolders[] = {
        CSIDL_WINDOWS,       CSIDL_SYSTEM,          CSIDL_SYSTEMX86,          CSIDL_PROGRAM_FILES,
        CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_COMMON_APPDATA, CSIDL_PROFILE,
        CSIDL_APPDATA,       CSIDL_LOCAL_APPDATA,   CSIDL_DESKTOPDIRECTORY,   CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_PERSONAL,      CSIDL_COMMON_DOCUMENTS, CSIDL_MYPICTURES,        CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU,     CSIDL_COMMON_STARTMENU,   CSIDL_STARTUP,
    };
    std::wstring path = FromLongPath(SlashesToBackslashes(folder));
    RemoveDotSegments(path);
    while (path.size() > 1 && path.back() == L'\\') path.pop_back();
    auto check = [&](std::wstring known) {
        while (known.size() > 1 && known.back() == L'\\') known.pop_back();
        if (known.empty()) return false;
        // The folder itself, one that holds it, or anything in the Windows folder.
        return IsSamePathText(path, known) || IsPathBelow(known, path);
    };
    wchar_t buffer[MAX_PATH + 1];
    for (int csidl : kFolders) {
        buffer[0] = 0;
        if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) && check(buffer))
            return true;
    }
    // The 64-bit program folder, which a 32-bit program's CSIDL does not give.
    const DWORD n = ::GetEnvironmentVariableW(L"ProgramW6432", buffer, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH && check(buffer)) return true;
    buffer[0] = 0;
    if (::GetWindowsDirectoryW(buffer, MAX_PATH + 1) && buffer[0]) {
        std::wstring windows = buffer;
        while (windows.size() > 1 && windows.back() == L'\\') windows.pop_back();
        if (IsPathBelow(path, windows)) return true;
    }
    return false;
}

bool DeleteFolderRec(bool longPath, const std::wstring& folder) {
    const std::wstring path = DeletableFolder(folder);
    if (path.empty()) return false;
    return DeleteFolderRecursive(longPath ? ToLongPath(path) : path);
}
