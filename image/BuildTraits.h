#pragma once
// What the image library does differently in the setup program's build, as
// constants that shared code reads (the foundation's are in
// foundation/BuildTraits.h). Whole files of one build are chosen by
// image/CMakeLists.txt.
#include <cstdint>

#include "foundation/BuildTraits.h"

namespace xbuild {

// Error codes of the bitmap core and the loading front end are this base
// plus the error's number: the main program's 0xBAD2xxxx family; the setup
// program numbers the same errors one lower from 0xA0010000.
inline constexpr uint32_t kImageErrBase = kSetupBuild ? 0xA0010000u - 1 : 0xBAD20000u;

// A stream that fails while loading: the main program reports the stream's
// system error under XIMG_E_SYSTEM; the setup program's streams keep none,
// and it reports the file as not recognised.
inline constexpr bool kStreamSystemErrors = !kSetupBuild;

// Sizes: the main program's bitmaps report a size below 1 (XBMP_E_BADSIZE)
// and hold their size to the allocation spec's limits, and its loading front
// end refuses a decode past those limits or a scaled decode of a format that
// has none. The setup program's bitmaps refuse a size below 1 without a code
// and have no limits.
inline constexpr bool kBitmapSizeChecks = !kSetupBuild;

// Depths: the main program also copies 128-bpp (scRGB) bitmaps into each
// other; the setup program's bitmaps are 24 and 32 bpp.
inline constexpr bool kHdrCopies = !kSetupBuild;

// Blending (the "over" blends of the two programs are files of their own).
// The setup program mixes a 32-bpp pixel drawn into a 24-bpp image by
// (s * a + d * (255 - a)) >> 8 and its BlendColor copies an opaque pixel with
// its alpha; the main program mixes by d + (s - d) * a / 256 and its
// BlendColor keeps the destination's alpha.
inline constexpr bool kPlainBlendRules = kSetupBuild;
// The main program's cross-fade reads the table of exact mixes
// (XBitmap::BuildBlendTable); the setup program's always mixes by shifts.
inline constexpr bool kCrossFadeTable = !kSetupBuild;

// Nine-grid frames: the main program splits source and target three ways by
// floor shares (31 -> 11, 10, 10); the setup program cuts every piece and
// band to a third of the smaller of the two.
inline constexpr bool kEvenFrameSplit = kSetupBuild;

// Format detection: only the main program recognises SVG.
inline constexpr bool kDetectSvg = !kSetupBuild;

// The codec libraries' file names end in the program's architecture.
inline constexpr const wchar_t* kCodecLibrarySuffix = kSetupBuild ? L".x86.dll" : L".x64.dll";

}  // namespace xbuild
