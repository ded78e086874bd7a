#pragma once
// A capture engine: copies a rectangle of the virtual screen into a
// CapturedImage. UI thread only.
#include <windows.h>

#include "capture/CaptureError.h"
#include "capture/CapturedImage.h"

class ICapture {
public:
    virtual ~ICapture() = default;
    virtual CaptureError Init() = 0;
    virtual bool Release() = 0;
    // The engine (re)allocates the image's bitmaps to the rectangle's size.
    virtual CaptureError Capture(const RECT& screenRect, CapturedImage& image) = 0;
};
