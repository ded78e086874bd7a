#pragma once
// Watches one folder (not its subfolders) with overlapped ReadDirectoryChangesW
// and a completion routine: no thread of its own. Completions run on the thread
// that called Start, whenever that thread waits alertably (SleepEx(0, TRUE)).
// Each change reaches the owner window as a sent "WM_DIRECTORY_CHANGE_MONITOR"
// (wParam the monitor id, lParam a DirChangeInfo valid only during the call).
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

// Marks a DirChangeInfo as this monitor's record ('DCMR').
constexpr uint32_t kDirChangeInfoTag = 0x524D4344u;

struct DirChangeInfo {
    uint32_t tag = kDirChangeInfoTag;
    // 0: changes were lost, rescan the folder; else FILE_ACTION_ADDED (1) to
    // FILE_ACTION_RENAMED_NEW_NAME (5).
    uint32_t action = 0;
    std::wstring path;   // folder + "\" + name; empty for action 0
    int64_t size = 0;    // -1 when the file cannot be opened; 0 for action 0
    int32_t rescan = 0;  // 1 for action 0
};

// "WM_DIRECTORY_CHANGE_MONITOR", registered once per process.
UINT RegisterDirChangeMonitorMessage();
// Next id from the process-wide counter; the first monitor gets 1.
int NextDirChangeMonitorId();

class CDirChangeMonitor {
public:
    // What a completion asks for; see ClassifyCompletion.
    enum class CompletionKind { Records, Overflow, Stop, Rearm };

    CDirChangeMonitor() = default;
    ~CDirChangeMonitor();
    CDirChangeMonitor(const CDirChangeMonitor&) = delete;
    CDirChangeMonitor& operator=(const CDirChangeMonitor&) = delete;

    bool Start(HWND owner, const std::wstring& path);
    void Stop();
    bool ReadChanges(HANDLE dir);
    void OnCompletion(DWORD error, DWORD bytes);
    LRESULT Notify(uint32_t action, const std::wstring& name, int64_t size);

    static void CALLBACK CompletionRoutine(DWORD error, DWORD bytes, OVERLAPPED* ov);
    static CompletionKind ClassifyCompletion(DWORD error, DWORD bytes);

    const std::wstring& path() const { return path_; }
    const std::wstring& lastRemoved() const { return lastRemoved_; }
    const std::wstring& lastAdded() const { return lastAdded_; }
    HANDLE dirHandle() const { return dir_; }
    bool active() const { return active_ != 0; }

    int id = 0;  // set by the creator (NextDirChangeMonitorId)

private:
    static constexpr DWORD kBufferSize = 0x10000;
    void HandleRecords(DWORD bytes, uint32_t generation);
    void StopOnError(DWORD error);

    std::wstring path_;
    std::wstring lastRemoved_;
    std::wstring lastAdded_;
    HANDLE dir_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<DWORD[]> buffer_;  // DWORD-aligned, as the records need
    DWORD bufferSize_ = 0;
    OVERLAPPED ov_{};
    HWND owner_ = nullptr;
    uint8_t active_ = 0;
    bool pending_ = false;  // a read is armed and its completion not yet run
    // Moves on with every Stop and every armed read: a completion whose read
    // is no longer the current one (the owner's handler restarted or stopped
    // the monitor) stops walking its buffer and arms nothing.
    uint32_t generation_ = 0;
};

using CDirChangeMonitorPtr = std::shared_ptr<CDirChangeMonitor>;

#endif  // NF_SETUP_BUILD
