// The loading front end: detect the format, open the codec, create the bitmap
// and decode into it, converting the depth through a temporary bitmap when
// the codec cannot deliver the wanted depth itself.
#include "image/BuildTraits.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "foundation/XFileReadStream.h"
#include "foundation/XMemoryReadStream.h"
#include <cstring>
#include <vector>

namespace {

constexpr size_t kSniffBytes = 4352;

// Ceiling division for the decoded size of a scaled decode.
int32_t CeilDiv(int32_t v, int32_t d) { return static_cast<int32_t>((static_cast<int64_t>(v) + d - 1) / d); }

// The power-of-two denominator (at most 8) that still leaves at least the
// maximum size.
int32_t ChooseDenominator(int32_t width, int32_t height, int32_t maxW, int32_t maxH) {
    int32_t h = 1;
    for (int i = 0; i < 3; ++i) {
        bool shrink = (maxW > 0 && width / (2 * h) >= maxW) || (maxH > 0 && height / (2 * h) >= maxH);
        if (!shrink) break;
        h *= 2;
    }
    return h;
}

// The error of a stream that failed: the main program's streams keep the
// system error of their last operation; the setup program's keep none, and
// the caller gives the system error it reports (a template, so that the
// setup build never names the main build's stream call).
template <typename Stream>
XErrorPair StreamFailure(Stream& stream, DWORD setupSystemError) {
    if constexpr (xbuild::kStreamSystemErrors) return XErrorPair(XIMG_E_SYSTEM, stream.GetLastError());
    else return XErrorPair(XIMG_E_UNKNOWN, setupSystemError);
}

}  // namespace

// ---- XBuffer ----

XBuffer::XBuffer(const void* data, size_t size) {
    if (size == 0) return;
    data_ = static_cast<uint8_t*>(malloc(size));
    if (!data_) return;
    if (data) memcpy(data_, data, size);
    size_ = size;
}

XBuffer::~XBuffer() { free(data_); }

// ---- XBitmapLoadOptions ----

XBitmapLoadOptions::~XBitmapLoadOptions() { Reset(); }

void XBitmapLoadOptions::Close() {
    if (decoder) {
        decoder->Close();
        decoder.reset();
    }
    format = 0;
    sourcePixelFormat = 0;
    bitsPerChannel = 0;
    colourGamut = 0;
    bitsPerSample = 0;
    width = height = 0;
    openedWidth = openedHeight = 0;
    sizeDiffers = false;
    decodedWidth = decodedHeight = 0;
    canDecodeScaled = false;
    scaleUsed = 0;
    dpiX = dpiY = 0;
    sourceBpp = 0;
    resultBpp = 0;
    decoderConverts = false;
    hdrSource = false;
    multipleImages = false;
    streamSize = 0;
    convertedThroughTemporary = false;
}

void XBitmapLoadOptions::Reset() {
    Close();
    icc.reset();
    exif.reset();
    comment.clear();
    texts.clear();
    xmp.reset();
    rawExif.reset();
    exifOrientation = 0;
}

// ---- XBitmap loading ----

bool XBitmap::LoadFromFile(const wchar_t* path, XBitmapLoadOptions& options) {
    XFileReadStream stream;
    if (!stream.Open(path)) {
        error = StreamFailure(stream, ::GetLastError());
        return false;
    }
    options.fileName = path;
    bool ok = LoadFromStream(stream, options);
    options.fileName = nullptr;  // the caller's path must not be kept
    stream.Close();
    return ok;
}

bool XBitmap::LoadFromStream(XReadStream& stream, XBitmapLoadOptions& options) {
    int64_t start = stream.Tell();
    if (!OpenImage(stream, options)) return false;
    return DecodeImage(stream, start, options);
}

bool XBitmap::LoadFromMemory(XBitmapLoadOptions& options, const void* bytes, size_t length) {
    options.Close();
    XMemoryReadStream stream(bytes, static_cast<int64_t>(length));
    return LoadFromStream(stream, options);
}

bool XBitmap::DecodeImage(XReadStream& stream, int64_t /*startPosition*/, XBitmapLoadOptions& options) {
    return DecodePixels(stream, options);
}

