/*
 * Capture first checks that the factory is still current and sizes both images. AcquireFrames then
 * takes a fresh frame from each output that the rectangle meets and copies only the overlapped
 * part into a CPU-readable staging texture. ConvertFrames maps each texture, and PlaceFrame writes
 * it upright into the half-float image at its offset and converts that area into the 8-bit image
 * with the output's SDR white level. The two small RAII classes release acquired frames and unmap
 * textures on every early return.
 */
#include "capture/DxgiCapture.h"

#include <algorithm>

#include "capture/DxgiRotation.h"
#include "capture/SdrWhiteLevel.h"
#include "image/XBitmap.h"

namespace {

// Up to five waits of one second each. A timeout skips the sleep, so a desktop that never presents
// fails after about five seconds.
constexpr int kFrameAttempts = 5;
constexpr UINT kFrameTimeoutMs = 1000;

// Releases the duplication's current frame on every path out of a scope.
class AcquiredFrame {
public:
    explicit AcquiredFrame(IDXGIOutputDuplication* duplication) : duplication_(duplication) {}
    ~AcquiredFrame() { Release(); }
    AcquiredFrame(const AcquiredFrame&) = delete;
    AcquiredFrame& operator=(const AcquiredFrame&) = delete;
    // The resource is dropped first, and ReleaseFrame runs only for a frame actually acquired, so
    // a second call does nothing.
    void Release() {
        resource.reset();
        if (held) duplication_->ReleaseFrame();
        held = false;
    }
    XComPtr<IDXGIResource> resource;
    bool held = false;

private:
    IDXGIOutputDuplication* duplication_;
};

// Waits for a frame that shows a presented desktop image.
CaptureError AcquireFreshFrame(IDXGIOutputDuplication* duplication, DWORD intervalMs, AcquiredFrame& frame) {
    for (int attempt = 0; attempt < kFrameAttempts; ++attempt) {
        DXGI_OUTDUPL_FRAME_INFO info{};
        const HRESULT hr = duplication->AcquireNextFrame(kFrameTimeoutMs, &info, frame.resource.put());
        if (hr == DXGI_ERROR_ACCESS_LOST) return CAPTURE_E_ACCESS_LOST;
        if (hr == DXGI_ERROR_WAIT_TIMEOUT) continue;
        if (FAILED(hr)) return CAPTURE_E_FAILED;
        frame.held = true;
        // A frame with no accumulated frames or a zero LastPresentTime has no newly presented
        // desktop image. It is released, and the next one is awaited one refresh interval later.
        if (info.AccumulatedFrames >= 1 && info.LastPresentTime.QuadPart != 0 && frame.resource) return CAPTURE_OK;
        frame.Release();
        ::Sleep(intervalMs);
    }
    return CAPTURE_E_FAILED;
}

// Unmaps a mapped staging texture on exit.
class MappedTexture {
public:
    MappedTexture(ID3D11DeviceContext* context, ID3D11Texture2D* texture) : context_(context), texture_(texture) {
        ok_ = SUCCEEDED(context_->Map(texture_, 0, D3D11_MAP_READ, 0, &mapped));
    }
    ~MappedTexture() { if (ok_) context_->Unmap(texture_, 0); }
    MappedTexture(const MappedTexture&) = delete;
    MappedTexture& operator=(const MappedTexture&) = delete;
    bool ok() const { return ok_; }
    D3D11_MAPPED_SUBRESOURCE mapped{};

private:
    ID3D11DeviceContext* context_;
    ID3D11Texture2D* texture_;
    bool ok_ = false;
};

bool Intersects(const RECT& a, const RECT& b) {
    RECT r;
    return ::IntersectRect(&r, &a, &b) != FALSE;
}

}  // namespace

DWORD RefreshIntervalMs(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // 17 ms is used when the monitor or its mode cannot be read. 144 Hz gives 1000 / 144 = 6 ms,
    // truncated.
    if (!monitor || !::GetMonitorInfoW(monitor, &info)) return 17;
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    if (!::EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) || mode.dmDisplayFrequency == 0)
        return 17;
    return 1000 / mode.dmDisplayFrequency;
}

DxgiCapture::DxgiCapture(std::unique_ptr<IDxgi> dxgi) : dxgi_(std::move(dxgi)) {}

