// PNG codec over libpng. Library errors are thrown by PngErrorJump and caught
// at Open, Decode and Encode (and inside the metadata readers), so every
// failure comes back as a code; the libpng objects are owned by PngReadState
// and PngWriteObjects and destroyed on every path.
#include "image/XLibPng.h"
#include <windows.h>
#include <zlib.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XReadStream.h"
#include "foundation/XUtf8.h"
#include "foundation/XWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XCodecConfig.h"
#include "image/XPngIo.h"
#include "image/XPngParallel.h"

// Owns the three libpng read objects for one Open to Decode cycle; DestroyReader resets the
// unique_ptr, so this destructor is where they are freed, including after a thrown library error.
struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    ~PngReadState() {
        // An info pointer is passed only when it was created, so a state left half built by a
        // failure in Open is still torn down.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    }
};

namespace {

// Limits that every real screenshot, skin image or photo stays under; past
// them a file is refused, or a chunk dropped, before memory of the declared
// size is reserved. The side limit is checked at the header; text and kept
// unknown chunks past the cache limit are skipped; and no single block that
// libpng asks for may exceed the block limit, which is what holds a chunk's
// declared length: this libpng reports a chunk longer than its chunk limit
// only as a warning when reading, and then reserves (and clears) that length.
constexpr png_uint_32 kPngMaxSide = XBMP_DEFAULT_MAX_SIZE;
constexpr png_uint_32 kPngMaxCachedChunks = 64;
constexpr png_alloc_size_t kPngMaxBlock = png_alloc_size_t{8} << 20;
// A row of the widest image at 16 bits per channel with alpha, with the
// padding libpng adds for interlacing and filtering, fits in one block.
static_assert(png_alloc_size_t{kPngMaxSide + 8} * 8 + 64 <= kPngMaxBlock);

// Installed as libpng's allocator in Open; png_error goes through PngErrorJump, so an oversized
// request surfaces as a PngLibraryError in whichever Open or Decode step asked for it, and nothing
// of that size is reserved.
png_voidp PngBoundedAlloc(png_structp png, png_alloc_size_t size) {
    if (size > kPngMaxBlock) png_error(png, "block beyond the decoder's limit");
    return std::malloc(size);
}

void PngFree(png_structp, png_voidp block) { std::free(block); }

// PNG keys and tEXt/zTXt texts are Latin-1.
std::wstring Latin1ToWide(const char* text) {
    std::wstring out;
    // Each byte becomes the code point of the same value, which is how Latin-1 maps onto Unicode;
    // reading bytes unsigned keeps 0xE9 at U+00E9 instead of a negative value. Conversion stops at
    // the first zero byte.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        out += static_cast<wchar_t>(*p);
    return out;
}

// Maps the header's colour type and depth to the code Open stores in options.sourcePixelFormat;
// ReadStealthText later accepts only 4 and 6, which come from 8-bit RGB and RGBA.
int32_t PngSourceFormat(int colourType, int bitDepth, int paletteSize) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        switch (bitDepth) {
        case 1: return 58;
        case 2: return 59;
        case 4: return 61;
        case 8: return 63;
        default: return 67;
        }
    case PNG_COLOR_TYPE_RGB: return bitDepth == 16 ? 12 : 4;
    case PNG_COLOR_TYPE_PALETTE: {
        int code = 103;
        // One code per doubling of the palette past 2 entries, stopping at 256: 3 entries give
        // 104, 16 give 106 (limits 2, 4 and 8 are passed) and 256 give 110; a palette libpng could
        // not return counts as 0 and gives 103.
        for (int limit = 2; limit < 256 && paletteSize > limit; limit *= 2) ++code;
        return code;
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA: return bitDepth == 16 ? 71 : 70;
    case PNG_COLOR_TYPE_RGB_ALPHA: return bitDepth == 16 ? 13 : 6;
    default: return 0;
    }
}

