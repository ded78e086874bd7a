// XBitmap: creation, destruction, copying, conversion and device contexts.
// The pixel operations are in XBitmapPixels.cpp; where pixel blocks come from
// differs by build (XBitmapStorage.cpp, XBitmapStorageSetup.cpp).
#include "image/XBitmap.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "image/XBitmapStorage.h"

using xstorage::Addressable;
using xstorage::CreateDib;
using xstorage::kMaxDibBytes;

// A negative biHeight makes row 0 the top row. imageBytes is cast to DWORD, so callers keep it
// under kMaxDibBytes.
HBITMAP xstorage::CreateDib(int32_t w, int32_t h, uint32_t bpp, bool topDown, uint64_t imageBytes, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = topDown ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(imageBytes);
    *bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    // A section without bits is useless, so it is deleted and the caller only ever sees null.
    if (dib && !*bits) {
        ::DeleteObject(dib);
        dib = nullptr;
    }
    return dib;
}

XBitmap::~XBitmap() { Destroy(); }

bool XBitmap::Fail(uint32_t code) {
    error.set(code, 0);
    return false;
}

void XBitmap::Reset() {
    hBitmap = nullptr;
    allocKind = XBMP_DIB_TOPDOWN;
    allocator = nullptr;
    allocatorOwner.reset();
    stride = padding = width = height = bytesPerPixel = 0;
    bpp = 0;
    pixels = nullptr;
    memDC = nullptr;
    heldObject = nullptr;
    dcRequests = 0;
}

void XBitmap::Destroy() {
    // The DIB is selected back out before the DC is deleted, so the DeleteObject below acts on a
    // bitmap no DC holds.
    if (memDC) {
        ::SelectObject(memDC, heldObject);
        ::DeleteDC(memDC);
        dcRequests = 0;
    }
    if (hBitmap) ::DeleteObject(hBitmap);
    // DIB pixels belong to the section freed by DeleteObject; every other kind returns its block
    // through FreePixelBlock.
    if (!IsDib()) FreePixelBlock(pixels, allocKind);
    Reset();
}

bool XBitmap::CreateEx(int32_t w, int32_t h, uint32_t bitsPerPixel, const XBitmapAllocSpec& spec) {
    // The setup program's build skips the limits, and a bad size there fails without setting an
    // error.
    if (w < 1 || h < 1) return xbuild::kBitmapSizeChecks ? Fail(XBMP_E_BADSIZE) : false;
    if (xbuild::kBitmapSizeChecks && (w > spec.maxWidth || h > spec.maxHeight)) return Fail(XBMP_E_TOOLARGE);
    // Example: w = 3 at 24 bpp gives (72 + 31) / 32 = 3 words = 12 bytes, so padding is 12 - 9 =
    // 3.
    const int64_t rowBytes = StrideFor(w, bitsPerPixel);
    if (rowBytes > INT32_MAX) return Fail(XBMP_E_NOMEMORY);  // only with raised limits

    stride = static_cast<int32_t>(rowBytes);
    bytesPerPixel = static_cast<int32_t>(bitsPerPixel / 8);
    padding = stride - w * bytesPerPixel;
    width = w;
    height = h;
    bpp = bitsPerPixel;
    allocKind = spec.kind;
    allocator = spec.allocator;
    allocatorOwner = spec.allocatorOwner;
    externalPixels = spec.externalPixels;
    maxWidth = spec.maxWidth;
    maxHeight = spec.maxHeight;
    if (!AllocatePixels(spec)) return false;
    // The error is cleared only when allocation succeeded.
    error.clear();
    return true;
}

bool XBitmap::Create(int32_t w, int32_t h, uint32_t bitsPerPixel) {
    Destroy();
    XBitmapAllocSpec spec;
    spec.kind = XBMP_DIB_TOPDOWN;
    return CreateEx(w, h, bitsPerPixel, spec);
}

bool XBitmap::CreateHeap(int32_t w, int32_t h, uint32_t bitsPerPixel) {
    Destroy();
    XBitmapAllocSpec spec;
    spec.kind = XBMP_HEAP;
    return CreateEx(w, h, bitsPerPixel, spec);
}

