// PNG reader of the setup program: chunk loop, IDAT pieces through XInflate
// and the row machine that unfilters rows and maps them to BGR(A).
#include "setup/XPngSimple.h"
#include <cstring>
#include <new>
#include "foundation/XFileUtil.h"
#include "foundation/XReadStream.h"

namespace {
// The eight bytes every PNG stream must start with; Open compares them byte for byte before
// reading any chunk.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Packs four characters big-endian, so the result equals Be32 of a chunk's four type bytes and can
// be compared with the type that ReadChunkHeader returns.
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
           static_cast<uint32_t>(d);
}
uint32_t Be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
// True only when the stream delivered all n bytes; a short read counts as a failure, like an
// error.
bool ReadExact(XReadStream& s, void* b, int64_t n) {
    int64_t got = 0;
    return s.Read(b, n, &got) && got == n;
}
// Paeth predictor: picks whichever of left (a), up (b) and up-left (c) is closest to a+b-c,
// preferring a, then b, on ties. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is returned.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}
}  // namespace

bool XPngDecoder::ReadChunkHeader(uint32_t* length, uint32_t* type) {
    uint8_t h[8];
    if (!ReadExact(stream_, h, 8)) return false;
    *length = Be32(h);
    *type = Be32(h + 4);
    // The chunk CRC covers the type and the data but not the length, so the running CRC starts
    // here from the four type bytes.
    crc_ = Crc32Update(0, h + 4, 4);
    return true;
}

bool XPngDecoder::Open() {
    uint8_t sig[8];
    if (!ReadExact(stream_, sig, 8) || std::memcmp(sig, kSignature, 8) != 0) return Fail(kErrSignature);
    uint32_t length = 0, type = 0;
    uint8_t h[17];
    // Thirteen IHDR data bytes plus the four-byte CRC are read in one go.
    if (!ReadChunkHeader(&length, &type) || type != Tag('I', 'H', 'D', 'R') || length != 13 || !ReadExact(stream_, h, 17))
        return Fail(kErrHeader);
    crc_ = Crc32Update(crc_, h, 13);
    width_ = Be32(h);
    height_ = Be32(h + 4);
    bitDepth_ = h[8], colourType_ = h[9], compression_ = h[10], filter_ = h[11], interlace_ = h[12];
    const bool depthOk = bitDepth_ == 1 || bitDepth_ == 2 || bitDepth_ == 4 || bitDepth_ == 8 || bitDepth_ == 16;
    if (crc_ != Be32(h + 13) || !width_ || !height_ || !depthOk || compression_ || filter_) return Fail(kErrHeader);
    if ((colourType_ != 2 && colourType_ != 3 && colourType_ != 6) || bitDepth_ != 8 || interlace_)
        return Fail(kErrUnsupported);
    if (width_ > kMaxSide || height_ > kMaxSide || uint64_t{width_} * height_ > kMaxPixels) return Fail(kErrNoMemory);
    // Only 8-bit colour types 2, 6 and 3 get this far, so a pixel is 3, 4 or 1 raw bytes.
    rawBpp_ = colourType_ == 2 ? 3 : colourType_ == 6 ? 4 : 1;
    rowBytes_ = static_cast<size_t>(width_) * static_cast<size_t>(rawBpp_);
    // The filtered rows (a filter byte each) must fit in what the stream
    // still holds, inflated at the best ratio there is.
    const int64_t size = stream_.GetSize(), at = stream_.Tell();
    if (size >= 0 && at >= 0) {
        const uint64_t left = size > at ? static_cast<uint64_t>(size - at) : 0;
        // Example: 100 rows of 300 bytes need 100*301 = 30100 inflated bytes; with 20 bytes left,
        // at most 21*1032 = 21672 can be produced, so the image is refused. The check is skipped
        // when the stream reports no size or position.
        if (uint64_t{height_} * (rowBytes_ + 1) > (left + 1) * kMaxInflateRatio) return Fail(kErrRead);
    }
    // A tRNS chunk may be shorter than the palette, so entries it does not cover stay opaque.
    std::memset(alpha_, 255, sizeof alpha_);
    if (!inflate_.Reset()) return Fail(kErrNoMemory);
    return true;
}

bool XPngDecoder::ReadSmallChunk(uint32_t length, uint8_t* target) {
    uint8_t crc[4];
    if (!ReadExact(stream_, target, length) || !ReadExact(stream_, crc, 4)) return Fail(kErrRead);
    if (Crc32Update(crc_, target, length) != Be32(crc)) return Fail(kErrCrc);
    return true;
}