bool XBitmap::OpenImage(XReadStream& stream, XBitmapLoadOptions& options) {
    Destroy();
    if (options.decoder) return Fail(XIMG_E_ALREADYOPEN);

    // Sniff the first bytes, then seek back so the decoder reads from the start.
    int64_t start = stream.Tell();
    std::vector<uint8_t> head(kSniffBytes, 0);
    int64_t got = 0;
    int32_t code = XIMG_NONE;
    if (!stream.Read(head.data(), static_cast<int64_t>(head.size()), &got)) {
        code = XIMG_READ_ERROR;
    } else if (got > 16) {
        stream.Seek(start);
        size_t examined = static_cast<size_t>(got) < 26 ? 26 : static_cast<size_t>(got);
        code = DetectImageFormat(head.data(), examined, options.fileName);
    }
    options.format = code;
    int64_t size = stream.GetSize();
    options.streamSize = size > 0 ? static_cast<uint64_t>(size) : 0;

    if (code == XIMG_NONE) return Fail(options.streamSize == 0 ? XIMG_E_EMPTY : XIMG_E_UNKNOWN);
    if (code == XIMG_READ_ERROR) {
        error = StreamFailure(stream, 0);
        return false;
    }

    options.decoder = CreateDecoderForFormat(code);
    if (!options.decoder) return Fail(XIMG_E_NODECODER);
    if (!options.decoder->Open(stream, options)) {
        error = options.decoder->LastError();
        return false;
    }
    options.openedWidth = options.width;
    options.openedHeight = options.height;
    return true;
}

bool XBitmap::DecodePixels(XReadStream& stream, XBitmapLoadOptions& options) {
    XBitmapDecoder* decoder = options.decoder.get();
    if (!decoder) return Fail(XIMG_E_NOTOPEN);
    if (options.sourceBpp == 0) return Fail(XIMG_E_DEPTH0);
    if (xbuild::kBitmapSizeChecks) {
        if (options.canDecodeScaled && options.format != XIMG_JPEG && options.format != XIMG_JXR &&
            options.format != XIMG_WEBP)
            return Fail(XBMP_E_BADSIZE);
        if (options.width > options.allocSpec.maxWidth || options.height > options.allocSpec.maxHeight)
            return Fail(XBMP_E_TOOLARGE);
    }

    // Scale (only decoders that can decode scaled).
    int32_t outW = options.width, outH = options.height;
    options.scaleUsed = 0;
    if (options.canDecodeScaled) {
        if (options.scaleDenominator == 0 && (options.maxWidth > 0 || options.maxHeight > 0))
            options.scaleDenominator =
                ChooseDenominator(options.width, options.height, options.maxWidth, options.maxHeight);
        if (options.scaleDenominator > 0) {
            options.scaleUsed = options.scaleDenominator;
            outW = CeilDiv(options.width, options.scaleDenominator);
            outH = CeilDiv(options.height, options.scaleDenominator);
        }
    }

    // Depth: decode straight into the target unless the decoder cannot give
    // the 24 or 32 bpp asked for.
    const int32_t t = options.requestedBpp, s = options.sourceBpp;
    bool direct = (t != 24 && t != 32) || options.decoderConverts || t == s;
    bool convert = !direct;
    if (direct) {
        uint32_t depth = static_cast<uint32_t>(t ? t : s);
        if (!CreateEx(outW, outH, depth, options.allocSpec)) return false;
        options.resultBpp = static_cast<int32_t>(depth);
        if (!decoder->Decode(stream, options, pixels, stride, padding, bytesPerPixel)) {
            XErrorPair e = decoder->LastError();
            if (static_cast<int32_t>(depth) == s || e.code != XIMG_E_CONVERT) {
                error = e;
                return false;
            }
            convert = true;  // the decoder lacks that depth: go through its own
        }
    } else {
        if (!CreateEx(outW, outH, static_cast<uint32_t>(t), options.allocSpec)) return false;
        options.resultBpp = t;
    }

    if (convert) {
        XBitmap temp;
        XBitmapAllocSpec tempSpec;  // top-down DIB, default limits
        if (!temp.CreateEx(outW, outH, static_cast<uint32_t>(s), tempSpec)) {
            error = temp.error;
            return false;
        }
        if (!decoder->Decode(stream, options, temp.pixels, temp.stride, temp.padding, temp.bytesPerPixel)) {
            error = decoder->LastError();
            return false;
        }
        if (!temp.DrawTo(*this, 0, 0, 0, 0, -1, -1, false)) return Fail(XIMG_E_CONVERT);
        options.convertedThroughTemporary = true;
    }

    decoder->Close();
    if (options.scaleUsed > 1) {
        options.sizeDiffers = true;
        options.decodedWidth = outW;
        options.decodedHeight = outH;
    }
    return true;
}
