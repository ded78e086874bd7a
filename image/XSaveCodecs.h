#pragma once
// The encoders that saving can reach: JPEG, PNG and JPEG XR through the
// codec interface, and the AVIF encoder (outside that interface) for the HDR
// copy.
#include <memory>
#include "image/XBitmapCodec.h"

#ifndef NF_SETUP_BUILD

// The encoder saving uses for a format code (2 JPEG, 3 PNG, 7 JPEG XR), or
// null: ImageSeams().createEncoder, the built-in encoders unless a test
// replaced them.
std::unique_ptr<XBitmapEncoder> CreateEncoderForFormat(int32_t format);
// The built-in encoder for a format code, or null.
std::unique_ptr<XBitmapEncoder> CreateBuiltInEncoder(int32_t format);

// A format code that saving knows.
bool IsEncoderFormat(int32_t format);

// Writes the HDR copy of a capture as AVIF; false with the reason in `error`.
bool EncodeAvifForSave(XBitmap& bitmap, XWriteStream& stream, XErrorPair& error);

#endif  // NF_SETUP_BUILD
