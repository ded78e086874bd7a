// Extraction thread: the archive window over the setup program's own file,
// the per-entry loop over the LZMA SDK's 7z reader, targets asked of the
// window, files in the way moved aside and restored on failure.
#include "setup/XExtract.h"
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileReadStream.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XTrace.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
}

// RegisterWindowMessageW hands out the same number for the same text in every thread and process,
// so the window and the extraction thread agree on these messages. The static is filled once, on
// the first call.
const SExtractMessages& ExtractMessages() {
    static const SExtractMessages messages = {
        ::RegisterWindowMessageW(L"WM_EXTRACT_OPEN_FILE"),     ::RegisterWindowMessageW(L"WM_EXTRACT_CANT_OPEN_FILE"),
        ::RegisterWindowMessageW(L"WM_EXTRACT_SET_EXIT_CODE"), ::RegisterWindowMessageW(L"WM_EXTRACT_PROGRESS"),
        ::RegisterWindowMessageW(L"WM_EXTRACT_COMPLETED"),
    };
    return messages;
}

namespace {
// Size of the lookahead buffer through which the SDK reads the archive.
constexpr size_t kLookAhead = 16384;
// The attribute bits SetFileAttributesW takes; archives made on Linux add
// 0x8000 and the Unix mode in the high 16 bits.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool Exists(const std::wstring& path) {
    return FoundationSeams().getFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns the text before the last slash or backslash: "a\b\c.txt" gives "a\b", and a name with
// neither gives an empty text.
std::wstring ParentOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The archive as the SDK sees it: a window [start, start + size) of the file.
struct ArchiveWindow {
    ISeekInStream vt;
    XFileReadStream* file;
    int64_t start;
    int64_t size;
};

// Reads are clipped to the window. Example: start 1000, size 500, file position 1400 leaves 100
// bytes, so a request for 4096 bytes returns 100. At or past the end the request becomes 0, and
// the SDK sees a read of zero bytes, which is its end of stream.
SRes ArchiveStreamRead(ISeekInStreamPtr p, void* buffer, size_t* size) {
    auto* w = Z7_container_of(p, ArchiveWindow, vt);
    const int64_t left = w->start + w->size - w->file->Tell();
    int64_t want = static_cast<int64_t>(*size);
    if (want > left) want = left > 0 ? left : 0;  // reads end at the window's end
    int64_t got = 0;
    if (want > 0 && !w->file->Read(buffer, want, &got)) {
        *size = 0;
        return SZ_ERROR_READ;
    }
    *size = static_cast<size_t>(got);
    return SZ_OK;
}

// Positions the SDK passes in and gets back are relative to the window's start; the file itself is
// moved to start + relative.
SRes ArchiveStreamSeek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    auto* w = Z7_container_of(p, ArchiveWindow, vt);
    int64_t relative;
    switch (origin) {
    case SZ_SEEK_SET: relative = *pos; break;
    case SZ_SEEK_CUR: relative = w->file->Tell() - w->start + *pos; break;
    // Example: size 500 with *pos -10 gives 490, so the file goes to start + 490.
    case SZ_SEEK_END: relative = w->size + *pos; break;
    default: relative = 0; break;
    }
    // Nothing outside the window: a damaged archive must not read the data
    // zip or the program image as archive bytes.
    if (relative < 0 || relative > w->size) return SZ_ERROR_READ;
    // The seek must land exactly where asked, or the call fails.
    if (w->file->Seek(w->start + relative) != w->start + relative) return SZ_ERROR_READ;
    *pos = relative;
    return SZ_OK;
}

