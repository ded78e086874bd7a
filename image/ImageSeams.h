#pragma once
// The image library's calls at its boundary that tests replace: the message
// box that shows a save's notice when the caller wants no text. Process-wide;
// the defaults are the real calls, and tests replace entries only through
// ImageSeamsOverride. Not in the setup program's build.
#ifndef NF_SETUP_BUILD
#include <windows.h>

#include "foundation/XScopedOverride.h"

struct ImageSeamTable {
    // MessageBoxW of ShowSaveNotice (no owner, MB_OK).
    decltype(&::MessageBoxW) messageBox = ::MessageBoxW;
};

ImageSeamTable& ImageSeams();

// Restores the process-wide table on scope exit.
using ImageSeamsOverride = XScopedOverride<ImageSeamTable, ImageSeams>;
#endif  // NF_SETUP_BUILD
