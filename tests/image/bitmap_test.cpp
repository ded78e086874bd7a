/*
 * Unit tests for XBitmap, its allocator interface, the codec allocation callbacks and XDibSection.
 * They cover creation by allocation kind, error codes, stride and padding arithmetic, copying and
 * swapping, depth conversion, device-context counting and the drawing helpers. RecordingAlloc and
 * ScopedCodecAlloc let a test see or refuse the memory a bitmap asks for. ScopedCodecAlloc puts
 * the shared codec callbacks back when it leaves scope, so later tests see the previous ones.
 * PixelBytes reads raw memory through Row, so byte order is checked apart from GetPixel's colour
 * value layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapAlloc.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XDibSection.h"

namespace {

// Records what the bitmap asks for; hands out heap blocks up to a limit.
class RecordingAlloc : public IXBitmapAlloc {
public:
    // The default limit is 1 << 24 = 16,777,216 bytes; any larger request is refused.
    explicit RecordingAlloc(uint64_t limit = 1u << 24) : limit_(limit) {}
    // The size and count are recorded before the limit check, so a refused request still leaves
    // lastSize for the test to compare. Each block's buffer stays at the same address when the
    // outer vector grows, because moving a std::vector keeps its heap storage.
    void* Alloc(uint64_t size) override {
        lastSize = size;
        ++allocs;
        // The comparison is done in 64 bits, before the narrowing cast on the next line, so an
        // oversized request is refused rather than truncated.
        if (size > limit_) return nullptr;
        blocks.emplace_back(static_cast<size_t>(size));
        return blocks.back().data();
    }
    // Only counts and remembers the pointer; the block stays in blocks until the allocator itself
    // is destroyed, so a freed pointer can still be inspected.
    void Free(void* p) override {
        ++frees;
        lastFreed = p;
    }
    // Always reports success, whatever the pointer.
    bool Flush(void*) override { return true; }

    uint64_t lastSize = 0;
    int allocs = 0;
    int frees = 0;
    void* lastFreed = nullptr;
    // One entry per successful Alloc, never removed.
    std::vector<std::vector<uint8_t>> blocks;

private:
    uint64_t limit_;
};

// Swaps the codec allocation callbacks for the life of the object.
class ScopedCodecAlloc {
public:
    // Saves the current alloc and free callbacks before installing the new ones; both may be null,
    // which NoCodecCallbacksMeansNoHeapBitmap relies on.
    ScopedCodecAlloc(XCodecAllocFn alloc, XCodecFreeFn free) {
        XCodecConfig& c = GetCodecConfig().config;
        oldAlloc_ = c.alloc;
        oldFree_ = c.free;
        c.alloc = alloc;
        c.free = free;
    }
    // Restores both saved callbacks, so nesting objects unwinds in reverse order.
    ~ScopedCodecAlloc() {
        GetCodecConfig().config.alloc = oldAlloc_;
        GetCodecConfig().config.free = oldFree_;
    }

private:
    XCodecAllocFn oldAlloc_;
    XCodecFreeFn oldFree_;
};

// Global because the codec callbacks are plain function pointers with no context argument; holds
// the size of the last refused request.
size_t g_requested = 0;
// Records the size and returns nullptr, so heap creation fails after the size has been computed.
void* RefusingAlloc(size_t size) {
    g_requested = size;
    return nullptr;
}
// Matches RefusingAlloc, which never hands out memory to free.
void NoFree(void*) {}

// Only kind is set; every other field keeps XBitmapAllocSpec's defaults, including the width and
// height limits.
XBitmapAllocSpec SpecOf(int kind) {
    XBitmapAllocSpec spec;
    spec.kind = kind;
    return spec;
}

// Copies bytesPerPixel bytes at column x of memory row y, with no bounds check; for a bottom-up
// DIB, Row indexes memory rows, not screen rows.
std::vector<uint8_t> PixelBytes(const XBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * b.bytesPerPixel;
    return std::vector<uint8_t>(p, p + b.bytesPerPixel);
}

}  // namespace

// Zero or negative sizes give XBMP_E_BADSIZE and sizes above 1,000,000 give XBMP_E_TOOLARGE; no
// pixels are left behind either way.
TEST(XBitmapCreate, RejectsBadSizesWithCodes) {
    struct Case {
        int w, h;
        uint32_t code;
    } cases[] = {
        {0, 5, XBMP_E_BADSIZE},     {5, 0, XBMP_E_BADSIZE},     {-3, 5, XBMP_E_BADSIZE},
        {1000001, 1, XBMP_E_TOOLARGE}, {1, 1000001, XBMP_E_TOOLARGE},
    };
    for (const Case& c : cases) {
        XBitmap b;
        // A nonzero pair is set first, so the check proves that Create writes the second value as
        // 0 instead of leaving the old one.
        b.error.set(1, 2);
        EXPECT_FALSE(b.Create(c.w, c.h, 32)) << c.w << "x" << c.h;
        EXPECT_EQ(b.error, XErrorPair(c.code, 0)) << c.w << "x" << c.h;
        EXPECT_EQ(b.pixels, nullptr);
    }
    XBitmap wide;
    // 1,000,000 itself passes, so the limit is inclusive.
    EXPECT_TRUE(wide.Create(1000000, 1, 24));  // exactly at the limit
}

// The codes callers and stored reports compare against, in the main
// program's family.
TEST(XBitmapCodes, MainFamilyValues) {
    // Each pair is a constant and the number it must equal, so changing any constant breaks this
    // test. The table expects XBMP_E_NOEXTPTR and XIMG_E_ALREADYOPEN to share one value.
    const std::pair<uint32_t, uint32_t> codes[] = {
        {XBMP_E_BADSIZE, 0xBAD20001},   {XBMP_E_NOEXTPTR, 0xBAD2000D},   {XBMP_E_NOMEMORY, 0xBAD20013},
        {XBMP_E_TOOLARGE, 0xBAD2002E},  {XIMG_E_SYSTEM, 0xBAD10000},     {XIMG_E_DEPTH0, 0xBAD20003},
        {XIMG_E_EMPTY, 0xBAD20009},     {XIMG_E_UNKNOWN, 0xBAD2000A},    {XIMG_E_NODECODER, 0xBAD2000B},
        {XIMG_E_NOTOPEN, 0xBAD2000C},   {XIMG_E_ALREADYOPEN, 0xBAD2000D}, {XIMG_E_CONVERT, 0xBAD20012},
    };
    // std::hex makes a failure print the expected value in hex.
    for (const auto& [code, want] : codes) EXPECT_EQ(code, want) << std::hex << want;
}

// Stride is width times bytesPerPixel rounded up to a multiple of 4, and padding is the
// difference. For example, 3 px at 24 bpp is 9 bytes, giving stride 12 and padding 3. 1 px at 24
// bpp is 3 bytes, giving 4 and 1. At 32, 64 or 128 bpp the row is already a multiple of 4, so the
// padding is 0.
TEST(XBitmapCreate, StrideAndPaddingFollowDepth) {
    struct Case {
        int w;
        uint32_t bpp;
        int stride, padding, bytesPerPixel;
    } cases[] = {
        {3, 24, 12, 3, 3}, {3, 32, 12, 0, 4}, {1, 24, 4, 1, 3}, {3, 64, 24, 0, 8}, {3, 128, 48, 0, 16},
    };
    for (const Case& c : cases) {
        XBitmap b;
        // CreateHeap always yields allocKind XBMP_HEAP, checked below.
        ASSERT_TRUE(b.CreateHeap(c.w, 1, c.bpp));
        EXPECT_EQ(b.stride, c.stride) << c.w << "@" << c.bpp;
        EXPECT_EQ(b.padding, c.padding) << c.w << "@" << c.bpp;
        EXPECT_EQ(b.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(b.allocKind, XBMP_HEAP);
    }
}

// 5 px at 24 bpp is 15 bytes, giving stride 16, so the allocator kind asks for (7 + 1) * 16 = 128
// bytes, while a DIB of the same shape holds 7 * 16 = 112.
TEST(XBitmapCreate, HeapKindsAllocateOneSpareRowDibKindsDoNot) {
    auto alloc = std::make_shared<RecordingAlloc>();
    XBitmapAllocSpec spec = SpecOf(XBMP_ALLOCATOR);
    spec.allocator = alloc.get();
    // The spec carries both the raw pointer the bitmap calls through and a shared owner that keeps
    // the allocator alive as long as the bitmap.
    spec.allocatorOwner = alloc;
    XBitmap b;
    ASSERT_TRUE(b.CreateEx(5, 7, 24, spec));
    EXPECT_EQ(alloc->lastSize, 8u * 16u);  // (h + 1) * stride
    // Destroy must return the block through Free exactly once.
    b.Destroy();
    EXPECT_EQ(alloc->frees, 1);

    // DIB kinds: h * stride bytes; row 0 of the memory is the top row on
    // screen for kind 0 and the bottom row for kind 1.
    for (int kind : {XBMP_DIB_TOPDOWN, XBMP_DIB_BOTTOMUP}) {
        XBitmap dib;
        ASSERT_TRUE(dib.CreateEx(5, 7, 24, SpecOf(kind)));
        // GetObjectW fills a whole DIBSECTION and returns its size only for a DIB section handle,
        // so the equality proves the kind of handle.
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectW(dib.hBitmap, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmWidthBytes * ds.dsBm.bmHeight, 7 * 16);
        // GetDC selects the section into a memory DC. SetPixelV writes screen pixel (0, 0), and
        // GdiFlush makes sure batched GDI drawing has reached the bits before they are read
        // directly. Byte 2 is red in B, G, R order.
        HDC dc = dib.GetDC();
        ASSERT_NE(dc, nullptr);
        SetPixelV(dc, 0, 0, RGB(255, 0, 0));
        GdiFlush();
        // In a bottom-up DIB the top screen row is the last memory row, 6 for height 7.
        const int memoryRow = kind == XBMP_DIB_TOPDOWN ? 0 : 6;
        EXPECT_EQ(dib.Row(memoryRow)[2], 255) << kind;
        // Balances the GetDC above before the bitmap is destroyed.
        dib.ReleaseDC();
    }
}

// Sizes beyond 32 bits must reach the allocator whole (a 32-bit product
// would wrap and hand out a far smaller block) or fail before allocating.
TEST(XBitmapCreate, LargeBufferSizesAreComputedIn64Bits) {
    // The limits are raised so 70000 x 70000 passes the size check and creation reaches
    // allocation. At 32 bpp the stride is 280,000, and (70,000 + 1) * 280,000 = 19,600,280,000
    // bytes, far above 2^32.
    XBitmapAllocSpec big;
    big.maxWidth = big.maxHeight = 2000000000;

    auto alloc = std::make_shared<RecordingAlloc>();
    XBitmapAllocSpec viaAllocator = big;
    viaAllocator.kind = XBMP_ALLOCATOR;
    viaAllocator.allocator = alloc.get();
    viaAllocator.allocatorOwner = alloc;
    XBitmap a;
    // RecordingAlloc's 16 MiB limit refuses the request, so failure comes from the allocator after
    // it has seen the full 64-bit size.
    EXPECT_FALSE(a.CreateEx(70000, 70000, 32, viaAllocator));
    EXPECT_EQ(alloc->lastSize, 70001ull * 280000ull);
    EXPECT_EQ(a.error, XErrorPair(XBMP_E_NOMEMORY, 0));
    EXPECT_EQ(a.pixels, nullptr);

    {
        // Installed only for this block; the scope restores the previous callbacks before the DIB
        // part below.
        ScopedCodecAlloc refusing(RefusingAlloc, NoFree);
        XBitmapAllocSpec viaCodec = big;
        viaCodec.kind = XBMP_HEAP;
        XBitmap h;
        EXPECT_FALSE(h.CreateEx(70000, 70000, 32, viaCodec));
        // g_requested is a size_t, widened here to compare with the 64-bit product.
        EXPECT_EQ(static_cast<uint64_t>(g_requested), 70001ull * 280000ull);
        EXPECT_EQ(h.error, XErrorPair(XBMP_E_NOMEMORY, 0));
    }

    // The DIB kind must fail before making any section, so hBitmap stays null.
    XBitmap d;  // 19.6 GB does not fit a DIB section's 32-bit size
    big.kind = XBMP_DIB_TOPDOWN;
    EXPECT_FALSE(d.CreateEx(70000, 70000, 32, big));
    EXPECT_EQ(d.error, XErrorPair(XBMP_E_NOMEMORY, 0));
    EXPECT_EQ(d.hBitmap, nullptr);
}

// The external kind without a pointer fails with XBMP_E_NOEXTPTR. With a pointer, the bitmap
// writes into the caller's buffer. The zero-filled heap kind clears every byte, and an unknown
// kind fails.
TEST(XBitmapCreate, ExternalAndZeroFilledKinds) {
    XBitmap missing;
    EXPECT_FALSE(missing.CreateEx(2, 2, 32, SpecOf(XBMP_EXTERNAL)));
    EXPECT_EQ(missing.error, XErrorPair(XBMP_E_NOEXTPTR, 0));

    // 2 rows of 2 px * 4 bytes = 8 bytes, with no spare row, filled with 0x5A so untouched bytes
    // are recognisable.
    std::vector<uint8_t> buffer(2 * 8, 0x5A);
    XBitmapAllocSpec ext = SpecOf(XBMP_EXTERNAL);
    ext.externalPixels = buffer.data();
    {
        XBitmap b;
        ASSERT_TRUE(b.CreateEx(2, 2, 32, ext));
        EXPECT_EQ(b.pixels, buffer.data());
        // The colour value has red in the low byte and blue in bits 16 to 23, stored as B, G, R,
        // A, so 0x01020304 lands as 02, 03, 04, 01.
        b.SetPixel(0, 0, 0x01020304);
    }  // destroying does not free the caller's buffer
    EXPECT_EQ(buffer[0], 0x02);
    // The last byte of row 1 keeps 0x5A, so SetPixel touched only pixel (0, 0).
    EXPECT_EQ(buffer[15], 0x5A);

    XBitmap zero;
    // 9 px * 3 = 27 bytes gives stride 28; the compare covers 10 rows, 280 bytes, so the spare row
    // must be zeroed too.
    ASSERT_TRUE(zero.CreateEx(9, 9, 24, SpecOf(XBMP_HEAP_ZERO)));
    std::vector<uint8_t> zeros(static_cast<size_t>(zero.stride) * 10, 0);
    EXPECT_EQ(std::memcmp(zero.pixels, zeros.data(), zeros.size()), 0);

    XBitmap unknown;
    // 9 is not one of the XBMP kind constants.
    EXPECT_FALSE(unknown.CreateEx(2, 2, 32, SpecOf(9)));
}

// The page-file kind makes its own XBitmapAllocMMF, held by allocatorOwner, with one mapped view
// for the pixel block. Destroy drops the only owner, so the weak pointer expires and allocator is
// cleared.
TEST(XBitmapCreate, PageFileKindMakesItsOwnAllocator) {
    XBitmap b;
    ASSERT_TRUE(b.CreateEx(100, 50, 24, SpecOf(XBMP_MMF)));
    ASSERT_NE(b.allocator, nullptr);
    EXPECT_EQ(b.allocatorOwner.get(), b.allocator);
    EXPECT_EQ(static_cast<XBitmapAllocMMF*>(b.allocator)->ViewCount(), 1u);
    // 100 px * 3 = 300 bytes per row; writing 51 rows, 15,300 bytes, proves the spare row is
    // mapped too.
    std::memset(b.pixels, 0x7F, static_cast<size_t>(b.stride) * 51);  // spare row included
    std::weak_ptr<IXBitmapAlloc> weak = b.allocatorOwner;
    b.Destroy();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(b.allocator, nullptr);
}

// With both codec callbacks null, heap creation fails with XBMP_E_NOMEMORY, while a DIB section
// still succeeds.
TEST(XBitmapCreate, NoCodecCallbacksMeansNoHeapBitmap) {
    ScopedCodecAlloc none(nullptr, nullptr);
    XBitmap b;
    EXPECT_FALSE(b.CreateHeap(4, 4, 32));
    EXPECT_EQ(b.error, XErrorPair(XBMP_E_NOMEMORY, 0));
    EXPECT_TRUE(b.Create(4, 4, 32));  // DIB sections do not need them
}

// Each Alloc maps its own view, and ViewCount tracks live ones. Free ignores addresses it did not
// hand out, including one already freed.
TEST(XBitmapAllocMMF, AllocFreeAndUnknownAddresses) {
    XBitmapAllocMMF mmf;
    void* a = mmf.Alloc(4096);
    void* b = mmf.Alloc(100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Writes the last byte of the 4096-byte block so Flush has a dirty page.
    static_cast<uint8_t*>(a)[4095] = 1;
    EXPECT_TRUE(mmf.Flush(a));
    EXPECT_EQ(mmf.ViewCount(), 2u);
    int local = 0;
    mmf.Free(&local);  // not handed out: ignored
    EXPECT_EQ(mmf.ViewCount(), 2u);
    mmf.Free(a);
    mmf.Free(a);  // twice: the second is unknown
    EXPECT_EQ(mmf.ViewCount(), 1u);
    mmf.Free(b);
    EXPECT_EQ(mmf.ViewCount(), 0u);
    EXPECT_EQ(mmf.Alloc(0), nullptr);  // the system refuses empty mappings
}

// Copy reuses the buffer when the shape matches. Otherwise it recreates the target as a heap
// bitmap of the source's shape, dropping its DIB handle. CopyFrom throws an int for an empty
// source.
TEST(XBitmapCopy, CopiesIntoSameShapeOrRecreates) {
    XBitmap src;
    ASSERT_TRUE(src.CreateHeap(3, 2, 32));
    src.Fill(0x80112233);
    src.SetPixel(2, 1, 0xFF0000FF);

    XBitmap same;
    ASSERT_TRUE(same.CreateHeap(3, 2, 32));
    // Kept to show that a same-shape Copy does not reallocate.
    uint8_t* kept = same.pixels;
    ASSERT_TRUE(same.Copy(src));
    EXPECT_EQ(same.pixels, kept);
    EXPECT_EQ(same.GetPixel(2, 1), 0xFF0000FFu);

    XBitmap other;
    ASSERT_TRUE(other.Create(10, 10, 24));
    // other starts as a 10 x 10, 24-bpp DIB and ends with the source's width and kind.
    ASSERT_TRUE(other.Copy(src));
    EXPECT_EQ(other.allocKind, XBMP_HEAP);
    EXPECT_EQ(other.hBitmap, nullptr);
    EXPECT_EQ(other.width, 3);
    EXPECT_EQ(other.GetPixel(0, 0), 0x80112233u);

    XBitmap empty, target;
    ASSERT_TRUE(target.Create(2, 2, 32));
    // CopyFrom signals failure by throwing an int, where Copy returns a bool.
    EXPECT_THROW(target.CopyFrom(empty), int);
    EXPECT_NO_THROW(target.CopyFrom(src));
}

// Swap exchanges every field, the DIB handle and open memory DC included, so the DC belongs to b
// afterwards and b must release it.
TEST(XBitmapCopy, SwapExchangesEverything) {
    XBitmap a, b;
    ASSERT_TRUE(a.Create(4, 3, 32));
    ASSERT_TRUE(b.CreateHeap(2, 2, 24));
    b.error.set(7, 8);
    HDC dc = a.GetDC();
    ASSERT_NE(dc, nullptr);
    HBITMAP handle = a.hBitmap;
    a.Swap(b);
    EXPECT_EQ(b.hBitmap, handle);
    EXPECT_EQ(b.memDC, dc);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(a.allocKind, XBMP_HEAP);
    EXPECT_EQ(a.error, XErrorPair(7, 8));
    EXPECT_EQ(a.memDC, nullptr);
    // Released on b because the DC moved with the swap.
    b.ReleaseDC();
}

// ConvertToDib moves heap pixels into a top-down DIB section with their values intact, and refuses
// a bitmap that already is one.
TEST(XBitmapConvert, HeapToDibKeepsPixels) {
    XBitmap b;
    ASSERT_TRUE(b.CreateHeap(5, 4, 32));
    b.Fill(0xFF000000);
    b.SetPixel(4, 3, 0x80563412);
    ASSERT_TRUE(b.ConvertToDib());
    EXPECT_EQ(b.allocKind, XBMP_DIB_TOPDOWN);
    EXPECT_NE(b.hBitmap, nullptr);
    EXPECT_EQ(b.GetPixel(4, 3), 0x80563412u);
    EXPECT_EQ(b.GetPixel(0, 0), 0xFF000000u);
    EXPECT_FALSE(b.ConvertToDib());  // already a DIB
}

// For each kind, 24 bpp becomes 32 bpp with stride 3 * 4 = 12, padding 0 and alpha 0xFF added to
// each pixel; a second call on a 32-bpp image succeeds.
TEST(XBitmapConvert, To32BppFrom24ForEveryKind) {
    for (int kind : {XBMP_DIB_TOPDOWN, XBMP_HEAP, XBMP_MMF}) {
        XBitmap b;
        ASSERT_TRUE(b.CreateEx(3, 2, 24, SpecOf(kind)));
        b.Fill(0x00102030);
        b.SetPixel(2, 1, 0x00AABBCC);
        ASSERT_TRUE(b.ConvertTo32Bpp()) << kind;
        EXPECT_EQ(b.bpp, 32u);
        EXPECT_EQ(b.bytesPerPixel, 4);
        EXPECT_EQ(b.stride, 12);
        EXPECT_EQ(b.padding, 0);
        EXPECT_EQ(b.GetPixel(0, 0), 0xFF102030u) << kind;
        EXPECT_EQ(b.GetPixel(2, 1), 0xFFAABBCCu) << kind;
        EXPECT_TRUE(b.ConvertTo32Bpp());  // already 32 bpp
    }
    XBitmap empty;
    // An empty bitmap has nothing to convert, so the call returns false.
    EXPECT_FALSE(empty.ConvertTo32Bpp());
}

// Only 24 bpp can be converted; other depths used to be replaced by an empty
// 32-bpp image. They must stay as they were. (GDI makes no 64-bpp DIB
// sections, so a 16-bpp one stands for the DIB path.)
TEST(XBitmapConvert, UnsupportedDepthKeepsTheImage) {
    // 64-bpp heap, 128-bpp page-file and 16-bpp DIB bitmaps: each must come back with the same
    // depth, buffer and bytes.
    struct Case {
        int kind;
        uint32_t bpp;
    } cases[] = {{XBMP_HEAP, 64}, {XBMP_MMF, 128}, {XBMP_DIB_TOPDOWN, 16}};
    for (const Case& c : cases) {
        XBitmap b;
        ASSERT_TRUE(b.CreateEx(2, 2, c.bpp, SpecOf(c.kind))) << c.kind;
        // Every pixel byte is set to 0x3C so the check on the last byte shows the contents were
        // kept, not just the pointer.
        std::memset(b.pixels, 0x3C, static_cast<size_t>(b.stride) * 2);
        uint8_t* before = b.pixels;
        EXPECT_FALSE(b.ConvertTo32Bpp());
        EXPECT_EQ(b.bpp, c.bpp);
        EXPECT_EQ(b.pixels, before);
        EXPECT_EQ(b.pixels[b.stride * 2 - 1], 0x3C);
    }
}

// A 2 px, 24-bpp row is 6 bytes, padded to 8. Conversion writes into a new block owned by the
// bitmap as a heap kind, and the caller's buffer is no longer its pixels.
TEST(XBitmapConvert, ExternalImageOwnsItsConvertedBlock) {
    std::vector<uint8_t> buffer(8 * 2, 0x11);
    XBitmapAllocSpec ext = SpecOf(XBMP_EXTERNAL);
    ext.externalPixels = buffer.data();
    XBitmap b;
    ASSERT_TRUE(b.CreateEx(2, 2, 24, ext));
    ASSERT_TRUE(b.ConvertTo32Bpp());
    EXPECT_NE(b.pixels, buffer.data());
    EXPECT_EQ(b.allocKind, XBMP_HEAP);  // freed by the codec free callback
    EXPECT_EQ(b.GetPixel(1, 1), 0xFF111111u);
}

// GetDC turns a heap bitmap into a top-down DIB and counts requests. The DC is deleted only when
// the count returns to zero, extra releases keep it at zero, and Destroy deletes an open DC
// whatever the count.
TEST(XBitmapDC, GetDCMovesHeapIntoDibAndIsCounted) {
    XBitmap b;
    ASSERT_TRUE(b.CreateHeap(8, 8, 32));
    b.Fill(0xFF0000FF);
    HDC dc = b.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(b.allocKind, XBMP_DIB_TOPDOWN);
    EXPECT_EQ(b.GetDC(), dc);
    EXPECT_EQ(b.dcRequests, 2);
    // GDI's GetPixel returns a COLORREF with red in the low byte, matching the red Fill value
    // 0xFF0000FF.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    b.ReleaseDC();
    EXPECT_EQ(b.memDC, dc);
    b.ReleaseDC();
    EXPECT_EQ(b.memDC, nullptr);
    b.ReleaseDC();  // not below zero
    EXPECT_EQ(b.dcRequests, 0);
    b.GetDC();
    b.Destroy();  // deletes the DC whatever the count
    EXPECT_EQ(b.memDC, nullptr);
}

// With -1 sizes, a 4 x 4 source drawn at (2, 2) in a 6 x 6 target covers columns and rows 2 to 5.
// Heap bitmaps have no section to draw from and fail, both with BltToDC and with PaintToWindow.
TEST(XBitmapDC, BltToDCCopiesDibPixels) {
    XBitmap src, dst;
    ASSERT_TRUE(src.Create(4, 4, 32));
    src.Fill(0xFF00FF00);
    ASSERT_TRUE(dst.Create(6, 6, 32));
    HDC target = dst.GetDC();
    ASSERT_TRUE(src.BltToDC(target, 2, 2, 0, 0));  // -1 sizes: the whole source
    dst.ReleaseDC();
    // The mask drops the alpha byte, which the blit does not define here.
    EXPECT_EQ(dst.GetPixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(dst.GetPixel(1, 1) & 0xFFFFFF, 0u);
    // Width 0 with height 4 fails rather than drawing nothing.
    EXPECT_FALSE(src.BltToDC(target, 0, 0, 0, 0, 0, 4));

    XBitmap heap;
    ASSERT_TRUE(heap.CreateHeap(4, 4, 32));
    EXPECT_FALSE(heap.BltToDC(target, 0, 0, 0, 0));

    // A 20 x 20 popup window gives PaintToWindow a real target; it is destroyed at the end of the
    // test.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(src.PaintToWindow(window, 0, 0, 0, 0));
    // Fails with the sizes 25 and 0.
    EXPECT_FALSE(src.PaintToWindow(window, 0, 0, 0, 0, 25, 0));
    EXPECT_FALSE(heap.PaintToWindow(window, 0, 0, 0, 0));
    DestroyWindow(window);
}

// 0x80FF0000 has blue 0xFF and alpha 0x80, so 32 bpp stores FF 00 00 80 and 24 bpp stores FF 00 00
// with no alpha.
TEST(XBitmapPixels, FillWritesColourBytesByDepth) {
    XBitmap b32, b24;
    ASSERT_TRUE(b32.CreateHeap(3, 2, 32));
    ASSERT_TRUE(b24.CreateHeap(3, 2, 24));
    ASSERT_TRUE(b32.Fill(0x80FF0000));
    ASSERT_TRUE(b24.Fill(0x80FF0000));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(PixelBytes(b32, x, y), (std::vector<uint8_t>{0xFF, 0, 0, 0x80}));
            EXPECT_EQ(PixelBytes(b24, x, y), (std::vector<uint8_t>{0xFF, 0, 0}));
        }
    ASSERT_TRUE(b32.Fill(0));
    EXPECT_EQ(b32.GetPixel(2, 1), 0u);
    XBitmap empty;
    // An empty bitmap has no pixels to fill, so Fill returns false.
    EXPECT_FALSE(empty.Fill(0));
}

// Outside the image, GetPixel returns 0xFFFFFFFF and SetPixel returns false. At 24 bpp SetPixel
// writes three bytes, but GetPixel returns 0. At 64 bpp SetPixel fails.
TEST(XBitmapPixels, GetAndSetPixelBounds) {
    XBitmap b32, b24;
    ASSERT_TRUE(b32.Create(4, 3, 32));
    ASSERT_TRUE(b24.Create(4, 3, 24));
    EXPECT_TRUE(b32.SetPixel(3, 2, 0x11223344));
    EXPECT_EQ(b32.GetPixel(3, 2), 0x11223344u);
    for (POINT p : {POINT{-1, 0}, POINT{4, 0}, POINT{0, 3}, POINT{0, -1}}) {
        EXPECT_EQ(b32.GetPixel(p.x, p.y), 0xFFFFFFFFu);
        EXPECT_FALSE(b32.SetPixel(p.x, p.y, 1));
    }
    EXPECT_TRUE(b24.SetPixel(0, 0, 0xFF112233));
    // 0xFF112233 stores blue 0x11, green 0x22 and red 0x33; the alpha byte has nowhere to go.
    EXPECT_EQ(PixelBytes(b24, 0, 0), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(b24.GetPixel(0, 0), 0u);
    XBitmap b64;
    ASSERT_TRUE(b64.CreateHeap(2, 2, 64));
    EXPECT_FALSE(b64.SetPixel(0, 0, 1));
}

// RECT{-2, 2, 2, 10} clips to columns 0 to 1 and rows 2 to 3, with right and bottom exclusive. A
// rectangle that starts at the right edge, or has zero width, fills nothing and returns false.
TEST(XBitmapPixels, FillRectClipsToTheImage) {
    XBitmap b;
    ASSERT_TRUE(b.Create(4, 4, 32));
    EXPECT_TRUE(b.FillRect(RECT{-2, 2, 2, 10}, 0xFF0000FF));
    EXPECT_EQ(b.GetPixel(0, 2), 0xFF0000FFu);
    EXPECT_EQ(b.GetPixel(1, 3), 0xFF0000FFu);
    EXPECT_EQ(b.GetPixel(2, 3), 0u);  // right edge exclusive
    EXPECT_EQ(b.GetPixel(0, 1), 0u);
    EXPECT_FALSE(b.FillRect(RECT{4, 0, 8, 4}, 1));
    EXPECT_FALSE(b.FillRect(RECT{2, 2, 2, 3}, 1));
}

// HLine and VLine take both ends inclusive and clamp them to the image. HLine(-10, 1, 2) fills
// columns 0 to 2 of row 1, and VLine(4, 3, 100) fills rows 3 to 4 of column 4.
TEST(XBitmapPixels, LinesAreClampedAndInclusive) {
    XBitmap b;
    ASSERT_TRUE(b.Create(5, 5, 32));
    b.HLine(-10, 1, 2, 0xFF000001);
    b.HLine(0, 7, 4, 0xFF000002);   // row outside: nothing
    b.VLine(4, 3, 100, 0xFF000003);
    b.HLine(3, 0, 1, 0xFF000004);   // x2 < x1: nothing
    EXPECT_EQ(b.GetPixel(0, 1), 0xFF000001u);
    EXPECT_EQ(b.GetPixel(2, 1), 0xFF000001u);
    EXPECT_EQ(b.GetPixel(3, 1), 0u);
    EXPECT_EQ(b.GetPixel(4, 3), 0xFF000003u);
    EXPECT_EQ(b.GetPixel(4, 4), 0xFF000003u);
    EXPECT_EQ(b.GetPixel(4, 2), 0u);
    EXPECT_EQ(b.GetPixel(2, 0), 0u);
}

// The board alternates 8 x 8 squares of white and 0xFFC8C8C8, with white at the origin.
TEST(XBitmapPixels, CheckerboardDarkenAndXorColumn) {
    XBitmap board;
    ASSERT_TRUE(board.Create(16, 16, 32));
    board.FillCheckerboard();
    EXPECT_EQ(board.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(board.GetPixel(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(board.GetPixel(8, 0), 0xFFC8C8C8u);
    EXPECT_EQ(board.GetPixel(0, 8), 0xFFC8C8C8u);
    EXPECT_EQ(board.GetPixel(8, 8), 0xFFFFFFFFu);

    XBitmap dark;
    ASSERT_TRUE(dark.Create(2, 1, 32));
    dark.SetPixel(0, 0, 0x7F14C81E);  // r 30, g 200, b 20, a 127
    // Here each colour channel drops by 30 and stops at 0: green 200 becomes 170, which is 0xAA,
    // while red 30 and blue 20 become 0. Alpha 0x7F is kept.
    dark.Darken();
    EXPECT_EQ(dark.GetPixel(0, 0), 0x7F00AA00u);

    XBitmap zoom;
    // XorColumn XORs each byte of one column with 0xC8. Rows up to 199 change and row 201 does
    // not, though the image is 210 high.
    ASSERT_TRUE(zoom.Create(200, 210, 24));
    zoom.Fill(0x00123456);
    zoom.XorColumn(7);
    EXPECT_EQ(PixelBytes(zoom, 7, 0), (std::vector<uint8_t>{0x12 ^ 0xC8, 0x34 ^ 0xC8, 0x56 ^ 0xC8}));
    EXPECT_EQ(PixelBytes(zoom, 7, 199)[0], 0x12 ^ 0xC8);
    EXPECT_EQ(PixelBytes(zoom, 7, 201)[0], 0x12);  // only the zoom image's rows
    EXPECT_EQ(PixelBytes(zoom, 6, 0)[0], 0x12);
    // A second XOR with the same value restores the column.
    zoom.XorColumn(7);
    EXPECT_EQ(PixelBytes(zoom, 7, 100)[0], 0x12);
    zoom.XorColumn(200);  // outside: nothing
}

// Corner type 8 on the inclusive rectangle 0 to 19 starts the top edge at x 5 and ends it at x 14.
// It puts (2, 2) and (4, 1) on the curve and leaves (0, 0) and (1, 1) open. (17, 17) and (19, 14)
// show the same shape at the far corner.
TEST(XBitmapPixels, RoundFrameCorners) {
    const uint32_t c = 0xFF0000FF;
    XBitmap b;
    ASSERT_TRUE(b.Create(20, 20, 32));
    b.DrawRoundFrame(RECT{0, 0, 19, 19}, c, 8);
    struct Probe {
        int x, y;
        bool set;
    } probes[] = {
        {5, 0, true},  {4, 0, false}, {0, 5, true},   {8, 0, true},  {2, 2, true},   {4, 1, true},
        {1, 1, false}, {0, 0, false}, {14, 0, true},  {15, 0, false}, {17, 17, true}, {19, 14, true},
    };
    for (const Probe& p : probes) EXPECT_EQ(b.GetPixel(p.x, p.y) == c, p.set) << p.x << "," << p.y;

    XBitmap small;  // too small for the corner type: plain outline
    ASSERT_TRUE(small.Create(6, 6, 32));
    // A 6 x 6 rectangle is too small for type 3, so the frame is a square outline with its corners
    // set.
    small.DrawRoundFrame(RECT{0, 0, 5, 5}, c, 3);
    EXPECT_EQ(small.GetPixel(0, 0), c);
    EXPECT_EQ(small.GetPixel(5, 5), c);

    XBitmap six;  // 5-7 draw as 4
    ASSERT_TRUE(six.Create(12, 12, 32));
    // Type 6 gives the top edge starting at x 4, as type 4 would.
    six.DrawRoundFrame(RECT{0, 0, 11, 11}, c, 6);
    EXPECT_EQ(six.GetPixel(1, 3), c);
    EXPECT_EQ(six.GetPixel(3, 0), 0u);
    EXPECT_EQ(six.GetPixel(4, 0), c);
}

// Type 4 clears (0, 0), (3, 0) and (1, 1), and the mirrored points at (9, 9). Cleared pixels read
// 0 even though a colour is passed, and (4, 0), (1, 2) and (2, 2) stay white.
TEST(XBitmapPixels, ClearRoundCornersMakesCornersTransparent) {
    XBitmap b;
    ASSERT_TRUE(b.Create(10, 10, 32));
    b.Fill(0xFFFFFFFF);
    b.ClearRoundCorners(RECT{0, 0, 9, 9}, 0x12345678, 4);
    for (POINT p : {POINT{0, 0}, POINT{3, 0}, POINT{1, 1}, POINT{9, 9}, POINT{6, 9}, POINT{9, 6}})
        EXPECT_EQ(b.GetPixel(p.x, p.y), 0u) << p.x << "," << p.y;
    for (POINT p : {POINT{4, 0}, POINT{1, 2}, POINT{2, 2}})
        EXPECT_EQ(b.GetPixel(p.x, p.y), 0xFFFFFFFFu) << p.x << "," << p.y;

    XBitmap untouched;
    ASSERT_TRUE(untouched.Create(10, 10, 32));
    untouched.Fill(0xFFFFFFFF);
    untouched.ClearRoundCorners(RECT{0, 0, 9, 9}, 0, 9);  // above 8: nothing
    untouched.ClearRoundCorners(RECT{0, 0, 5, 5}, 0, 4);  // too small: nothing
    EXPECT_EQ(untouched.GetPixel(0, 0), 0xFFFFFFFFu);
}

// 3 px at 24 bpp gives stride 12 with 3 bytes of padding. Clear zeroes pixel bytes only: byte 11
// is row 0's last padding byte, and byte 20 is the last byte of pixel 2 in row 1.
TEST(XDibSection, CreateClearAndFailure) {
    XDibSection dib;
    ASSERT_TRUE(dib.Create(3, 2, 24));
    EXPECT_NE(dib.hBitmap, nullptr);
    EXPECT_EQ(dib.stride, 12);
    EXPECT_EQ(dib.padding, 3);
    EXPECT_EQ(dib.bytesPerPixel, 3);
    std::memset(dib.bits, 0xAB, 24);
    ASSERT_TRUE(dib.Clear());
    EXPECT_EQ(dib.bits[0], 0);
    EXPECT_EQ(dib.bits[12 + 8], 0);
    EXPECT_EQ(dib.bits[11], 0xAB);  // row padding is not a pixel

    // A failed Create leaves the object empty, without the section it held before, so Clear then
    // fails.
    EXPECT_FALSE(dib.Create(0, 4, 32));
    EXPECT_EQ(dib.hBitmap, nullptr);
    EXPECT_EQ(dib.bits, nullptr);
    EXPECT_EQ(dib.width, 0);
    EXPECT_FALSE(dib.Clear());
}
