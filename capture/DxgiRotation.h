#pragma once
// Geometry of rotated outputs: a duplicated frame is in the output's scan-out
// orientation, the desktop is not.
#include <d3d11.h>
#include <dxgi.h>
#include <cstdint>

class XBitmap;

// The box of the frame texture that holds `part` (desktop coordinates) of an
// output whose desktop rectangle is `desktop`, and the size of the staging
// texture that receives it. False for DXGI_MODE_ROTATION_UNSPECIFIED (or any
// unknown value).
bool RotatedCopyBox(int rotation, const RECT& part, const RECT& desktop, D3D11_BOX& box, UINT& stagingWidth,
                    UINT& stagingHeight);

// Turns rows of `width` x `height` half-float pixels (8 bytes) in the
// output's orientation back into desktop orientation, written into `dest`
// (64 bpp) with the upright frame's top-left at (dx, dy), clipped. The
// upright frame is height x width for 90 and 270 degrees. False when nothing
// is written, dest is not 64 bpp or the rotation is unknown.
bool UnrotateFrameInto(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int rotation, XBitmap& dest,
                       int dx, int dy);

// Copies rows of `bytesPerPixel`-byte pixels into `dest` at (dx, dy), clipped
// to both; false when nothing is copied or the depth differs from dest's.
bool CopyFrameRows(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int bytesPerPixel,
                   XBitmap& dest, int dx, int dy);
bool CopyFrameRows(const XBitmap& source, XBitmap& dest, int dx, int dy);
