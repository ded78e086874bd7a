#ifndef NF_SETUP_BUILD
#include "image/XPngParallel.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "image/XRowBands.h"

namespace xpngpar {
namespace {

constexpr size_t kDictionary = 32768;
constexpr size_t kChunkLimit = 1 << 20;

// libpng's weight of a filtered byte: its distance from zero, bytes of 128
// and more counting as negative.
inline unsigned Weight(uint8_t v) { return v < 128 ? v : 256u - v; }

size_t SumOf(const uint8_t* p, size_t n) {
    size_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += Weight(p[i]);
    return sum;
}

// Samples of a row in file order (red first).
void ToFileOrder(const uint8_t* row, size_t width, int bytesPerPixel, bool bgr, uint8_t* out) {
    if (!bgr) {
        memcpy(out, row, width * bytesPerPixel);
        return;
    }
    for (size_t x = 0; x < width; ++x, row += bytesPerPixel, out += bytesPerPixel) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
        if (bytesPerPixel == 4) out[3] = row[3];
    }
}

// One row: the filter byte and the bytes of the filter with the smallest sum,
// checked in libpng's order (none, sub, up, average, Paeth) so that the
// earliest wins a tie. candidates holds 4 × n bytes.
void FilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out, uint8_t* candidates) {
    uint8_t* sub = candidates;
    uint8_t* up = candidates + n;
    uint8_t* avg = candidates + 2 * n;
    uint8_t* paeth = candidates + 3 * n;
    for (size_t i = 0; i < n; ++i) up[i] = static_cast<uint8_t>(cur[i] - prev[i]);
    for (size_t i = 0; i < bpp; ++i) {
        sub[i] = cur[i];
        avg[i] = static_cast<uint8_t>(cur[i] - (prev[i] >> 1));
        paeth[i] = up[i];
    }
    for (size_t i = bpp; i < n; ++i) {
        sub[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
        avg[i] = static_cast<uint8_t>(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
    }
    for (size_t i = bpp; i < n; ++i) {
        const int a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
        const int p = b - c, q = a - c;
        const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
        paeth[i] = static_cast<uint8_t>(cur[i] - predictor);
    }
    const uint8_t* choice = cur;
    uint8_t filter = 0;
    size_t best = SumOf(cur, n);
    for (uint8_t f = 1; f <= 4; ++f) {
        const uint8_t* candidate = candidates + (f - 1) * n;
        const size_t sum = SumOf(candidate, n);
        if (sum < best) {
            best = sum;
            choice = candidate;
            filter = f;
        }
    }
    out[0] = filter;
    memcpy(out + 1, choice, n);
}

int ZlibHeaderLevel(int level) {
    if (level < 0) level = 6;  // zlib's default
    return level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
}

// Deflates one block as raw deflate; the stream ends (Z_FINISH) on the last
// block, else a full flush leaves it on a byte boundary for the next one.
bool DeflateBlock(const uint8_t* data, size_t start, size_t length, bool last, int level,
                  std::vector<uint8_t>& out) {
    z_stream z{};
    // libpng's settings for the image data of filtered rows.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return false;
    bool ok = true;
    if (start > 0) {
        const size_t dictionary = std::min(start, kDictionary);
        ok = deflateSetDictionary(&z, data + start - dictionary, static_cast<uInt>(dictionary)) == Z_OK;
    }
    try {
        out.resize(deflateBound(&z, static_cast<uLong>(length)) + 64);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) {
        z.next_in = const_cast<Bytef*>(data + start);
        z.avail_in = static_cast<uInt>(length);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        ok = (last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_out > 0) && z.avail_in == 0;
        out.resize(z.total_out);
    }
    deflateEnd(&z);
    return ok;
}

}  // namespace

size_t FilteredSize(uint32_t width, uint32_t height, int bytesPerPixel) {
    return static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * bytesPerPixel);
}

bool FilterRows(const uint8_t* const* rows, uint32_t width, uint32_t height, int bytesPerPixel, bool bgr,
                uint8_t* out) {
    const size_t n = static_cast<size_t>(width) * bytesPerPixel;
    std::atomic<bool> ok{true};
    ForRowBands(static_cast<int>(width), static_cast<int>(height), [=, &ok](int first, int end) {
        // The row above and this row in file order, and the four filtered candidates.
        std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[6 * n]);
        if (!scratch) {
            ok = false;
            return;
        }
        uint8_t* prev = scratch.get();
        uint8_t* cur = prev + n;
        if (first == 0) memset(prev, 0, n);
        else ToFileOrder(rows[first - 1], width, bytesPerPixel, bgr, prev);
        for (int y = first; y < end; ++y) {
            ToFileOrder(rows[y], width, bytesPerPixel, bgr, cur);
            FilterRow(cur, prev, n, static_cast<size_t>(bytesPerPixel), out + static_cast<size_t>(y) * (n + 1),
                      scratch.get() + 2 * n);
            std::swap(prev, cur);
        }
    });
    return ok;
}