// Keeps the first shared EXIF result the caller asked for: "Exif", 0, 0 and
// the chunk data, which must start with a TIFF byte-order mark.
bool StorePngExif(XBitmapLoadOptions& options, const uint8_t* data, uint32_t length) {
    // Only big-endian "MM" or little-endian "II" TIFF data is accepted; anything else leaves both
    // results untouched.
    if (length < 2 || !((data[0] == 'M' && data[1] == 'M') || (data[0] == 'I' && data[1] == 'I'))) return false;
    // The vector starts zeroed, so bytes 4 and 5 stay 0 after "Exif": a 100-byte chunk gives a
    // 106-byte buffer with the TIFF data from offset 6.
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(length) + 6, 0);
    memcpy(bytes->data(), "Exif", 4);
    memcpy(bytes->data() + 6, data, length);
    // options.exif receives a new DummyExif and none of the bytes; the bytes reach the caller only
    // through rawExif.
    if (options.wantExif) options.exif = std::make_shared<DummyExif>();
    if (options.wantRawExif) options.rawExif = bytes;
    return true;
}

// The bit order of the hidden-text layout: column by column from the left,
// top to bottom within a column, most significant bit first.
class StealthBitReader {
public:
    // Reads the decoded 4-byte pixels, using only the lowest bit of each alpha byte at offset 3.
    StealthBitReader(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride)
        : pixels_(pixels), width_(width), height_(height), stride_(stride) {}
    // 0 when the bits run out during the byte (the partial byte is dropped).
    uint8_t ReadByte() {
        // Bits shift in from the right, so the first bit read ends as the top bit of the byte.
        unsigned value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (x_ >= width_) return 0;
            const uint8_t alpha = pixels_[static_cast<ptrdiff_t>(y_) * stride_ + static_cast<ptrdiff_t>(x_) * 4 + 3];
            value = (value << 1) | (alpha & 1u);
            // Passing the bottom row moves to the top of the next column: with height 10, bits 0
            // to 9 come from column 0, so the second byte takes two bits from column 0 and six
            // from column 1.
            if (++y_ == height_) {
                y_ = 0;
                ++x_;
            }
            if (x_ >= width_) return 0;
        }
        return static_cast<uint8_t>(value);
    }

private:
    const uint8_t* pixels_;
    int32_t width_, height_, stride_;
    int32_t x_ = 0, y_ = 0;
};

}  // namespace

// hiddenText_ is not touched by Reset; only Open and Decode clear it.
XLibPng::XLibPng() { Reset(); }

XLibPng::~XLibPng() {
    DestroyReader();
    progress_.reset();
}

void XLibPng::Reset() {
    error_.clear();
    targetBpp_ = 0;
    // bgr_ is never cleared, so Open always asks libpng for blue-first byte order.
    bgr_ = 1;
    // endRead_ and endOk_ memoise ReadEnd for one decode; rowsStarted_ marks that the output
    // transforms and png_read_update_info have run.
    endRead_ = false;
    endOk_ = false;
    rowsStarted_ = false;
}

void XLibPng::DestroyReader() { read_.reset(); }

void XLibPng::Close() {
    DestroyReader();
    Reset();
}

// Records the code with a system error of 0 and returns false, so error paths can end in return
// Fail(code).
bool XLibPng::Fail(uint32_t code) {
    error_.set(code, 0);
    return false;
}

