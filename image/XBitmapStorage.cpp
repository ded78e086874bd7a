// Where the main program's pixel blocks come from: DIB sections, the codec
// configuration's allocation callbacks, the caller's buffer or an allocator
// object (the setup program's are in XBitmapStorageSetup.cpp).
#include <cstring>

#include "foundation/XTrace.h"
#include "image/XBitmap.h"
#include "image/XBitmapStorage.h"
#include "image/XCodecConfig.h"

using namespace xstorage;

// The size comes from stride and height: heap and allocator kinds ask for one spare row beyond the
// image rows, while DIB sections ask for the rows only. Each failure resets the bitmap before
// reporting out of memory or a missing external pointer.
bool XBitmap::AllocatePixels(const XBitmapAllocSpec& spec) {
    const PixelBytes bytes = PixelBytesOf(stride, height);
    switch (spec.kind) {
    case XBMP_DIB_TOPDOWN:
    case XBMP_DIB_BOTTOMUP: {
        // Larger images cannot be described by a DIB section's 32-bit size field.
        if (bytes.rows > kMaxDibBytes || !Addressable(bytes.rows)) {
            Reset();
            return Fail(XBMP_E_NOMEMORY);
        }
        void* bits = nullptr;
        hBitmap = CreateDib(width, height, bpp, spec.kind == XBMP_DIB_TOPDOWN, bytes.rows, &bits);
        if (!hBitmap) {
            XTrace(L"@@rMemory 부족??? - err:%u", ::GetLastError());
            Reset();
            return Fail(XBMP_E_NOMEMORY);
        }
        pixels = static_cast<uint8_t*>(bits);
        return true;
    }
    case XBMP_HEAP:
    case XBMP_HEAP_ZERO: {
        XCodecAllocFn allocFn = GetCodecConfig().config.alloc;
        void* block = (allocFn && Addressable(bytes.block)) ? allocFn(static_cast<size_t>(bytes.block)) : nullptr;
        if (!block) {
            Reset();
            return Fail(XBMP_E_NOMEMORY);
        }
        // Only the zero kind is filled here; a plain heap block keeps whatever the callback
        // returned.
        if (spec.kind == XBMP_HEAP_ZERO) std::memset(block, 0, static_cast<size_t>(bytes.block));
        pixels = static_cast<uint8_t*>(block);
        return true;
    }
    case XBMP_EXTERNAL:
        if (!spec.externalPixels) {
            Reset();
            return Fail(XBMP_E_NOEXTPTR);
        }
        // The caller's memory is used in place, and FreePixelBlock never releases it.
        pixels = spec.externalPixels;
        return true;
    case XBMP_MMF:
        // allocatorOwner keeps the mapping allocator alive with the bitmap; the shared allocator
        // path below then takes the block from it.
        allocatorOwner = std::make_shared<XBitmapAllocMMF>();
        allocator = allocatorOwner.get();
        [[fallthrough]];
    case XBMP_ALLOCATOR: {
        // Without an allocator object, the allocator kind fails as out of memory.
        void* block = (allocator && Addressable(bytes.block)) ? allocator->Alloc(bytes.block) : nullptr;
        if (!block) {
            Reset();
            return Fail(XBMP_E_NOMEMORY);
        }
        pixels = static_cast<uint8_t*>(block);
        return true;
    }
    default: Reset(); return Fail(XBMP_E_NOMEMORY);
    }
}

// kind must be the one the block was made with, so that the matching release is chosen; a null
// free callback or allocator leaves the block unreleased.
void XBitmap::FreePixelBlock(uint8_t* block, int kind) {
    if (!block) return;
    switch (kind) {
    case XBMP_HEAP:
    case XBMP_HEAP_ZERO:
        if (XCodecFreeFn freeFn = GetCodecConfig().config.free) freeFn(block);
        break;
    case XBMP_ALLOCATOR:
    case XBMP_MMF:
        if (allocator) allocator->Free(block);
        break;
    default: break;  // DIB sections go with their handle; external blocks are the caller's
    }
}

// kind is written only for an external image; other kinds keep the value the caller passed.
void* XBitmap::AllocateReplacementBlock(uint64_t bytes, int& kind) const {
    if (allocKind == XBMP_ALLOCATOR || allocKind == XBMP_MMF) return allocator ? allocator->Alloc(bytes) : nullptr;
    // A converted external image owns its new block, which the codec free
    // callback must release.
    if (allocKind == XBMP_EXTERNAL) kind = XBMP_HEAP;
    XCodecAllocFn allocFn = GetCodecConfig().config.alloc;
    return allocFn ? allocFn(static_cast<size_t>(bytes)) : nullptr;
}
