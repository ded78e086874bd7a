#include "image/XLibJxr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include "foundation/XReadStream.h"
#include "foundation/XWriteStream.h"
#include "image/JxrRows.h"
#include "image/JxrStreams.h"

// JXRGlue.h defines min and max as macros: include it after everything else.
#include <JXRGlue.h>
#undef min
#undef max

namespace {

constexpr float kSdrWhiteNits = 203.0f;
// The library sizes its transcoding buffer as a 32-bit byte count.
constexpr uint64_t kMaxLibraryBuffer = 0x7FFFFF00ull;

// What the row sink makes of each output format.
enum class JxrOut { Gray8, Bgr24, Bgra32, Fixed48, Rgb101010, Float128, Half64 };

struct JxrFormat {
    const GUID* source;
    const GUID* output;
    JxrOut kind;
    int32_t sourceCode;
    bool hdr;
    int32_t sourceBpp;
};

// Output format by source format; HDR sources keep their own format and the
// row sink converts.
const JxrFormat kFormats[] = {
    {&GUID_PKPixelFormat24bppBGR, &GUID_PKPixelFormat24bppBGR, JxrOut::Bgr24, XJXR_SRC_BGR24, false, 24},
    {&GUID_PKPixelFormat32bppBGRA, &GUID_PKPixelFormat32bppBGRA, JxrOut::Bgra32, XJXR_SRC_BGRA32, false, 32},
    {&GUID_PKPixelFormat24bppRGB, &GUID_PKPixelFormat24bppBGR, JxrOut::Bgr24, XJXR_SRC_BGR24, false, 24},
    {&GUID_PKPixelFormat8bppGray, &GUID_PKPixelFormat8bppGray, JxrOut::Gray8, XJXR_SRC_GRAY8, false, 24},
    {&GUID_PKPixelFormat48bppRGBFixedPoint, &GUID_PKPixelFormat48bppRGBFixedPoint, JxrOut::Fixed48, XJXR_SRC_FIXED48,
     true, 24},
    {&GUID_PKPixelFormat128bppRGBAFloat, &GUID_PKPixelFormat128bppRGBAFloat, JxrOut::Float128, XJXR_SRC_FLOAT128, true,
     32},
    {&GUID_PKPixelFormat32bppRGB101010, &GUID_PKPixelFormat32bppRGB101010, JxrOut::Rgb101010, XJXR_SRC_RGB101010, true,
     24},
    {&GUID_PKPixelFormat64bppRGBAHalf, &GUID_PKPixelFormat64bppRGBAHalf, JxrOut::Half64, XJXR_SRC_HALF64, true, 32},
};
constexpr int32_t kHdrGamut = 6;

const JxrFormat* FindFormat(const GUID& source) {
    for (const JxrFormat& f : kFormats)
        if (IsEqualGUID(*f.source, source)) return &f;
    return nullptr;
}

const JxrFormat* FindOutput(const GUID& output) {
    for (const JxrFormat& f : kFormats)
        if (IsEqualGUID(*f.output, output)) return &f;
    return nullptr;
}

int OutputBytesPerPixel(JxrOut kind) {
    switch (kind) {
    case JxrOut::Gray8: return 1;
    case JxrOut::Bgr24: return 3;
    case JxrOut::Bgra32: return 4;
    case JxrOut::Fixed48: return 6;
    case JxrOut::Rgb101010: return 4;
    case JxrOut::Float128: return 16;
    case JxrOut::Half64: return 8;
    }
    return 0;
}

// The library decodes a planar alpha image with the main image's size,
// depth and tiling whatever the alpha image's own header says, and writes out
// of bounds (or divides by zero) when they differ. A file whose two headers disagree is refused.
bool AlphaPlaneMatches(PKImageDecode* decoder) {
    if (!decoder->WMP.bHasAlpha) return true;
    WMPStream* stream = decoder->pStream;
    size_t position = 0;
    if (stream->GetPos(stream, &position) != WMP_errSuccess) return false;
    CWMImageInfo alpha;
    CWMIStrCodecParam alphaParams;
    std::memset(&alpha, 0, sizeof alpha);
    std::memset(&alphaParams, 0, sizeof alphaParams);
    alphaParams.pWStream = stream;
    bool ok = stream->SetPos(stream, decoder->WMP.wmiDEMisc.uAlphaOffset) == WMP_errSuccess &&
              ImageStrDecGetInfo(&alpha, &alphaParams) == ICERR_OK;
    const CWMImageInfo& main = decoder->WMP.wmiI;
    const CWMIStrCodecParam& mainParams = decoder->WMP.wmiSCP;
    ok = ok && alpha.cWidth == main.cWidth && alpha.cHeight == main.cHeight && alpha.cfColorFormat == Y_ONLY &&
         alphaParams.cfColorFormat == Y_ONLY && alpha.bdBitDepth == main.bdBitDepth &&
         alphaParams.cNumOfSliceMinus1V == mainParams.cNumOfSliceMinus1V &&
         alphaParams.cNumOfSliceMinus1H == mainParams.cNumOfSliceMinus1H &&
         std::memcmp(alphaParams.uiTileX, mainParams.uiTileX, sizeof mainParams.uiTileX) == 0 &&
         std::memcmp(alphaParams.uiTileY, mainParams.uiTileY, sizeof mainParams.uiTileY) == 0;
    return stream->SetPos(stream, position) == WMP_errSuccess && ok;
}

// The library keeps the decoding state of the image (and of its planar alpha
// image) from the first row asked for until the last row is decoded, and only
// then frees it; its decoder's release does not. A decode that failed
// part-way left a state that is still open: its row counter was never
// advanced (the whole image is asked for in one call), while a state that
// reached the last row has a row counter past 0 and is already freed.
void EndOpenDecodeState(PKImageDecode* decoder) {
    auto& wmp = decoder->WMP;
    if (wmp.ctxSC && wmp.DecoderCurrMBRow == 0) ImageStrDecTerm(wmp.ctxSC);
    if (wmp.ctxSC_Alpha && wmp.DecoderCurrAlphaMBRow == 0) ImageStrDecTerm(wmp.ctxSC_Alpha);
    wmp.ctxSC = nullptr;
    wmp.ctxSC_Alpha = nullptr;
}

// What the row sink needs; the generic encoder carries it as the buffer
// pointer of its (otherwise unused) memory stream.
struct JxrSinkContext {
    JxrOut kind;
    int32_t requestedBpp;  // the load's target bits per pixel (d)
    uint8_t* target;
    int32_t stride;
    int32_t bytesPerPixel;  // of the target (a)
    uint32_t maxRows;       // rows the target has
    uint32_t rows;          // rows received so far
};

// Stores one band of rows of the output format into the target bitmap.
// Combinations the target cannot hold fail, so that a load never returns an
// image that was not written.
bool StoreRows(JxrSinkContext& c, int width, int lines, const uint8_t* src, ptrdiff_t srcStride) {
    const int a = c.bytesPerPixel;
    const int d = c.requestedBpp;
    uint8_t* dst = c.target + static_cast<ptrdiff_t>(c.rows) * c.stride;
    switch (c.kind) {
    case JxrOut::Bgr24:
    case JxrOut::Bgra32: {
        const int s = OutputBytesPerPixel(c.kind);
        if (a == s) jxr::CopyRows(static_cast<size_t>(width) * a, lines, src, srcStride, dst, c.stride);
        else if (a == 3 || a == 4) jxr::Bgr8Rows(width, lines, src, srcStride, s, dst, c.stride, a);
        else return false;
        return true;
    }
    case JxrOut::Gray8:
        if (a != 3 && a != 4) return false;
        jxr::GrayRowsToBgr(width, lines, src, srcStride, dst, c.stride, a);
        return true;
    case JxrOut::Fixed48:
        if (d == 128 && a == 16) jxr::FixedRowsToFloat(width, lines, src, srcStride, dst, c.stride);
        else if (d == 32 && (a == 3 || a == 4)) jxr::FixedRowsToSrgb8(width, lines, src, srcStride, dst, c.stride, a);
        else return false;
        return true;
    case JxrOut::Float128:
        if (d == 128 && a == 16) jxr::CopyRows(static_cast<size_t>(width) * 16, lines, src, srcStride, dst, c.stride);
        else if (d == 32 && a == 4)
            XBitmap::ScRgbFloatToSdr8(width, lines, src, srcStride, dst, c.stride, kSdrWhiteNits);
        else return false;
        return true;
    case JxrOut::Half64:
        if (d == 64 && a == 8) jxr::CopyRows(static_cast<size_t>(width) * 8, lines, src, srcStride, dst, c.stride);
        else if (d == 128 && a == 16) jxr::HalfRowsToFloat(width, lines, src, srcStride, dst, c.stride);
        else if ((d == 32 || d == 0) && a == 4)
            XBitmap::ScRgbHalfToSdr8(width, lines, src, srcStride, dst, c.stride, kSdrWhiteNits);
        else return false;
        return true;
    case JxrOut::Rgb101010:
        if (d == 128 && a == 16) jxr::Rgb101010RowsToFloat(width, lines, src, srcStride, dst, c.stride);
        else if (d == 32 && (a == 3 || a == 4)) jxr::Rgb101010RowsTo8(width, lines, src, srcStride, dst, c.stride, a);
        else return false;
        return true;
    }
    return false;
}

// Replaces the generic encoder's pixel writer: the decoded rows come here.
ERR JxrRowSink(PKImageEncode* encoder, U32 lines, U8* pixels, U32 sourceStride) {
    auto* c = reinterpret_cast<JxrSinkContext*>(encoder->pStream->state.buf.pbBuf);
    const uint64_t width = encoder->uWidth;
    if (lines == 0) return WMP_errSuccess;
    if (static_cast<uint64_t>(c->rows) + lines > c->maxRows) return WMP_errBufferOverflow;
    if (static_cast<uint64_t>(sourceStride) < width * OutputBytesPerPixel(c->kind)) return WMP_errBufferOverflow;
    if (width * static_cast<uint64_t>(c->bytesPerPixel) > static_cast<uint64_t>(c->stride))
        return WMP_errBufferOverflow;
    if (!StoreRows(*c, static_cast<int>(width), static_cast<int>(lines), pixels, sourceStride))
        return WMP_errUnsupportedFormat;
    c->rows += lines;
    return WMP_errSuccess;
}

// A bitmap presented to the library as an image source for the encoder.
struct JxrBitmapSource {
    PKImageDecode base;  // first: the library sees only this part
    XBitmap* bitmap;
};

ERR BitmapSourceCopy(PKImageDecode* decoder, const PKRect* rect, U8* buffer, U32 stride) {
    auto* source = reinterpret_cast<JxrBitmapSource*>(decoder);
    const XBitmap& b = *source->bitmap;
    if (rect->X != 0 || rect->Y != 0 || rect->Width != b.width || rect->Height != b.height)
        return WMP_errInvalidParameter;
    const size_t rowBytes = static_cast<size_t>(b.width) * b.bytesPerPixel;
    if (stride < rowBytes) return WMP_errBufferOverflow;
    for (int32_t y = 0; y < b.height; ++y) std::memcpy(buffer + static_cast<size_t>(y) * stride, b.Row(y), rowBytes);
    return WMP_errSuccess;
}

// Owners of the library objects of one transcoding pass.
struct ConverterOwner {
    PKFormatConverter* p = nullptr;
    ~ConverterOwner() {
        if (p) p->Release(&p);
    }
};
struct EncoderOwner {
    PKImageEncode* p = nullptr;
    ~EncoderOwner() {
        if (p) p->Release(&p);
    }
};
struct StreamOwner {
    WMPStream* p = nullptr;
    ~StreamOwner() {
        if (p) p->Close(&p);
    }
};
struct FactoryOwner {
    PKFactory* p = nullptr;
    ~FactoryOwner() {
        if (p) p->Release(&p);
    }
};
struct CodecFactoryOwner {
    PKCodecFactory* p = nullptr;
    ~CodecFactoryOwner() {
        if (p) p->Release(&p);
    }
};

}  // namespace

