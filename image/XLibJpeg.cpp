// JPEG codec over libjpeg-turbo. Library errors are thrown from the error
// manager as JpegLibraryError and caught at Open, Decode and Encode, so every
// failure comes back as a code and the library object is destroyed by Close
// or the destructor.
#include "image/XLibJpeg.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <string>
#include "foundation/XReadStream.h"
#include "foundation/XTextFile.h"
#include "foundation/XUtf8.h"
#include "foundation/XWriteStream.h"
#include "image/XBitmapAutoPtr.h"

namespace {

// Carries libjpeg's msg_code out of error_exit; ReadHeader, Decode and EncodeJpeg catch it and map
// the code to an XJPEG error.
struct JpegLibraryError {
    int code;
};

// Bytes requested per fill, and the request size when the stream's size is unknown.
constexpr size_t kSourceBufferSize = 65536;
// Large enough that a screenshot leaves the encoder in a few writes, each
// going straight through the stream's own buffer to the file.
constexpr size_t kDestBufferSize = 65536;
// libjpeg's global states while the header is being read.
constexpr int kStateStart = 200;
constexpr int kStateInHeader = 201;

// The standard error manager with error_exit throwing and messages silenced.
// Warnings are counted; the premature-end warning marks a scan that ran out
// of data (the library fills the rest of the image).
struct JpegErrorManager {
    // pub comes first so the library's jpeg_error_mgr pointer can be cast back to the whole
    // manager.
    jpeg_error_mgr pub;
    // Cleared at the start of each Decode and tested after the last row.
    bool hitEnd;
};

// Must not return, as libjpeg requires of error_exit; the throw unwinds to the caller's catch.
[[noreturn]] void ThrowJpegError(j_common_ptr cinfo) { throw JpegLibraryError{cinfo->err->msg_code}; }

void SilentOutput(j_common_ptr) {}

void RecordMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; positive trace levels are dropped.
    if (level < 0) {
        cinfo->err->num_warnings++;
        if (cinfo->err->msg_code == JWRN_HIT_MARKER) reinterpret_cast<JpegErrorManager*>(cinfo->err)->hitEnd = true;
    }
}

void InitErrorManager(JpegErrorManager& manager) {
    // Zeroing also clears hitEnd; the handlers are set after jpeg_std_error, which would otherwise
    // overwrite them.
    memset(&manager, 0, sizeof(manager));
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = ThrowJpegError;
    manager.pub.output_message = SilentOutput;
    manager.pub.emit_message = RecordMessage;
}

// ---- source manager over an XReadStream ----

struct JpegStreamSource {
    // pub comes first so cinfo->src can be cast to the whole block.
    jpeg_source_mgr pub;
    XReadStream* stream;
    JOCTET buffer[kSourceBufferSize];
    // Set after a synthetic EOI so a second empty fill returns FALSE instead of feeding endless
    // markers; cleared whenever real data arrives.
    int eoiInserted;
    j_decompress_ptr owner;
};

// Called by the library before the header is read, so decoding starts at byte 0 whatever the
// stream's position.
void SourceInit(j_decompress_ptr cinfo) { reinterpret_cast<JpegStreamSource*>(cinfo->src)->stream->Seek(0); }

