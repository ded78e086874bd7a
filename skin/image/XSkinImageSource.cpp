// The main program keeps an SVG file's bytes with its image.
#include "skin/image/XSkinImageSource.h"

#include <memory>
#include <vector>

#include "image/XBitmapCodec.h"
#include "skin/image/XSkinBitmap.h"

bool KeepSkinImageSource(XReadStream& stream, int64_t size, const XBitmapLoadOptions& options, XSkinBitmap& image) {
    // Only SVG keeps its bytes; every other format succeeds with nothing kept.
    if (options.format != XIMG_SVG) return true;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    int64_t got = 0;
    // Reads from offset 0, not from the decode start, and needs all size bytes, so a short read
    // fails the load.
    if (stream.Seek(0) != 0 || !stream.Read(bytes->data(), size, &got) || got != size) return false;
    image.sourceKept = 1;
    image.sourceBytes = std::move(bytes);
    return true;
}