// A request for zero bytes returns null without calling malloc.
void* SdkAlloc(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
void SdkFree(ISzAllocPtr, void* address) { std::free(address); }
const ISzAlloc kSdkAlloc = {SdkAlloc, SdkFree};

// An optional per-file value: defined for entry i, with its value table there.
template <typename Table>
bool HasValue(const Table& table, UInt32 i) {
    // Vals is null when no entry in the archive has this property, so the bit is tested only when
    // the table exists.
    return table.Vals && SzBitWithVals_Check(&table, i);
}

// Device names count with any extension and with trailing spaces. "con.txt" gives "CON" and "com1
// .log" gives "COM1", both true; "COM0" and "COM10" are false.
bool IsDeviceName(const std::wstring& part) {
    std::wstring base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(towupper(c));
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" || base == L"CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}
}  // namespace

// Refuses an empty name, one that starts at the root, any colon (a drive or an alternate stream),
// any ".." part and any part that is a device name. Forward slashes count as separators, so
// "bin/../../x" fails at its first "..".
bool IsSafeEntryName(const std::wstring& name) {
    const std::wstring n = SlashesToBackslashes(name);
    if (n.empty() || n[0] == L'\\' || n.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = n.find(L'\\', start);
        const std::wstring part = n.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part == L".." || IsDeviceName(part)) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

// A total of 0 reports 1 of 1, a full bar. Larger values are halved together until the total fits
// in 31 bits, which keeps the ratio: 6442450944 is halved twice, to 1610612736.
void ScaleProgress(uint64_t done, uint64_t total, WPARAM* wParam, LPARAM* lParam) {
    if (total == 0) done = total = 1;
    while (total > 0x7FFFFFFFull) {
        total >>= 1;
        done >>= 1;
    }
    *wParam = static_cast<WPARAM>(done);
    *lParam = static_cast<LPARAM>(total);
}

// A file still open at destruction is treated as failed: it is removed, and the original it
// displaced is put back.
XExtractSink::~XExtractSink() {
    if (IsOpen()) AbandonFile();
}

// The install folder is opened once and then reused. With `create` set, the folder is made first
// when it is missing.
bool XExtractSink::OpenInstallFolder(bool create) {
    if (installFolder_.IsOpen()) return true;
    return create ? installFolder_.CreateAndOpen(folder_, resolved_) : installFolder_.Open(folder_, false, resolved_);
}

// Only a parent inside the install folder is created, and it is named relative to that folder.
// Root "C:\App" with target "C:\App\bin\x.dll" gives "bin", since the +1 skips the backslash. A
// target outside the root gets no folders made.
void XExtractSink::CreateParentOf(const std::wstring& target) {
    std::wstring root = SlashesToBackslashes(folder_);
    RemoveEndBS(root);
    const std::wstring parent = ParentOf(SlashesToBackslashes(target));
    if (IsPathBelow(parent, root)) {
        if (OpenInstallFolder(true)) CreateContainedFolder(installFolder_, parent.substr(root.size() + 1));
    } else if (IsSamePathText(parent, root)) {
        OpenInstallFolder(true);
    }
}

bool XExtractSink::CreateFolder(const std::wstring& entryName, std::wstring* path) {
    const std::wstring name = SlashesToBackslashes(entryName);
    *path = PathJoin(folder_, name);
    return OpenInstallFolder(true) && CreateContainedFolder(installFolder_, name);
}

bool XExtractSink::OpenTarget() {
    // Any file still open from before is closed first.
    Close();
    // This is the error reported when the install folder itself cannot be opened.
    DWORD error = ERROR_PATH_NOT_FOUND;
    const HANDLE h = OpenInstallFolder(false) ? OpenContainedForWrite(installFolder_, target_, &error) : nullptr;
    // A missing write buffer closes the new handle and reports ERROR_NOT_ENOUGH_MEMORY. The error
    // is also set as the thread's last error.
    if (!h || !buffer_) {
        if (h) ::CloseHandle(h);
        lastError_ = h ? ERROR_NOT_ENOUGH_MEMORY : error;
        ::SetLastError(lastError_);
        return false;
    }
    file_ = h;
    ownsHandle_ = true;
    path_ = target_;
    lastError_ = 0;
    // Marks the target as made by this sink, so AbandonFile may delete it.
    opened_ = true;
    return true;
}

// Renames an existing target to the first free name from target.1.tmp to target.99.tmp. A
// candidate that already exists is deleted and the next number is tried: with "x.dll.1.tmp"
// present, the rename goes to "x.dll.2.tmp". A failed rename leaves movedAside_ empty.
void XExtractSink::MoveAside() {
    movedAside_.clear();
    if (!Exists(target_) || !OpenInstallFolder(false)) return;
    for (int n = 1; n <= 99; ++n) {
        const std::wstring candidate = target_ + L"." + std::to_wstring(n) + L".tmp";
        if (Exists(candidate)) {
            DeleteContainedFile(installFolder_, candidate);
            continue;
        }
        // A link or hard link in the way is not moved: the open refuses it.
        if (RenameContainedFile(installFolder_, target_, candidate)) movedAside_ = candidate;
        return;
    }
}

void XExtractSink::RestoreOriginal() {
    if (movedAside_.empty()) return;
    // Replaces whatever stands at the target. If the move fails, movedAside_ is kept and the
    // original stays under its temporary name.
    if (::MoveFileExW(movedAside_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) movedAside_.clear();
}

// SendMessageW returns only after the window has handled the message, so both texts are recorded
// in the handover for exactly that span and no longer.
LRESULT XExtractSink::SendWithPointers(UINT message, const wchar_t* first, const wchar_t* second) {
    if (handover_) {
        handover_->Give(first);
        if (second) handover_->Give(second);
    }
    const LRESULT answer =
        ::SendMessageW(window_, message, reinterpret_cast<WPARAM>(first), reinterpret_cast<LPARAM>(second));
    if (handover_) {
        handover_->Take(first);
        if (second) handover_->Take(second);
    }
    return answer;
}

bool XExtractSink::OpenFile(const std::wstring& entryName, std::wstring* path) {
    const SExtractMessages& m = ExtractMessages();
    const std::wstring name = SlashesToBackslashes(entryName);
    target_ = PathJoin(folder_, name);
    // The window gets the entry name and the proposed full path. Its answer is null to keep the
    // proposal, another target to use instead, or an empty text to skip the file.
    const auto* answer = reinterpret_cast<const wchar_t*>(SendWithPointers(m.openFile, name.c_str(), target_.c_str()));
    if (answer) {
        target_ = answer;  // copied at once: the window reuses its text
        if (target_.empty()) {
            path->clear();
            return true;
        }
        // Parent folders are made here only for a target the window named; the default target's
        // parent is not created in this step.
        CreateParentOf(target_);
    }
    // The original is moved aside before the open, so the new file is created under the target
    // name while the old one waits under its .N.tmp name.
    MoveAside();
    for (;;) {
        if (OpenTarget()) break;
        const LRESULT button = SendWithPointers(m.cantOpenFile, target_.c_str(), nullptr);
        // Retry opens the file again. Every other answer first puts the original back.
        if (button == IDRETRY) continue;
        RestoreOriginal();
        if (button == IDIGNORE) {
            ::SendMessageW(window_, m.setExitCode, 1, 0);
            path->clear();
            return true;
        }
        // IDCANCEL, IDABORT and anything else stop the installation.
        ::SendMessageW(window_, m.setExitCode, 2, 0);
        *path = target_;
        return false;
    }
    *path = target_;
    return true;
}

bool XExtractSink::FinishFile(const FILETIME* lastWriteTime, DWORD attributes) {
    // The attributes go through the checked handle, before it is closed.
    if (!FlushBuffer()) {
        AbandonFile();
        return false;
    }
    if (attributes) {
        FILE_BASIC_INFO basic{};
        // The zero times in FILE_BASIC_INFO leave the file's times unchanged, so only the
        // attributes change here.
        basic.FileAttributes = attributes;
        ::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic);
    }
    if (!Close(lastWriteTime)) {
        AbandonFile();
        return false;
    }
    // The original goes only now that its replacement is complete; a running
    // program cannot be deleted and stays behind under its ".N.tmp" name.
    opened_ = false;
    // The finished file no longer counts as this sink's to delete. Only now is the moved-aside
    // original removed.
    if (!movedAside_.empty()) DeleteContainedFile(installFolder_, movedAside_);
    movedAside_.clear();
    return true;
}

void XExtractSink::AbandonFile() {
    Close();
    // Only a file this sink opened is deleted; a target that was never opened is left alone.
    if (opened_) DeleteContainedFile(installFolder_, target_);
    opened_ = false;
    RestoreOriginal();
}

int ExtractArchive(XExtractSink& sink, const std::wstring& archivePath, uint32_t offset, uint32_t size,
                   std::wstring* lastPath) {
    // The SDK's CRC table is built once per process, even when extractions run on several threads.
    static std::once_flag crcOnce;
    std::call_once(crcOnce, [] { CrcGenerateTable(); });

    XFileReadStream file;
    if (!file.Open(archivePath.c_str())) return kExtractSdkBase + SZ_ERROR_READ;
    ArchiveWindow window{{ArchiveStreamRead, ArchiveStreamSeek}, &file, 0, 0};
    // A non-zero offset selects the archive embedded in the file at offset through offset + size.
    // Offset 0 takes the whole file.
    if (offset != 0) {
        window.start = offset;
        window.size = size;
    } else {
        window.size = file.GetSize();
    }
    if (file.Seek(window.start) != window.start) return kExtractSdkBase + SZ_ERROR_READ;

    CLookToRead2 look;
    LookToRead2_CreateVTable(&look, False);
    look.buf = static_cast<Byte*>(std::malloc(kLookAhead));
    if (!look.buf) return kExtractSdkBase + SZ_ERROR_MEM;
    look.bufSize = kLookAhead;
    look.realStream = &window.vt;
    LookToRead2_INIT(&look);

    CSzArEx db;
    SzArEx_Init(&db);
    Byte* out = nullptr;
    size_t outSize = 0;
    // out, outSize and blockIndex carry the SDK's last decoded block from one SzArEx_Extract call
    // to the next, so files in the same solid block are not decoded again. out is freed once, at
    // the end.
    UInt32 blockIndex = 0xFFFFFFFF;
    std::vector<UInt16> nameBuf;
    int result = kExtractOk;

    SRes res = SzArEx_Open(&db, &look.vt, &kSdkAlloc, &kSdkAlloc);
    // SDK error codes are returned offset by kExtractSdkBase, which keeps them apart from the
    // sink's own results.
    if (res != SZ_OK) result = kExtractSdkBase + res;
    // The reader leaves a table it found no property for unset: an archive
    // that lists files without names (or sizes) is damaged, not readable.
    // Times and attributes are optional and looked at through HasValue.
    else if (db.NumFiles > 0 && (!db.FileNameOffsets || !db.FileNames || !db.UnpackPositions || !db.IsDirs))
        result = kExtractSdkBase + SZ_ERROR_ARCHIVE;

    // len counts the terminating zero. The buffer only grows, and a failed resize returns false
    // instead of throwing. The name is stored without the zero, and a length of 0 gives an empty
    // name.
    auto nameOf = [&](UInt32 i, std::wstring* name) {
        const size_t len = SzArEx_GetFileNameUtf16(&db, i, nullptr);
        try {
            if (len > nameBuf.size()) nameBuf.resize(len);
        } catch (...) {
            return false;
        }
        SzArEx_GetFileNameUtf16(&db, i, nameBuf.data());
        name->assign(reinterpret_cast<const wchar_t*>(nameBuf.data()), len ? len - 1 : 0);
        return true;
    };

    uint64_t total = 0;
    if (result == kExtractOk) {
        // The sum of all unpacked sizes is the 100% mark of the progress.
        for (UInt32 i = 0; i < db.NumFiles; ++i) total += SzArEx_GetFileSize(&db, i);
        // Every name is checked before the window is asked about any: an
        // archive that would write outside the install folder is refused
        // before anything is written.
        std::wstring name;
        for (UInt32 i = 0; i < db.NumFiles && result == kExtractOk; ++i) {
            if (!nameOf(i, &name)) result = kExtractSdkBase + SZ_ERROR_MEM;
            else if (!IsSafeEntryName(name)) result = kExtractSdkBase + SZ_ERROR_ARCHIVE;
        }
    }

    uint64_t done = 0;
    const SExtractMessages& m = ExtractMessages();
    for (UInt32 i = 0; result == kExtractOk && i < db.NumFiles; ++i) {
        std::wstring name;
        if (!nameOf(i, &name)) {
            result = kExtractSdkBase + SZ_ERROR_MEM;
            break;
        }
        // Folders are made directly; only files are decoded.
        const bool isDir = SzArEx_IsDir(&db, i);
        size_t at = 0, got = 0;
        if (!isDir) {
            // The file's bytes are the `got` bytes at out + at in the decoded block.
            res = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &out, &outSize, &at, &got, &kSdkAlloc, &kSdkAlloc);
            if (res != SZ_OK) {
                result = kExtractSdkBase + res;
                break;
            }
        }
        std::wstring path;
        if (isDir) {
            // On failure, lastPath names the folder for the error text.
            if (!sink.CreateFolder(name, &path)) {
                *lastPath = path;
                result = kExtractFolderFailed;
                break;
            }
        } else {
            if (!sink.OpenFile(name, &path)) {
                *lastPath = path;
                result = kExtractOpenFailed;
                break;
            }
            // An empty path means the window skipped the file or the user chose Ignore. Nothing is
            // written, but progress still counts the file.
            if (!path.empty()) {
                FILETIME time{};
                const bool hasTime = HasValue(db.MTime, i);
                if (hasTime) {
                    time.dwLowDateTime = db.MTime.Vals[i].Low;
                    time.dwHighDateTime = db.MTime.Vals[i].High;
                }
                // A failed write abandons the file: the partial data is deleted and any original
                // is restored.
                if (!sink.Write(out + at, static_cast<int64_t>(got))) {
                    sink.AbandonFile();
                    *lastPath = path;
                    result = kExtractWriteFailed;
                    break;
                }
                DWORD attributes = 0;
                if (HasValue(db.Attribs, i)) {
                    // Example: a Unix entry such as 0x81A48000 masks to 0, so
                    // FILE_ATTRIBUTE_NORMAL is set. 0x81A48021 keeps READONLY and ARCHIVE. An
                    // attribute of 0 means none was recorded, and FinishFile then sets none.
                    attributes = db.Attribs.Vals[i] & kSettableAttributes;
                    if (!attributes) attributes = FILE_ATTRIBUTE_NORMAL;
                }
                if (!sink.FinishFile(hasTime ? &time : nullptr, attributes)) {
                    *lastPath = path;
                    result = kExtractWriteFailed;
                    break;
                }
            }
        }
        *lastPath = path.empty() ? SlashesToBackslashes(name) : path;
        done += SzArEx_GetFileSize(&db, i);
        WPARAM wp;
        LPARAM lp;
        // The progress is posted, so the extraction does not wait for the window to draw it.
        ScaleProgress(done, total, &wp, &lp);
        ::PostMessageW(sink.Window(), m.progress, wp, lp);
    }

    // The decoded block, the archive tables and the lookahead buffer are freed on every path that
    // got past allocating the lookahead buffer.
    std::free(out);
    SzArEx_Free(&db, &kSdkAlloc);
    std::free(look.buf);
    return result;
}

