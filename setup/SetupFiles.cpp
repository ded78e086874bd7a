// File and folder helpers of the setup program.
#include "setup/SetupFiles.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include "foundation/XFileApi.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"
#include "setup/SetupPath.h"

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

bool IsLinkFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void DeleteOneFile(const std::wstring& path) {
    if (::DeleteFileW(path.c_str())) return;
    if (::GetLastError() != ERROR_ACCESS_DENIED) return;
    ::SetFileAttributesW(path.c_str(), 0);
    ::DeleteFileW(path.c_str());
}

}  // namespace

bool DeleteFolderRecursive(const std::wstring& folder) {
    // A junction or folder link points out of the tree: only the link goes,
    // deleting through it would delete someone else's data. Every folder of
    // the walk comes through here, so no link is ever entered.
    const DWORD own = FileApi().getFileAttributes(folder.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && IsLinkFolder(own)) return ::RemoveDirectoryW(folder.c_str()) != FALSE;
    WIN32_FIND_DATAW fd{};
    {
        XFindHandle find(::FindFirstFileW(PathJoin(folder, L"*.*", L"\\").c_str(), &fd));
        if (!find) return false;
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = PathJoin(folder, name, L"\\");
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteFolderRecursive(path);
            else
                DeleteOneFile(path);
        } while (::FindNextFileW(find, &fd));
    }
    return ::RemoveDirectoryW(folder.c_str()) != FALSE;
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
    return path;
}

bool DeleteFolderRec(bool longPath, const std::wstring& folder) {
    const std::wstring path = DeletableFolder(folder);
    if (path.empty()) return false;
    return DeleteFolderRecursive(longPath ? ToLongPath(path) : path);
}