bool XBitmap::Copy(const XBitmap& source) {
    if (&source == this) return true;
    // Equal width and bpp mean an equal stride, so matching bitmaps reuse their block and only the
    // bytes are copied.
    const bool sameShape = width == source.width && height == source.height && bpp == source.bpp &&
                           allocKind == source.allocKind && allocator == source.allocator;
    if (!sameShape) {
        Destroy();
        XBitmapAllocSpec spec;
        spec.kind = source.allocKind;
        spec.allocator = source.allocator;
        spec.allocatorOwner = source.allocatorOwner;
        spec.externalPixels = source.externalPixels;
        spec.maxWidth = source.maxWidth;
        spec.maxHeight = source.maxHeight;
        // Recreated with the source's kind, allocator, external pointer and limits, so the copy
        // comes from the same place as the source.
        if (!CreateEx(source.width, source.height, source.bpp, spec)) return false;
    }
    const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
    // Two external bitmaps may share one buffer.
    if (bytes && pixels && source.pixels && pixels != source.pixels)
        std::memmove(pixels, source.pixels, static_cast<size_t>(bytes));
    return true;
}

void XBitmap::CopyFrom(const XBitmap& source) {
    if (!Copy(source)) throw 1;
}

// Every field is swapped, the DC state included, so a selected memDC stays with the bitmap it
// holds. Move construction swaps with a default bitmap, which leaves the source empty.
void XBitmap::Swap(XBitmap& other) noexcept {
    using std::swap;
    swap(hBitmap, other.hBitmap);
    swap(allocKind, other.allocKind);
    swap(allocator, other.allocator);
    swap(allocatorOwner, other.allocatorOwner);
    swap(externalPixels, other.externalPixels);
    swap(maxWidth, other.maxWidth);
    swap(maxHeight, other.maxHeight);
    swap(stride, other.stride);
    swap(padding, other.padding);
    swap(width, other.width);
    swap(height, other.height);
    swap(bpp, other.bpp);
    swap(bytesPerPixel, other.bytesPerPixel);
    swap(pixels, other.pixels);
    swap(error, other.error);
    swap(memDC, other.memDC);
    swap(heldObject, other.heldObject);
    swap(dcRequests, other.dcRequests);
}

bool XBitmap::ConvertToDib() {
    if (IsDib() || !pixels || hBitmap) return false;
    const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
    // DIB rows are 4-byte aligned like StrideFor, so the new section has the same stride and one
    // memcpy moves the whole image.
    if (bytes > kMaxDibBytes || !Addressable(bytes)) return false;
    void* bits = nullptr;
    HBITMAP dib = CreateDib(width, height, bpp, true, bytes, &bits);
    if (!dib) return false;
    std::memcpy(bits, pixels, static_cast<size_t>(bytes));
    FreePixelBlock(pixels, allocKind);
    hBitmap = dib;
    pixels = static_cast<uint8_t*>(bits);
    allocKind = XBMP_DIB_TOPDOWN;
    allocator = nullptr;
    allocatorOwner.reset();
    return true;
}

// Copies width pixels of B,G,R per source row and sets every alpha to 255 (opaque). Rows are read
// sourceStride apart.
void XBitmap::SetFrom24Bpp(const uint8_t* sourceRows, int32_t sourceStride) {
    if (!pixels || !sourceRows || bpp != 32) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = sourceRows + static_cast<ptrdiff_t>(y) * sourceStride;
        uint8_t* dst = Row(y);
        for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
    }
}

