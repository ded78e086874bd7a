#pragma once
// XBitmap: the one in-memory image of the system (captures, decoded files,
// skin images, rendered text). Pixel formats by bits per pixel:
//   24  B,G,R bytes            32  B,G,R,A bytes (straight alpha)
//   64  R,G,B,A half floats    128 R,G,B,A floats (linear scRGB, 1.0 = 80 nits)
// Row y starts at pixels + y * stride for every kind; for the bottom-up DIB
// section (kind 1) row 0 is the bottom row on screen.
// Colours passed to drawing operations are 0xAABBGGRR (COLORREF plus alpha);
// alpha is written only into 32-bpp images.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "foundation/XErrorPair.h"
#include "image/BuildTraits.h"
#include "image/XBitmapAlloc.h"

struct XBitmapLoadOptions;
struct XBitmapEncodeOptions;
class XReadStream;
class XWriteStream;

// Image-layer error codes of the bitmap core (0xBAD2xxxx; the setup
// program's build numbers them as image/BuildTraits.h says and gives only
// XBMP_E_NOMEMORY).
inline constexpr uint32_t XBMP_E_BADSIZE = xbuild::kImageErrBase + 0x01;   // width or height < 1
inline constexpr uint32_t XBMP_E_NOEXTPTR = xbuild::kImageErrBase + 0x0D;  // kind 4 without pixels
inline constexpr uint32_t XBMP_E_NOMEMORY = xbuild::kImageErrBase + 0x13;  // allocation failed
inline constexpr uint32_t XBMP_E_TOOLARGE = xbuild::kImageErrBase + 0x2E;  // above the size limits

inline constexpr int32_t XBMP_DEFAULT_MAX_SIZE = 1000000;

// Where the pixels of a bitmap come from.
enum XBitmapAllocKind : int {
    XBMP_DIB_TOPDOWN = 0,   // CreateDIBSection, negative height; DeleteObject
    XBMP_DIB_BOTTOMUP = 1,  // CreateDIBSection, positive height; DeleteObject
    XBMP_HEAP = 2,          // codec config allocation callback, +1 spare row
    XBMP_HEAP_ZERO = 3,     // as 2, zero-filled
    XBMP_EXTERNAL = 4,      // caller's pointer, never freed
    XBMP_ALLOCATOR = 5,     // XBitmapAllocSpec::allocator, +1 spare row
    XBMP_MMF = 6,           // a new XBitmapAllocMMF for this bitmap, +1 spare row
};
// In the setup program's build only kind 0 and a zero-filled heap block
// (kinds 2 and 3 alike) exist, and the size limits are not read
// (xbuild::kBitmapSizeChecks): the fields for the other kinds and the limits
// are there but keep their defaults.

// Allocation spec passed to XBitmap::CreateEx.
struct XBitmapAllocSpec {
    int kind = XBMP_DIB_TOPDOWN;
    IXBitmapAlloc* allocator = nullptr;
    std::shared_ptr<IXBitmapAlloc> allocatorOwner;
    uint8_t* externalPixels = nullptr;
    int32_t maxWidth = XBMP_DEFAULT_MAX_SIZE;
    int32_t maxHeight = XBMP_DEFAULT_MAX_SIZE;
};

class XBitmap {
public:
    XBitmap() = default;
    virtual ~XBitmap();
    XBitmap(const XBitmap&) = delete;
    XBitmap& operator=(const XBitmap&) = delete;
    XBitmap(XBitmap&& other) noexcept { Swap(other); }
    XBitmap& operator=(XBitmap&& other) noexcept {
        if (this != &other) {
            Destroy();
            Swap(other);
        }
        return *this;
    }

