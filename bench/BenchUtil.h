#pragma once
// Timing helpers shared by the benchmarks.
#include <windows.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

struct Figure {
    double best, median;  // seconds
};

// The best and the median of timings in seconds (zeros when there are none).
inline Figure FigureOf(std::vector<double> times) {
    if (times.empty()) return Figure{0, 0};
    std::sort(times.begin(), times.end());
    return Figure{times.front(), times[times.size() / 2]};
}

// The best and the median of `rounds` timings of work().
template <typename F>
Figure Rounds(int rounds, F work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = Now();
        work();
        times.push_back(Now() - t0);
    }
    return FigureOf(std::move(times));
}

// UTF-8 bytes of a text (skin files written by the benchmarks).
inline std::string Utf8(const std::wstring& text) {
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                         out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

// Writes the bytes as the whole file; false when it cannot.
inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const bool ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
    ::CloseHandle(f);
    return ok;
}

// A scratch folder "%TEMP%\<name>" for a benchmark's files, created if missing.
inline std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A visible top-level popup of w x h at (0, 0) for a skin to paint into.
inline HWND MakeHostWindow(int w, int h) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NfBenchSkinHost";
    ::RegisterClassExW(&wc);
    return ::CreateWindowExW(0, L"NfBenchSkinHost", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                             wc.hInstance, nullptr);
}

// Dispatches every waiting message of the thread.
inline void DrainMessages() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

}  // namespace bench
