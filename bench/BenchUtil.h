#pragma once
// Timing helpers shared by the benchmarks.
#include <windows.h>
#include <algorithm>

namespace bench {

// Seconds from the performance counter.
inline double Now() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// The shortest of `runs` timings of f(), in seconds.
template <typename F>
double BestOf(int runs, F f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Now();
        f();
        best = std::min(best, Now() - t0);
    }
    return best;
}

}  // namespace bench
