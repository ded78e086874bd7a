#pragma once
// The count and seed of a fuzz test, and its figures: CI runs the fixed
// values given here; NF_FUZZ_COUNT and NF_FUZZ_SEED run it longer or with
// another seed (tools/fuzz_skin.sh). Each input is timed; at the end one
// "FUZZ" line gives the inputs, the seed, the slowest input's time and the
// process's peak memory. The figures are reported, never asserted here:
// tools/fuzz_skin.sh holds them to their limits.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzztest {

class FuzzRun {
public:
    FuzzRun(const char* name, int ciCount, uint32_t ciSeed) : name_(name), count(ciCount), seed(ciSeed) {
        if (const char* n = std::getenv("NF_FUZZ_COUNT"); n && std::atoi(n) > 0) count = std::atoi(n);
        if (const char* s = std::getenv("NF_FUZZ_SEED"); s && *s) seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
        ::QueryPerformanceFrequency(&frequency_);
    }
    ~FuzzRun() {
        PROCESS_MEMORY_COUNTERS memory{};
        memory.cb = sizeof(memory);
        ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));
        std::printf("FUZZ %s: inputs=%d seed=%u slowest=%.1f ms (input %d) peak=%.1f MiB\n", name_, ran_, seed,
                    slowestMs_, slowest_, static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
        std::fflush(stdout);
    }
    FuzzRun(const FuzzRun&) = delete;
    FuzzRun& operator=(const FuzzRun&) = delete;

    // Runs one input and keeps its time when it is the slowest so far.
    template <class F>
    void Input(int index, F&& run) {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        run();
        ::QueryPerformanceCounter(&end);
        const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                          static_cast<double>(frequency_.QuadPart);
        ++ran_;
        if (ms > slowestMs_) {
            slowestMs_ = ms;
            slowest_ = index;
        }
    }

private:
    const char* name_;

public:
    int count;
    uint32_t seed;

private:
    LARGE_INTEGER frequency_{};
    int ran_ = 0;
    int slowest_ = -1;
    double slowestMs_ = 0;
};

}  // namespace fuzztest