bool DeflateBlocks(const uint8_t* data, size_t size, int level, size_t blockSize, ZlibPieces& out) {
    if (level < -1 || level > 9 || blockSize == 0 || size == 0) return false;
    const size_t count = (size + blockSize - 1) / blockSize;
    out.blocks.assign(count, {});
    std::vector<uLong> sums(count, 0);
    std::atomic<bool> ok{true};
    ForEachTask(static_cast<int>(count), [&](int i) {
        const size_t start = static_cast<size_t>(i) * blockSize;
        const size_t length = std::min(blockSize, size - start);
        sums[i] = adler32(adler32(0, nullptr, 0), data + start, static_cast<uInt>(length));
        if (!DeflateBlock(data, start, length, static_cast<size_t>(i) + 1 == count, level, out.blocks[i]))
            ok = false;
    });
    if (!ok) return false;
    uLong adler = sums[0];
    for (size_t i = 1; i < count; ++i) {
        const size_t length = std::min(blockSize, size - i * blockSize);
        adler = adler32_combine(adler, sums[i], static_cast<z_off_t>(length));
    }
    // A 32 KB window (CINFO 7), deflate, the level's flag bits, check bits.
    unsigned header = (0x78u << 8) | (static_cast<unsigned>(ZlibHeaderLevel(level)) << 6);
    header += 31 - header % 31;
    out.header[0] = static_cast<uint8_t>(header >> 8);
    out.header[1] = static_cast<uint8_t>(header);
    for (int i = 0; i < 4; ++i) out.trailer[i] = static_cast<uint8_t>(adler >> (24 - 8 * i));
    return true;
}

bool WantsBlocks(uint32_t width, uint32_t height, int bytesPerPixel, int level) {
    if (level < -1 || level > 9 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
    // Sizes of 4 GB and more stay with libpng (chunk lengths and zlib's 32-bit counts).
    const uint64_t size = static_cast<uint64_t>(height) * (1 + static_cast<uint64_t>(width) * bytesPerPixel);
    return size >= static_cast<uint64_t>(kMinBlocks) * kBlockSize && size < (uint64_t{1} << 31);
}

bool WriteImageData(png_structp png, const uint8_t* const* rows, uint32_t width, uint32_t height,
                    int bytesPerPixel, int level) {
    ZlibPieces pieces;
    try {
        const size_t size = FilteredSize(width, height, bytesPerPixel);
        std::unique_ptr<uint8_t[]> filtered(new uint8_t[size]);
        if (!FilterRows(rows, width, height, bytesPerPixel, true, filtered.get()) ||
            !DeflateBlocks(filtered.get(), size, level, kBlockSize, pieces)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The stream as a list of byte runs, written as IDAT chunks of up to
    // kChunkLimit bytes: fewer chunk headers than libpng's 8 KB chunks.
    std::vector<std::pair<const uint8_t*, size_t>> runs;
    runs.emplace_back(pieces.header, 2);
    for (const std::vector<uint8_t>& block : pieces.blocks) runs.emplace_back(block.data(), block.size());
    runs.emplace_back(pieces.trailer, 4);
    size_t total = 0;
    for (const auto& run : runs) total += run.second;
    static const png_byte kIdat[5] = "IDAT";
    size_t run = 0, offset = 0;
    while (total > 0) {
        const size_t chunk = std::min(total, kChunkLimit);
        png_write_chunk_start(png, kIdat, static_cast<png_uint_32>(chunk));
        for (size_t left = chunk; left > 0;) {
            const size_t n = std::min(left, runs[run].second - offset);
            png_write_chunk_data(png, runs[run].first + offset, n);
            left -= n;
            offset += n;
            if (offset == runs[run].second) {
                ++run;
                offset = 0;
            }
        }
        png_write_chunk_end(png);
        total -= chunk;
    }
    return true;
}

}  // namespace xpngpar

#endif  // NF_SETUP_BUILD
