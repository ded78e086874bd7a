// The main program's shell helpers: Explorer showing a file, the user's
// program and output folders, and the width of multi-line text. Not in the
// setup program's build.
#include "foundation/XShellUtil.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XFileUtil.h"
#include "foundation/XPathUtil.h"
#include <shlobj.h>
#include <cwchar>

namespace {
// An item id list from ILCreateFromPathW, freed with ILFree.
class XItemIdList {
public:
    explicit XItemIdList(const std::wstring& path) : p_(::ILCreateFromPathW(path.c_str())) {}
    ~XItemIdList() { if (p_) ::ILFree(p_); }
    XItemIdList(const XItemIdList&) = delete;
    XItemIdList& operator=(const XItemIdList&) = delete;
    PIDLIST_ABSOLUTE get() const { return p_; }
private:
    PIDLIST_ABSOLUTE p_;
};

// The shell call goes through the FoundationSeams table, so tests can replace it. Both id lists
// are freed when the function returns.
bool ShowInFolder(const std::wstring& folder, const std::wstring& item) {
    XItemIdList folderIds(folder);
    XItemIdList itemIds(item);
    if (!folderIds.get() || !itemIds.get()) return false;
    PCUITEMID_CHILD items[1] = {reinterpret_cast<PCUITEMID_CHILD>(itemIds.get())};
    return SUCCEEDED(FoundationSeams().openFolderAndSelectItems(folderIds.get(), 1, items, 0));
}

bool ShowFolder(const std::wstring& folder) {
    // A fallback: if the shell cannot select the folder in itself, the folder is opened with
    // ShellExecute, with a trailing separator added.
    if (ShowInFolder(folder, folder)) return true;
    std::wstring target = folder;
    if (!target.empty() && target.back() != L'\\' && target.back() != L'/') target += L'\\';
    const HINSTANCE r = FoundationSeams().shellExecute(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;  // values up to 32 are error codes
}
}  // namespace

bool OpenFolderAndSelect(const std::wstring& path) {
    // The shell receives the plain form; an empty full path means GetFullPath failed.
    const std::wstring full = FromLongPath(GetFullPath(path));
    if (full.empty()) return false;
    // Checked in order: an existing file is selected in its folder, a directory is opened, and
    // otherwise the nearest parent folder is opened.
    if (IsFileExist(full)) return ShowInFolder(GetParentFolder(full), full);
    if (IsDirectory(full)) return ShowFolder(full);
    const std::wstring parent = GetParentFolder(full);
    if (!parent.empty() && IsDirectory(parent)) return ShowFolder(parent);
    return false;
}

int GetMultiLineTextWidth(HDC dc, const wchar_t* text) {
    if (!text || !*text) return 0;
    int widest = 0;
    for (const wchar_t* line = text;;) {
        const wchar_t* end = wcschr(line, L'\n');
        const int n = static_cast<int>(end ? end - line : wcslen(line));
        SIZE size{};
        // Empty lines are not measured. For "ab\n\ncdef", only "ab" and "cdef" are compared.
        if (n > 0 && ::GetTextExtentPoint32W(dc, line, n, &size) && size.cx > widest) widest = size.cx;
        if (!end) break;
        line = end + 1;
    }
    return widest;
}

std::wstring GetUserProgramsFolder() {
    wchar_t base[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base))) {
        const std::wstring folder = CombinePath(base, L"Programs");
        // Returned with a trailing "\", matching what GetModuleFolder gives as the fallback.
        if (IsDirectory(folder) || CreateDirectoryTree(folder)) return folder + L'\\';
    }
    return GetModuleFolder();
}

std::wstring GetDefaultOutputFolder() {
    wchar_t docs[MAX_PATH] = {};
    // Only the path is built; nothing is created on disk.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, docs)) || !docs[0]) return {};
    return CombinePath(docs, L"Nimbrafocus") + L'\\';
}
