#pragma once
// Extraction of the product archive (the 7z region of the setup program's own
// file) into the install folder on a worker thread. The thread never touches
// the user interface: it asks the setup window for every target path and
// reports through five registered messages.
#include <windows.h>
#include <cstdint>
#include <string>
#include "foundation/XFileWriteStream.h"
#include "setup/XHandover.h"
#include "setup/SetupSafeFiles.h"

// Registered "WM_EXTRACT_" message ids (registered on first use). Every
// pointer in them is recorded in the window's XHandover first; the window
// ignores a message whose pointers it does not find there.
struct SExtractMessages {
    UINT openFile;      // sent: wParam entry name, lParam proposed path; answer path, "" skip, NULL keep
    UINT cantOpenFile;  // sent: wParam target path; answer IDRETRY, IDIGNORE, IDCANCEL or IDABORT
    UINT setExitCode;   // sent: wParam exit code (1 after a skipped file, 2 after a cancel)
    UINT progress;      // posted: wParam done, lParam total (scaled to fit 31 bits)
    UINT completed;     // posted last: wParam result, lParam path copy (free(); empty when none, or when
                        // memory was too short for it: a success then ends as out of memory, 258)
};
const SExtractMessages& ExtractMessages();

// Extraction results.
enum : int {
    kExtractOk = 0,
    kExtractFolderFailed = 1,
    kExtractOpenFailed = 2,  // the user cancelled
    kExtractWriteFailed = 3,
    kExtractSdkBase = 256,  // + the LZMA SDK's result code
};

struct SExtractThreadParam {
    HWND window = nullptr;
    HANDLE thread = nullptr;
    std::wstring archivePath;
    uint32_t offset = 0;  // 0: the whole file is the archive
    uint32_t size = 0;
    std::wstring installFolder;     // ends with '\'
    XHandover* handover = nullptr;  // the window's
    // An empty text made (and handed over) before the thread starts: the
    // completion carries it when the last path cannot be copied.
    wchar_t* emptyPath = nullptr;
};

// The file write stream of the extraction: asks the window for targets,
// moves a file in the way aside and puts it back when the new one fails.
// Every folder and file it makes, moves or deletes lies inside the install
// folder (SetupSafeFiles.h): a target reached through a link, a junction or
// a hard link is refused like a file that cannot be opened.
class XExtractSink : public XFileWriteStream {
public:
    // The install folder is resolved here, once (ResolveFolderPath): a folder
    // reached through a junction or a SUBST or mapped drive is taken as it
    // is reached now, and one that leads elsewhere by the time it is opened
    // takes nothing.
    XExtractSink(HWND window, std::wstring installFolder, XHandover* handover = nullptr)
        : window_(window),
          folder_(std::move(installFolder)),
          resolved_(ResolveFolderPath(folder_)),
          handover_(handover) {}
    ~XExtractSink() override;

    // Creates install folder + name with all missing parents.
    bool CreateFolder(const std::wstring& entryName, std::wstring* path);
    // Opens the entry's target for writing. True with an empty path when the
    // entry is skipped; false when the user cancelled.
    bool OpenFile(const std::wstring& entryName, std::wstring* path);
    // Closes the written file with its time and attributes (0: none given);
    // the moved-aside original is deleted only now (a running program's
    // stays as ".N.tmp").
    bool FinishFile(const FILETIME* lastWriteTime, DWORD attributes = 0);
    // Removes the partial file and moves the original back.
    void AbandonFile();

    HWND Window() const { return window_; }

private:
    // Opens the install folder as the folder every target must lie in; with
    // `create`, made first when it is missing, part by part below the
    // nearest held folder above it (XContainedFolder::CreateAndOpen).
    bool OpenInstallFolder(bool create);
    // Creates the target's parent folder when it lies inside.
    void CreateParentOf(const std::wstring& target);
    bool OpenTarget();
    void MoveAside();
    void RestoreOriginal();
    // SendMessageW with its pointers recorded in the handover for the call.
    LRESULT SendWithPointers(UINT message, const wchar_t* first, const wchar_t* second);

    HWND window_;
    std::wstring folder_;
    std::wstring resolved_;  // the install folder as the file system reached it at the start
    XContainedFolder installFolder_;
    std::wstring target_;
    std::wstring movedAside_;
    XHandover* handover_;
    bool opened_ = false;  // target_ was opened (and may hold a partial file)
};

// Entry names that stay inside the install folder: relative, without drive,
// device, stream or ".." parts.
bool IsSafeEntryName(const std::wstring& name);
// Done and total bytes as the 31-bit pair that is posted; an empty archive
// shows complete.
void ScaleProgress(uint64_t done, uint64_t total, WPARAM* wParam, LPARAM* lParam);

class XLangTable;
// The text "OnFailed" shows for a result: results 1 to 6 are the language
// texts of section INSTALLER (ERR_CANT_CREATE_FOLDER, ERR_CANT_OPEN_FILE,
// ERR_CANT_WRITE_FILE, ERR_BROKEN_ARCHIVE, ERR_CRC_ERROR, ERR_NOT_ENOUGH_MEM)
// with "${str1}" replaced by the path, every other result "ERROR:0x%x".
std::wstring GetExtractErrorText(int result, const std::wstring& path, XLangTable& table);

// Runs the whole extraction on the calling thread (the worker's body).
int ExtractArchive(XExtractSink& sink, const std::wstring& archivePath, uint32_t offset, uint32_t size,
                   std::wstring* lastPath);
// Starts the worker; false when no thread (or its completion text) could be
// had.
bool StartExtractThread(HWND window, const std::wstring& archivePath, uint32_t offset, uint32_t size,
                        const std::wstring& installFolder, XHandover* handover);
DWORD WINAPI ExtractThreadProc(void* param);
