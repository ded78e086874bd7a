#pragma once
// Where the time of a skin's repaint goes, taken with the performance counter
// around the host's own handlers: a subclass on top of the skin's times the
// hit test and cursor query, the mouse or key handler (routing, rendering and
// composing until the host is invalidated), the invalidation up to the
// WM_PAINT handler, and that handler (BeginPaint, blit, EndPaint). What the
// round trip spends outside them is the system's dispatch.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "BenchUtil.h"
#include "skin/SkinSeams.h"

namespace bench {

class PhaseClock {
public:
    explicit PhaseClock(HWND host) : host_(host) {
        current_ = this;
        ::SetWindowSubclass(host_, Proc, kId, 0);
        seams_.emplace();
        (*seams_)->invalidateHost = [](HWND window, const RECT* r) {
            if (current_ && current_->depth_ && !current_->invalidated_) current_->invalidated_ = Now();
            if (window) ::InvalidateRect(window, r, FALSE);
        };
    }
    ~PhaseClock() {
        seams_.reset();
        ::RemoveWindowSubclass(host_, Proc, kId);
        current_ = nullptr;
    }
    PhaseClock(const PhaseClock&) = delete;
    PhaseClock& operator=(const PhaseClock&) = delete;

    // Times one round trip of work() and files its phases.
    template <typename F>
    void Time(F work) {
        sample_ = Sample{};
        invalidated_ = 0;
        depth_ = 0;
        const double t0 = Now();
        work();
        sample_.total = Now() - t0;
        for (int i = 0; i < kPhases; ++i) phases_[i].push_back((&sample_.total)[i]);
    }

    double Best() const { return Sorted(0).front(); }
    double Median() const { return MedianOf(0); }
    double Mean() const {
        double sum = 0;
        for (double t : phases_[0]) sum += t;
        return phases_[0].empty() ? 0.0 : sum / static_cast<double>(phases_[0].size());
    }

    // "  where: ..." with the medians of the phases, in microseconds.
    void Print(const char* indent = "  ") const {
        const double handlers = MedianOf(1) + MedianOf(2) + MedianOf(3) + MedianOf(4) + MedianOf(5);
        std::printf("%swhere the median goes (us): hit test + cursor %.1f; handler to the invalidation (route, "
                    "render, compose) %.1f; invalidation to WM_PAINT %.1f; WM_PAINT handler (BeginPaint, blit, "
                    "EndPaint) %.1f; handler after the paint %.1f; system dispatch outside the handlers %.1f\n",
                    indent, MedianOf(1) * 1e6, MedianOf(2) * 1e6, MedianOf(3) * 1e6, MedianOf(4) * 1e6,
                    MedianOf(5) * 1e6, std::max(0.0, MedianOf(0) - handlers) * 1e6);
    }

private:
    static constexpr UINT_PTR kId = 0x6E66;
    static constexpr int kPhases = 6;
    struct Sample {
        double total, input, route, invalidate, paint, after;
    };

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
        PhaseClock* c = current_;
        if (!c) return ::DefSubclassProc(hwnd, msg, wParam, lParam);
        const double t0 = Now();
        if (msg == WM_NCHITTEST || msg == WM_SETCURSOR) {
            const LRESULT r = ::DefSubclassProc(hwnd, msg, wParam, lParam);
            c->sample_.input += Now() - t0;
            return r;
        }
        if (msg == WM_PAINT) {
            // Inside a handler (the skin updates the window itself) or
            // dispatched from the queue after it.
            if (c->depth_ && c->invalidated_) c->sample_.invalidate += t0 - c->invalidated_;
            const LRESULT r = ::DefSubclassProc(hwnd, msg, wParam, lParam);
            c->paintedAt_ = Now();
            c->sample_.paint += c->paintedAt_ - t0;
            return r;
        }
        const bool handler = (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_KEYDOWN;
        if (!handler || c->depth_) return ::DefSubclassProc(hwnd, msg, wParam, lParam);
        ++c->depth_;
        c->invalidated_ = 0;
        c->paintedAt_ = 0;
        const LRESULT r = ::DefSubclassProc(hwnd, msg, wParam, lParam);
        --c->depth_;
        const double t1 = Now();
        c->sample_.route += (c->invalidated_ ? c->invalidated_ : t1) - t0;
        if (c->paintedAt_) c->sample_.after += t1 - c->paintedAt_;
        else if (c->invalidated_) c->sample_.invalidate += t1 - c->invalidated_;
        return r;
    }

    std::vector<double> Sorted(int i) const {
        std::vector<double> v = phases_[i];
        std::sort(v.begin(), v.end());
        return v;
    }
    double MedianOf(int i) const {
        const std::vector<double> v = Sorted(i);
        return v.empty() ? 0.0 : v[v.size() / 2];
    }

    static inline PhaseClock* current_ = nullptr;
    HWND host_;
    std::optional<SkinSeamsOverride> seams_;
    Sample sample_{};
    double invalidated_ = 0, paintedAt_ = 0;
    int depth_ = 0;
    std::vector<double> phases_[kPhases];
};

}  // namespace bench