    // ---- Fields (public: every image operation and the capture and skin
    // layers read them directly). ----
    HBITMAP hBitmap = nullptr;                      // DIB section (kinds 0, 1)
    int allocKind = XBMP_DIB_TOPDOWN;               // XBitmapAllocKind
    IXBitmapAlloc* allocator = nullptr;             // kinds 5, 6
    std::shared_ptr<IXBitmapAlloc> allocatorOwner;  // kinds 5, 6
    uint8_t* externalPixels = nullptr;              // kind 4, never freed
    int32_t maxWidth = XBMP_DEFAULT_MAX_SIZE;
    int32_t maxHeight = XBMP_DEFAULT_MAX_SIZE;
    int32_t stride = 0;   // bytes per row, multiple of 4
    int32_t padding = 0;  // stride - width * bytesPerPixel
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bpp = 0;  // 24, 32, 64 or 128
    int32_t bytesPerPixel = 0;
    uint8_t* pixels = nullptr;
    XErrorPair error;              // last error (0xBAD2xxxx) and system error
    HDC memDC = nullptr;           // created on demand by GetDC
    HGDIOBJ heldObject = nullptr;  // what memDC held before the DIB
    int32_t dcRequests = 0;

    // ---- Small helpers ----
    bool IsEmpty() const { return pixels == nullptr; }
    bool IsDib() const { return allocKind == XBMP_DIB_TOPDOWN || allocKind == XBMP_DIB_BOTTOMUP; }
    uint8_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
    // Bytes per row for a width and depth, rounded up to 4 bytes (64-bit).
    static int64_t StrideFor(int64_t width, uint32_t bpp) {
        return ((static_cast<int64_t>(bpp) * width + 31) / 32) * 4;
    }

    // ---- Creation and destruction ----
    // Does not destroy the current content first.
    bool CreateEx(int32_t w, int32_t h, uint32_t bitsPerPixel, const XBitmapAllocSpec& spec);
    bool Create(int32_t w, int32_t h, uint32_t bitsPerPixel);      // Destroy + kind 0
    bool CreateHeap(int32_t w, int32_t h, uint32_t bitsPerPixel);  // Destroy + kind 2
    void Destroy();
    // Clears the fields without freeing anything; keeps the external
    // pointer, the limits and the error pair.
    void Reset();

    // ---- Copying and moving ----
    bool Copy(const XBitmap& source);
    virtual void CopyFrom(const XBitmap& source);  // throws int 1 on failure
    void Swap(XBitmap& other) noexcept;
    bool ConvertToDib();
    bool ConvertTo32Bpp();
    void SetFrom24Bpp(const uint8_t* sourceRows, int32_t sourceStride);

    // ---- Device contexts ----
    HDC GetDC();
    void ReleaseDC();
    bool BltToDC(HDC target, int dx, int dy, int sx, int sy, int w = -1, int h = -1);
    bool PaintToWindow(HWND window, int dx, int dy, int sx, int sy, int w = -1, int h = -1);

    // ---- Pixel operations (24 and 32 bpp; colours 0xAABBGGRR) ----
    bool Fill(uint32_t colour);
    bool FillRect(const RECT& rect, uint32_t colour);  // right/bottom exclusive
    bool SetPixel(int x, int y, uint32_t colour);
    uint32_t GetPixel(int x, int y) const;
    void HLine(int x1, int y, int x2, uint32_t colour);
    void VLine(int x, int y1, int y2, uint32_t colour);
    void XorColumn(int x);
    void FillCheckerboard();
    void Darken();
    // rect: inclusive pixel coordinates; corner type 5-7 counts as 4.
    void DrawRoundFrame(const RECT& rect, uint32_t colour, int cornerType);
    void ClearRoundCorners(const RECT& rect, uint32_t colour, int cornerType);

    // ======== Operations defined in other files (each block is owned by the
    // file named; add declarations inside the block only). ========