// Reads up to the image data, fills the load options and sets libpng's output transforms;
// png_set_read_fn keeps this stream's address and Decode reads the rows through it, so the stream
// must outlive the decode.
bool XLibPng::Open(XReadStream& stream, XBitmapLoadOptions& options) {
    DestroyReader();
    Reset();
    hiddenText_.clear();
    progress_ = options.progress;
    try {
        read_ = std::make_unique<PngReadState>();
        PngReadState& r = *read_;
        r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorJump, PngIgnoreWarning, nullptr,
                                         PngBoundedAlloc, PngFree);
        if (!r.png) throw PngLibraryError{};
        // Sides past the limit make png_read_info raise an error, which ends in the
        // PngLibraryError handler as XPNG_E_OPEN.
        png_set_user_limits(r.png, kPngMaxSide, kPngMaxSide);
        png_set_chunk_cache_max(r.png, kPngMaxCachedChunks);
        png_set_chunk_malloc_max(r.png, kPngMaxBlock);
        r.info = png_create_info_struct(r.png);
        r.endInfo = png_create_info_struct(r.png);
        if (!r.info || !r.endInfo) throw PngLibraryError{};
        png_set_read_fn(r.png, &stream, PngReadCallback);
        // Expansion turns palettes into RGB, grey below 8 bits into 8 bits and a tRNS chunk into
        // alpha; together with grey-to-RGB, grey rows come out with three colour channels.
        png_set_expand(r.png);
        png_set_gray_to_rgb(r.png);
        if (bgr_) png_set_bgr(r.png);
        png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);

        // Reads every chunk before the first IDAT, so leading iCCP, pHYs and acTL are available
        // from here on.
        png_read_info(r.png, r.info);
        // Only known to take effect once the header says the file is interlaced.
        png_set_interlace_handling(r.png);
        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colourType = PNG_COLOR_TYPE_RGB, interlace = 0;
        // If the header cannot be queried the size stays 0 and the type RGB, giving code 4; Decode
        // then fails its size checks.
        if (!png_get_IHDR(r.png, r.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr)) {
            width = height = 0;
            colourType = PNG_COLOR_TYPE_RGB;
        }
        png_colorp palette = nullptr;
        int paletteSize = 0;
        if (colourType == PNG_COLOR_TYPE_PALETTE && !png_get_PLTE(r.png, r.info, &palette, &paletteSize))
            paletteSize = 0;
        // The code describes the file before expansion: a 16-colour palette reports 106 although
        // rows arrive as RGB.
        options.sourcePixelFormat = PngSourceFormat(colourType, bitDepth, paletteSize);

        // The depth is fixed now because the transforms are; Decode refuses any other value
        // through targetBpp_.
        switch (options.requestedBpp) {
        case 0: break;
        case 24: png_set_strip_alpha(r.png); break;
        case 32: png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER); break;
        default: DestroyReader(); return Fail(XPNG_E_TARGET);
        }
        if (options.ignoreAlpha) png_set_strip_alpha(r.png);

        png_charp iccName = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 profileLength = 0;
        if (options.wantIcc && png_get_iCCP(r.png, r.info, &iccName, &compression, &profile, &profileLength) &&
            profile && profileLength >= 4) {
            // An ICC profile begins with its size as a big-endian 32-bit number, which decides how
            // many bytes are copied.
            uint32_t declared = (uint32_t(profile[0]) << 24) | (uint32_t(profile[1]) << 16) |
                                (uint32_t(profile[2]) << 8) | uint32_t(profile[3]);
            // libpng has checked the header length against the data; never copy beyond it.
            if (declared > profileLength) declared = profileLength;
            // A profile declaring size 0 is dropped; one declaring 3144 with 3000 bytes present
            // copies 3000.
            if (declared != 0) options.icc = std::make_shared<XBuffer>(profile, declared);
        }

        // Adam7 needs seven sweeps over all rows in ReadPngImage; other files one.
        passes_ = interlace == PNG_INTERLACE_ADAM7 ? 7 : 1;
        fileWidth_ = width;
        fileHeight_ = height;
        options.width = static_cast<int32_t>(width);
        options.height = static_cast<int32_t>(height);

        png_uint_32 resX = 0, resY = 0;
        int unit = 0;
        // Only a pHYs in pixels per metre with a nonzero horizontal density triggers correction.
        if (options.correctAspect && png_get_pHYs(r.png, r.info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER &&
            resX != 0) {
            // The width is scaled by resY/resX: width 100 with resX 3780 and resY 7560 becomes 200
            // columns.
            const float ratio = static_cast<float>(resY) / static_cast<float>(resX);
            if (ratio != 0.0f && ratio != 1.0f) {
                // Computed wide and checked: a wild ratio must not wrap the width.
                const double corrected = static_cast<double>(static_cast<float>(width) * ratio);
                if (corrected >= static_cast<double>(INT32_MAX) ||
                    corrected > static_cast<double>(options.allocSpec.maxWidth)) {
                    DestroyReader();
                    return Fail(XPNG_E_TOOLARGE);
                }
                // Truncated and raised to at least 1; only the width changes, and ReadPngRows
                // still checks the height against the file.
                const int32_t w = static_cast<int32_t>(corrected);
                options.width = w > 0 ? w : 1;
            }
        }

        options.decoderConverts = true;
        options.format = XIMG_PNG;
        // Grey-alpha and RGBA report 32 bits; every other type, palette with tRNS included,
        // reports 24.
        options.sourceBpp =
            (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA) ? 32 : 24;
        // Files at other depths leave bitsPerSample as the caller had it.
        if (bitDepth == 16) options.bitsPerSample = 16;
        png_uint_32 frames = 0, plays = 0;
        if (png_get_acTL(r.png, r.info, &frames, &plays)) {
            // libpng counts a default image outside the animation as one
            // more frame; the chunk's own count is what matters here.
            if (png_get_first_frame_is_hidden(r.png, r.info) && frames > 0) --frames;
            // Example: acTL with 3 frames and a hidden default image counts 2 and marks the file
            // multi-image; 2 with a hidden default counts 1 and does not.
            if (frames > 1) options.multipleImages = true;
        }
        targetBpp_ = options.requestedBpp;
        return true;
    } catch (const PngLibraryError&) {
        DestroyReader();
        return Fail(XPNG_E_OPEN);
    } catch (const std::bad_alloc&) {
        DestroyReader();
        return Fail(XPNG_E_OPEN);
    }
}