DxgiCapture::~DxgiCapture() {
    if (dxgi_) dxgi_->ReleaseAll();
}

CaptureError DxgiCapture::Init() {
    return dxgi_->Init();
}

bool DxgiCapture::Release() {
    dxgi_->ReleaseAll();
    return true;
}

CaptureError DxgiCapture::Capture(const RECT& screenRect, CapturedImage& image) {
    // A stale factory is reported as access lost, so the caller releases, re-initialises and
    // captures again.
    if (!dxgi_->IsCurrent()) return CAPTURE_E_ACCESS_LOST;
    const int width = screenRect.right - screenRect.left, height = screenRect.bottom - screenRect.top;
    // Both images must exist before any frame is placed. Parts that no output covers keep what the
    // image already held; a newly made HDR image holds zeros there.
    if (!EnsureHdrImage(image.hdr, width, height)) return CAPTURE_E_FAILED;
    if (!EnsureSdrImage(image.sdr, width, height)) return CAPTURE_E_FAILED;
    std::vector<DxgiFrame> frames;
    const CaptureError code = AcquireFrames(screenRect, frames);
    if (code != CAPTURE_OK) return code;
    return ConvertFrames(screenRect, image, frames) ? CAPTURE_OK : CAPTURE_E_FAILED;
}

bool DxgiCapture::IsHdrInRect(const RECT& rect) {
    DxgiOutput output;
    if (!dxgi_->GetOutput(0, output)) return false;
    for (size_t i = 0; dxgi_->GetOutput(i, output); ++i) {
        DXGI_OUTPUT_DESC1 desc{};
        if (!output.output || FAILED(output.output->GetDesc1(&desc))) return false;
        if (!Intersects(rect, desc.DesktopCoordinates)) continue;
        const int space = static_cast<int>(desc.ColorSpace);
        if (space != kColorSpaceHdr10 && space != kColorSpaceStudioG24) return false;
    }
    return true;
}

bool DxgiCapture::TouchesHdrOutput(const RECT& rect) {
    DxgiOutput output;
    for (size_t i = 0; dxgi_->GetOutput(i, output); ++i) {
        DXGI_OUTPUT_DESC1 desc{};
        // Unlike in IsHdrInRect, an output that cannot describe itself is skipped instead of
        // deciding the answer.
        if (!output.output || FAILED(output.output->GetDesc1(&desc))) continue;
        if (!Intersects(rect, desc.DesktopCoordinates)) continue;
        const int space = static_cast<int>(desc.ColorSpace);
        if (space == kColorSpaceHdr10 || space == kColorSpaceStudioG24) return true;
    }
    return false;
}

CaptureError DxgiCapture::AcquireFrames(const RECT& rect, std::vector<DxgiFrame>& frames) {
    bool covered = false;
    DxgiOutput output;
    for (size_t i = 0; dxgi_->GetOutput(i, output); ++i) {
        DXGI_OUTPUT_DESC1 desc{};
        // An output missing its interfaces or description fails the whole capture, even when it
        // lies outside the rectangle.
        if (!output.output || !output.duplication || FAILED(output.output->GetDesc1(&desc)))
            return CAPTURE_E_FAILED;
        RECT part;
        // The rectangle is clipped to this output in desktop coordinates. For example,
        // (1800,100)-(2200,400) over an output at (0,0)-(1920,1080) gives (1800,100)-(1920,400).
        if (!::IntersectRect(&part, &rect, &desc.DesktopCoordinates)) continue;
        covered = true;

        // Declared per output, so this output's frame is released at the end of its iteration,
        // after its part has been copied.
        AcquiredFrame frame(output.duplication.get());
        const CaptureError code = AcquireFreshFrame(output.duplication.get(), RefreshIntervalMs(desc.Monitor), frame);
        if (code != CAPTURE_OK) return code;

        XComPtr<ID3D11Texture2D> texture;
        if (FAILED(frame.resource->QueryInterface(__uuidof(ID3D11Texture2D), texture.putVoid())) || !texture)
            return CAPTURE_E_FAILED;
        D3D11_TEXTURE2D_DESC textureDesc{};
        texture->GetDesc(&textureDesc);

        D3D11_BOX box;
        UINT stagingWidth, stagingHeight;
        // The box is in the texture's own orientation, which for a rotated output differs from the
        // desktop's.
        if (!RotatedCopyBox(desc.Rotation, part, desc.DesktopCoordinates, box, stagingWidth, stagingHeight))
            return CAPTURE_E_FAILED;

        // Only the covered part travels to the CPU.
        D3D11_TEXTURE2D_DESC stagingDesc = textureDesc;
        // The staging texture keeps the source format and sample settings but takes only the
        // part's size, swapped for 90 and 270 degrees.
        stagingDesc.Width = stagingWidth;
        stagingDesc.Height = stagingHeight;
        stagingDesc.Usage = D3D11_USAGE_STAGING;
        stagingDesc.BindFlags = 0;
        stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        stagingDesc.MiscFlags = 0;
        XComPtr<ID3D11Texture2D> staging;
        if (FAILED(output.device->CreateTexture2D(&stagingDesc, nullptr, staging.put())) || !staging)
            return CAPTURE_E_FAILED;
        // The box lands at the staging texture's top-left corner. The later Map in ConvertFrames
        // waits for this copy to finish.
        output.context->CopySubresourceRegion(staging.get(), 0, 0, 0, 0, texture.get(), 0, &box);

        frames.push_back(DxgiFrame{output.device, output.context, std::move(staging),
                                   GetSdrWhiteLevel(output.output.get()), part, static_cast<int>(desc.Rotation)});
    }
    return covered ? CAPTURE_OK : CAPTURE_E_FAILED;
}