    // Compositing and blending (XBitmapBlend.cpp; BlendColorExact in
    // XBitmapBlendExact.cpp, main program only)
    // `this` is the source; w or h = -1 means up to the source's edge. The
    // rectangle is clipped to both bitmaps. 32 bpp is straight alpha.
    bool DrawTo(XBitmap& dest, int dx, int dy, int sx = 0, int sy = 0, int w = -1, int h = -1,
                bool blend = false) const;
    // Repeats the source part over destRect (left, top, right, bottom).
    bool TileTo(XBitmap& dest, const RECT& destRect, int sx = -1, int sy = -1, int w = -1, int h = -1,
                bool blend = false) const;
    // Colour only, by the source alpha; the destination alpha is kept.
    bool BlendColor(XBitmap& dest, int dx, int dy, int sx = 0, int sy = 0, int w = -1, int h = -1) const;
#ifndef NF_SETUP_BUILD
    // Colour by exact division; destination alpha = max of both.
    bool BlendColorExact(XBitmap& dest, int dx, int dy, int sx = 0, int sy = 0, int w = -1, int h = -1) const;
#endif
    // Straight-alpha "over" (32 -> 32).
    bool BlendOver(XBitmap& dest, int dx, int dy, int sx = 0, int sy = 0, int w = -1, int h = -1) const;
    bool BlendOverOpacity(int opacity, XBitmap& dest, int dx, int dy, int sx = 0, int sy = 0, int w = -1,
                          int h = -1) const;
    // this = first * alpha + second * (255 - alpha), all three 32 bpp.
    bool CrossFade(const XBitmap& first, const XBitmap& second, int alpha);
    // Builds the cross-fade table in the codec singleton when it is absent
    // (thread-safe); null when it cannot be allocated. The setup program's
    // cross-fade does not use it.
    static const uint8_t* BuildBlendTable();
    // (end of compositing and blending)

    // Blur (XBitmapBlur.cpp)
    // Gaussian blur approximated by three box blurs; colour bytes of 24- and
    // 32-bpp pixels only, alpha kept. sigma < 0 fails; 0 changes nothing.
    bool BlurAll(int sigma);
    // The rectangle is clipped to the bitmap first.
    bool BlurRect(int sigma, int x, int y, int w, int h);
    // The three box passes over two buffers of the same shape; the result ends
    // in b. False (nothing touched) for a sigma whose boxes do not fit.
    static bool BoxBlurGauss(uint8_t* a, uint8_t* b, int width, int height, int sigma, int bytesPerPixel, int stride);
    // One box pass of radius r in both directions; the result ends in dest,
    // source is scratch. False (nothing touched) unless 0 <= 2r + 1 <= both sides.
    static bool BoxBlur(uint8_t* source, uint8_t* dest, int width, int height, int r, int bytesPerPixel, int stride);
    // (end of blur)