std::wstring GetExtractErrorText(int result, const std::wstring& path, XLangTable& table) {
    static const wchar_t* const kKeys[] = {L"ERR_CANT_CREATE_FOLDER", L"ERR_CANT_OPEN_FILE", L"ERR_CANT_WRITE_FILE",
                                           L"ERR_BROKEN_ARCHIVE",     L"ERR_CRC_ERROR",      L"ERR_NOT_ENOUGH_MEM"};
    // Results 1 to 6 pick a text from the "INSTALLER" section. Any other value becomes "ERROR:0x"
    // followed by its hex, so -1 gives "ERROR:0xffffffff".
    if (result < 1 || result > 6) {
        wchar_t text[32];
        _snwprintf(text, 32, L"ERROR:0x%x", static_cast<unsigned>(result));
        text[31] = 0;
        return text;
    }
    const wchar_t* found = table.GetText(kKeys[result - 1], L"INSTALLER");
    std::wstring text = found ? found : L"";
    // Every "${str1}" is replaced by the path. The search resumes after the inserted path, so a
    // path that itself contains "${str1}" is not expanded again. A key without text gives an empty
    // string.
    for (size_t at = text.find(L"${str1}"); at != std::wstring::npos; at = text.find(L"${str1}", at + path.size()))
        text.replace(at, 7, path);
    return text;
}

