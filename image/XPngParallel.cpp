#include "image/XPngParallel.h"

#include <zlib.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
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

// Samples of a row in file order (red first when bgr), from source pixels of
// 4 bytes to file pixels of 3 by OverBlack.
void ToFileOrder(const uint8_t* row, size_t width, int sourceBytesPerPixel, int bytesPerPixel, bool bgr, uint8_t* out) {
    if (sourceBytesPerPixel != bytesPerPixel) {
        for (size_t x = 0; x < width; ++x, row += 4, out += 3) {
            uint8_t bgrPixel[3];
            OverBlack(row, bgrPixel);
            out[0] = bgrPixel[bgr ? 2 : 0];
            out[1] = bgrPixel[1];
            out[2] = bgrPixel[bgr ? 0 : 2];
        }
        return;
    }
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
bool DeflateBlock(const uint8_t* data, size_t start, size_t length, bool last, int level, std::vector<uint8_t>& out) {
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
    return FilterRows(rows, width, height, bytesPerPixel, bytesPerPixel, bgr, out);
}

bool FilterRows(const uint8_t* const* rows, uint32_t width, uint32_t height, int sourceBytesPerPixel, int bytesPerPixel,
                bool bgr, uint8_t* out) {
    if (sourceBytesPerPixel != bytesPerPixel && (sourceBytesPerPixel != 4 || bytesPerPixel != 3)) return false;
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
        else ToFileOrder(rows[first - 1], width, sourceBytesPerPixel, bytesPerPixel, bgr, prev);
        for (int y = first; y < end; ++y) {
            ToFileOrder(rows[y], width, sourceBytesPerPixel, bytesPerPixel, bgr, cur);
            FilterRow(cur, prev, n, static_cast<size_t>(bytesPerPixel), out + static_cast<size_t>(y) * (n + 1),
                      scratch.get() + 2 * n);
            std::swap(prev, cur);
        }
    });
    return ok;
}

namespace {

// Deflates data in blocks into the first `count` vectors of blocks (which
// may hold more, kept for a larger picture), with the zlib header and
// trailer of the whole stream.
bool DeflateInto(const uint8_t* data, size_t size, int level, size_t blockSize,
                 std::vector<std::vector<uint8_t>>& blocks, size_t count, uint8_t header[2], uint8_t trailer[4]) {
    std::vector<uLong> sums(count, 0);
    std::atomic<bool> ok{true};
    ForEachTask(static_cast<int>(count), [&](int i) {
        const size_t start = static_cast<size_t>(i) * blockSize;
        const size_t length = std::min(blockSize, size - start);
        sums[i] = adler32(adler32(0, nullptr, 0), data + start, static_cast<uInt>(length));
        if (!DeflateBlock(data, start, length, static_cast<size_t>(i) + 1 == count, level, blocks[i])) ok = false;
    });
    if (!ok) return false;
    uLong adler = sums[0];
    for (size_t i = 1; i < count; ++i) {
        const size_t length = std::min(blockSize, size - i * blockSize);
        adler = adler32_combine(adler, sums[i], static_cast<z_off_t>(length));
    }
    // A 32 KB window (CINFO 7), deflate, the level's flag bits, check bits.
    unsigned value = (0x78u << 8) | (static_cast<unsigned>(ZlibHeaderLevel(level)) << 6);
    value += 31 - value % 31;
    header[0] = static_cast<uint8_t>(value >> 8);
    header[1] = static_cast<uint8_t>(value);
    for (int i = 0; i < 4; ++i) trailer[i] = static_cast<uint8_t>(adler >> (24 - 8 * i));
    return true;
}

// The writer's working memory: the filtered rows and the deflated blocks.
struct WorkBuffers {
    std::unique_ptr<uint8_t[]> filtered;
    size_t filteredCapacity = 0;
    std::vector<std::vector<uint8_t>> blocks;

    size_t Bytes() const {
        size_t total = filteredCapacity;
        for (const std::vector<uint8_t>& block : blocks) total += block.capacity();
        return total;
    }
    // False when the filtered rows' buffer cannot grow to size.
    bool Reserve(size_t size, size_t count) {
        if (filteredCapacity < size) {
            filtered.reset();
            filteredCapacity = 0;
            filtered.reset(new (std::nothrow) uint8_t[size]);
            if (!filtered) return false;
            filteredCapacity = size;
        }
        if (blocks.size() < count) blocks.resize(count);
        return true;
    }
};

// The buffers kept between pictures. A fresh 6 MB buffer costs more in the
// system's first touch of its pages than filtering the rows into it, so one
// set stays with the process, grown to the largest picture so far. A thread
// pool timer frees it once no picture came for the idle delay, and a thread
// pool wait on the system's low-memory notification frees it as soon as
// memory runs low. A second picture written while the set is in use gets
// buffers of its own.
class KeptBuffers {
public:
    static KeptBuffers& Get() {
        // Never destroyed: a pool callback may still come while the process ends.
        static KeptBuffers* kept = new KeptBuffers;
        return *kept;
    }

    // The kept set, or null while another picture holds it.
    WorkBuffers* Take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (taken_) return nullptr;
        taken_ = true;
        return &buffers_;
    }

