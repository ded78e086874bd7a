// AVIF through the program's codec and the AVIF library (data\libavif.enc.x64.dll
// beside the benchmark) against libavif called directly with the same
// settings on the same 1920x1080 screenshot-like picture, in one run:
//  - save: 8-bit 4:4:4, quality 90, speed 8, 4 threads (encode and bytes out);
//  - load: the file decoded to 8-bit BGRA;
//  - the HDR copy: a half-float capture to 12-bit BT.2020 PQ, with 8 threads
//    and with the 4 that saving uses.
// Prints best and median of several runs and the ratio ours / bare.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/XMemoryWriteStream.h"
#include "foundation/XPathUtil.h"
#include "image/XAvifLibrary.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XHalfFloat.h"
#include "image/XLibAvifEnc.h"
#include "bench/BenchPictures.h"
#include "bench/BenchUtil.h"
#include "tests/image/avif_direct/AvifDirect.h"

namespace {

struct Timing {
    double best = 1e30;
    double median = 0;
};

template <typename F>
Timing Measure(int runs, F f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const double t0 = bench::Now();
        f();
        t.push_back(bench::Now() - t0);
    }
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

void Report(const char* what, Timing ours, Timing bare) {
    std::printf("%-28s ours best %7.1f ms median %7.1f ms | libavif best %7.1f ms median %7.1f ms | ratio best %.3f median %.3f\n",
                what, ours.best * 1e3, ours.median * 1e3, bare.best * 1e3, bare.median * 1e3, ours.best / bare.best,
                ours.median / bare.median);
}

std::vector<uint8_t> Bytes(XMemoryWriteStream& s) {
    return std::vector<uint8_t>(s.Data(), s.Data() + s.GetSize());
}

}  // namespace

int main() {
    XCodecInstallDefaultAllocator();
    GetCodecConfig().config.libraryNames[XCODEC_LIBRARY_AVIF] = GetModuleFolder() + L"data\\libavif.enc.x64.dll";
    const int runs = 7;
    XBitmap picture;
    bench::MakeScreenshot(picture);  // 1920x1080, 32 bpp
    std::printf("AVIF, %dx%d, libavif %s\n", picture.width, picture.height, avifdirect::Version().c_str());

    XAvifEncodeOptions options;
    options.hdr = false;
    options.threadCount = 4;
    options.quality = 90;
    options.speed = 8;
    options.subsampling = 1;
    avifdirect::EncodeSpec spec;
    spec.yuvFormat = 1;
    spec.quality = 90;
    spec.speed = 8;
    spec.threads = 4;

    std::vector<uint8_t> ourFile, bareFile;
    const Timing saveOurs = Measure(runs, [&] {
        XLibAvifEnc encoder(BindAvifForSaving());
        XMemoryWriteStream stream;
        if (!encoder.Encode(stream, picture, options)) std::printf("encode failed %x\n", encoder.LastError().code);
        ourFile = Bytes(stream);
    });
    const Timing saveBare = Measure(runs, [&] {
        avifdirect::EncodeBgra8(picture.pixels, picture.width, picture.height, picture.stride, spec, bareFile);
    });
    Report("save 8-bit", saveOurs, saveBare);
    std::printf("  sizes: ours %zu bytes, libavif %zu bytes\n", ourFile.size(), bareFile.size());

    const Timing loadOurs = Measure(runs, [&] {
        XBitmap back;
        XBitmapLoadOptions load;
        if (!back.LoadFromMemory(load, ourFile.data(), ourFile.size())) std::printf("load failed %x\n", back.error.code);
    });
    const Timing loadBare = Measure(runs, [&] {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> pixels;
        avifdirect::DecodeBgra8(ourFile, w, h, pixels);
    });
    Report("load 8-bit", loadOurs, loadBare);

    // The HDR copy of a half-float capture.
    XBitmap capture;
    if (!capture.CreateHeap(picture.width, picture.height, 64)) {
        std::printf("no memory for the half-float capture\n");
        return 1;
    }
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* s = picture.Row(y) + x * 4;
            uint16_t* d = reinterpret_cast<uint16_t*>(capture.Row(y) + x * 8);
            for (int c = 0; c < 3; ++c) d[c] = FloatToHalf(std::pow(s[2 - c] / 255.0f, 2.2f) * 4.0f);
            d[3] = FloatToHalf(1.0f);
        }
    for (int threads : {8, 4}) {
        XAvifEncodeOptions hdr;
        hdr.threadCount = threads;
        size_t size = 0;
        const Timing t = Measure(3, [&] {
            XLibAvifEnc encoder(BindAvifForSaving());
            XMemoryWriteStream stream;
            if (!encoder.Encode(stream, capture, hdr)) std::printf("hdr encode failed %x\n", encoder.LastError().code);
            size = static_cast<size_t>(stream.GetSize());
        });
        std::printf("HDR copy (12-bit PQ), %d threads: best %.1f ms median %.1f ms, %zu bytes\n", threads, t.best * 1e3,
                    t.median * 1e3, size);
    }
    return 0;
}