// Runs on the extraction thread and owns its record: it copies what it needs, extracts, then
// deletes the record and closes its own thread handle.
DWORD WINAPI ExtractThreadProc(void* param) {
    auto* p = static_cast<SExtractThreadParam*>(param);
    const HWND window = p->window;
    XHandover* handover = p->handover;
    wchar_t* completion = p->emptyPath;
    std::wstring lastPath;
    int result;
    {
        // The sink lives only around the extraction, so a file still open is abandoned before the
        // completion is posted.
        XExtractSink sink(window, p->installFolder, handover);
        result = ExtractArchive(sink, p->archivePath, p->offset, p->size, &lastPath);
    }
    ::CloseHandle(p->thread);
    delete p;
    // The completion always carries a recorded text, since the window acts
    // only on a completion whose pointer it finds in its handover: the copy
    // of the last path, or, when memory is too short for it, the empty text
    // made at the start, and then as a failure.
    if (wchar_t* copy = SetupSeams().duplicatePath(lastPath.c_str())) {
        if (handover) handover->Replace(completion, copy);
        std::free(completion);
        completion = copy;
    } else if (result == kExtractOk) {
        // When there is no memory for the path text, success turns into the SDK's out-of-memory
        // result, posted with the empty text.
        result = kExtractSdkBase + SZ_ERROR_MEM;
    }
    // Once the post succeeds, the window owns the text. If the post fails, the text is taken back
    // from the handover and freed here.
    if (!::PostMessageW(window, ExtractMessages().completed, static_cast<WPARAM>(result),
                        reinterpret_cast<LPARAM>(completion))) {
        if (handover) handover->Take(completion);
        std::free(completion);
    }
    XTrace(L"ExtractThreadProc()-end");
    return 0;
}

