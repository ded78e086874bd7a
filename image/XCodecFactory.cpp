// Creates the decoder object for a detected format code. Each codec adds its
// case here.
#include "image/XBitmapCodec.h"

std::unique_ptr<XBitmapDecoder> CreateDecoderForFormat(int32_t format) {
    switch (format) {
    default:
        return nullptr;
    }
}