// Reads rows, then text, then EXIF, and destroys the reader, so a second Decode without a new Open
// fails with XPNG_E_NOTOPEN.
bool XLibPng::Decode(XReadStream&, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t,
                     int32_t bytesPerPixel) {
    if (!read_) return Fail(XPNG_E_NOTOPEN);
    if (options.requestedBpp != targetBpp_ ||
        (options.requestedBpp != 0 && options.requestedBpp != 24 && options.requestedBpp != 32))
        return Fail(XPNG_E_TARGET);
    hiddenText_.clear();
    bool ok = ReadPngRows(options, options.width, options.height, pixels, stride, bytesPerPixel);
    // The alpha-bit text is looked for only when no comment or plain text entry was found or the
    // trailing chunks failed, and it is read from the pixels just written, whatever ReadPngRows
    // returned.
    if (options.wantText && !ReadPngTextChunks(options) && pixels)
        ReadStealthText(options, pixels, options.width, options.height, stride, bytesPerPixel, hiddenText_);
    // A failure here sets error_ but leaves ok as the row read gave it.
    if (options.wantExif || options.wantRawExif) ReadPngExif(options);
    DestroyReader();
    return ok;
}

bool XLibPng::ReadPngRows(XBitmapLoadOptions& options, int32_t width, int32_t height, uint8_t* pixels, int32_t stride,
                          int32_t bytesPerPixel) {
    PngReadState& r = *read_;
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return Fail(XPNG_E_TARGET);
    // Height must equal the file's; width may differ after aspect correction, and the stride is
    // checked against that corrected width.
    if (!pixels || width <= 0 || height <= 0 || static_cast<uint32_t>(height) != fileHeight_ ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * bytesPerPixel)
        return Fail(XPNG_E_READ);
    try {
        // Runs once per decode: the stretched path enters this function again for its temporary
        // and must not set the transforms twice.
        if (!rowsStarted_) {
            png_set_strip_16(r.png);
            if (bytesPerPixel == 3) png_set_strip_alpha(r.png);
            // A 4-byte target always gets four bytes per pixel (alpha 255 where
            // the file, or the stripping asked for, leaves none).
            else png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
            png_read_update_info(r.png, r.info);
            rowsStarted_ = true;
            // The rows libpng will write must be exactly the caller's pixels.
            if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(fileWidth_) * bytesPerPixel)
                return Fail(XPNG_E_TARGET);
        }
    } catch (const PngLibraryError&) {
        return Fail(XPNG_E_READ);
    }
    if (static_cast<uint32_t>(width) != fileWidth_)
        return ReadPngRowsStretched(options, width, height, pixels, stride, bytesPerPixel);

    // One pointer per row into the caller's pixels; png_read_row writes each row straight into
    // them.
    XBitmapAutoPtr<unsigned char*> rows = MakeRowTable(pixels, stride, height);
    if (!rows) return Fail(XPNG_E_NOMEMORY);
    try {
        return ReadPngImage(options, rows.get());
    } catch (const PngLibraryError&) {
        return Fail(XPNG_E_READ);
    }
}

