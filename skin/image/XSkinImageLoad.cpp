// XSkinFileMan::LoadBitmap: skin images by name, from the cache, the
// built-in images or the skin source, scaled to the skin's DPI.
#include "skin/source/XSkinFileMan.h"

#include <cwctype>
#include <vector>
#include "foundation/XMemoryReadStream.h"
#include "image/XBitmapCodec.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/core/XSkinCreateParam.h"
#include "skin/image/XSkinDefaultImages.h"

namespace {

// The shortest stream the format detection can judge.
constexpr int64_t kMinImageBytes = 26;

std::wstring CacheKey(const wchar_t* name, int kind, int scaleForDpi, const XBitmapDecodeParam& params) {
    std::wstring lower = name;
    for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    wchar_t tail[96];
#ifndef NF_SETUP_BUILD
    swprintf(tail, std::size(tail), L":%d:%d:%08x:%d/%d", kind, scaleForDpi, params.colourWord,
             params.requestedWidth, params.requestedHeight);
#else
    (void)params;
    swprintf(tail, std::size(tail), L":%d:%d", kind, scaleForDpi);
#endif
    return lower + tail;
}

// Decodes the image the stream holds into `image`; an SVG file also keeps
// its bytes for rendering at other sizes.
bool DecodeSkinImage(XReadStream& stream, const XBitmapDecodeParam& params, XSkinBitmap& image) {
    const int64_t size = stream.GetSize();
    if (size < kMinImageBytes) return false;
    XBitmapLoadOptions options;
    params.CopyTo(options);
    const int64_t start = stream.Tell();
    if (!image.OpenImage(stream, options) || !image.DecodeImage(stream, start, options)) return false;
    image.colour = params.colourWord;
#ifndef NF_SETUP_BUILD
    if (options.format == XIMG_SVG) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
        int64_t got = 0;
        if (stream.Seek(0) != 0 || !stream.Read(bytes->data(), size, &got) || got != size) return false;
        image.sourceKept = 1;
        image.sourceBytes = std::move(bytes);
    }
#endif
    return true;
}

}  // namespace

std::shared_ptr<XSkinBitmap> XSkinFileMan::LoadBitmap(const wchar_t* name, int keepDepth, int kind, int scaleForDpi,
                                                      const XBitmapDecodeParam& params) {
    if (!name) return nullptr;
    const std::wstring key = CacheKey(name, kind, scaleForDpi, params);
    if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;

    auto image = MakeSharedSkinBitmap();
    bool builtIn = false;
    if (DrawBuiltInImage(name, params_, *image, &builtIn)) {
        image->colour = params.colourWord;
    } else if (builtIn) {
        return nullptr;  // the bitmap could not be created
    } else {
        std::shared_ptr<XReadStream> stream;
        size_t pngSize = 0;
        if (const unsigned char* png = FindBuiltInPng(name, &pngSize))
            stream = std::make_shared<XMemoryReadStream>(png, static_cast<int64_t>(pngSize));
        else
            stream = OpenStream(name);
        if (!stream || !DecodeSkinImage(*stream, params, *image)) return nullptr;
    }

#ifndef NF_SETUP_BUILD
    // The setup program leaves this check to the control that loads the strip.
    if (kind == 1 && image->width % 4 != 0) {
        error_.set(kSkinErrImageSize4, 0);
        return nullptr;
    }
#endif
    const int dpi = params_ ? static_cast<int>(params_->dpi) : 96;
    if (scaleForDpi && dpi != 96) {
        auto scaled = MakeSharedSkinBitmap();
        XSkinBitmap::ScaleForDpi(*image, *scaled, kind, dpi);
        if (scaled->IsEmpty()) return nullptr;
        image = std::move(scaled);
    }
    if (!keepDepth) image->ConvertTo32Bpp();
    cache_[key] = image;
    return image;
}