bool XPngDecoder::Decode(uint8_t* pixels, int32_t stride, int32_t /*padding*/, int32_t bytesPerPixel) {
    // A decoder decodes once; a second call after IEND is refused.
    if (finished_) return false;
    pixels_ = pixels;
    stride_ = stride;
    outBpp_ = bytesPerPixel;
    try {
        cur_.assign(rowBytes_, 0);
        // Filters Up, Average and Paeth read the previous row, so a zero row stands in for the row
        // above the first row.
        prev_.assign(rowBytes_, 0);  // the zero row before the first row
    } catch (const std::bad_alloc&) {
        return Fail(kErrNoMemory);
    }
    for (;;) {
        uint32_t length = 0, type = 0;
        if (!ReadChunkHeader(&length, &type)) return Fail(kErrRead);
        if (type == Tag('I', 'E', 'N', 'D')) {
            // Image data that ended inside the zlib header is damaged.
            if (headerLeft_ > 0 && headerLeft_ < 2) return Fail(kErrRead);
            finished_ = true;
            return true;
        }
        if (type == Tag('P', 'L', 'T', 'E')) {
            if (length > 768) return Fail(kErrHeader);
            if (!ReadSmallChunk(length, palette_)) return false;
            havePalette_ = true;
        } else if (type == Tag('t', 'R', 'N', 'S')) {
            if (length > 256) return Fail(kErrHeader);
            if (!ReadSmallChunk(length, alpha_)) return false;
        } else if (type == Tag('I', 'D', 'A', 'T')) {
            if (!OnIdat(length)) return false;
        } else {
            // Ancillary and unknown chunks are skipped unread, CRC and all.
            const int64_t to = stream_.Tell() + static_cast<int64_t>(length) + 4;
            // Skips the data and the four CRC bytes without checking them.
            if (stream_.Seek(to) != to) return Fail(kErrRead);
        }
    }
}

bool XPngDecoder::OnIdat(uint32_t length) {
    if (colourType_ == 3 && !havePalette_) return Fail(kErrUnsupported);
    // First pass: the CRC over the chunk, read in pieces, so that a damaged
    // chunk is refused before any of it is decoded and a lying length fails
    // at the end of the stream rather than in one huge allocation.
    uint8_t piece[kPieceSize];
    // The chunk is read twice, so its start is kept in order to seek back after the CRC check.
    const int64_t start = stream_.Tell();
    uint32_t crc = crc_;
    for (uint32_t left = length; left > 0;) {
        const uint32_t n = left < kPieceSize ? left : kPieceSize;
        if (!ReadExact(stream_, piece, n)) return Fail(kErrRead);
        crc = Crc32Update(crc, piece, n);
        left -= n;
    }
    uint8_t stored[4];
    if (!ReadExact(stream_, stored, 4)) return Fail(kErrRead);
    if (crc != Be32(stored)) return Fail(kErrCrc);
    const int64_t after = stream_.Tell();

    // Second pass: inflate and feed the rows.
    if (stream_.Seek(start) != start) return Fail(kErrRead);
    uint32_t left = length;
    // The two zlib header bytes are skipped unchecked; with IDAT chunks of
    // one byte they span two chunks.
    while (headerLeft_ > 0 && left > 0) {
        if (!ReadExact(stream_, piece, 1)) return Fail(kErrRead);
        --headerLeft_;
        --left;
    }
    while (left > 0) {
        const uint32_t n = left < kPieceSize ? left : kPieceSize;
        if (!ReadExact(stream_, piece, n)) return Fail(kErrRead);
        left -= n;
        // After the final deflate block the remaining bytes are still read, so the stream stays in
        // step, but they go to no decoder.
        if (inflate_.IsFinished()) continue;  // the Adler-32 trailer and anything after it
        if (inflate_.Inflate(piece, n) != XInflate::kOk) return Fail(kErrRead);
        // Output() holds only what this Inflate call produced, so each piece's output is handed to
        // the row machine right away.
        if (!Feed(inflate_.Output(), inflate_.OutputSize())) return false;
    }
    if (stream_.Seek(after) != after) return Fail(kErrRead);
    return true;
}

bool XPngDecoder::Feed(const uint8_t* data, size_t n) {
    // Each row is a filter byte followed by rowBytes_ data bytes; both may be split across any
    // number of calls, and rowPos_ and needFilterByte_ keep the place between them.
    while (n > 0 && row_ < height_) {
        if (needFilterByte_) {
            rowFilter_ = *data++;
            --n;
            if (rowFilter_ > 4) return Fail(kErrFilter);
            needFilterByte_ = false;
            rowPos_ = 0;
            continue;
        }
        // Takes the smaller of what the row still lacks and what this call still has.
        const size_t take = rowBytes_ - rowPos_ < n ? rowBytes_ - rowPos_ : n;
        std::memcpy(cur_.data() + rowPos_, data, take);
        rowPos_ += take;
        data += take;
        n -= take;
        if (rowPos_ == rowBytes_ && !FinishRow()) return false;
    }
    return true;  // bytes after the last row are ignored
}

