#pragma once
// Draws the current mouse cursor into captured 8-bit pixels the way the
// desktop shows it: colour cursors with alpha are blended, colour cursors
// without usable alpha are applied as AND mask then XOR colour, monochrome
// cursors as the AND then XOR halves of their mask. The cursor's images are
// cached (optionally scaled and with a transparent border) and rebuilt only
// when the cursor handle changes. UI thread only.
#include <windows.h>
#include <cstdint>

#include "image/XDibSection.h"

// Combines the part of the source rectangle that falls inside the target into
// it, three colour bytes per pixel (a 32-bpp target's fourth byte is never
// touched). Modes: 0 alpha blend by the source pixel's alpha (255 copies, 0
// leaves the target, else (s * a + d * (255 - a)) >> 8), 1 AND, 2 XOR.
// A negative target height means the target rows run bottom-up. Bytes per
// pixel: source 3 or 4 (4 for mode 0), target 3 or 4; anything else draws
// nothing.
enum XCursorBlitMode : int { XCURSOR_BLEND = 0, XCURSOR_AND = 1, XCURSOR_XOR = 2 };
void BlitCursorImage(const uint8_t* sourceBits, int sourceX, int sourceY, int width, int height,
                     int sourceBytesPerPixel, int sourceStride, uint8_t* target, int targetX, int targetY,
                     int targetWidth, int targetHeight, int targetBytesPerPixel, int targetStride, int mode);

class XCursorDrawer {
public:
    XCursorDrawer() = default;
    ~XCursorDrawer() { Release(); }
    XCursorDrawer(const XCursorDrawer&) = delete;
    XCursorDrawer& operator=(const XCursorDrawer&) = delete;

    HCURSOR lastCursor = nullptr;   // the cursor whose images are cached
    XDibSection colorImage;         // 32 bpp
    XDibSection maskImage;          // 24 bpp; monochrome: AND half on top, XOR half below
    int32_t colorWidth = 0;         // of the cursor's own colour bitmap
    int32_t colorHeight = 0;
    int32_t maskWidth = 0;          // of the cursor's own mask bitmap
    int32_t maskHeight = 0;
    int32_t hotspotX = 0;           // already scaled
    int32_t hotspotY = 0;
    bool noUsableAlpha = false;     // colour image applied with AND and XOR
    float scaleX = 1.0f;            // set by the owner before the first Draw
    float scaleY = 1.0f;
    int32_t border = 0;             // transparent margin around each image

    // Draws the current cursor with its hotspot at (x, y) of the buffer.
    // Bytes per pixel 3 or 4 (8-bit colour channels) only: half-float HDR
    // pixels are refused (false, nothing written), since 8-bit cursor bytes
    // would corrupt them. A negative height means bottom-up rows. False when
    // the cursor is hidden or its images cannot be built.
    bool Draw(uint8_t* pixels, int x, int y, int width, int height, int bytesPerPixel, int stride);
    // Draw with cursor information the caller already has (Draw reads it with
    // GetCursorInfo).
    bool DrawCursor(const CURSORINFO& info, uint8_t* pixels, int x, int y, int width, int height,
                    int bytesPerPixel, int stride);
    // Rebuilds the cached images for the cursor.
    bool Update(const CURSORINFO& info);
    // Deletes both images.
    void Release();

    // Image side for a bitmap side and a scale: side * scale + 1, truncated,
    // rounded down to even (without the border).
    static int32_t InnerSize(int32_t side, float scale);
};
