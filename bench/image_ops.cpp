// Speed of the bitmap pixel operations on a 3840x2160 image: half-float
// scRGB to 8-bit sRGB, bicubic and Resample's own choice down to 1920x1080,
// blur and cross-fade. Each figure is also set against memcpy of the same
// bytes in the same run (single-threaded, and on as many threads as the
// threaded operation uses), so it reads as a share of the memory limit.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "image/XBitmap.h"
#include "image/XCodecConfig.h"
#include "bench/BenchUtil.h"
#include "image/XHalfFloat.h"

namespace {

using bench::Now;
using bench::BestOf;

// memcpy bandwidth in bytes moved (read + written) per second; with several
// threads on the process thread pool, as the threaded conversion runs.
struct CopyJob {
    const uint8_t* src;
    uint8_t* dst;
    size_t bytes;
    int parts;
    std::atomic<int> next{0};
    void Drain() {
        for (int i; (i = next.fetch_add(1)) < parts;) {
            const size_t a = bytes * i / parts, b = bytes * (i + 1) / parts;
            std::memcpy(dst + a, src + a, b - a);
        }
    }
};

VOID CALLBACK DrainCopy(PTP_CALLBACK_INSTANCE, PVOID job, PTP_WORK) { static_cast<CopyJob*>(job)->Drain(); }

double MemcpyBandwidth(size_t bytes, int threads, int runs) {
    std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
    const double t = BestOf(runs, [&] {
        CopyJob job{src.data(), dst.data(), bytes, threads <= 1 ? 1 : threads * 4};
        PTP_WORK work = threads > 1 ? CreateThreadpoolWork(DrainCopy, &job, nullptr) : nullptr;
        for (int i = 1; work && i < threads; ++i) SubmitThreadpoolWork(work);
        job.Drain();
        if (work) {
            WaitForThreadpoolWorkCallbacks(work, TRUE);
            CloseThreadpoolWork(work);
        }
    });
    return 2.0 * double(bytes) / t;
}

struct Bandwidth {
    double single, threaded;
    int threads;
};

void Report(const char* name, double pixels, double bytesMoved, double seconds, const Bandwidth& bw, bool threaded) {
    const double memLimit = bytesMoved / (threaded ? bw.threaded : bw.single);
    std::printf("%-44s %8.2f ms %9.1f MPixel/s %7.2f GB/s  %5.1f%% of memcpy (%s)\n", name, seconds * 1e3,
                pixels / seconds / 1e6, bytesMoved / seconds / 1e9, 100.0 * memLimit / seconds,
                threaded ? "threaded" : "1 thread");
}

void RandomBytes(XBitmap& bmp, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < bmp.height; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(bmp.Row(y));
        for (int x = 0; x < bmp.stride / 4; ++x) p[x] = rng();
    }
}

// A smooth picture: gradients with some noise, so filters see real edges.
void Picture(XBitmap& bmp, unsigned seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < bmp.height; ++y) {
        uint8_t* p = bmp.Row(y);
        for (int x = 0; x < bmp.width; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 255 / bmp.width);
            p[1] = static_cast<uint8_t>(y * 255 / bmp.height);
            p[2] = static_cast<uint8_t>((x ^ y) + (rng() & 15));
            p[3] = static_cast<uint8_t>(rng() & 1 ? 255 : rng());
        }
    }
}

}  // namespace