boolean SourceFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    int64_t size = src->stream->GetSize();
    // Example: a 100000-byte stream at position 65536 leaves 34464, which is requested whole; with
    // an unknown size a full buffer is requested.
    int64_t remaining = size >= 0 ? size - src->stream->Tell() : static_cast<int64_t>(kSourceBufferSize);
    int64_t want = remaining < static_cast<int64_t>(kSourceBufferSize) ? remaining : kSourceBufferSize;
    if (want <= 0) {
        // Suspend while the header is incomplete; later, end the data with an
        // EOI marker once so that a cut scan is finished by the library.
        if (src->eoiInserted || cinfo->global_state == kStateStart || cinfo->global_state == kStateInHeader)
            return FALSE;
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = 2;
        src->eoiInserted = 1;
        return TRUE;
    }
    src->eoiInserted = 0;
    int64_t got = 0;
    bool ok = src->stream->Read(src->buffer, want, &got);
    if (size < 0 && ok && got > 0) want = got;  // size unknown: take what arrived
    // With a known size, a short or failed read returns FALSE, which the library treats as
    // suspension.
    if (!ok || got != want) return FALSE;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<JpegStreamSource*>(cinfo->src);
    size_t n = static_cast<size_t>(count);
    // Example: with 10 bytes buffered, a skip of 30 empties the buffer and seeks 20 bytes ahead;
    // the next fill reads from there.
    if (n < src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    int64_t rest = static_cast<int64_t>(n - src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = src->buffer;
    src->stream->Seek(src->stream->Tell() + rest);
}

void SourceTerm(j_decompress_ptr cinfo) {
    // Nulling src marks the block freed, so ReleaseSource after the library's own term_source call
    // does nothing.
    free(cinfo->src);
    cinfo->src = nullptr;
}

// Frees the source block when the library did not (a failure or a cut).
void ReleaseSource(j_decompress_ptr cinfo) {
    if (cinfo->src) SourceTerm(cinfo);
}

// One byte through the source, refilling; false when the data ended.
bool NextByte(j_decompress_ptr cinfo, int& value) {
    jpeg_source_mgr* src = cinfo->src;
    // The second test covers a fill that returned TRUE with no bytes.
    if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(cinfo)) return false;
    if (src->bytes_in_buffer == 0) return false;
    value = *src->next_input_byte++;
    src->bytes_in_buffer--;
    return true;
}

bool ReadSegmentLength(j_decompress_ptr cinfo, int& length) {
    int hi = 0, lo = 0;
    if (!NextByte(cinfo, hi) || !NextByte(cinfo, lo)) return false;
    // Big-endian; the length counts its own two bytes, so the payload is length - 2.
    length = (hi << 8) | lo;
    return true;
}

bool ReadBytes(j_decompress_ptr cinfo, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int b = 0;
        if (!NextByte(cinfo, b)) return false;
        out[i] = static_cast<uint8_t>(b);
    }
    return true;
}

bool SkipBytes(j_decompress_ptr cinfo, long count) {
    // Always true; a count of zero or less, as from a length below 3, skips nothing.
    if (count > 0) cinfo->src->skip_input_data(cinfo, count);
    return true;
}

// client_data is set in ReadHeader to the options given to Open, which must stay alive while
// markers are read.
XBitmapLoadOptions& OptionsOf(j_decompress_ptr cinfo) { return *static_cast<XBitmapLoadOptions*>(cinfo->client_data); }

// The namespace identifier of XMP stored in JPEG APP1 segments.
constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr size_t kXmpNamespaceLength = sizeof(kXmpNamespace) - 1;  // 28

// APP1: EXIF or XMP.
boolean ReadJpegMetadataMarkers(j_decompress_ptr cinfo) {
    int length = 0;
    if (!ReadSegmentLength(cinfo, length)) return FALSE;
    // Payloads of four bytes or fewer are skipped unread.
    if (length <= 6) return SkipBytes(cinfo, length - 2) ? TRUE : FALSE;
    const size_t dataLength = static_cast<size_t>(length - 2);
    // One byte longer than the payload and zero-filled: length 100 gives 98 payload bytes in a
    // 99-byte vector. The spare zero ends the XMP text.
    auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(length - 1), 0);
    if (!ReadBytes(cinfo, data->data(), dataLength)) return FALSE;
    XBitmapLoadOptions& options = OptionsOf(cinfo);
    const uint8_t* d = data->data();
    // EXIF is told apart by its first four bytes; otherwise XMP needs the namespace, its
    // terminator at index 28 and '<' at index 29, where the text starts. A later XMP segment
    // replaces earlier text.
    if (memcmp(d, "Exif", 4) == 0) {
        // Only the first EXIF segment is kept; later ones leave both fields as they are.
        if (options.wantExif && !options.exif) options.exif = std::make_shared<DummyExif>();
        if (options.wantRawExif && !options.rawExif) {
            // Drops the spare byte so the caller sees exactly the payload, then shares the buffer
            // without copying.
            data->resize(dataLength);
            options.rawExif = data;
        }
    } else if (options.wantXmp && dataLength > kXmpNamespaceLength + 1 &&
               memcmp(d, kXmpNamespace, kXmpNamespaceLength) == 0 && d[kXmpNamespaceLength + 1] == '<') {
        // The spare zero byte at the end stops the text at the latest.
        options.xmp = std::make_shared<std::string>(reinterpret_cast<const char*>(d + kXmpNamespaceLength + 1));
    }
    return TRUE;
}

