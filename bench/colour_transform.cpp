// Speed of the HDR save conversion (scRGB half floats to BT.2020 PQ 16-bit)
// on a 3840x2160 image, against memcpy of the same bytes in the same run.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/XBitmap.h"
#include "image/XCodecConfig.h"
#include "bench/BenchUtil.h"
#include "image/XHalfFloat.h"

namespace {

using bench::Now;
using bench::BestOf;

}  // namespace

int main() {
    XCodecInstallDefaultAllocator();
    const int w = 3840, h = 2160, runs = 5;
    XBitmap bmp;
    if (!bmp.CreateHeap(w, h, 64)) {
        std::printf("cannot allocate the %dx%d half-float image\n", w, h);
        return 1;
    }
    // A desktop-like mix: mostly SDR values with highlights up to 12.5
    // (1000 nits) and a few negatives from wide-gamut colours.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        uint16_t* px = reinterpret_cast<uint16_t*>(bmp.Row(y));
        for (int x = 0; x < w; ++x, px += 4) {
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const float u = float(seed >> 8) / float(1u << 24);
                px[c] = FloatToHalf(u < 0.95f ? u * 1.2f - 0.02f : u * 12.5f);
            }
            px[3] = 0x3C00;
        }
    }
    const size_t bytes = size_t(bmp.stride) * h;
    const double mpix = double(w) * h / 1e6;

    std::vector<uint16_t> pq;
    XBitmap::ToPq16Rgba(bmp, pq);  // warm-up, and the buffer exists
    const double tTransform = BestOf(runs, [&] { XBitmap::ToPq16Rgba(bmp, pq); });

    std::vector<uint8_t> copy(bytes);
    std::memcpy(copy.data(), bmp.pixels, bytes);
    const double tCopy = BestOf(runs, [&] { std::memcpy(copy.data(), bmp.pixels, bytes); });

    uint64_t check = 0;
    for (size_t i = 0; i < pq.size(); i += 4099)
        check += pq[i];
    std::printf("image                 %dx%d half-float RGBA (%.1f MB)\n", w, h, bytes / 1048576.0);
    std::printf("HDR to PQ16 (ToPq16Rgba)  %8.2f ms  %8.1f MPixel/s\n", tTransform * 1e3, mpix / tTransform);
    std::printf("memcpy of the same bytes  %8.2f ms  %8.1f MPixel/s  %6.2f GB/s\n", tCopy * 1e3, mpix / tCopy,
                bytes / tCopy / 1e9);
    std::printf("ratio transform/memcpy    %8.1f x\n", tTransform / tCopy);
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(check));
    return 0;
}
