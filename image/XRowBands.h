#pragma once
// Row-band work spread over the process thread pool: the scRGB conversions,
// the HDR-to-PQ encode path and the PNG writer share it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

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
    const int64_t workers = std::max<int64_t>(1, GetCodecConfig().processorCount);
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
    const int64_t workers = std::max<int64_t>(1, GetCodecConfig().processorCount);
    BandQueue queue{[](void* fn, int first, int end) {
                        for (int i = first; i < end; ++i) (*static_cast<TaskFn*>(fn))(i);
                    },
                    &taskFn, count, count};
    DrainOnPool(queue, std::min<int64_t>(workers, count) - 1);
}

}  // namespace xrowbands

using xrowbands::ForEachTask;
using xrowbands::ForRowBands;
