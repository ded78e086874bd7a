#pragma once
// Capture engine over DXGI desktop duplication: reads every output that the
// rectangle touches in half-float format, keeps that as the HDR image and
// converts it to the 8-bit image with each output's SDR white level.
#include <memory>
#include <vector>

#include "capture/DxgiFrame.h"
#include "capture/ICapture.h"
#include "capture/IDxgi.h"

// Colour spaces of HDR outputs (the newer one is missing from older headers).
inline constexpr int kColorSpaceHdr10 = 12;      // DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020
inline constexpr int kColorSpaceStudioG24 = 21;  // DXGI_COLOR_SPACE_RGB_STUDIO_G24_NONE_P2020

class DxgiCapture : public ICapture {
public:
    // Owns the Dxgi it is given.
    explicit DxgiCapture(std::unique_ptr<IDxgi> dxgi);
    // ReleaseAll (with its 100 ms sleep), then the Dxgi is deleted.
    ~DxgiCapture() override;

    CaptureError Init() override;
    bool Release() override;
    CaptureError Capture(const RECT& screenRect, CapturedImage& image) override;

    // False without outputs or when an output cannot describe itself, and
    // when an output that meets the rectangle is not in an HDR colour space;
    // true otherwise (also when no output meets it).
    bool IsHdrInRect(const RECT& rect);
    // True when any output meeting the rectangle is HDR: the application's
    // choice of engine (a rectangle across an HDR and an SDR output is taken
    // by DXGI).
    bool TouchesHdrOutput(const RECT& rect);

    // The steps of Capture. AcquireFrames copies each covered part into a
    // staging texture; a rectangle that meets no output fails (there would be
    // nothing to show). ConvertFrames places the frames into the images.
    CaptureError AcquireFrames(const RECT& rect, std::vector<DxgiFrame>& frames);
    static bool ConvertFrames(const RECT& rect, CapturedImage& image, const std::vector<DxgiFrame>& frames);
    // The CPU part of ConvertFrames for one mapped frame: half-float rows in
    // the output's orientation into both images at (dx, dy).
    static bool PlaceFrame(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int rotation,
                           float sdrWhiteNits, int dx, int dy, XBitmap& hdr, XBitmap& sdr);

    IDxgi& dxgi() { return *dxgi_; }

private:
    std::unique_ptr<IDxgi> dxgi_;
};

// Milliseconds between two frames of the monitor (1000 / refresh rate);
// 17 when the rate cannot be had.
DWORD RefreshIntervalMs(HMONITOR monitor);
