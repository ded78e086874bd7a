// Palette PNG writer: palette and transparency chunks, exact colours for
// small palettes, refusals and write failures, and a working copy that
// cannot be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include "PngTestChunks.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapAlloc.h"
#include "image/XBitmapCodec.h"
#include "image/XPng8Writer.h"

using namespace pngtest;

namespace {

// Ignores progress and keeps every reported error code in order.
class ErrorSpy : public IXBitmapProgress {
public:
    void Progress(int64_t, int64_t, bool*, int) override {}
    void OnError(uint32_t code) override { errors.push_back(code); }
    std::vector<uint32_t> errors;
};

// Vertical stripes of `colours` (0xAARRGGBB).
XBitmap Stripes(int w, int h, const std::vector<uint32_t>& colours) {
    XBitmap b;
    EXPECT_TRUE(b.CreateHeap(w, h, 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column x takes colours[x % count]; the low byte goes first, so 0xAARRGGBB lands in
            // memory as B, G, R, A.
            uint32_t c = colours[static_cast<size_t>(x) % colours.size()];
            uint8_t* p = b.Row(y) + x * 4;
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
        }
    return b;
}

// Returns the file bytes, or an empty vector on failure with the code left in state.
std::vector<uint8_t> Write(XBitmap& b, Png8WriteState& state, XPng8Options options = {}) {
    XMemoryWriteStream out;
    bool ok = WritePng8(state, b, out, options);
    if (!ok) return {};
    return std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize());
}

// Allocator that refuses after a number of blocks.
class LimitedAlloc : public IXBitmapAlloc {
public:
    explicit LimitedAlloc(int allowed) : allowed_(allowed) {}
    // Hands out zeroed blocks while allowed_ is positive: with 1, the first Alloc succeeds and
    // each later one returns nullptr.
    void* Alloc(uint64_t size) override { return allowed_-- > 0 ? calloc(1, static_cast<size_t>(size)) : nullptr; }
    void Free(void* p) override { free(p); }
    bool Flush(void*) override { return true; }

private:
    int allowed_;
};

}  // namespace

