#include "foundation/CDirChangeMonitor.h"
#include "foundation/XTrace.h"
#include "foundation/XPathUtil.h"
#include <atomic>

UINT RegisterDirChangeMonitorMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"WM_DIRECTORY_CHANGE_MONITOR");
    return msg;
}

int NextDirChangeMonitorId() {
    static std::atomic<int> counter{0};
    return ++counter;
}

namespace {

HANDLE OpenFolderForWatch(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
}

int64_t FileSizeOrMinusOne(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size{};
    BOOL ok = ::GetFileSizeEx(h, &size);
    ::CloseHandle(h);
    return ok ? size.QuadPart : -1;
}

// A closed handle completes the armed read with 995 on Windows, 745 on some
// versions and 676 on Wine.
constexpr DWORD kNotifyCleanup = 745;
constexpr DWORD kWineNotifyCleanup = 676;
bool IsAbortError(DWORD error) {
    return error == ERROR_OPERATION_ABORTED || error == kNotifyCleanup || error == kWineNotifyCleanup;
}

const wchar_t* ActionName(uint32_t action) {
    switch (action) {
    case FILE_ACTION_ADDED: return L"FILE_ACTION_ADDED";
    case FILE_ACTION_REMOVED: return L"FILE_ACTION_REMOVED";
    case FILE_ACTION_MODIFIED: return L"FILE_ACTION_MODIFIED";
    case FILE_ACTION_RENAMED_OLD_NAME: return L"FILE_ACTION_RENAMED_OLD_NAME";
    case FILE_ACTION_RENAMED_NEW_NAME: return L"FILE_ACTION_RENAMED_NEW_NAME";
    default: return L"err";
    }
}

}  // namespace

CDirChangeMonitor::~CDirChangeMonitor() { Stop(); }

bool CDirChangeMonitor::Start(HWND owner, const std::wstring& path) {
    if (!path.empty() && path == path_) return true;
    // Such a path names several folders at once; it is never watched.
    if (path.size() > 1 && path.find(L'|', 1) != std::wstring::npos) return true;
    if (path.empty()) {
        Stop();
        return true;
    }
    Stop();
    std::wstring opened = path;
    HANDLE dir = OpenFolderForWatch(opened);
    if (dir == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND) {
        opened = ToLongPath(path);
        dir = OpenFolderForWatch(opened);
    }
    if (dir == INVALID_HANDLE_VALUE) return false;
    dir_ = dir;
    path_ = opened;  // Notify builds full paths from it while the read is armed
    owner_ = owner;
    if (!ReadChanges(dir)) return false;  // ReadChanges stopped and closed it
    return true;
}

void CDirChangeMonitor::Stop() {
    // Cleared first: the aborted read's completion must find the monitor
    // inactive (its error differs between systems: 995 or 676).
    active_ = 0;
    ++generation_;
    if (dir_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(dir_);
        dir_ = INVALID_HANDLE_VALUE;
        ::SleepEx(0, TRUE);
        // The record is ours until the aborted read has completed; wait for it
        // (bounded) so that destruction never frees an OVERLAPPED still in use.
        for (int i = 0; pending_ && i < 100; ++i) ::SleepEx(10, TRUE);
    }
    ov_ = OVERLAPPED{};
    owner_ = nullptr;
    buffer_.reset();
    bufferSize_ = 0;
    path_.clear();
}

bool CDirChangeMonitor::ReadChanges(HANDLE dir) {
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) DWORD[kBufferSize / sizeof(DWORD)]());
        if (!buffer_) {
            Stop();
            return false;
        }
        bufferSize_ = kBufferSize;
    }
    ov_ = OVERLAPPED{};
    ov_.hEvent = reinterpret_cast<HANDLE>(this);  // found again by the routine
    DWORD size = bufferSize_;
    BOOL ok = ::ReadDirectoryChangesW(
        dir, buffer_.get(), bufferSize_, FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION, &size, &ov_,
        &CDirChangeMonitor::CompletionRoutine);
    if (!ok) {
        DWORD err = ::GetLastError();
        XTrace(L"@@rCDirChangeMonitor::ReadChanges() failed (%lu): %ls", err, path_.c_str());
        Stop();
        return false;
    }
    pending_ = true;
    active_ = 1;
    ++generation_;
    return true;
}

