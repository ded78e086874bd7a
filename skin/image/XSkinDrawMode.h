#pragma once
// The draw modes of skin images (the "ImageType" attribute) and how each one
// draws an image into a control's area.
#include <windows.h>

class XBitmap;

enum XImageDrawMode : int {
    kDrawDefault = 0,     // "default": at its size at the top left
    kDrawCenter = 1,      // "center"
    kDrawTile = 2,        // "tile"
    kDrawStretch = 3,     // "stretch": scaled to the area
    kDrawFrame = 4,       // "frame": nine-grid, centre left as it was
    kDrawHFrame = 5,      // "hframe": horizontal three-part image
    kDrawVFrame = 6,      // "vframe": vertical three-part image
    kDrawFillFrame = 7,   // "fillframe": nine-grid with its centre
    kDrawLeftCenter = 8,  // "left_center": at the left, centred vertically
};

// The exact mode names; false (mode untouched) for any other text.
bool ParseImageDrawMode(const wchar_t* text, int* mode);
// The layout kind an image drawn in this mode is loaded with
// (XSkinFileMan::LoadBitmap): 2 for the nine-grids, 3 "hframe", 4 "vframe",
// else 0.
int ImageKindForDrawMode(int mode);
// Draws the source into (0, 0, width, height) of the target with plain
// copies; false for an unknown mode.
bool DrawBitmapByMode(int mode, const XBitmap& source, XBitmap& target, int width, int height);
