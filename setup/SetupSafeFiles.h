#pragma once
// File operations of the elevated program inside one folder (the install
// folder, or a folder being deleted). Every target is opened without
// following a link in its last part (FILE_FLAG_OPEN_REPARSE_POINT) and the
// opened handle is checked before anything is written or deleted through it:
// its final path lies inside the folder (a junction or link in a parent part
// leads elsewhere), a file has one name only (a hard link shares its data
// with a file outside), and nothing is written through a reparse point. The
// checks are made on the handle that is then used, so nothing can be swapped
// between check and use.
#include <windows.h>
#include <string>
#include <vector>
#include "foundation/XOwners.h"

// The final path of an open handle without the "\\?\" prefix ("C:\..." or
// "\\server\share\..."); empty on failure.
std::wstring FinalPathOfHandle(HANDLE handle);
// Path texts equal without regard to case (as the file system compares names).
bool IsSamePathText(const std::wstring& a, const std::wstring& b);
// True when `path` lies below `folder` (both without a trailing '\'),
// compared without regard to case.
bool IsPathBelow(const std::wstring& path, const std::wstring& folder);

// The folder as the file system reaches it, without a trailing '\': the final
// path of the nearest existing folder above it (a junction, folder link,
// SUBST or mapped drive on the way followed) with the rest of the path after
// it; its own last part is kept as named (in its long form), never followed
// (a file's path resolves the same way).
// Resolved once where the folder is chosen (the installer's folder when the
// installation starts, the uninstaller's when it starts), and given to
// XContainedFolder::Open. Empty for a relative path or when nothing above it
// can be opened.
std::wstring ResolveFolderPath(const std::wstring& folder);

// An existing folder, held open (it cannot be renamed or replaced while held)
// and checked: not a reparse point, and its final path is the one expected.
class XContainedFolder {
public:
    // Opens `folder` as given. Its final path must be `resolved` (what
    // ResolveFolderPath gave when the folder was chosen; a folder reached
    // through a link above it is then taken, and one moved or swapped since
    // is not); with `resolved` empty, its own path (no link or junction on
    // the way to it). With `forRemoval` the folder is held with delete access
    // (when nobody else keeps that from it), for CloseAndRemoveIfEmpty.
    bool Open(const std::wstring& folder, bool forRemoval = false, const std::wstring& resolved = std::wstring());
    // Opens `folder` as Open does, first making it and the folders missing
    // above it when it is not there: from the nearest folder above it that
    // is, held while they are made (CreateContainedFolder) and checked like
    // the folder itself: its final path must be what `resolved` gives for it
    // (a link above that was followed when the folder was chosen is followed
    // again; one put on the way since leads elsewhere and takes nothing).
    bool CreateAndOpen(const std::wstring& folder, const std::wstring& resolved = std::wstring());
    bool IsOpen() const { return static_cast<bool>(handle_); }
    HANDLE Handle() const { return handle_.get(); }
    // The folder's final path, without a trailing '\'.
    const std::wstring& Path() const { return path_; }
    // The handle's final path lies below the folder.
    bool Holds(HANDLE handle) const;
    // Lets the folder go and deletes it when it is empty (through its own
    // handle, so a folder put in its place is not touched).
    bool CloseAndRemoveIfEmpty();
    void Close() { handle_.reset(); }

private:
    // Holds the folder at `path`, opened with `flags`, when it is a folder, no
    // reparse point and its final path is `expected`. *openError (when given)
    // is the open's error, 0 when it opened.
    bool Hold(const std::wstring& path, DWORD flags, bool forRemoval, const std::wstring& expected,
              DWORD* openError = nullptr);

    XHandle handle_;
    std::wstring path_;
};

enum class ContainedResult {
    ok,       // done
    missing,  // no such file
    inUse,    // held or running: it cannot go now
    refused,  // a link, a hard link, a folder or a path outside: left alone
    failed,   // any other failure
};

// Creates `path` or truncates the plain file there, for writing, inside the
// folder. A file created through a link outside is removed again at once.
// Null with *error set (ERROR_ACCESS_DENIED for a refused target).
HANDLE OpenContainedForWrite(const XContainedFolder& folder, const std::wstring& path, DWORD* error);
// Renames a plain file inside the folder to `newPath` (which must not exist).
bool RenameContainedFile(const XContainedFolder& folder, const std::wstring& path, const std::wstring& newPath);
// Deletes a file inside the folder (a read-only one too). A reparse point
// that is a file is removed as the link itself.
ContainedResult DeleteContainedFile(const XContainedFolder& folder, const std::wstring& path);
// A plain file (not a link, one name only, not a folder) inside the folder;
// checked on a handle that asks only for attributes, so a file that another
// program holds can be checked too.
bool IsContainedPlainFile(const XContainedFolder& folder, const std::wstring& path);
// Removes a folder inside the folder when it is empty and not a link.
bool RemoveContainedFolderIfEmpty(const XContainedFolder& folder, const std::wstring& path);

// Opens a plain file inside the folder for reading. Others may read it while
// it is open, but not change, rename or delete it. Null when it is no plain
// file inside the folder.
HANDLE OpenContainedForRead(const XContainedFolder& folder, const std::wstring& path);
// Marks a plain file inside the folder for deletion when Windows restarts
// (MOVEFILE_DELAY_UNTIL_REBOOT), under the final path of the handle it was
// checked on, which stays open until it is marked; a file that another
// program holds can be marked too. The marked path, or empty when the file is
// no plain file inside the folder or cannot be marked.
std::wstring ScheduleContainedFileRemoval(const XContainedFolder& folder, const std::wstring& path);
// Marks the held folder for removal when Windows restarts (Windows removes
// it then only when it is empty), under its handle's final path. False when
// that is no longer the folder's path or it cannot be marked.
bool ScheduleContainedFolderRemoval(const XContainedFolder& folder);

// Creates the folders of `relative` (parts separated by '\') below the
// folder one by one, each by its name inside the held folder above it (not
// by a path, which could lead elsewhere by then); each part that exists must
// be a real folder inside, and is held while the next is made, so nothing is
// created through a link.
bool CreateContainedFolder(const XContainedFolder& folder, const std::wstring& relative);

// The entries of an open folder ("." and ".." left out), read through its
// handle.
struct XFolderEntry {
    std::wstring name;
    DWORD attributes = 0;
};
bool ListFolderEntries(HANDLE folder, std::vector<XFolderEntry>& entries);
