#pragma once
// The image library's calls at its boundary that tests replace: the message
// box that shows a save's notice when the caller wants no text, and the
// encoders saving hands its pictures to (an encoder that fails or writes a
// chosen size cannot be had from the codec libraries). Process-wide;
// the defaults are the real calls, and tests replace entries only through
// ImageSeamsOverride. Not in the setup program's build.
#ifndef NF_SETUP_BUILD
#include <windows.h>
#include <cstdint>
#include <memory>

#include "foundation/XScopedOverride.h"

class XBitmapEncoder;

struct ImageSeamTable {
    // MessageBoxW of ShowSaveNotice (no owner, MB_OK).
    decltype(&::MessageBoxW) messageBox = ::MessageBoxW;
    // The encoder for a format code, or null (CreateEncoderForFormat; the
    // built-in JPEG, PNG and JPEG XR encoders).
    std::unique_ptr<XBitmapEncoder> (*createEncoder)(int32_t format) = nullptr;

    ImageSeamTable();
};

ImageSeamTable& ImageSeams();

// Restores the process-wide table on scope exit.
using ImageSeamsOverride = XScopedOverride<ImageSeamTable, ImageSeams>;
#endif  // NF_SETUP_BUILD