    // Gives the set back and arms its release.
    void Give() {
        std::lock_guard<std::mutex> hold(lock_);
        taken_ = false;
        BOOL low = FALSE;
        if (lowMemory_ && ::QueryMemoryResourceNotification(lowMemory_, &low) && low) {
            buffers_ = WorkBuffers{};
            return;
        }
        if (timer_) {
            ULARGE_INTEGER due;
            due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(idleMs_) * 10000);
            FILETIME at{due.LowPart, due.HighPart};
            ::SetThreadpoolTimer(timer_, &at, 0, 1000);
        }
        if (wait_) ::SetThreadpoolWait(wait_, lowMemory_, nullptr);
    }

    void Release() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!taken_) buffers_ = WorkBuffers{};
    }

    size_t Bytes() {
        std::lock_guard<std::mutex> hold(lock_);
        return buffers_.Bytes();
    }

    unsigned SetIdleDelay(unsigned milliseconds) {
        std::lock_guard<std::mutex> hold(lock_);
        const unsigned old = idleMs_;
        idleMs_ = milliseconds;
        return old;
    }

private:
    KeptBuffers() {
        timer_ = ::CreateThreadpoolTimer(OnIdle, this, nullptr);
        lowMemory_ = ::CreateMemoryResourceNotification(LowMemoryResourceNotification);
        if (lowMemory_) wait_ = ::CreateThreadpoolWait(OnLowMemory, this, nullptr);
    }
    static VOID CALLBACK OnIdle(PTP_CALLBACK_INSTANCE, PVOID self, PTP_TIMER) {
        static_cast<KeptBuffers*>(self)->Release();
    }
    static VOID CALLBACK OnLowMemory(PTP_CALLBACK_INSTANCE, PVOID self, PTP_WAIT, TP_WAIT_RESULT) {
        static_cast<KeptBuffers*>(self)->Release();
    }

    std::mutex lock_;
    WorkBuffers buffers_;
    bool taken_ = false;
    unsigned idleMs_ = 30000;
    PTP_TIMER timer_ = nullptr;
    PTP_WAIT wait_ = nullptr;
    HANDLE lowMemory_ = nullptr;
};

// The kept buffers for one picture, or buffers of its own while they are in use.
class BuffersLease {
public:
    BuffersLease() : kept_(KeptBuffers::Get().Take()) {}
    ~BuffersLease() {
        if (kept_) KeptBuffers::Get().Give();
    }
    BuffersLease(const BuffersLease&) = delete;
    BuffersLease& operator=(const BuffersLease&) = delete;
    WorkBuffers& operator*() { return kept_ ? *kept_ : own_; }

private:
    WorkBuffers* kept_;
    WorkBuffers own_;
};

}  // namespace

bool DeflateBlocks(const uint8_t* data, size_t size, int level, size_t blockSize, ZlibPieces& out) {
    if (level < -1 || level > 9 || blockSize == 0 || size == 0) return false;
    const size_t count = (size + blockSize - 1) / blockSize;
    out.blocks.assign(count, {});
    return DeflateInto(data, size, level, blockSize, out.blocks, count, out.header, out.trailer);
}

bool WantsBlocks(uint32_t width, uint32_t height, int bytesPerPixel, int level) {
    if (level < -1 || level > 9 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
    // Sizes of 4 GB and more stay with libpng (chunk lengths and zlib's 32-bit counts).
    const uint64_t size = static_cast<uint64_t>(height) * (1 + static_cast<uint64_t>(width) * bytesPerPixel);
    return size >= static_cast<uint64_t>(kMinBlocks) * kBlockSize && size < (uint64_t{1} << 31);
}

bool WriteImageData(png_structp png, const uint8_t* const* rows, uint32_t width, uint32_t height, int bytesPerPixel,
                    int level) {
    return WriteImageData(png, rows, width, height, bytesPerPixel, bytesPerPixel, level);
}

bool WriteImageData(png_structp png, const uint8_t* const* rows, uint32_t width, uint32_t height,
                    int sourceBytesPerPixel, int bytesPerPixel, int level) {
    if (level < -1 || level > 9) return false;
    BuffersLease lease;
    WorkBuffers& work = *lease;
    uint8_t header[2], trailer[4];
    const size_t size = FilteredSize(width, height, bytesPerPixel);
    const size_t count = (size + kBlockSize - 1) / kBlockSize;
    try {
        if (size == 0 || !work.Reserve(size, count) ||
            !FilterRows(rows, width, height, sourceBytesPerPixel, bytesPerPixel, true, work.filtered.get()) ||
            !DeflateInto(work.filtered.get(), size, level, kBlockSize, work.blocks, count, header, trailer))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The stream as a list of byte runs, written as IDAT chunks of up to
    // kChunkLimit bytes: fewer chunk headers than libpng's 8 KB chunks.
    std::vector<std::pair<const uint8_t*, size_t>> runs;
    runs.emplace_back(header, 2);
    for (size_t i = 0; i < count; ++i) runs.emplace_back(work.blocks[i].data(), work.blocks[i].size());
    runs.emplace_back(trailer, 4);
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

size_t KeptBytes() { return KeptBuffers::Get().Bytes(); }

void ReleaseKept() { KeptBuffers::Get().Release(); }

unsigned SetKeptIdleDelay(unsigned milliseconds) { return KeptBuffers::Get().SetIdleDelay(milliseconds); }

}  // namespace xpngpar
