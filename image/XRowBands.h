#pragma once
// Row-band work spread over the process thread pool: the scRGB conversions,
// the HDR-to-PQ encode path and the PNG writer share it. The work is cut for
// the processors the process may run on, less one for each PoolTask running
// beside it, so the pool never has more busy threads than processors.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

#include "image/XCodecConfig.h"

namespace xrowbands {

// Bands of rows handed out to whoever asks next: the caller and the pool
// callbacks drain the same queue, so a slow or late worker costs nothing.
struct BandQueue {
    void (*run)(void* fn, int first, int end);
    void* fn;
    int64_t rows;
    int bands;
    std::atomic<int> next{0};

    void Drain() {
        for (int b; (b = next.fetch_add(1)) < bands;)
            run(fn, static_cast<int>(rows * b / bands), static_cast<int>(rows * (b + 1) / bands));
    }
};

// PoolTasks running now.
inline std::atomic<int> g_tasksBeside{0};

// Threads the bands of a call may keep busy: the processors the process may
// run on, less the pool tasks running beside them; at least 1.
inline int64_t Workers() {
    const int64_t processors = std::max<int64_t>(1, GetCodecConfig().processorCount);
    return std::max<int64_t>(1, processors - g_tasksBeside.load());
}

inline VOID CALLBACK DrainBands(PTP_CALLBACK_INSTANCE, PVOID queue, PTP_WORK) {
    static_cast<BandQueue*>(queue)->Drain();
}

// Runs queue.Drain on this thread and on up to helpers pool threads, and
// returns when every band is done.
inline void DrainOnPool(BandQueue& queue, int64_t helpers) {
    PTP_WORK work = helpers > 0 ? ::CreateThreadpoolWork(DrainBands, &queue, nullptr) : nullptr;
    if (work)
        for (int64_t i = 0; i < helpers; ++i) ::SubmitThreadpoolWork(work);
    queue.Drain();  // without a pool this thread does every band
    if (work) {
        // Every band is done or running: callbacks not started yet have nothing left.
        ::WaitForThreadpoolWorkCallbacks(work, TRUE);
        ::CloseThreadpoolWork(work);
    }
}

// Runs rowFn(firstRow, endRow) over all rows, on the process thread pool as
// well when the image is large enough to pay for it. The pool keeps its
// threads between calls, so a frame costs no thread start-up.
template <typename RowFn>
void ForRowBands(int width, int rows, RowFn rowFn) {
    constexpr int64_t kPixelsPerBand = 1 << 16;
    const int64_t total = static_cast<int64_t>(width) * rows;
    const int64_t workers = Workers();
    const int bands = static_cast<int>(std::min<int64_t>({workers * 4, total / kPixelsPerBand, rows}));
    if (workers == 1 || bands <= 1) {
        rowFn(0, rows);
        return;
    }
    BandQueue queue{[](void* fn, int first, int end) { (*static_cast<RowFn*>(fn))(first, end); }, &rowFn, rows,
                    bands};
    DrainOnPool(queue, std::min<int64_t>(workers, bands) - 1);
}

// Runs taskFn(i) for every i in [0, count), each task once, spread over the
// pool like the row bands.
template <typename TaskFn>
void ForEachTask(int count, TaskFn taskFn) {
    if (count <= 0) return;
    const int64_t workers = Workers();
    BandQueue queue{[](void* fn, int first, int end) {
                        for (int i = first; i < end; ++i) (*static_cast<TaskFn*>(fn))(i);
                    },
                    &taskFn, count, count};
    DrainOnPool(queue, std::min<int64_t>(workers, count) - 1);
}

// One piece of work (a JPEG encoded while the PNG of the same picture is
// written) run on the pool as one more task: while it runs, row bands use
// one thread less. Without a pool it runs on the caller's thread at once.
class PoolTask {
public:
    explicit PoolTask(std::function<void()> work) : work_(std::move(work)) {
        ++g_tasksBeside;
        handle_ = ::CreateThreadpoolWork(Run, this, nullptr);
        if (handle_) {
            ::SubmitThreadpoolWork(handle_);
            return;
        }
        --g_tasksBeside;
        work_();
    }
    ~PoolTask() { Wait(); }
    PoolTask(const PoolTask&) = delete;
    PoolTask& operator=(const PoolTask&) = delete;

    // Returns once the work is done.
    void Wait() {
        if (!handle_) return;
        ::WaitForThreadpoolWorkCallbacks(handle_, FALSE);
        ::CloseThreadpoolWork(handle_);
        handle_ = nullptr;
    }

private:
    static VOID CALLBACK Run(PTP_CALLBACK_INSTANCE, PVOID self, PTP_WORK) {
        auto* task = static_cast<PoolTask*>(self);
        task->work_();
        --g_tasksBeside;
    }

    std::function<void()> work_;
    PTP_WORK handle_ = nullptr;
};

}  // namespace xrowbands

using xrowbands::ForEachTask;
using xrowbands::PoolTask;
using xrowbands::ForRowBands;