TEST(Png8Writer, OpaqueColoursGivePaletteWithoutTransparency) {
    std::vector<uint32_t> colours;
    // Ten distinct opaque colours: red i*25, green 250-i*20, blue i*7, so the last is 225, 70, 63.
    for (uint32_t i = 0; i < 10; ++i) colours.push_back(0xFF000000u | (i * 25u << 16) | ((250 - i * 20) << 8) | (i * 7));
    XBitmap source = Stripes(40, 8, colours);
    XBitmap original;
    // Kept apart to prove the source unchanged and to compare decoded colours against.
    ASSERT_TRUE(original.Copy(source));
    Png8WriteState state;
    auto file = Write(source, state);
    ASSERT_FALSE(file.empty()) << std::hex << state.error.code;
    EXPECT_EQ(source.GetPixel(3, 3), original.GetPixel(3, 3));  // the caller's pixels are untouched
    auto chunks = ListChunks(file);
    const Chunk* ihdr = Find(chunks, "IHDR");
    ASSERT_NE(ihdr, nullptr);
    EXPECT_EQ(ihdr->data[9], 3);  // palette
    const Chunk* plte = Find(chunks, "PLTE");
    ASSERT_NE(plte, nullptr);
    // At most 30 bytes means at most ten three-byte entries, one per source colour.
    EXPECT_LE(plte->data.size(), 30u);
    EXPECT_EQ(Find(chunks, "tRNS"), nullptr);

    // Ten colours come back exactly.
    XBitmap decoded;
    XBitmapLoadOptions o;
    ASSERT_TRUE(decoded.LoadFromMemory(o, file.data(), file.size()));
    ASSERT_EQ(decoded.bpp, 24u);
    for (int x = 0; x < 10; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(decoded.Row(3)[x * 3 + c], original.Row(3)[x * 4 + c]) << x;
}

TEST(Png8Writer, TransparentEntriesGiveShortTrnsUnlessSwitchedOff) {
    XBitmap source = Stripes(32, 8, {0x00000000u, 0xFFFF0000u, 0x80FF8000u, 0xFF0000FFu});
    Png8WriteState state;
    auto file = Write(source, state);
    ASSERT_FALSE(file.empty()) << std::hex << state.error.code;
    auto chunks = ListChunks(file);
    const Chunk* trns = Find(chunks, "tRNS");
    ASSERT_NE(trns, nullptr);
    ASSERT_FALSE(trns->data.empty());
    EXPECT_LT(trns->data.back(), 255);                    // ends at the last non-opaque entry
    // tRNS lists no more entries than PLTE holds at three bytes each.
    EXPECT_LE(trns->data.size(), Find(chunks, "PLTE")->data.size() / 3);

    XBitmap decoded;
    XBitmapLoadOptions o;
    o.requestedBpp = 32;
    ASSERT_TRUE(decoded.LoadFromMemory(o, file.data(), file.size()));
    EXPECT_EQ(decoded.GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(decoded.GetPixel(1, 0) >> 24, 255u);

    XBitmap again = Stripes(32, 8, {0x00000000u, 0xFFFF0000u});
    XPng8Options noAlpha;
    // With transparency off no tRNS is written, though the picture holds a fully transparent
    // colour.
    noAlpha.writeTransparency = 0;
    auto opaque = Write(again, state, noAlpha);
    ASSERT_FALSE(opaque.empty());
    EXPECT_EQ(Find(ListChunks(opaque), "tRNS"), nullptr);
}

TEST(Png8Writer, RefusalsAndFailuresComeBackAsCodes) {
    // 24 bpp: refused, nothing written.
    XBitmap rgb;
    ASSERT_TRUE(rgb.CreateHeap(4, 4, 24));
    Png8WriteState state;
    XMemoryWriteStream out;
    EXPECT_FALSE(WritePng8(state, rgb, out, {}));
    EXPECT_EQ(state.error.code, XPNG8_E_DEPTH);
    // The depth is refused before any byte reaches the stream.
    EXPECT_EQ(out.GetSize(), 0);

    // A stream that fails: libpng's error comes back as 0xBAD20014.
    XBitmap source = Stripes(64, 64, {0xFF102030u, 0xFF405060u});
    ErrorSpy spy;
    XPng8Options options;
    options.progress = &spy;
    // This stream, built with 20, is the failing one; the same code is expected in state and
    // exactly once through the progress sink.
    XMemoryWriteStream small(20);
    EXPECT_FALSE(WritePng8(state, source, small, options));
    EXPECT_EQ(state.error.code, XPNG8_E_WRITE);
    EXPECT_THAT(spy.errors, ::testing::ElementsAre(XPNG8_E_WRITE));
}

TEST(Png8Writer, WorkingCopyThatCannotBeMadeIsASaveFailure) {
    // The source lives in an allocator that has no block left for the copy.
    auto alloc = std::make_shared<LimitedAlloc>(1);
    XBitmapAllocSpec spec;
    spec.kind = XBMP_ALLOCATOR;
    spec.allocator = alloc.get();
    spec.allocatorOwner = alloc;
    XBitmap source;
    ASSERT_TRUE(source.CreateEx(16, 16, 32, spec));
    source.Fill(0xFF336699u);
    Png8WriteState state;
    XMemoryWriteStream out;
    EXPECT_FALSE(WritePng8(state, source, out, {}));
    EXPECT_EQ(state.error.code, XPNG8_E_NOMEMORY);
    // Nothing is written when the copy fails.
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(Png8Writer, ExternalPixelsAreNotChangedByTheQuantiser) {
    // 8 x 4 pixels of 4 bytes, all one opaque colour, owned by the test rather than the bitmap.
    std::vector<uint8_t> pixels(8 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 10, pixels[i + 1] = 20, pixels[i + 2] = 30, pixels[i + 3] = 255;
    const std::vector<uint8_t> before = pixels;
    XBitmapAllocSpec spec;
    spec.kind = XBMP_EXTERNAL;
    spec.externalPixels = pixels.data();
    XBitmap source;
    ASSERT_TRUE(source.CreateEx(8, 4, 32, spec));
    Png8WriteState state;
    XMemoryWriteStream out;
    EXPECT_TRUE(WritePng8(state, source, out, {})) << std::hex << state.error.code;
    // The caller's buffer must match byte for byte after the save.
    EXPECT_EQ(pixels, before);
}
