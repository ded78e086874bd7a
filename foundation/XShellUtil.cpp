/*
 * Shows the shell's folder picker. A callback preselects the starting folder, and the chosen item
 * id list is turned into a file-system path.
 */
#include "foundation/XShellUtil.h"
#include <shlobj.h>
#include <cwchar>

namespace {
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    // TRUE tells the dialog that data is a path string; that string belongs to BrowseForFolder's
    // caller and lives until the picker returns.
    if (message == BFFM_INITIALIZED && data) ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}
}  // namespace

std::wstring BrowseForFolder(HWND owner, const std::wstring& initialFolder, const std::wstring& title) {
    BROWSEINFOW bi{};
    bi.hwndOwner = owner;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
    bi.lpfn = BrowseCallback;
    bi.lParam = initialFolder.empty() ? 0 : reinterpret_cast<LPARAM>(initialFolder.c_str());
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&bi);
    if (!chosen) return {};
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    return ok ? std::wstring(path) : std::wstring();
}