XLibJxr::XLibJxr() { Reset(); }

XLibJxr::~XLibJxr() {
    Close();
    progress_.reset();
}

void XLibJxr::Reset() {
    outputFormat_ = GUID_PKPixelFormat24bppBGR;
    target_ = nullptr;
    targetStride_ = 0;
    targetBytesPerPixel_ = 0;
}

bool XLibJxr::Fail(uint32_t code) {
    error_.set(code, 0);
    return false;
}

void XLibJxr::Close() {
    if (decoder_) {
        EndOpenDecodeState(decoder_);
        decoder_->Release(&decoder_);
    }
    if (codecFactory_) codecFactory_->Release(&codecFactory_);
    if (factory_) factory_->Release(&factory_);
    decoder_ = nullptr;
    codecFactory_ = nullptr;
    factory_ = nullptr;
}

bool XLibJxr::Open(XReadStream& stream, XBitmapLoadOptions& options) {
    Close();
    Reset();
    progress_ = options.progress;

    if (PKCreateFactory(&factory_, PK_SDK_VERSION) != WMP_errSuccess ||
        PKCreateCodecFactory(&codecFactory_, WMP_SDK_VERSION) != WMP_errSuccess) {
        Close();
        return Fail(XJXR_E_NODECODER);
    }

    WMPStream* record = jxr::CreateJxrReadStream(stream);
    if (!record) {
        Close();
        return Fail(XJXR_E_OPEN);
    }
    if (codecFactory_->CreateCodec(&IID_PKImageWmpDecode, reinterpret_cast<void**>(&decoder_)) != WMP_errSuccess ||
        !decoder_ || decoder_->Initialize(decoder_, record) != WMP_errSuccess) {
        // The decoder does not own the record yet, so its release leaves it.
        Close();
        record->Close(&record);
        return Fail(XJXR_E_OPEN);
    }
    decoder_->fStreamOwner = TRUE;

    PKPixelFormatGUID format{};
    if (decoder_->GetPixelFormat(decoder_, &format) != WMP_errSuccess) {
        Close();
        return Fail(XJXR_E_FORMAT);
    }
    PKPixelInfo info{};
    info.pGUIDPixFmt = &format;
    const JxrFormat* entry = FindFormat(format);
    // The image header's own sample depth must be a known one and agree with
    // the container's pixel format; the library writes out of bounds otherwise.
    const BITDEPTH_BITS depth = decoder_->WMP.wmiI.bdBitDepth;
    if (PixelFormatLookup(&info, LOOKUP_FORWARD) != WMP_errSuccess || depth > BD_565 || !entry ||
        info.bdBitDepth != depth) {
        Close();
        return Fail(XJXR_E_FORMAT);
    }

    if (!AlphaPlaneMatches(decoder_)) {
        Close();
        return Fail(XJXR_E_OPEN);
    }

    I32 width = 0, height = 0;
    if (decoder_->GetSize(decoder_, &width, &height) != WMP_errSuccess || width <= 0 || height <= 0) {
        Close();
        return Fail(XJXR_E_OPEN);
    }

    outputFormat_ = *entry->output;
    options.width = width;
    options.height = height;
    options.sourcePixelFormat = entry->sourceCode;
    options.sourceBpp = entry->sourceBpp;
    if (entry->hdr) {
        options.hdrSource = true;
        options.colourGamut = kHdrGamut;
    }
    options.decoderConverts = true;
    // The library decodes at 1/2, 1/4 and 1/8 itself; the front end must
    // size the target for it.
    options.canDecodeScaled = true;
    return true;
}