bool XLibPng::ReadPngImage(XBitmapLoadOptions& options, uint8_t** rows) {
    PngReadState& r = *read_;
    // Rows between allocator flushes, counting 4 bytes per pixel: flushInterval 4194304 with
    // fileWidth_ 1024 gives every 1024th row; a result of 0 disables flushing.
    const uint64_t flushEvery = options.flushInterval / (static_cast<uint64_t>(fileWidth_) * 4);
    IXBitmapAlloc* allocator = options.allocSpec.allocator;
    for (int pass = 0; pass < passes_; ++pass) {
        for (uint32_t y = 0; y < fileHeight_; ++y) {
            // With interlace handling on, each pass merges its pixels into rows already in place,
            // so every pass is given all rows in order.
            png_read_row(r.png, rows[y], nullptr);
            if (y > 0 && flushEvery > 0 && y % flushEvery == 0 && allocator) allocator->Flush(rows[0]);
            // Progress goes out every 16 rows and restarts from 0 on each interlace pass; a cancel
            // stops the read mid-image.
            if (progress_ && y % 16 == 0) {
                bool cancel = false;
                progress_->Progress(y, fileHeight_, &cancel, 0);
                if (cancel) return Fail(XPNG_E_CANCELLED);
            }
        }
    }
    return true;
}