bool StartExtractThread(HWND window, const std::wstring& archivePath, uint32_t offset, uint32_t size,
                        const std::wstring& installFolder, XHandover* handover) {
    // The record is handed to the thread, which deletes it. Every failure before the thread starts
    // undoes the allocation and the handover entry here.
    auto* p = new SExtractThreadParam;
    p->window = window;
    p->handover = handover;
    p->archivePath = archivePath;
    p->offset = offset;
    p->size = size;
    p->installFolder = installFolder;
    AddEndBS(p->installFolder);
    // A single zero character, allocated and recorded before the thread exists, so the completion
    // always has a recorded text to carry.
    p->emptyPath = static_cast<wchar_t*>(std::calloc(1, sizeof(wchar_t)));
    if (!p->emptyPath) {
        delete p;
        return false;
    }
    if (handover) handover->Give(p->emptyPath);
    ExtractMessages();  // registered before the thread sends any
    // Started suspended so that the handle is in the record before the
    // thread can close it.
    p->thread = ::CreateThread(nullptr, 0, ExtractThreadProc, p, CREATE_SUSPENDED, nullptr);
    if (!p->thread) {
        if (handover) handover->Take(p->emptyPath);
        std::free(p->emptyPath);
        delete p;
        return false;
    }
    ::ResumeThread(p->thread);
    return true;
}