    // Resampling, zoom and rotation (XBitmapScale.cpp: ClipRects, DrawScaled
    // and Zoom2x; the rest in XBitmapResample.cpp, main program only)
    // `this` is the source; source and destination have the same depth.
    // Clips the destination rectangle to destW x destH and the source
    // rectangle to this bitmap, moving each with the other.
    bool ClipRects(int destW, int destH, int& dx, int& dy, int& dw, int& dh, int& sx, int& sy, int& sw, int& sh) const;
    // Corner-aligned bilinear scaler of skin images (negative sizes: whole).
    bool DrawScaled(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    bool Zoom2x(XBitmap& dest) const;
#ifndef NF_SETUP_BUILD
    // Picks copy, bilinear, box or bicubic by the scale (negative sizes: whole).
    bool Resample(XBitmap& dest, int dx = 0, int dy = 0, int dw = -1, int dh = -1, int sx = 0, int sy = 0, int sw = -1,
                  int sh = -1) const;
    bool ResampleBilinear(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    // The filters below take rectangles that ClipRects already clipped.
    bool ResampleBicubic(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    bool ResampleBox(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    bool ResampleBoxLarge(XBitmap& dest, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    // Pixel replication into dest from (0, 0).
    bool Zoom3x(XBitmap& dest, int sx = 0, int sy = 0, int sw = -1, int sh = -1) const;
    bool Zoom5x(XBitmap& dest) const;
    // 90 degrees clockwise in place (24, 32, 128 bpp).
    bool Rotate90();
#endif
    // (end of resampling, zoom and rotation)

    // Linear scRGB to 8-bit sRGB (XBitmapScRgb.cpp)
    // Linear value (1.0 = white) through the sRGB curve to 0..255.
    static uint8_t LinearToSrgb8(float value);
    // R,G,B,A floats or halves (linear scRGB, 1.0 = 80 nits) to B,G,R,A bytes:
    // colour divided by the SDR white (in scRGB units) and sRGB-encoded, alpha
    // scaled linearly. Large images are converted on several threads.
    static void ScRgbFloatToSdr8(int width, int rows, const void* source, ptrdiff_t sourceStride, void* target,
                                 ptrdiff_t targetStride, float sdrWhiteNits);
    static void ScRgbHalfToSdr8(int width, int rows, const void* source, ptrdiff_t sourceStride, void* target,
                                ptrdiff_t targetStride, float sdrWhiteNits);
    // (end of linear scRGB to 8-bit sRGB)

    // Loading (XBitmapLoad.cpp)
    // Failures land in `error`: the decoder's own error, or the front end's
    // codes (XIMG_E_* in image/XBitmapCodec.h).
    bool LoadFromFile(const wchar_t* path, XBitmapLoadOptions& options);
    bool LoadFromStream(XReadStream& stream, XBitmapLoadOptions& options);
    bool LoadFromMemory(XBitmapLoadOptions& options, const void* bytes, size_t length);
    // The two steps of a load: OpenImage detects the format and reads the
    // header into the options; DecodeImage (DecodePixels) creates this bitmap
    // and decodes into it.
    bool OpenImage(XReadStream& stream, XBitmapLoadOptions& options);
    bool DecodeImage(XReadStream& stream, int64_t startPosition, XBitmapLoadOptions& options);
    bool DecodePixels(XReadStream& stream, XBitmapLoadOptions& options);
    // (end of loading)

    // Saving (XBitmapSave.cpp)
#ifndef NF_SETUP_BUILD
    // Writes this bitmap to the file: type 1 JPEG, 2 PNG (8-bit palette when
    // the saving settings ask for it), 3 JPEG XR, 4 AVIF. On failure the
    // reason is in `error` and, when `message` is given, the text for the
    // user is there (it is cleared first); the target file is then left as it
    // was. Without `message`, a missing AVIF library is shown as a notice.
    bool SaveToFile(const wchar_t* path, int type, std::wstring* message);
    // Runs the encoder of options->format (2, 3, 7) on the bitmap; failures
    // land in bitmap.error. False without options.
    static bool EncodeWithCodec(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions* options);
#endif
    // (end of saving)

    // HDR to BT.2020 PQ (XBitmapPq16.cpp)
    // 64- or 128-bpp scRGB to 16-bit B,G,R,A PQ codes (A = 65535), rows of
    // width * 8 bytes. The buffer is resized and zero-filled; false (buffer
    // left zero) for other depths.
    static bool ToPq16Rgba(const XBitmap& bitmap, std::vector<uint16_t>& buffer);
    // (end of HDR to BT.2020 PQ)

    // Skin frame drawings and the transparent region (XBitmapFrame.cpp)
    // `this` is the source; `source` is the part of it that holds the frame
    // image and `target` the area of dest it is drawn over (left, top,
    // right, bottom). The blend flag goes to every DrawTo. Sizes that leave a
    // part empty draw nothing.
    // Nine-grid: the corners keep their size, the edges (and, with
    // fillCentre, the centre) are repeated over the rest. A smaller target
    // shrinks every part to its share of the target and cuts the pieces.
    void DrawFrame(XBitmap& dest, const RECT& source, const RECT& target, bool fillCentre, bool blend) const;
    // Horizontal three-part image: both ends at their size, the middle repeated.
    void DrawHFrame(XBitmap& dest, const RECT& source, const RECT& target, bool blend) const;
    // Vertical three-part image: both ends at their size, the middle repeated.
    void DrawVFrame(XBitmap& dest, const RECT& source, const RECT& target, bool blend) const;
    // The region of the fully transparent (alpha 0) pixels of a 32-bpp
    // bitmap, in image coordinates; the caller owns it. Null for other depths
    // or when the region cannot be built.
    HRGN CreateAlphaRegion() const;
    // (end of skin frame drawings and the transparent region)

private:
    bool Fail(uint32_t code);
    // Where pixel blocks come from and go to, which differs by build
    // (XBitmapStorage.cpp, XBitmapStorageSetup.cpp).
    bool AllocatePixels(const XBitmapAllocSpec& spec);
    void FreePixelBlock(uint8_t* block, int kind);
    // A block of `bytes` for pixels that replace this bitmap's, from where
    // its pixels come from; `kind` becomes the kind that frees it. Null when
    // it cannot be had.
    void* AllocateReplacementBlock(uint64_t bytes, int& kind) const;
    void FillRowPattern(uint8_t* row, int32_t count, uint32_t colour) const;
    void CornerPixels(const RECT& r, int dx, int dy, uint32_t colour);
};