bool XLibPng::ReadPngRowsStretched(XBitmapLoadOptions& options, int32_t width, int32_t height, uint8_t* pixels,
                                   int32_t stride, int32_t bytesPerPixel) {
    const int32_t fileWidth = static_cast<int32_t>(fileWidth_);
    XBitmapAllocSpec spec = options.allocSpec;
    // The caller's own pixel block is the target; the temporary needs its own.
    if (spec.kind == XBMP_EXTERNAL) spec.kind = XBMP_HEAP;
    XBitmap temp;
    // The inner ReadPngRows sees width equal to fileWidth_ and takes the direct path, the
    // transforms already set by the outer call.
    if (!temp.CreateEx(fileWidth, height, static_cast<uint32_t>(bytesPerPixel) * 8, spec) ||
        !ReadPngRows(options, fileWidth, height, temp.pixels, temp.stride, bytesPerPixel)) {
        // Any failure, allocation or rows, is reported as XPNG_E_READ, replacing the code the
        // inner call set.
        error_.set(XPNG_E_READ, 0);
        if (progress_) progress_->OnError(XPNG_E_READ);
        return false;
    }
    // Maps the first and last output columns onto the first and last file columns: fileWidth 100
    // and width 200 give step 99/199, about 0.4975, so column 199 lands on about 99.0.
    const float step =
        width == 1 ? static_cast<float>(fileWidth) : static_cast<float>(fileWidth - 1) / static_cast<float>(width - 1);
    for (int32_t i = 0; i < width; ++i) {
        const float p = static_cast<float>(i) * step;
        int32_t k = static_cast<int32_t>(p);
        // Clamping k and k1 keeps both reads inside the temporary row when float rounding
        // overshoots.
        if (k > fileWidth - 1) k = fileWidth - 1;
        const float f = p - static_cast<float>(k);
        const int32_t k1 = k + 1 < fileWidth ? k + 1 : fileWidth - 1;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* a = temp.Row(y) + static_cast<ptrdiff_t>(k) * bytesPerPixel;
            const uint8_t* b = temp.Row(y) + static_cast<ptrdiff_t>(k1) * bytesPerPixel;
            uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(i) * bytesPerPixel;
            for (int32_t c = 0; c < bytesPerPixel; ++c) {
                // Linear blend of two neighbours, truncated: output column 1 above takes about
                // 50.25% of file column 0 and 49.75% of column 1.
                const int v = static_cast<int>(b[c] * f + a[c] * (1.0f - f));
                out[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
    }
    return true;
}

bool XLibPng::ReadEnd() {
    // Text and EXIF both need the chunks after the image data, and png_read_end may run only once
    // per decode.
    if (endRead_) return endOk_;
    endRead_ = true;
    try {
        // Trailing chunks go into the same info structure as the leading ones, so png_get_text and
        // png_get_eXIf_1 see both.
        png_read_end(read_->png, read_->info);
        endOk_ = true;
    } catch (const PngLibraryError&) {
        endOk_ = false;
    }
    return endOk_;
}

bool XLibPng::ReadPngTextChunks(XBitmapLoadOptions& options) {
    if (!read_ || !ReadEnd()) return false;
    bool found = false;
    try {
        png_textp text = nullptr;
        int count = 0;
        png_get_text(read_->png, read_->info, &text, &count);
        for (int i = 0; i < count; ++i) {
            const png_text& t = text[i];
            if (!t.key || !t.key[0]) continue;
            const std::string key = t.key;
            const char* body = t.text ? t.text : "";
            // iTXt entries carry UTF-8 and their own length field; tEXt and zTXt entries are
            // Latin-1.
            const bool international =
                t.compression == PNG_ITXT_COMPRESSION_NONE || t.compression == PNG_ITXT_COMPRESSION_zTXt;
            const size_t length = international ? t.itxt_length : t.text_length;
            // The comment is cut at the stated length or first zero byte, whichever comes first,
            // and read as UTF-8 for every chunk type; a later comment replaces an earlier one.
            if (key == "Comment" || key == "comment") {
                std::string copy(body, strnlen(body, length));
                options.comment = Utf8ToWide(copy);
                found = true;
            } else if (key == "Raw profile type exif") {
                // EXIF travels in the eXIf chunk.
            } else if (key == "XML:com.adobe.xmp" || key == "Raw profile type xmp" || key == "Raw profile type 8bim") {
                // Kept up to the first zero byte; these keys do not set found, so they alone do
                // not stop the alpha-bit scan.
                options.xmp = std::make_shared<std::string>(body);
            } else {
                std::wstring value = international ? Utf8ToWide(body) : Latin1ToWide(body);
                options.texts.emplace_back(Latin1ToWide(t.key), std::move(value));
                found = true;
            }
        }
    } catch (const PngLibraryError&) {
        return false;
    }
    return found;
}

bool XLibPng::ReadPngExif(XBitmapLoadOptions& options) {
    if (!read_ || !ReadEnd()) return Fail(XPNG_E_READ);
    try {
        png_uint_32 length = 0;
        png_bytep data = nullptr;
        // A missing or empty eXIf returns false without setting an error code.
        if (png_get_eXIf_1(read_->png, read_->info, &length, &data) && data && length != 0)
            return StorePngExif(options, data, length);
    } catch (const PngLibraryError&) {
        return Fail(XPNG_E_READ);
    }
    return false;
}

bool XLibPng::ReadStealthText(const XBitmapLoadOptions& options, const uint8_t* pixels, int32_t width, int32_t height,
                              int32_t stride, int32_t bytesPerPixel, std::string& text) {
    if (bytesPerPixel != 4 || !pixels || width <= 0 || height <= 0 || stride <= 0) return false;
    // Only 8-bit RGB and RGBA sources are scanned; 16-bit, grey and palette files return false.
    if (options.sourcePixelFormat != 4 && options.sourcePixelFormat != 6) return false;
    if (width < 8) return false;
    static const char kSignature[16] = {'s', 't', 'e', 'a', 'l', 't', 'h', '_',
                                        'p', 'n', 'g', 'c', 'o', 'm', 'p', '\0'};
    StealthBitReader reader(pixels, width, height, stride);
    // All 16 signature bytes, terminator included, must match; running out of bits reads 0 and
    // ends the scan.
    for (int i = 0; i < 16; ++i)
        if (reader.ReadByte() != static_cast<uint8_t>(kSignature[i])) return false;
    const unsigned low = reader.ReadByte();
    const unsigned high = reader.ReadByte();
    reader.ReadByte();  // not used
    // Low byte first, so at most 65535 bytes: 0x34 then 0x12 gives 4660.
    const size_t length = low + 256u * high;
    std::vector<uint8_t> payload(length);
    for (size_t i = 0; i < length; ++i) payload[i] = reader.ReadByte();
    XMemoryWriteStream out(0x6400000);
    if (!InflateGzipBlob(payload.data(), payload.size(), out) || out.GetSize() <= 0) return false;
    text.assign(reinterpret_cast<const char*>(out.Data()), static_cast<size_t>(out.GetSize()));
    return true;
}

bool XLibPng::InflateGzipBlob(const uint8_t* data, size_t size, XMemoryWriteStream& out) {
    // Requires the gzip magic, the deflate method and a zero flag byte, so no optional header
    // fields follow and the deflate data starts at byte 10.
    if (!data || size < 11 || data[0] != 0x1F || data[1] != 0x8B || data[2] != 0x08 || data[3] != 0x00) return false;
    z_stream z{};
    // Negative window bits make zlib read raw deflate, as the gzip header is skipped by hand.
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data + 10);
    z.avail_in = static_cast<uInt>(size - 10);
    uint8_t block[16384];
    bool ok = false;
    for (;;) {
        z.next_out = block;
        z.avail_out = sizeof(block);
        const int rc = inflate(&z, Z_SYNC_FLUSH);
        const size_t produced = sizeof(block) - z.avail_out;
        if (produced > 0) out.Write(block, static_cast<int64_t>(produced));  // beyond the maximum: lost
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (rc != Z_OK) break;  // data error, or no progress possible (input ended early)
    }
    inflateEnd(&z);
    return ok;
}

bool XLibPng::Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) {
    error_.clear();
    // A DIB needs its GDI handle; other bitmaps need an allocation kind from XBMP_HEAP to
    // XBMP_MMF.
    const bool hasPixels =
        bitmap.pixels &&
        (bitmap.IsDib() ? bitmap.hBitmap != nullptr : bitmap.allocKind >= XBMP_HEAP && bitmap.allocKind <= XBMP_MMF);
    if (!hasPixels || bitmap.width <= 0 || bitmap.height <= 0) return Fail(XPNG_E_ARGS);
    if (bitmap.bpp != 24 && bitmap.bpp != 32) return Fail(XPNG_E_DEPTH);
    XBitmapAutoPtr<unsigned char*> rows = MakeRowTable(bitmap.pixels, bitmap.stride, bitmap.height);
    if (!rows) return Fail(XPNG_E_NOMEMORY);
    const std::shared_ptr<IXBitmapProgress> progress = options.progress;
    // A 32-bpp bitmap written opaque drops its alpha byte row by row.
    const int sourceBytes = bitmap.bytesPerPixel;
    // pngOpaque matters only for 32-bpp sources; 24-bpp bitmaps are written as RGB.
    const int fileBytes = bitmap.bpp == 32 && !options.pngOpaque ? 4 : 3;
    const int colourType = fileBytes == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    const uint32_t width = static_cast<uint32_t>(bitmap.width), height = static_cast<uint32_t>(bitmap.height);
    try {
        PngWriteObjects w;
        png_set_compression_level(w.png, options.pngCompression);
        png_set_write_fn(w.png, &stream, PngWriteCallback, nullptr);
        png_set_IHDR(w.png, w.info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Written as an uncompressed iTXt entry in UTF-8; an empty comment writes no text chunk.
        std::string comment = WideToUtf8(options.comment);
        if (!comment.empty()) {
            png_text t{};
            t.compression = PNG_ITXT_COMPRESSION_NONE;
            t.key = const_cast<png_charp>("Comment");
            t.text = comment.data();
            t.itxt_length = comment.size();
            png_set_text(w.png, w.info, &t, 1);
        }
        // An "Exif\0\0" prefix, as StorePngExif builds, is stripped, so a 106-byte buffer becomes
        // a 100-byte eXIf chunk; data without it is written whole.
        if (options.exif && options.exif->size() > 6) {
            const uint8_t* e = options.exif->data();
            size_t n = options.exif->size();
            if (memcmp(e, "Exif\0\0", 6) == 0) {
                e += 6;
                n -= 6;
            }
            png_set_eXIf_1(w.png, w.info, static_cast<png_uint_32>(n), const_cast<png_bytep>(e));
        }
        png_write_info(w.png, w.info);
        // Set after the header so the blue-first rows are swapped to PNG's red-first order.
        png_set_bgr(w.png);
        // Large pictures are filtered and deflated on the thread pool; the
        // progress callback needs the rows written in order, one by one. On
        // one processor libpng's own row-by-row writing is the quicker.
        if (!progress && GetCodecConfig().processorCount > 1 &&
            xpngpar::WantsBlocks(width, height, fileBytes, options.pngCompression) &&
            xpngpar::WriteImageData(w.png, rows.get(), width, height, sourceBytes, fileBytes, options.pngCompression)) {
            // The parallel writer leaves only the end chunk to write; if it returns false, rows
            // are written one by one below.
            png_write_chunk(w.png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
            return true;
        }
        std::vector<uint8_t> opaqueRow(sourceBytes != fileBytes ? static_cast<size_t>(width) * 3 : 0);
        // Progress every 1% of rows but at least every 10: height 5000 reports every 50 rows,
        // height 500 every 10.
        const uint32_t interval = height / 100 > 10 ? height / 100 : 10;
        for (uint32_t y = 0; y < height; ++y) {
            if (opaqueRow.empty()) {
                png_write_row(w.png, rows[y]);
            } else {
                const uint8_t* pixel = rows[y];
                for (uint8_t* out = opaqueRow.data(); out != opaqueRow.data() + opaqueRow.size(); out += 3, pixel += 4)
                    xpngpar::OverBlack(pixel, out);
                png_write_row(w.png, opaqueRow.data());
            }
            if (progress && y % interval == 0) {
                bool cancel = false;
                progress->Progress(y, height, &cancel, 0);
                if (cancel) return Fail(XPNG_E_CANCELLED);
            }
        }
        png_write_end(w.png, nullptr);
        return true;
    } catch (const PngLibraryError&) {
        // Unlike cancellation, a library error is also reported to the progress sink.
        error_.set(XPNG_E_WRITE, 0);
        if (progress) progress->OnError(XPNG_E_WRITE);
        return false;
    }
}
