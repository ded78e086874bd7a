#pragma once
// Capture engine over GDI: copies the screen with BitBlt into the 8-bit
// image; the HDR image is never touched.
#include "capture/ICapture.h"

class GdiCapture : public ICapture {
public:
    CaptureError Init() override { return CAPTURE_OK; }
    bool Release() override { return true; }
    // Parts of the rectangle outside the virtual screen come out black.
    CaptureError Capture(const RECT& screenRect, CapturedImage& image) override;
};

// The virtual screen (all monitors) in screen coordinates.
RECT VirtualScreenRect();
