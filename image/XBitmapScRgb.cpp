// Linear scRGB (1.0 = 80 nits) in floats or half floats to 8-bit B,G,R,A
// through the sRGB curve, relative to the SDR white level.
#include "image/XBitmap.h"
#include "image/XHalfFloat.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "image/XCodecConfig.h"
#include "image/XRowBands.h"

namespace {

uint8_t ReferenceLinearToSrgb8(float value) {
    const double x = value;
    if (x <= 0) return 0;
    if (x <= 0.0031308) return static_cast<uint8_t>(x * 255 * 12.92 + 0.5);
    if (x < 1) return static_cast<uint8_t>((1.055 * std::pow(x, 1 / 2.4) - 0.055) * 255 + 0.5);
    return 255;  // also NaN
}

// The curve is monotonic, so it is fully described by the smallest float
// that reaches each output level. A bucket table indexed by the top 16 bits
// of the float gives a start level at most a step or two below the answer,
// which keeps the fast path exact without a pow per value.
class SrgbLevels {
public:
    SrgbLevels() {
        threshold_[0] = 0.0f;
        for (int v = 1; v < 256; ++v) {
            uint32_t lo = 0, hi = std::bit_cast<uint32_t>(1.0f);  // curve(lo) < v <= curve(hi)
            while (hi - lo > 1) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (ReferenceLinearToSrgb8(std::bit_cast<float>(mid)) >= v) hi = mid;
                else lo = mid;
            }
            threshold_[v] = std::bit_cast<float>(hi);
        }
        for (uint32_t i = 0; i < kBuckets; ++i) bucket_[i] = ReferenceLinearToSrgb8(std::bit_cast<float>(i << 16));
    }

    uint8_t Encode(float x) const {
        if (!(x > 0)) return x != x ? 255 : 0;
        if (x >= 1) return 255;
        int v = bucket_[std::bit_cast<uint32_t>(x) >> 16];
        while (v < 255 && x >= threshold_[v + 1]) ++v;
        return static_cast<uint8_t>(v);
    }

private:
    static constexpr uint32_t kBuckets = 0x3F80;  // every positive float below 1.0
    float threshold_[256];
    uint8_t bucket_[kBuckets];
};

const SrgbLevels& Levels() {
    static const SrgbLevels levels;
    return levels;
}

// Alpha is coverage, not light: it is scaled, never curve-encoded.
uint8_t AlphaToByte(float a) {
    if (a >= 1 || a != a) return 255;
    if (!(a > 0)) return 0;
    return static_cast<uint8_t>(a * 255.0 + 0.5);
}


struct HalfAlphaTable {
    uint8_t byHalf[65536];
    HalfAlphaTable() {
        for (uint32_t h = 0; h < 65536; ++h) byHalf[h] = AlphaToByte(HalfToFloat(static_cast<uint16_t>(h)));
    }
};

// Every half maps to one colour byte for a given white level. Frames of
// one capture session share the level, so the last table is kept (the UI
// thread and a saving worker may convert at the same time).
struct HalfColourTable {
    float k;
    uint8_t byHalf[65536];
};

std::shared_ptr<const HalfColourTable> HalfColourTableFor(float k) {
    static std::mutex lock;
    static std::shared_ptr<const HalfColourTable> last;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (last && last->k == k) return last;
    }
    std::shared_ptr<HalfColourTable> table;
    try {
        table = std::make_shared<HalfColourTable>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    table->k = k;
    const SrgbLevels& levels = Levels();
    for (uint32_t h = 0; h < 65536; ++h) table->byHalf[h] = levels.Encode(HalfToFloat(static_cast<uint16_t>(h)) / k);
    std::lock_guard<std::mutex> guard(lock);
    last = table;
    return table;
}

}  // namespace

uint8_t XBitmap::LinearToSrgb8(float value) {
    return ReferenceLinearToSrgb8(value);
}

void XBitmap::ScRgbFloatToSdr8(int width, int rows, const void* source, ptrdiff_t sourceStride, void* target,
                               ptrdiff_t targetStride, float sdrWhiteNits) {
    if (width <= 0 || rows <= 0 || !source || !target) return;
    const SrgbLevels& levels = Levels();
    const float k = sdrWhiteNits / 80.0f;
    ForRowBands(width, rows, [=, &levels](int first, int end) {
        for (int y = first; y < end; ++y) {
            const float* s = reinterpret_cast<const float*>(static_cast<const uint8_t*>(source) + y * sourceStride);
            uint8_t* d = static_cast<uint8_t*>(target) + y * targetStride;
            for (int x = 0; x < width; ++x, s += 4, d += 4) {
                d[0] = levels.Encode(s[2] / k);
                d[1] = levels.Encode(s[1] / k);
                d[2] = levels.Encode(s[0] / k);
                d[3] = AlphaToByte(s[3]);
            }
        }
    });
}

void XBitmap::ScRgbHalfToSdr8(int width, int rows, const void* source, ptrdiff_t sourceStride, void* target,
                              ptrdiff_t targetStride, float sdrWhiteNits) {
    if (width <= 0 || rows <= 0 || !source || !target) return;
    static const HalfAlphaTable alphaTable;
    const SrgbLevels& levels = Levels();
    const float k = sdrWhiteNits / 80.0f;
    const std::shared_ptr<const HalfColourTable> colour = HalfColourTableFor(k);
    if (!colour) {
        // Too little memory for 64 KB: convert value by value.
        ForRowBands(width, rows, [=, &levels](int first, int end) {
            for (int y = first; y < end; ++y) {
                const uint16_t* s =
                    reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(source) + y * sourceStride);
                uint8_t* d = static_cast<uint8_t*>(target) + y * targetStride;
                for (int x = 0; x < width; ++x, s += 4, d += 4) {
                    d[0] = levels.Encode(HalfToFloat(s[2]) / k);
                    d[1] = levels.Encode(HalfToFloat(s[1]) / k);
                    d[2] = levels.Encode(HalfToFloat(s[0]) / k);
                    d[3] = alphaTable.byHalf[s[3]];
                }
            }
        });
        return;
    }
    const uint8_t* c = colour->byHalf;
    const uint8_t* a = alphaTable.byHalf;
    ForRowBands(width, rows, [=](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint16_t* s =
                reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(source) + y * sourceStride);
            uint8_t* d = static_cast<uint8_t*>(target) + y * targetStride;
            for (int x = 0; x < width; ++x, s += 4, d += 4) {
                const uint32_t bgra =
                    c[s[2]] | (uint32_t{c[s[1]]} << 8) | (uint32_t{c[s[0]]} << 16) | (uint32_t{a[s[3]]} << 24);
                std::memcpy(d, &bgra, 4);
            }
        }
    });
}
