#pragma once
// File and folder helpers of the setup program: fresh temporary names, known
// folders, wildcard listing and the guarded recursive folder delete.
#include <string>
#include <vector>

// The marker the built-ins put into a path they could not form.
constexpr wchar_t kPathErrorMarker[] = L"!ERR!";

// A name in the temporary folder that no file has (GetTempFileNameW makes the
// file; it is deleted again). Empty when none could be made.
std::wstring GetFreshTempFileName();

// SHGetFolderPathW of the CSIDL, joined with the subfolder (may be empty),
// created with its parents when missing (on failure the program's folder
// instead); always with a trailing '\'.
std::wstring GetKnownFolderPath(int csidl, const std::wstring& subfolder);

// The files (not folders) a wildcard pattern matches, as folder + name, in
// the order the file system gives them; appended or replacing the list.
void ListFiles(bool append, std::vector<std::wstring>& list, const std::wstring& pattern);

// Deletes the folder with everything in it; the folder's own removal is the
// result. Every entry is opened as itself and checked on its handle
// (SetupSafeFiles.h): junctions and folder links are removed as links, a
// file with a second hard link and anything that leads out of the tree stay.
// A folder that is itself a link goes as the link; one reached through a
// link is refused.
bool DeleteFolderRecursive(const std::wstring& folder);

// The folder DeleteFolderRec would delete: the path with '/' turned into '\'
// and dot segments resolved, or empty when it is refused: marked "!ERR!",
// relative, a drive root, a share root, a device path, too short, or a
// system folder (IsSystemFolderOrAbove).
// The folder's own path (a link or junction on the way to it) is checked
// when it is opened (XContainedFolder, SetupSafeFiles.h).
std::wstring DeletableFolder(const std::wstring& folder);
// A known folder of the system or the user (Windows, system, program files,
// program data, the profile and its application data, desktops, documents,
// pictures, start menus), a folder that holds one of them, or a folder
// inside the Windows folder.
bool IsSystemFolderOrAbove(const std::wstring& folder);
// DeleteFolderRecursive of DeletableFolder (in its long form with the flag);
// false when the folder is refused.
bool DeleteFolderRec(bool longPath, const std::wstring& folder);