bool XLibJxr::Decode(XReadStream&, XBitmapLoadOptions& options, uint8_t* pixels, int32_t stride, int32_t,
                     int32_t bytesPerPixel) {
    if (!decoder_) return Fail(XJXR_E_NODECODER);
    const size_t channels = decoder_->WMP.wmiSCP.cChannel;
    if (channels < 1 || channels > 4 || !pixels || stride <= 0 || bytesPerPixel <= 0) {
        Close();
        return Fail(XJXR_E_DECODE);
    }
    target_ = pixels;
    targetStride_ = stride;
    targetBytesPerPixel_ = bytesPerPixel;

    PKPixelInfo info{};
    info.pGUIDPixFmt = &outputFormat_;
    if (PixelFormatLookup(&info, LOOKUP_FORWARD) != WMP_errSuccess) {
        Close();
        return Fail(XJXR_E_DECODE);
    }
    CWMImageInfo& image = decoder_->WMP.wmiI;
    image.cfColorFormat = info.cfColorFormat;
    image.bdBitDepth = info.bdBitDepth;
    image.cBitsPerUnit = info.cbitUnit;
    decoder_->WMP.wmiSCP.uAlphaMode = 2;
    decoder_->WMP.wmiSCP.sbSubband = SB_ALL;
    decoder_->WMP.wmiSCP.bProgressiveMode = FALSE;
    image.bSkipFlexbits = FALSE;

    // The library scales by powers of two only; any other denominator would
    // give a size other than the one the target was made for.
    const int32_t scale = options.scaleDenominator <= 0 ? 1 : options.scaleDenominator;
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        Close();
        return Fail(XJXR_E_DECODE);
    }
    const uint32_t width = (decoder_->uWidth + scale - 1) / scale;
    const uint32_t height = (decoder_->uHeight + scale - 1) / scale;
    image.cThumbnailWidth = width;
    image.cThumbnailHeight = height;
    image.cROILeftX = 0;
    image.cROITopY = 0;
    image.cROIWidth = width;
    image.cROIHeight = height;

    const bool ok = DecodeFrames(options, width, height);
    Close();
    if (!ok) return Fail(XJXR_E_DECODE);

    if (options.ignoreAlpha && bytesPerPixel == 4)
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride;
            for (uint32_t x = 0; x < width; ++x) p[x * 4 + 3] = 255;
        }
    return true;
}

