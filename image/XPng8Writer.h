#pragma once
// Writes a 32-bpp bitmap as an 8-bit palette PNG: libimagequant reduces it to
// at most 256 colours (with alpha) and remaps it with dithering; libpng writes
// PLTE, tRNS for the non-opaque entries, and the indices.
#include <cstdint>
#include "foundation/XErrorPair.h"

class XBitmap;
class XWriteStream;
class IXBitmapProgress;

#ifndef NF_SETUP_BUILD

struct XPng8Options {
    IXBitmapProgress* progress = nullptr;  // only OnError is used
    int compressionLevel = 9;              // zlib level
    int writeTransparency = 1;             // write tRNS when some entry is not opaque
};

// The caller's result record.
struct Png8WriteState {
    IXBitmapProgress* progress = nullptr;  // copied from the options
    XErrorPair error;                      // image-layer code, system error 0
};

// Codes in Png8WriteState::error.
inline constexpr uint32_t XPNG8_E_QUANTIZE = 0xBAD20001;  // quantisation or remapping failed
inline constexpr uint32_t XPNG8_E_NOMEMORY = 0xBAD20013;  // a buffer or the working copy could not be had
inline constexpr uint32_t XPNG8_E_WRITE = 0xBAD20014;     // libpng error or failed stream write
inline constexpr uint32_t XPNG8_E_DEPTH = 0xBAD20017;     // the bitmap is not 32 bpp

// False with the reason in state.error; nothing is written unless the
// quantisation succeeded.
bool WritePng8(Png8WriteState& state, XBitmap& bitmap, XWriteStream& stream, const XPng8Options& options);

// Writes an 8-bit palette PNG from index rows (one byte per pixel).
bool WritePngStream(Png8WriteState& state, XWriteStream& stream, uint8_t** rows, int32_t width, int32_t height,
                    const XPng8Options& options, const uint8_t* plte, int entryCount, const uint8_t* alpha,
                    int alphaCount);

#endif  // NF_SETUP_BUILD
