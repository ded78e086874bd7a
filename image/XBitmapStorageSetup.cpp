// Where the setup program's pixel blocks come from: a top-down DIB section or
// a zero-filled block of the process heap (kinds 2 and 3 alike); every other
// kind fails as out of memory.
#include "image/XBitmap.h"
#include "image/XBitmapStorage.h"

using xstorage::Addressable;
using xstorage::CreateDib;
using xstorage::kMaxDibBytes;

bool XBitmap::AllocatePixels(const XBitmapAllocSpec& spec) {
    const uint64_t rowBytes = static_cast<uint64_t>(stride);
    const uint64_t dibBytes = rowBytes * static_cast<uint64_t>(height);
    const uint64_t heapBytes = dibBytes + rowBytes;
    if (spec.kind == XBMP_DIB_TOPDOWN) {
        void* bits = nullptr;
        hBitmap = dibBytes <= kMaxDibBytes && Addressable(dibBytes) ? CreateDib(width, height, bpp, true, dibBytes, &bits)
                                                                    : nullptr;
        if (!hBitmap) {
            Reset();
            return Fail(XBMP_E_NOMEMORY);
        }
        pixels = static_cast<uint8_t*>(bits);
        return true;
    }
    if (spec.kind == XBMP_HEAP || spec.kind == XBMP_HEAP_ZERO) {
        void* block = Addressable(heapBytes)
                          ? ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(heapBytes))
                          : nullptr;
        if (!block) {
            Reset();
            return Fail(XBMP_E_NOMEMORY);
        }
        pixels = static_cast<uint8_t*>(block);
        return true;
    }
    Reset();
    return Fail(XBMP_E_NOMEMORY);
}

void XBitmap::FreePixelBlock(uint8_t* block, int kind) {
    if (block && (kind == XBMP_HEAP || kind == XBMP_HEAP_ZERO)) ::HeapFree(::GetProcessHeap(), 0, block);
}

void* XBitmap::AllocateReplacementBlock(uint64_t bytes, int& /*kind*/) const {
    return ::HeapAlloc(::GetProcessHeap(), 0, static_cast<size_t>(bytes));
}