bool XLibJxr::DecodeFrames(XBitmapLoadOptions& options, uint32_t width, uint32_t height) {
    const JxrFormat* output = FindOutput(outputFormat_);
    if (!output) return false;

    // The library decodes into one buffer of the whole (scaled) image.
    PKPixelInfo sourceInfo{};
    PKPixelFormatGUID sourceFormat = decoder_->guidPixFormat;
    sourceInfo.pGUIDPixFmt = &sourceFormat;
    if (PixelFormatLookup(&sourceInfo, LOOKUP_FORWARD) != WMP_errSuccess) return false;
    const uint64_t unitBytes =
        (std::max)((sourceInfo.cbitUnit + 7) / 8, static_cast<U32>(OutputBytesPerPixel(output->kind)));
    if (unitBytes * width * height > kMaxLibraryBuffer) return false;

    JxrSinkContext sink{output->kind, options.requestedBpp, target_, targetStride_, targetBytesPerPixel_, height, 0};

    U32 frames = 0;
    if (decoder_->GetFrameCount(decoder_, &frames) != WMP_errSuccess) return false;
    for (U32 frame = 0;; ++frame) {
        ConverterOwner converter;
        if (codecFactory_->CreateFormatConverter(&converter.p) != WMP_errSuccess) return false;
        if (converter.p->Initialize(converter.p, decoder_, nullptr, outputFormat_) != WMP_errSuccess) return false;

        StreamOwner memory;
        if (factory_->CreateStreamFromMemory(&memory.p, &sink, 0) != WMP_errSuccess) return false;
        EncoderOwner encoder;
        if (PKImageEncode_Create(&encoder.p) != WMP_errSuccess) return false;
        // From here on the encoder closes the stream when it is released.
        if (encoder.p->Initialize(encoder.p, memory.p, nullptr, 0) != WMP_errSuccess) {
            if (!encoder.p->pStream) encoder.p->pStream = memory.p;
            memory.p = nullptr;
            return false;
        }
        memory.p = nullptr;
        encoder.p->WritePixels = JxrRowSink;
        if (encoder.p->SetPixelFormat(encoder.p, outputFormat_) != WMP_errSuccess ||
            encoder.p->SetSize(encoder.p, static_cast<I32>(width), static_cast<I32>(height)) != WMP_errSuccess)
            return false;

        sink.rows = 0;  // every frame is written into the same target
        PKRect rect{0, 0, static_cast<I32>(width), static_cast<I32>(height)};
        if (PKImageEncode_Transcode(encoder.p, converter.p, &rect) != WMP_errSuccess) return false;
        if (sink.rows != height) return false;  // part of the target would stay unwritten

        if (frame + 1 >= frames) break;
        if (decoder_->SelectFrame(decoder_, frame + 1) != WMP_errSuccess) return false;
    }
    return true;
}

