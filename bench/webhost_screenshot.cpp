// A page screenshot's DevTools answer (50 MB of JSON text holding the image
// as base64) decoded into the target file in one pass, against a plain
// buffered write of the same decoded bytes. Prints time and the peak heap
// used on top of the answer itself (the answer must not be copied).
#include "webhost/XScreenshotResult.h"
#include "foundation/XFileWriteStream.h"
#include "bench/BenchUtil.h"

#include <windows.h>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Heap accounting through the global allocation functions.
size_t g_live = 0, g_peak = 0;
void* Track(void* p) {
    if (!p) throw std::bad_alloc();
    g_live += _msize(p);
    if (g_live > g_peak) g_peak = g_live;
    return p;
}
void Untrack(void* p) {
    if (!p) return;
    g_live -= _msize(p);
    std::free(p);
}

// Peak heap above what was live when f started.
template <typename F>
size_t PeakOf(F f) {
    const size_t base = g_live;
    g_peak = g_live;
    f();
    return g_peak - base;
}

}  // namespace

void* operator new(size_t n) { return Track(std::malloc(n ? n : 1)); }
void* operator new[](size_t n) { return Track(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { Untrack(p); }
void operator delete[](void* p) noexcept { Untrack(p); }
void operator delete(void* p, size_t) noexcept { Untrack(p); }
void operator delete[](void* p, size_t) noexcept { Untrack(p); }

int main() {
    const size_t answerChars = 50u << 20;
    const size_t base64Chars = (answerChars - 12) / 4 * 4;
    const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::wstring answer;
    answer.reserve(base64Chars + 16);
    answer += L"{\"data\":\"";
    uint32_t seed = 12345;
    for (size_t i = 0; i < base64Chars; ++i) {
        seed = seed * 1103515245u + 12345u;
        answer += alphabet[(seed >> 16) & 63];
    }
    answer += L"\"}";

    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    const std::wstring decodedPath = std::wstring(tmp) + L"nf_bench_shot_decoded.png";
    const std::wstring copyPath = std::wstring(tmp) + L"nf_bench_shot_copy.png";

    std::vector<uint8_t> decoded;
    const wchar_t* text = nullptr;
    size_t length = 0;
    FindScreenshotData(answer.c_str(), &text, &length);
    Base64Decode(text, length, &decoded);

    size_t decodePeak = 0, copyPeak = 0;
    const double decodeTime = bench::BestOf(3, [&] {
        decodePeak = PeakOf([&] { SaveScreenshotResult(answer.c_str(), decodedPath); });
    });
    const double copyTime = bench::BestOf(3, [&] {
        copyPeak = PeakOf([&] {
            XFileWriteStream file;
            file.Open(copyPath.c_str());
            file.Write(decoded.data(), int64_t(decoded.size()));
            file.Close();
        });
    });
    const double mib = 1048576.0;
    std::printf("answer: %.1f MiB of text (%zu characters, %.1f MiB in memory), image %.1f MiB\n",
                answer.size() / mib, answer.size(), answer.size() * sizeof(wchar_t) / mib, decoded.size() / mib);
    std::printf("%-34s %8.3f s  peak heap above the answer %7.1f MiB\n", "decode answer into file", decodeTime,
                decodePeak / mib);
    std::printf("%-34s %8.3f s  peak heap above the image  %7.1f MiB\n", "plain write of the image", copyTime,
                copyPeak / mib);
    ::DeleteFileW(decodedPath.c_str());
    ::DeleteFileW(copyPath.c_str());
    return 0;
}