// COM: the comment text, decoded like a text file.
boolean ReadJpegComment(j_decompress_ptr cinfo) {
    int length = 0;
    if (!ReadSegmentLength(cinfo, length)) return FALSE;
    // An empty comment sets nothing.
    if (length <= 2) return TRUE;
    const size_t dataLength = static_cast<size_t>(length - 2);
    // Zero-filled with one spare byte, as for APP1.
    XBitmapAutoByte data(static_cast<unsigned char*>(calloc(static_cast<size_t>(length - 1), 1)));
    if (!data) return FALSE;
    if (!ReadBytes(cinfo, data.get(), dataLength)) return FALSE;
    XBitmapLoadOptions& options = OptionsOf(cinfo);
    XTextFileOptions textOptions;
    textOptions.dbcsPreCheck = 0;
    textOptions.fallbackCodePage = options.fallbackCodePage;
    XTextFile text;
    // The caller's fallback code page is used; if decoding fails, options.comment keeps its
    // previous value.
    if (text.LoadMemory(data.get(), static_cast<int64_t>(dataLength), textOptions))
        options.comment = text.Text() ? text.Text() : L"";
    return TRUE;
}

// Codes for options.sourcePixelFormat. For YCbCr the luma sampling factors pick the code, so 2 by
// 2 gives 40, the code XLibAvif reports for 4:2:0; other factor pairs give 37 and an unlisted
// colour space gives 0.
int SourcePixelFormat(const jpeg_decompress_struct& cinfo) {
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: return 63;
    case JCS_RGB: return 4;
    case JCS_CMYK: return 31;
    case JCS_YCCK: return 52;
    case JCS_YCbCr: {
        int h = cinfo.comp_info[0].h_samp_factor, v = cinfo.comp_info[0].v_samp_factor;
        if (h == 1 && v == 1) return 38;
        if (h == 2 && v == 1) return 39;
        if (h == 2 && v == 2) return 40;
        if (h == 4 && v == 1) return 50;
        if (h == 4 && v == 2) return 51;
        return 37;
    }
    default: return 0;
    }
}

// ---- destination manager over an XWriteStream ----

struct JpegStreamDest {
    jpeg_destination_mgr pub;
    XWriteStream* stream;
    // Taken from the library's image pool, so it is freed with the compress object.
    JOCTET* buffer;
};

void DestInit(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
    // Called by jpeg_start_compress; the buffer starts empty with all its bytes free.
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestBufferSize;
}

