// Where the setup program's pixel blocks come from: a top-down DIB section or
// a zero-filled block of the process heap (kinds 2 and 3 alike); every other
// kind fails as out of memory.
#include "image/XBitmap.h"
#include "image/XBitmapStorage.h"

using namespace xstorage;

bool XBitmap::AllocatePixels(const XBitmapAllocSpec& spec) {
    const PixelBytes bytes = PixelBytesOf(stride, height);
    void* block = nullptr;
    if (spec.kind == XBMP_DIB_TOPDOWN) {
        void* bits = nullptr;
        if (bytes.rows <= kMaxDibBytes && Addressable(bytes.rows))
            hBitmap = CreateDib(width, height, bpp, true, bytes.rows, &bits);
        if (hBitmap) block = bits;
    } else if (spec.kind == XBMP_HEAP || spec.kind == XBMP_HEAP_ZERO) {
        if (Addressable(bytes.block))
            block = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(bytes.block));
    }
    if (!block) {
        Reset();
        return Fail(XBMP_E_NOMEMORY);
    }
    pixels = static_cast<uint8_t*>(block);
    return true;
}

void XBitmap::FreePixelBlock(uint8_t* block, int kind) {
    if (block && (kind == XBMP_HEAP || kind == XBMP_HEAP_ZERO)) ::HeapFree(::GetProcessHeap(), 0, block);
}

void* XBitmap::AllocateReplacementBlock(uint64_t bytes, int& /*kind*/) const {
    return ::HeapAlloc(::GetProcessHeap(), 0, static_cast<size_t>(bytes));
}
