#pragma once
// One file offered under up to five URLs: one download per URL into memory,
// the fastest source is chosen, the others are stopped, and the chosen data
// are written to the target file in one piece. Runs on a coordinator thread
// with one thread per source and reports to the owner window with the
// WM_XHTTP_* messages (XHttpMessages.h). Not in the setup program's build.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <string>
#include "foundation/XHttp.h"

struct XHttpMultiRequest {
    static constexpr int kMaxSources = 5;
    // What a source's memory sink holds at most unless the request says less.
    static constexpr int64_t kSourceLimit = 0x6400000;  // 100 MiB
    std::wstring urls[kMaxSources];  // empty ones are skipped
    std::wstring targetPath;
    HWND owner = nullptr;
    std::wstring agent = L"XHttpMulti";
    uint32_t pauseMs = 0;  // between starting two sources
    int64_t sourceLimit = kSourceLimit;  // bytes a source's memory sink holds at most
};

class XHttpMulti {
public:
    // Opens the target file (when a path is given; false, nothing started,
    // when it cannot be opened), resets Cancel to 0, takes the next request id
    // (process-wide counter, first 1) and starts the coordinator.
    static bool Start(const XHttpMultiRequest& request, uint32_t* requestId = nullptr);

    // 0 none, -1 cancels every running multi-source download, or one id.
    static std::atomic<int32_t> Cancel;
    // Coordinators still running; an owner that goes away sets Cancel to -1
    // and waits for this to reach 0.
    static std::atomic<int32_t> ActiveCount;
};

#endif  // NF_SETUP_BUILD