int main() {
    XCodecInstallDefaultAllocator();
    const int w = 3840, h = 2160, runs = 5;
    const double pixels = double(w) * h;
    const int threads = static_cast<int>(GetCodecConfig().processorCount);

    XBitmap half, sdr, a, b, out, small;
    if (!half.CreateHeap(w, h, 64) || !sdr.CreateHeap(w, h, 32) || !a.CreateHeap(w, h, 32) ||
        !b.CreateHeap(w, h, 32) || !out.CreateHeap(w, h, 32) || !small.CreateHeap(w / 2, h / 2, 32)) {
        std::printf("cannot allocate the %dx%d images\n", w, h);
        return 1;
    }
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> level(0.0f, 4.0f);
    for (int y = 0; y < h; ++y) {
        uint16_t* p = reinterpret_cast<uint16_t*>(half.Row(y));
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = FloatToHalf(level(rng));
            p[1] = FloatToHalf(level(rng));
            p[2] = FloatToHalf(level(rng));
            p[3] = 0x3C00;  // 1.0
        }
    }
    Picture(a, 2);
    RandomBytes(b, 3);

    // Memory reference: memcpy of the largest input (the half-float image).
    const size_t refBytes = size_t(w) * h * 8;
    Bandwidth bw{MemcpyBandwidth(refBytes, 1, 3 * runs), MemcpyBandwidth(refBytes, threads, 3 * runs), threads};
    std::printf("image %dx%d, %d processors; memcpy of %.0f MB: %.2f GB/s on 1 thread, %.2f GB/s on %d threads "
                "(bytes read + written)\n\n",
                w, h, threads, refBytes / 1e6, bw.single / 1e9, bw.threaded / 1e9, threads);

    // Half-float scRGB to 8-bit sRGB: 8 bytes read, 4 written per pixel.
    double t = BestOf(runs, [&] {
        XBitmap::ScRgbHalfToSdr8(w, h, half.pixels, half.stride, sdr.pixels, sdr.stride, 203.0f);
    });
    Report("scRGB half -> sRGB 8-bit", pixels, pixels * 12, t, bw, true);
    // The same in calls of 32 rows: below the threading threshold, so one
    // thread (each call also rebuilds its 64 KB table).
    t = BestOf(runs, [&] {
        for (int y = 0; y < h; y += 32)
            XBitmap::ScRgbHalfToSdr8(w, std::min(32, h - y), half.Row(y), half.stride, sdr.Row(y), sdr.stride,
                                     203.0f);
    });
    Report("scRGB half -> sRGB 8-bit, 32-row calls", pixels, pixels * 12, t, bw, false);

    // Down to 1920x1080: read 4 bytes per source pixel, write 4 per output.
    const double down = double(w / 2) * (h / 2);
    t = BestOf(runs, [&] { a.ResampleBicubic(small, 0, 0, w / 2, h / 2, 0, 0, w, h); });
    Report("bicubic 3840x2160 -> 1920x1080 (source px)", pixels, pixels * 4 + down * 4, t, bw, false);
    t = BestOf(runs, [&] { a.Resample(small); });
    Report("Resample 3840x2160 -> 1920x1080 (bilinear)", pixels, pixels * 4 + down * 4, t, bw, false);

    // Blur: the image is read and written at least once (the three box
    // passes sweep it seven times). The passes alone run on buffers that
    // exist already; BlurAll also makes its temporary image each call, and
    // under Wine the first touch of that fresh 33 MB block costs more than
    // the passes.
    XBitmap blurred, scratch;
    blurred.CreateHeap(w, h, 32);
    scratch.CreateHeap(w, h, 32);
    std::memcpy(scratch.pixels, a.pixels, size_t(a.stride) * h);
    for (int sigma : {4, 20}) {
        t = BestOf(runs, [&] { XBitmap::BoxBlurGauss(scratch.pixels, blurred.pixels, w, h, sigma, 4, a.stride); });
        char name[64];
        std::snprintf(name, sizeof name, "blur sigma %d (three box passes)", sigma);
        Report(name, pixels, pixels * 8, t, bw, false);
    }
    t = BestOf(runs, [&] { blurred.BlurAll(4); });
    Report("BlurAll sigma 4 (with its temporary)", pixels, pixels * 8, t, bw, false);

    // Cross-fade: two images read, one written. The table is built once per
    // process; time that separately.
    t = BestOf(1, [] { XBitmap::BuildBlendTable(); });
    std::printf("%-44s %8.2f ms (once per process)\n", "cross-fade table build", t * 1e3);
    t = BestOf(runs, [&] { out.CrossFade(a, b, 100); });
    Report("cross-fade", pixels, pixels * 12, t, bw, false);

    // Keep the results alive.
    uint32_t sum = 0;
    for (const XBitmap* bmp : {&sdr, &small, &blurred, &out}) sum += bmp->Row(bmp->height / 2)[bmp->width];
    std::printf("\n(checksum %u)\n", sum);
    return 0;
}
