#pragma once
// The image editors installed on this computer, for the general settings
// page's preset menu: a fixed table of desktop editors looked for under the
// program folders, the system folder and the user's programs folder, then the
// Store editors among the current user's packages.
#include <string>
#include <vector>

struct EditorEntry {
    std::wstring name;    // shown in the menu
    std::wstring target;  // an executable path, or a packaged app's user-model id
};
using EditorList = std::vector<EditorEntry>;

// In the order found: rows of the table first, each row over the four base
// folders; duplicates are kept. Never fails: a package query that cannot run
// leaves the desktop editors found so far.
EditorList FindInstalledEditors();

// The four base folders in search order: Program Files (from the registry,
// "C:\Program Files" when unreadable), its 32-bit twin, the system folder and
// %LOCALAPPDATA%\Programs (created when missing).
std::vector<std::wstring> EditorBaseFolders();
// Every " Files" replaced by " Files (x86)"; the same text without one.
std::wstring ProgramFilesX86Of(const std::wstring& programFiles);

// One row of the desktop table.
struct KnownEditor {
    const wchar_t* name;
    const wchar_t* relativePath;
};
const std::vector<KnownEditor>& KnownEditors();
// The launch target of a Store package that is an editor ("!App" or
// "!" + name after the family name); empty for any other package name
// (compared exactly).
std::wstring StoreEditorTarget(const std::wstring& packageName, const std::wstring& familyName);
// The HRESULT of the last package query (S_OK when it ran, or was skipped on
// a system older than Windows 10).
long LastStoreEditorQueryResult();