bool DxgiCapture::PlaceFrame(const uint8_t* rows, ptrdiff_t rowPitch, int width, int height, int rotation,
                             float sdrWhiteNits, int dx, int dy, XBitmap& hdr, XBitmap& sdr) {
    // Both images must have the same size, with 8 bytes per HDR pixel and 4 per SDR pixel, as the
    // two writes assume.
    if (hdr.bpp != 64 || sdr.bpp != 32 || hdr.width != sdr.width || hdr.height != sdr.height) return false;
    if (!UnrotateFrameInto(rows, rowPitch, width, height, rotation, hdr, dx, dy)) return false;
    const bool swap = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
    // The placed size is the upright size: a 1080 x 400 staging part from a 90-degree output
    // covers 400 x 1080 of the image.
    const int placedWidth = swap ? height : width, placedHeight = swap ? width : height;
    // The 8-bit pixels come from the HDR pixels just placed.
    const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
    // Clipped the same way as the unrotate step, so the conversion touches exactly the pixels just
    // written. For example, dx = -10 with a 400-wide part gives columns 0 to 389.
    const int x1 = std::min(dx + placedWidth, hdr.width), y1 = std::min(dy + placedHeight, hdr.height);
    XBitmap::ScRgbHalfToSdr8(x1 - x0, y1 - y0, hdr.Row(y0) + static_cast<size_t>(x0) * 8, hdr.stride,
                             sdr.Row(y0) + static_cast<size_t>(x0) * 4, sdr.stride, sdrWhiteNits);
    return true;
}

bool DxgiCapture::ConvertFrames(const RECT& rect, CapturedImage& image, const std::vector<DxgiFrame>& frames) {
    if (frames.empty()) return true;
    if (!image.hdr || !image.sdr) return false;
    for (const DxgiFrame& frame : frames) {
        if (!frame.context || !frame.staging) return false;
        D3D11_TEXTURE2D_DESC desc{};
        frame.staging->GetDesc(&desc);
        MappedTexture mapped(frame.context.get(), frame.staging.get());
        // Only half-float frames are accepted; a duplication that delivered the 8-bit format fails
        // the capture.
        if (!mapped.ok() || desc.Format != DXGI_FORMAT_R16G16B16A16_FLOAT) return false;
        // The offset is the part's position inside the capture rectangle, so a part at the
        // rectangle's top-left corner lands at (0, 0).
        if (!PlaceFrame(static_cast<const uint8_t*>(mapped.mapped.pData), mapped.mapped.RowPitch,
                        static_cast<int>(desc.Width), static_cast<int>(desc.Height), frame.rotation,
                        frame.sdrWhiteLevel, frame.part.left - rect.left, frame.part.top - rect.top, *image.hdr,
                        *image.sdr))
            return false;
    }
    return true;
}
