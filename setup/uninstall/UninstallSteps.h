#pragma once
// The steps of Uninstall.exe: what the installer put on the machine, and how
// each piece is taken off again. The install folder is the folder the
// uninstaller runs from; nothing is removed that does not belong to it.
#include <windows.h>
#include <string>
#include <vector>

class XContainedFolder;

namespace uninst {

// What a run did, for the closing message and the exit code.
struct Report {
    std::vector<std::wstring> scheduled;  // in use: removed when Windows restarts
    std::vector<std::wstring> kept;       // listed, but a link, a hard link or not removable
    bool folderKept = false;              // the install folder holds files the package did not bring
};

// The bounds of a name in the file list: no package file lies deeper or has a
// longer name, and they keep the work of a removal in proportion to the
// list's size.
constexpr size_t kMaxListedParts = 32;          // folders and the file name
constexpr size_t kMaxListedNameLength = 4096;   // characters

// A name within those bounds (and not empty).
bool IsListableName(const std::wstring& name);

// The relative paths of the package's files (Uninstall.files: UTF-8, one
// path per line, '\' separators). Lines that could leave the folder (absolute,
// "..", streams, devices) or lie beyond the bounds above are dropped. False
// when the file cannot be read.
bool ReadFileList(const std::wstring& path, std::vector<std::wstring>* names);

// Closes the running program as the installer does: the tray window, then
// the program's windows, each asked with WM_CLOSE; then waits a few seconds
// for programs started from the install folder to end, asking the message
// loop of each one whose windows lie on another desktop to end (WM_QUIT to
// its threads). The name of what is still running, or empty when nothing is.
std::wstring CloseRunningProgram(const std::wstring& installFolder);

// Deletes the listed files (except `skip`, the running uninstaller) and then
// the listed files' folders that are empty, deepest first, inside the install
// folder only (SetupSafeFiles.h). A file in use is scheduled for removal at
// restart under its final path, while it is still inside the folder.
void RemoveListedFiles(const XContainedFolder& installFolder, const std::vector<std::wstring>& names,
                       const std::wstring& skip, Report* report);

// The registry entries of the installation: App Paths, ProgramFolder,
// AutoReport, the uninstall entry and the "language" values (64-bit view, as
// the installer writes them), the program's Run value, and the user's
// settings key when `removeSettings`. Machine-wide entries are removed only
// while they name this install folder (or `uninstaller`, the running
// Uninstall.exe), so a removal never takes the entries of another
// installation.
void RemoveRegistryEntries(const std::wstring& installFolder, const std::wstring& uninstaller, bool removeSettings);

// The start-menu group's and the desktop's shortcuts, in their English and
// Korean forms, that point into the install folder; the group folder when it
// is empty afterwards.
void RemoveShortcuts(const std::wstring& installFolder, Report* report);

}  // namespace uninst
