#pragma once
// The image data of an 8-bit RGB or RGBA PNG written on the thread pool:
// rows filtered the way libpng filters them with every filter allowed (the
// smallest sum of absolute differences, the earliest filter on a tie), the
// filtered bytes cut into blocks that are deflated at the same time, each
// block primed with the 32 KB before it and ended with a full flush, and the
// pieces joined into one zlib stream (the Adler-32 sums combined) written as
// IDAT chunks. The file decodes to the same pixels as libpng's own and is no
// larger at the same level. The filtered bytes and the blocks stay allocated
// between pictures (see KeptBytes).
#ifndef NF_SETUP_BUILD
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xpngpar {

constexpr size_t kBlockSize = 256 * 1024;
// Below this many blocks the picture keeps libpng's row-by-row writing.
constexpr int kMinBlocks = 4;

// Bytes of filtered image data: one filter byte and the samples per row.
size_t FilteredSize(uint32_t width, uint32_t height, int bytesPerPixel);

// Filters rows of 3 or 4 bytes per pixel (blue-green-red in memory when bgr,
// written red-green-blue) into out, FilteredSize bytes; false when memory
// runs out.
bool FilterRows(const uint8_t* const* rows, uint32_t width, uint32_t height, int bytesPerPixel, bool bgr,
                uint8_t* out);
// The same from rows of sourceBytesPerPixel: 4 to a file of 3 bytes per
// pixel drops the alpha byte, the colour laid over black by it (OverBlack).
bool FilterRows(const uint8_t* const* rows, uint32_t width, uint32_t height, int sourceBytesPerPixel,
                int bytesPerPixel, bool bgr, uint8_t* out);

// One 32-bpp pixel's colour laid over black by its alpha, as XBitmap::DrawTo
// lays it onto a new 24-bpp copy: opaque unchanged, else colour * alpha / 256.
inline void OverBlack(const uint8_t* bgra, uint8_t* bgr) {
    const unsigned a = bgra[3];
    if (a == 255) {
        bgr[0] = bgra[0];
        bgr[1] = bgra[1];
        bgr[2] = bgra[2];
        return;
    }
    for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>((bgra[c] * a) >> 8);
}

// One zlib stream made of separately deflated blocks.
struct ZlibPieces {
    uint8_t header[2] = {};
    std::vector<std::vector<uint8_t>> blocks;
    uint8_t trailer[4] = {};  // Adler-32 of all the data, big-endian
};

// Deflates data in blocks of blockSize bytes at the level (-1 to 9) with
// libpng's strategy for filtered rows; false when zlib fails.
bool DeflateBlocks(const uint8_t* data, size_t size, int level, size_t blockSize, ZlibPieces& out);

// True when a picture of this size and level is written in blocks.
bool WantsBlocks(uint32_t width, uint32_t height, int bytesPerPixel, int level);

// Writes the IDAT chunks of the rows (see FilterRows, with the source's and
// the file's bytes per pixel) through png's chunk writer. False, with nothing
// written, when memory or zlib fails: the caller then writes the rows itself.
// A failed stream write raises png's error.
bool WriteImageData(png_structp png, const uint8_t* const* rows, uint32_t width, uint32_t height,
                    int sourceBytesPerPixel, int bytesPerPixel, int level);

// Bytes the writer keeps between pictures: its filtered bytes and blocks,
// sized by the largest picture so far, so the next one of that size touches
// no fresh pages. They go when no picture was written for the idle delay, or
// when the system says memory is low (then also right after a picture).
size_t KeptBytes();
// Frees them now unless a picture is being written (what the idle timer and
// the low-memory wait do).
void ReleaseKept();
// The idle delay (30 s unless changed); returns the one it replaces.
unsigned SetKeptIdleDelay(unsigned milliseconds);

}  // namespace xpngpar

#endif  // NF_SETUP_BUILD