// Only a 24-bpp image can become 32 bpp; for any other depth the image is
// left as it is (rather than replaced by an empty one) and the result is false.
bool XBitmap::ConvertTo32Bpp() {
    if (!pixels) return false;
    if (bpp == 32) return true;
    if (bpp != 24) return false;

    // A DIB section cannot be reallocated, so a new bitmap is built. After Destroy, Swap hands
    // `converted` empty fields, and its destructor then frees nothing.
    if (IsDib()) {
        XBitmap converted;
        if (!converted.Create(width, height, 32)) return false;  // the old image stays
        converted.SetFrom24Bpp(pixels, stride);
        converted.error = error;
        Destroy();
        Swap(converted);
        return true;
    }

    // Example: width 100 gives a stride of 400 bytes; 4-byte pixels need no padding.
    const uint64_t newStride = static_cast<uint64_t>(width) * 4;
    const uint64_t bytes = newStride * static_cast<uint64_t>(height);
    if (!Addressable(bytes) || newStride > INT32_MAX) return false;
    int newKind = allocKind;
    // May change newKind to the kind that must free the new block.
    void* block = AllocateReplacementBlock(bytes, newKind);
    if (!block) return false;

    uint8_t* oldPixels = pixels;
    const int32_t oldStride = stride;
    const int oldKind = allocKind;
    // The fields switch to the 32-bpp layout before the conversion, because SetFrom24Bpp writes
    // through Row(); the old block is read through the saved pointer and stride, then freed with
    // its old kind.
    pixels = static_cast<uint8_t*>(block);
    stride = static_cast<int32_t>(newStride);
    padding = 0;
    bpp = 32;
    bytesPerPixel = 4;
    SetFrom24Bpp(oldPixels, oldStride);
    FreePixelBlock(oldPixels, oldKind);
    allocKind = newKind;
    return true;
}

HDC XBitmap::GetDC() {
    // A non-DIB image is turned into a DIB first; if that fails there is no DC.
    if (!IsDib() && !ConvertToDib()) return nullptr;
    if (!hBitmap) return nullptr;
    if (!memDC) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        if (!dc) return nullptr;
        // The object the new DC held is kept, so it can be selected back before the DC is deleted.
        heldObject = ::SelectObject(dc, hBitmap);
        memDC = dc;
    }
    // One memDC is shared and counted; each successful GetDC needs one ReleaseDC.
    ++dcRequests;
    return memDC;
}

void XBitmap::ReleaseDC() {
    // Extra releases never drive the count below zero; the DC goes only when the count reaches
    // zero.
    if (dcRequests > 0) --dcRequests;
    if (dcRequests == 0 && memDC) {
        ::SelectObject(memDC, heldObject);
        ::DeleteDC(memDC);
        memDC = nullptr;
        heldObject = nullptr;
    }
}

bool XBitmap::BltToDC(HDC target, int dx, int dy, int sx, int sy, int w, int h) {
    if (!IsDib() || !hBitmap) return false;
    if (w == -1) w = width;
    if (h == -1) h = height;
    if (w <= 0 || h <= 0) return false;
    // While memDC exists the bitmap is already selected into it, so that DC is used rather than
    // selecting the bitmap into a second one.
    if (memDC) return ::BitBlt(target, dx, dy, w, h, memDC, sx, sy, SRCCOPY) != FALSE;
    HDC temp = ::CreateCompatibleDC(target);
    if (!temp) return false;
    HGDIOBJ held = ::SelectObject(temp, hBitmap);
    const bool ok = ::BitBlt(target, dx, dy, w, h, temp, sx, sy, SRCCOPY) != FALSE;
    ::SelectObject(temp, held);
    ::DeleteDC(temp);
    return ok;
}

bool XBitmap::PaintToWindow(HWND window, int dx, int dy, int sx, int sy, int w, int h) {
    if (!IsDib() || !hBitmap) return false;
    HDC dc = ::GetDC(window);
    if (!dc) return false;
    // Only when both are -1 is the client area used, less the offsets. Example: an 800-wide client
    // with dx = 10 and sx = 5 gives w = 785. A single -1 falls through to BltToDC, which uses the
    // bitmap's size.
    if (w == -1 && h == -1) {
        RECT client{};
        ::GetClientRect(window, &client);
        w = client.right - client.left - dx - sx;
        h = client.bottom - client.top - dy - sy;
    }
    const bool ok = BltToDC(dc, dx, dy, sx, sy, w, h);
    ::ReleaseDC(window, dc);
    return ok;
}
