#pragma once
// The encoders that saving can reach. JPEG and PNG are built in; the JPEG XR
// encoder and the AVIF encoder plug in here, and until they do saving reports
// their codec as missing.
#include <memory>
#include "image/XBitmapCodec.h"

#ifndef NF_SETUP_BUILD

// The encoder for a format code (2 JPEG, 3 PNG, 7 JPEG XR), or null when this
// build has none for it.
std::unique_ptr<XBitmapEncoder> CreateEncoderForFormat(int32_t format);

// A format code that saving knows, whether or not its encoder is built in.
bool IsEncoderFormat(int32_t format);

// Writes the HDR copy of a capture as AVIF; false with the reason in `error`.
bool EncodeAvifForSave(XBitmap& bitmap, XWriteStream& stream, XErrorPair& error);

#endif  // NF_SETUP_BUILD