void CALLBACK CDirChangeMonitor::CompletionRoutine(DWORD error, DWORD bytes, OVERLAPPED* ov) {
    if (!ov || !ov->hEvent) return;
    auto* self = reinterpret_cast<CDirChangeMonitor*>(ov->hEvent);
    self->pending_ = false;
    self->OnCompletion(error, bytes);
}

CDirChangeMonitor::CompletionKind CDirChangeMonitor::ClassifyCompletion(DWORD error, DWORD bytes) {
    if (error == ERROR_SUCCESS) return bytes ? CompletionKind::Records : CompletionKind::Overflow;
    // Windows reports a full buffer as success with 0 bytes, Wine as 1022.
    if (error == ERROR_NOTIFY_ENUM_DIR) return CompletionKind::Overflow;
    // The folder went away, or the read was cancelled / the handle closed.
    if (error == ERROR_ACCESS_DENIED || IsAbortError(error)) return CompletionKind::Stop;
    return CompletionKind::Rearm;
}

void CDirChangeMonitor::OnCompletion(DWORD error, DWORD bytes) {
    if (!active_) return;
    // The owner's handler may stop or restart the monitor during any notice:
    // the buffer may then be gone and a new read armed on the record.
    const uint32_t generation = generation_;
    switch (ClassifyCompletion(error, bytes)) {
    case CompletionKind::Records:
        HandleRecords(bytes, generation);
        break;
    case CompletionKind::Overflow:
        Notify(0, std::wstring(), 0);
        break;
    case CompletionKind::Stop:
        StopOnError(error);
        return;
    case CompletionKind::Rearm:
        XTrace(L"@@rCDirChangeMonitor: read failed (%lu), re-armed: %ls", error, path_.c_str());
        break;
    }
    // Re-arm only the read that completed, never on top of a restart's read.
    if (generation == generation_ && active_ && dir_ != INVALID_HANDLE_VALUE) ReadChanges(dir_);
}

void CDirChangeMonitor::HandleRecords(DWORD bytes, uint32_t generation) {
    const auto* base = reinterpret_cast<const uint8_t*>(buffer_.get());
    DWORD offset = 0;
    for (;;) {
        if (offset + offsetof(FILE_NOTIFY_INFORMATION, FileName) > bytes) break;
        const auto* rec = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
        uint32_t action = rec->Action;
        if (action >= FILE_ACTION_ADDED && action <= FILE_ACTION_RENAMED_NEW_NAME) {
            std::wstring name(rec->FileName, rec->FileNameLength / sizeof(wchar_t));
            std::wstring full = CombinePath(path_, name, L'\\');
            DWORD attrs = ::GetFileAttributesW(full.c_str());
            bool isFolder = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
            if (!isFolder) {
                if (action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME) lastRemoved_ = name;
                else if (action == FILE_ACTION_ADDED || action == FILE_ACTION_RENAMED_NEW_NAME) lastAdded_ = name;
                Notify(action, name, FileSizeOrMinusOne(full));
                if (generation != generation_) return;  // stopped or restarted: the buffer is not ours
            }
        }
        if (rec->NextEntryOffset == 0) break;
        offset += rec->NextEntryOffset;
        if (offset >= bytes) break;
    }
}

void CDirChangeMonitor::StopOnError(DWORD error) {
    // A watch that ends on its own says so: the trace gets the reason, and the
    // owner a rescan notice, since changes after this point are not reported.
    XTrace(L"@@rCDirChangeMonitor: watch ended (%lu): %ls", error, path_.c_str());
    HWND owner = owner_;
    Stop();
    if (owner && !IsAbortError(error)) {
        owner_ = owner;
        Notify(0, std::wstring(), 0);
        owner_ = nullptr;
    }
}

LRESULT CDirChangeMonitor::Notify(uint32_t action, const std::wstring& name, int64_t size) {
    static std::atomic<int> running{0};
    DirChangeInfo info;
    info.action = action;
    if (action || !name.empty()) {
        info.path = CombinePath(path_, name, L'\\');
        info.size = size;
    } else {
        info.rescan = 1;
    }
    XTrace(L"CDirChangeMonitor::Notify()-%d, %ls, %ls ", ++running, ActionName(action), name.c_str());
    return ::SendMessageW(owner_, RegisterDirChangeMonitorMessage(), static_cast<WPARAM>(id),
                          reinterpret_cast<LPARAM>(&info));
}
