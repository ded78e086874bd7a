#pragma once
// Pieces shared by the scalers of both builds (XBitmapScale.cpp) and the main
// program's resampling filters (XBitmapResample.cpp).
#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/XBitmap.h"

namespace xscale {

inline bool Is24Or32(uint32_t bpp) { return bpp == 24 || bpp == 32; }

// Pixel replication of a clipped rectangle: rows x cols source pixels become
// n x n blocks. False when not one block fits.
bool Replicate(const XBitmap& src, XBitmap& dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, int n);

// The steps both bilinear scalers (DrawScaled, ResampleBilinear) start with:
// the same depth and pixels on both sides, negative sizes for the whole
// bitmap, at least 2 x 2 source pixels, and the rectangles clipped (as
// XBitmap::ClipRects). Returns the scaler's result where these steps end the
// call (nothing to draw, or a part of the same size, which is copied);
// nothing where the scaler goes on to filter the clipped rectangles.
std::optional<bool> StartBilinear(const XBitmap& src, XBitmap& dest, int& dx, int& dy, int& dw, int& dh, int& sx,
                                  int& sy, int& sw, int& sh);

// Where one output row (column) of a bilinear filter reads: two source rows
// (columns) and the weight of the second.
struct BilinearTaps {
    int first, second;
    float weight;
};

// The single-precision bilinear filter into the dw x dh rectangle of dest at
// (dx, dy), for 24 and 32 bpp: output row j reads the source rows rowTaps(j)
// gives and column i the columns colTaps(i) gives; the four neighbours mix by
// (1 - u)(1 - v), u(1 - v), (1 - u)v and uv and are rounded to the nearest.
template <typename RowTaps, typename ColTaps>
void BilinearFloat(const XBitmap& src, XBitmap& dest, int dx, int dy, int dw, int dh, RowTaps rowTaps,
                   ColTaps colTaps) {
    const int channels = src.bytesPerPixel;
    for (int j = 0; j < dh; ++j) {
        const BilinearTaps rows = rowTaps(j);
        const float v = rows.weight;
        const uint8_t* row0 = src.Row(rows.first);
        const uint8_t* row1 = src.Row(rows.second);
        uint8_t* out = dest.Row(dy + j) + static_cast<ptrdiff_t>(dx) * channels;
        for (int i = 0; i < dw; ++i, out += channels) {
            const BilinearTaps cols = colTaps(i);
            const float u = cols.weight;
            const uint8_t* p00 = row0 + static_cast<ptrdiff_t>(cols.first) * channels;
            const uint8_t* p10 = row0 + static_cast<ptrdiff_t>(cols.second) * channels;
            const uint8_t* p01 = row1 + static_cast<ptrdiff_t>(cols.first) * channels;
            const uint8_t* p11 = row1 + static_cast<ptrdiff_t>(cols.second) * channels;
            const float w00 = (1 - u) * (1 - v), w10 = u * (1 - v), w01 = (1 - u) * v, w11 = u * v;
            for (int ch = 0; ch < channels; ++ch) {
                const float value = w00 * p00[ch] + w10 * p10[ch] + w01 * p01[ch] + w11 * p11[ch];
                out[ch] = static_cast<uint8_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
            }
        }
    }
}

}  // namespace xscale