bool XLibJxr::Encode(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions& options) {
    const GUID* format = nullptr;
    switch (bitmap.bpp) {
    case 32: format = &GUID_PKPixelFormat32bppBGRA; break;
    case 64: format = &GUID_PKPixelFormat64bppRGBAHalf; break;
    case 128: format = &GUID_PKPixelFormat128bppRGBAFloat; break;
    default: return Fail(XJXR_E_DEPTH);
    }
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) return Fail(XJXR_E_DEPTH);
    const uint64_t bytes = static_cast<uint64_t>(bitmap.width) * bitmap.bytesPerPixel * bitmap.height;
    if (bytes > kMaxLibraryBuffer) return Fail(XJXR_E_TOOLARGE);

    CWMIStrCodecParam params;
    std::memset(&params, 0, sizeof params);
    params.uiDefaultQPIndex = static_cast<U8>(options.jxrQuantIndex);
    params.cfColorFormat = YUV_444;
    params.bfBitstreamFormat = FREQUENCY;
    params.olOverlap = OL_ONE;
    params.bProgressiveMode = TRUE;
    params.cChannel = 4;
    params.uAlphaMode = 2;
    params.sbSubband = SB_ALL;
    params.uiTrimFlexBits = 0;
    params.cNumOfSliceMinus1V = 0;
    params.cNumOfSliceMinus1H = 0;

    // Released in reverse order of creation by the owners' destructors.
    FactoryOwner factory;
    CodecFactoryOwner codecFactory;
    StreamOwner output;
    EncoderOwner encoder;
    if (PKCreateFactory(&factory.p, PK_SDK_VERSION) != WMP_errSuccess) return Fail(XJXR_E_ENCODE);
    if (PKCreateCodecFactory(&codecFactory.p, WMP_SDK_VERSION) != WMP_errSuccess) return Fail(XJXR_E_ENCODE);
    output.p = jxr::CreateJxrWriteStream(stream);
    if (!output.p) return Fail(XJXR_E_ENCODE);
    if (codecFactory.p->CreateCodec(&IID_PKImageWmpEncode, reinterpret_cast<void**>(&encoder.p)) != WMP_errSuccess ||
        !encoder.p)
        return Fail(XJXR_E_ENCODE);
    // The encoder closes its stream when it is released.
    const ERR initialised = encoder.p->Initialize(encoder.p, output.p, &params, sizeof params);
    if (!encoder.p->pStream) encoder.p->pStream = output.p;
    output.p = nullptr;
    if (initialised != WMP_errSuccess) return Fail(XJXR_E_ENCODE);

    JxrBitmapSource source;
    std::memset(&source, 0, sizeof source);
    source.bitmap = &bitmap;
    source.base.GetPixelFormat = PKImageDecode_GetPixelFormat;
    source.base.GetSize = PKImageDecode_GetSize;
    source.base.GetResolution = PKImageDecode_GetResolution;
    source.base.Copy = BitmapSourceCopy;
    source.base.guidPixFormat = *format;
    source.base.uWidth = static_cast<U32>(bitmap.width);
    source.base.uHeight = static_cast<U32>(bitmap.height);
    source.base.fResX = 1.0f;
    source.base.fResY = 1.0f;

    ConverterOwner converter;
    if (codecFactory.p->CreateFormatConverter(&converter.p) != WMP_errSuccess) return Fail(XJXR_E_ENCODE);
    if (converter.p->Initialize(converter.p, &source.base, nullptr, *format) != WMP_errSuccess)
        return Fail(XJXR_E_ENCODE);

    Float resX = 0, resY = 0;
    if (source.base.GetResolution(&source.base, &resX, &resY) != WMP_errSuccess) return Fail(XJXR_E_ENCODE);
    if (encoder.p->SetPixelFormat(encoder.p, *format) != WMP_errSuccess ||
        encoder.p->SetSize(encoder.p, bitmap.width, bitmap.height) != WMP_errSuccess ||
        encoder.p->SetResolution(encoder.p, resX, resY) != WMP_errSuccess)
        return Fail(XJXR_E_ENCODE);
    PKRect rect{0, 0, bitmap.width, bitmap.height};
    if (PKImageEncode_WriteSource(encoder.p, converter.p, &rect) != WMP_errSuccess) return Fail(XJXR_E_ENCODE);

    // Releasing the encoder finishes with the stream; its result counts too.
    converter.p->Release(&converter.p);
    converter.p = nullptr;
    const ERR released = encoder.p->Release(&encoder.p);
    encoder.p = nullptr;
    return released == WMP_errSuccess || Fail(XJXR_E_ENCODE);
}