boolean DestEmpty(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
    // The library calls this only with the buffer full, so all of it is written; a failed write
    // throws JERR_FILE_WRITE, which EncodeJpeg reports as XJPEG_E_WRITE.
    if (!dest->stream->Write(dest->buffer, kDestBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestBufferSize;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<JpegStreamDest*>(cinfo->dest);
    // Called at finish; only the filled part is written.
    size_t used = kDestBufferSize - dest->pub.free_in_buffer;
    if (used > 0 && !dest->stream->Write(dest->buffer, static_cast<int64_t>(used))) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// ITU-T T.81 Annex K quantisation tables, natural order.
const unsigned int kLuminanceTable[DCTSIZE2] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const unsigned int kChrominanceTable[DCTSIZE2] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Rounds up for positive d: 1001 over 4 gives 251.
int CeilDiv64(int64_t value, int64_t d) { return static_cast<int>((value + d - 1) / d); }

}  // namespace

// The decompress object with the error manager it reports through.
struct JpegDecodeState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    // True between jpeg_create_decompress and its destroy, so Close destroys once and only what
    // was created.
    bool created = false;
};

// Zeroing leaves cinfo.src null, which ReadHeader relies on.
XLibJpeg::XLibJpeg() : state_(std::make_unique<JpegDecodeState>()) { memset(&state_->cinfo, 0, sizeof(state_->cinfo)); }

XLibJpeg::~XLibJpeg() { Close(); }

bool XLibJpeg::Fail(uint32_t code) {
    error_.set(code, 0);
    return false;
}

// Unlike Fail it also tells the progress sink; it is used where decoding still succeeds (a cut
// scan) or just before returning false.
void XLibJpeg::ReportError(uint32_t code) {
    error_.set(code, 0);
    if (progress_) progress_->OnError(code);
}

int XLibJpeg::QualityScale(int quality) {
    // libjpeg's quality curve as a percentage of the base tables: 0 gives 5000, 25 gives 200, 75
    // gives 50, and 100 or more gives 0.
    if (quality <= 0) return 5000;
    if (quality < 50) return 5000 / quality;
    if (quality <= 100) return 200 - quality * 2;
    return 0;
}

void XLibJpeg::Close() {
    if (state_ && state_->created) {
        // The source block is calloc'd outside the library's pools, so it is freed before the
        // object is destroyed.
        ReleaseSource(&state_->cinfo);
        jpeg_destroy_decompress(&state_->cinfo);
        state_->created = false;
    }
}

bool XLibJpeg::Open(XReadStream& stream, XBitmapLoadOptions& options) {
    Close();
    error_.clear();
    // Cleared after destroy so the new object starts with a null src.
    memset(&state_->cinfo, 0, sizeof(state_->cinfo));
    progress_.reset();
    stream_ = nullptr;

    progress_ = options.progress;
    stream_ = &stream;
    // On failure the decompress object may still be created; Close or the next Open destroys it.
    if (!ReadHeader(options)) return false;

    jpeg_decompress_struct& c = state_->cinfo;
    // Decode honours scaleDenominator and does the conversion to BGR or BGRA itself.
    options.canDecodeScaled = true;
    options.decoderConverts = true;
    options.sourceBpp = 24;
    options.width = static_cast<int32_t>(c.image_width);
    options.height = static_cast<int32_t>(c.image_height);
    options.sourcePixelFormat = SourcePixelFormat(c);
    // DPI only from a JFIF header with density unit 1; otherwise the dpi fields stay untouched.
    if (c.saw_JFIF_marker && c.density_unit == 1) {
        options.dpiX = c.X_density;
        options.dpiY = c.Y_density;
    }
    return true;
}

bool XLibJpeg::ReadHeader(XBitmapLoadOptions& options) {
    jpeg_decompress_struct& c = state_->cinfo;
    // The error manager must be in place before jpeg_create_decompress, which already reports
    // through it.
    InitErrorManager(state_->err);
    c.err = &state_->err.pub;
    try {
        jpeg_create_decompress(&c);
        state_->created = true;
        c.client_data = &options;
        // Always true after Open's memset, so a new source is built for each header.
        if (!c.src) {
            auto* src = static_cast<JpegStreamSource*>(calloc(1, sizeof(JpegStreamSource)));
            // Returns from inside the try with created set, so Close still destroys the object.
            if (!src) return Fail(XJPEG_E_NOMEMORY);
            src->stream = stream_;
            src->owner = &c;
            src->pub.init_source = SourceInit;
            src->pub.fill_input_buffer = SourceFill;
            src->pub.skip_input_data = SourceSkip;
            src->pub.resync_to_restart = jpeg_resync_to_restart;
            src->pub.term_source = SourceTerm;
            c.src = &src->pub;
        }
        // Registered before jpeg_read_header so APP1 and COM segments reach the readers above
        // instead of being skipped.
        jpeg_set_marker_processor(&c, JPEG_APP0 + 1, ReadJpegMetadataMarkers);
        jpeg_set_marker_processor(&c, JPEG_COM, ReadJpegComment);
        // Suspension here means the stream ended inside the header.
        if (jpeg_read_header(&c, TRUE) == JPEG_SUSPENDED) return Fail(XJPEG_E_HEADER);
        return true;
    } catch (const JpegLibraryError& e) {
        // The source is freed here; the object itself waits for Close.
        if (state_->created) ReleaseSource(&c);
        return Fail(e.code == JERR_SOF_UNSUPPORTED || e.code == JERR_EMPTY_IMAGE ? XJPEG_E_UNSUPPORTED
                                                                                 : XJPEG_E_LIBRARY);
    }
}

bool XLibJpeg::Decode(XReadStream&, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t,
                      int32_t bytesPerPixel) {
    // HDR sources are refused for 16-byte targets; every other width except 3 and 4 fails with
    // XJPEG_E_BPP.
    if (bytesPerPixel == 16 && options.hdrSource) return Fail(XJPEG_E_UNSUPPORTED);
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return Fail(XJPEG_E_BPP);
    if (!state_->created) return Fail(XJPEG_E_LIBRARY);
    if (!pixels || stride <= 0) return Fail(XJPEG_E_START);
    jpeg_decompress_struct& c = state_->cinfo;
    state_->err.hitEnd = false;
    try {
        const int scale = options.scaleDenominator > 0 ? options.scaleDenominator : 1;
        // Multiplies the header's denominator by the requested scale.
        c.scale_denom *= static_cast<unsigned int>(scale);
        // A CMYK output space, left by the library for CMYK and YCCK files, is kept and converted
        // per row below; anything else decodes straight to BGR or BGRA.
        if (c.out_color_space != JCS_CMYK) {
            c.quantize_colors = FALSE;
            c.out_color_space = bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_EXT_BGRA;
        }
        // The caller's buffer was sized from the header as ceil(size / scale);
        // the library may round a scale to another one (e.g. 1/3 to 3/8), so
        // the output must be checked against that before any row is written.
        jpeg_calc_output_dimensions(&c);
        const int64_t rowsAvailable = CeilDiv64(options.height, scale);
        const int64_t columnsAvailable = CeilDiv64(options.width, scale);
        if (static_cast<int64_t>(c.output_width) > stride / bytesPerPixel ||
            static_cast<int64_t>(c.output_width) > columnsAvailable ||
            static_cast<int64_t>(c.output_height) > rowsAvailable)
            return Fail(XJPEG_E_START);
        if (!jpeg_start_decompress(&c)) return Fail(XJPEG_E_START);
        // jpeg_start_decompress recomputes the output size, so the width is checked again.
        if (static_cast<int64_t>(c.output_width) > stride / bytesPerPixel) return Fail(XJPEG_E_START);

        // Four bytes per CMYK pixel plus 28 spare, from the image pool, so finishing or destroying
        // the object frees it.
        const size_t scratchSize = static_cast<size_t>(c.output_width) * 4 + 28;
        auto* scratch =
            static_cast<JSAMPLE*>((*c.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, scratchSize));
        if (!scratch) return Fail(XJPEG_E_NOMEMORY);

        const bool cmyk = c.out_color_space == JCS_CMYK;
        if (!cmyk && c.out_color_space != JCS_EXT_BGR && c.out_color_space != JCS_EXT_BGRA) return Fail(XJPEG_E_DEPTH);
        const uint32_t height = c.output_height;
        // CMYK reports every 16 rows; others every height / 100 rows but at least every 10: 3000
        // rows give 30, 500 give 10.
        const uint32_t interval = cmyk ? 16 : (height / 100 > 10 ? height / 100 : 10);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
            // Only CMYK rows go through scratch; others decode straight into the caller's row.
            JSAMPROW target = cmyk ? scratch : row;
            if (jpeg_read_scanlines(&c, &target, 1) != 1) return Fail(XJPEG_E_LIBRARY);
            if (cmyk) {
                const uint8_t* s = scratch;
                uint8_t* d = row;
                for (uint32_t x = 0; x < c.output_width; ++x, s += 4, d += bytesPerPixel) {
                    // Each colour is scaled by K and shifted right by 8: with C, M, Y, K of 200,
                    // 100, 50, 255, blue is (50 * 255) >> 8 = 49 and red 199.
                    const unsigned k = s[3];
                    d[0] = static_cast<uint8_t>((s[2] * k) >> 8);
                    d[1] = static_cast<uint8_t>((s[1] * k) >> 8);
                    d[2] = static_cast<uint8_t>((s[0] * k) >> 8);
                    if (bytesPerPixel == 4) d[3] = 255;
                }
            }
            // Reported at row 0 too; a cancel leaves the object created for Close.
            if (progress_ && y % interval == 0) {
                bool cancel = false;
                progress_->Progress(y, height, &cancel, 0);
                if (cancel) return Fail(XJPEG_E_CANCELLED);
            }
        }
        // A cut scan still returns true; the code goes to LastError and the progress sink.
        if (state_->err.hitEnd) ReportError(XJPEG_E_TRUNCATED);
        jpeg_finish_decompress(&c);
        return true;
    } catch (const JpegLibraryError& e) {
        ReleaseSource(&c);
        // These codes are reported as unsupported through ReportError; any other code is a library
        // failure.
        if (e.code == JERR_BAD_PRECISION || e.code == JERR_SOF_UNSUPPORTED || e.code == JERR_UNKNOWN_MARKER) {
            ReportError(XJPEG_E_UNSUPPORTED);
            return false;
        }
        return Fail(XJPEG_E_LIBRARY);
    }
}

