// The skin's file manager: skin images by name, from the cache, the
// built-in images or the skin source, scaled to the skin's DPI.
#include "skin/image/XSkinFileMan.h"

#include <cwctype>
#include <vector>
#include "foundation/XMemoryReadStream.h"
#include "image/XBitmapCodec.h"
#include "skin/BuildTraits.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/image/XSkinDefaultImages.h"
#include "skin/image/XSkinImageSource.h"
#include "skin/source/XSkinCreateParam.h"

namespace {

// The shortest stream the format detection can judge.
constexpr int64_t kMinImageBytes = 26;

// The name is lower-cased, so lookups ignore case. "Btn.PNG" with kind 1 and scaleForDpi 1 gives
// "btn.png:1:1", followed in builds that key on decode parameters by the colour word as 8 hex
// digits and the requested width/height.
std::wstring CacheKey(const wchar_t* name, int kind, int scaleForDpi, const XBitmapDecodeParam& params) {
    std::wstring lower = name;
    for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    wchar_t tail[96];
    if (xbuild::kSkinImageKeyHasDecodeParams)
        swprintf(tail, std::size(tail), L":%d:%d:%08x:%d/%d", kind, scaleForDpi, params.colourWord,
                 params.requestedWidth, params.requestedHeight);
    else swprintf(tail, std::size(tail), L":%d:%d", kind, scaleForDpi);
    return lower + tail;
}

// Decodes the image the stream holds into `image`, keeping what the build
// keeps of its file (KeepSkinImageSource).
bool DecodeSkinImage(XReadStream& stream, const XBitmapDecodeParam& params, XSkinBitmap& image) {
    const int64_t size = stream.GetSize();
    // Streams shorter than 26 bytes fail before any decoder runs.
    if (size < kMinImageBytes) return false;
    XBitmapLoadOptions options;
    params.CopyTo(options);
    // The position taken before OpenImage reads is handed to DecodeImage.
    const int64_t start = stream.Tell();
    if (!image.OpenImage(stream, options) || !image.DecodeImage(stream, start, options)) return false;
    image.colour = params.colourWord;
    // Its result decides the load, so in the main build an SVG whose bytes cannot be read again
    // fails the whole image.
    return KeepSkinImageSource(stream, size, options, image);
}

}  // namespace

XSkinFileMan::XSkinFileMan(const XSkinCreateParam* params) : XSkinFileSource(params) {}

XSkinFileMan::~XSkinFileMan() = default;

std::shared_ptr<XSkinFileMan> MakeSharedSkinFileMan(const XSkinCreateParam* params) {
    return std::make_shared<XSkinFileMan>(params);
}

std::shared_ptr<XSkinBitmap> XSkinFileMan::LoadBitmap(const wchar_t* name, int keepDepth, int kind, int scaleForDpi,
                                                      const XBitmapDecodeParam& params) {
    if (!name) return nullptr;
    const std::wstring key = CacheKey(name, kind, scaleForDpi, params);
    // A hit returns the same shared bitmap to every caller. keepDepth is not in the key, so the
    // image keeps the depth the first request left it at.
    if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;

    auto image = MakeSharedSkinBitmap();
    bool builtIn = false;
    // Drawn names come first, then carried PNGs, then the skin source, so a skin file named
    // "groupbox" is never read.
    if (DrawBuiltInImage(name, CreateParam(), *image, &builtIn)) {
        image->colour = params.colourWord;
    } else if (builtIn) {
        return nullptr;  // the bitmap could not be created
    } else {
        std::shared_ptr<XReadStream> stream;
        size_t pngSize = 0;
        if (const unsigned char* png = FindBuiltInPng(name, &pngSize))
            stream = std::make_shared<XMemoryReadStream>(png, static_cast<int64_t>(pngSize));
        else stream = OpenStream(name);
        if (!stream || !DecodeSkinImage(*stream, params, *image)) return nullptr;
    }

    // The check runs on the unscaled image: a 120-pixel strip passes, while a 122-pixel one
    // records the error and yields null.
    if (xbuild::kSkinFourStateWidthCheck && kind == 1 && image->width % 4 != 0) {
        SetError(XErrorPair(kSkinErrImageSize4, 0));
        return nullptr;
    }
    // Without creation parameters the DPI is 96, so no scaling happens.
    const int dpi = CreateParam() ? static_cast<int>(CreateParam()->dpi) : 96;
    if (scaleForDpi && dpi != 96) {
        auto scaled = MakeSharedSkinBitmap();
        XSkinBitmap::ScaleForDpi(*image, *scaled, kind, dpi);
        // A failed scale gives null instead of the unscaled image, and nothing is cached, so the
        // next call tries again.
        if (scaled->IsEmpty()) return nullptr;
        image = std::move(scaled);
    }
    if (!keepDepth) image->ConvertTo32Bpp();
    // Only successful loads reach the cache; DropSourceData and ClearCache empty it.
    cache_[key] = image;
    return image;
}