bool XPngDecoder::FinishRow() {
    uint8_t* c = cur_.data();
    const uint8_t* p = prev_.data();
    const size_t bpp = static_cast<size_t>(rawBpp_);
    // Filters 1 to 4 are Sub, Up, Average and Paeth; filter 0 leaves the bytes as they are. Bytes
    // before the first full pixel take 0 as their left neighbour.
    switch (rowFilter_) {
    case 1:
        for (size_t i = bpp; i < rowBytes_; ++i) c[i] = static_cast<uint8_t>(c[i] + c[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < rowBytes_; ++i) c[i] = static_cast<uint8_t>(c[i] + p[i]);
        break;
    case 3:
        for (size_t i = 0; i < rowBytes_; ++i) {
            const int left = i >= bpp ? c[i - bpp] : 0;
            // Example: left 100, up 51, stored byte 7: the sum 151 halves to 75, giving 82; the
            // sum is taken in int, so it does not wrap.
            c[i] = static_cast<uint8_t>(c[i] + ((left + p[i]) >> 1));
        }
        break;
    case 4:
        for (size_t i = 0; i < rowBytes_; ++i) {
            const int left = i >= bpp ? c[i - bpp] : 0, upLeft = i >= bpp ? p[i - bpp] : 0;
            c[i] = static_cast<uint8_t>(c[i] + Paeth(left, p[i], upLeft));
        }
        break;
    default:
        break;
    }
    // Rows go top-down; stride_ is applied as a signed step from pixels_.
    uint8_t* out = pixels_ + static_cast<ptrdiff_t>(row_) * stride_;
    const size_t ob = static_cast<size_t>(outBpp_);
    if (colourType_ == 3) {
        for (uint32_t x = 0; x < width_; ++x, out += ob) {
            // A palette index names three bytes; indices past the entries PLTE supplied read the
            // zero-filled rest of the table.
            const uint8_t* e = palette_ + c[x] * 3;
            // PNG stores red first; the output is BGR, so the bytes are written reversed.
            out[0] = e[2], out[1] = e[1], out[2] = e[0];
            if (ob == 4) out[3] = alpha_[c[x]];
        }
    } else {
        for (uint32_t x = 0; x < width_; ++x, out += ob, c += bpp) {
            out[0] = c[2], out[1] = c[1], out[2] = c[0];
            if (ob == 4) out[3] = bpp == 4 ? c[3] : 255;
        }
    }
    // The finished row becomes the next row's up row; the old previous row's storage is then
    // overwritten with the next row.
    cur_.swap(prev_);
    ++row_;
    needFilterByte_ = true;
    return true;
}

bool XPngSimple::ReadHeader(XReadStream& stream, XBitmapLoadOptions& options) {
    // One core per open; Close must run before another header can be read.
    if (core_) return false;
    error_ = 0;
    decoded_ = false;
    core_.reset(new (std::nothrow) XPngDecoder(stream));
    if (!core_) {
        error_ = XPngDecoder::kErrNoMemory;
        return false;
    }
    if (!core_->Open()) {
        error_ = core_->error();
        core_.reset();
        return false;
    }
    options.width = static_cast<int32_t>(core_->width());
    options.height = static_cast<int32_t>(core_->height());
    // 24 bits for RGB images, 32 for RGBA and palette images, which always get an alpha byte.
    options.sourceBpp = core_->OutputBytesPerPixel() * 8;
    options.bitsPerChannel = 8;
    return true;
}

bool XPngSimple::Decode(XReadStream& /*stream*/, XBitmapLoadOptions& /*options*/, uint8_t* pixels, int32_t stride,
                        int32_t padding, int32_t bytesPerPixel) {
    if (!core_ || decoded_) return false;
    if (bytesPerPixel != core_->OutputBytesPerPixel()) {
        // The front end then decodes into a bitmap of the reported depth.
        error_ = static_cast<int>(XIMG_E_CONVERT);
        return false;
    }
    // Set before decoding, so a failed decode cannot be retried with the same core.
    decoded_ = true;
    return core_->Decode(pixels, stride, padding, bytesPerPixel);
}

void XPngSimple::Close() {
    core_.reset();
    error_ = 0;
    decoded_ = false;
}

void RegisterSetupImageDecoders() {
    // Each call of the factory makes a new, unopened decoder.
    SetPngDecoderFactory([]() -> std::unique_ptr<XBitmapDecoder> { return std::make_unique<XPngSimple>(); });
}