bool XLibJpeg::Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) {
    error_.clear();
    // A DIB needs its bitmap handle; other bitmaps need an allocation kind from XBMP_HEAP to
    // XBMP_MMF.
    const bool hasPixels =
        bitmap.pixels &&
        (bitmap.IsDib() ? bitmap.hBitmap != nullptr : bitmap.allocKind >= XBMP_HEAP && bitmap.allocKind <= XBMP_MMF);
    if (!hasPixels || bitmap.width <= 0 || bitmap.height <= 0) return Fail(XJPEG_E_ARGS);
    if (bitmap.bpp != 24 && bitmap.bpp != 32) return Fail(XJPEG_E_DEPTH);
    // The decoder's progress sink is set aside and restored afterwards, so an open decode keeps
    // its own sink.
    std::shared_ptr<IXBitmapProgress> saved = std::move(progress_);
    progress_ = options.progress;
    bool ok = EncodeJpeg(bitmap, stream, options);
    progress_ = std::move(saved);
    return ok;
}

bool XLibJpeg::EncodeJpeg(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) {
    jpeg_compress_struct c;
    JpegErrorManager err;
    memset(&c, 0, sizeof(c));
    InitErrorManager(err);
    c.err = &err.pub;
    bool created = false;
    // Destroys the compress object on every path out.
    struct Destroyer {
        jpeg_compress_struct* c;
        bool* created;
        // Runs after the catch too, so a thrown error still destroys the object.
        ~Destroyer() {
            if (*created) jpeg_destroy_compress(c);
        }
    } destroyer{&c, &created};
    try {
        jpeg_create_compress(&c);
        created = true;
        auto* dest = static_cast<JpegStreamDest*>(
            (*c.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&c), JPOOL_PERMANENT, sizeof(JpegStreamDest)));
        dest->stream = &stream;
        dest->buffer = nullptr;
        dest->pub.init_destination = DestInit;
        dest->pub.empty_output_buffer = DestEmpty;
        dest->pub.term_destination = DestTerm;
        c.dest = &dest->pub;

        c.image_width = static_cast<JDIMENSION>(bitmap.width);
        c.image_height = static_cast<JDIMENSION>(bitmap.height);
        // 3 or 4 components, matching BGR or BGRA input.
        c.input_components = bitmap.bytesPerPixel;
        c.in_color_space = bitmap.bpp == 24 ? JCS_EXT_BGR : JCS_EXT_BGRA;
        // Must follow in_color_space, since the defaults depend on it; the tables and sampling
        // below then override them.
        jpeg_set_defaults(&c);

        const int quality = options.quality;
        const int scale = QualityScale(quality);
        jpeg_add_quant_table(&c, 0, kLuminanceTable, scale, TRUE);
        jpeg_add_quant_table(&c, 1, kChrominanceTable, scale, TRUE);

        int h = 0, v = 0;
        switch (options.subsampling) {
        // Automatic: quality 75 or more gives 1 by 1 (4:4:4), lower gives 2 by 2 (4:2:0), so
        // quality 80 keeps full chroma.
        case 0: h = v = quality >= 75 ? 1 : 2; break;
        case 1: h = v = 1; break;
        case 2:
            h = 2;
            v = 1;
            break;
        case 3: h = v = 2; break;
        default: break;  // the library's default (4:2:0)
        }
        if (h != 0) {
            c.comp_info[0].h_samp_factor = h;
            c.comp_info[0].v_samp_factor = v;
            // Factors are relative, so chroma at 1 by 1 against luma at 2 by 2 is halved in both
            // directions.
            for (int i = 1; i < c.num_components && i < 3; ++i) {
                c.comp_info[i].h_samp_factor = 1;
                c.comp_info[i].v_samp_factor = 1;
            }
        }

        // TRUE writes all tables; markers must be written after this and before the first
        // scanline.
        jpeg_start_compress(&c, TRUE);
        // The EXIF bytes become the APP1 payload exactly as given.
        if (options.exif && !options.exif->empty())
            jpeg_write_marker(&c, JPEG_APP0 + 1, options.exif->data(), static_cast<unsigned int>(options.exif->size()));
        if (!options.comment.empty()) {
            // The comment is stored as UTF-8.
            const std::string utf8 = WideToUtf8(options.comment);
            jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(utf8.data()),
                              static_cast<unsigned int>(utf8.size()));
        }

        const uint32_t height = static_cast<uint32_t>(bitmap.height);
        const uint32_t interval = height / 100 > 10 ? height / 100 : 10;
        for (uint32_t y = 0; y < height; ++y) {
            JSAMPROW row = bitmap.pixels + static_cast<ptrdiff_t>(y) * bitmap.stride;
            // Rows are read in place with the bitmap's stride.
            jpeg_write_scanlines(&c, &row, 1);
            const uint32_t written = y + 1;
            // Counted after the row, so the first report comes after interval rows.
            if (progress_ && written % interval == 0) {
                bool cancel = false;
                progress_->Progress(written, height, &cancel, 0);
                if (cancel) {
                    // Bytes already flushed by DestEmpty stay in the stream; aborting only stops
                    // the library.
                    jpeg_abort_compress(&c);
                    return Fail(XJPEG_E_CANCELLED);
                }
            }
        }
        jpeg_finish_compress(&c);
        return true;
    } catch (const JpegLibraryError& e) {
        // A failed stream write maps to XJPEG_E_WRITE; every other library error to
        // XJPEG_E_LIBRARY.
        return Fail(e.code == JERR_FILE_WRITE ? XJPEG_E_WRITE : XJPEG_E_LIBRARY);
    }
}
