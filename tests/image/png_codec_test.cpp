// PNG codec: round trips through libpng, source formats, transformations,
// metadata (text, hidden alpha text, EXIF, frame count), pixel aspect and the
// error codes of damaged files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <png.h>
#include <zlib.h>
#include <cstring>
#include <random>
#include "PngTestChunks.h"
#include "foundation/XMemoryReadStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XLibPng.h"

using namespace pngtest;

namespace {

// Records what the codec reports. Every Progress call is counted, and once cancelAt is not
// negative, any call numbered above it asks to cancel: cancelAt 1 lets the first call through and
// cancels on the second. Error codes are kept in the order OnError gets them.
class ProgressSpy : public IXBitmapProgress {
public:
    void Progress(int64_t, int64_t, bool* cancel, int) override {
        ++calls;
        if (cancelAt >= 0 && calls > cancelAt) *cancel = true;
    }
    void OnError(uint32_t code) override { errors.push_back(code); }
    int calls = 0;
    int cancelAt = -1;
    std::vector<uint32_t> errors;
};

// Fills width * bytesPerPixel bytes of each row from a Mersenne Twister seeded with seed, keeping
// the low byte of each draw. Equal arguments therefore give equal pictures, and bytes past the row
// width stay as CreateHeap left them.
XBitmap MakeBitmap(int w, int h, uint32_t bpp, uint32_t seed) {
    XBitmap b;
    EXPECT_TRUE(b.CreateHeap(w, h, bpp));
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * b.bytesPerPixel; ++x) b.Row(y)[x] = static_cast<uint8_t>(rng());
    return b;
}

// Overwrites options.format with PNG, so callers set only the PNG fields, then copies out every
// byte the stream received. On failure the codec's last error code is printed in hex.
std::vector<uint8_t> EncodePng(XBitmap& bitmap, XBitmapEncodeOptions options = {}) {
    XLibPng codec;
    XMemoryWriteStream out;
    options.format = XIMG_PNG;
    EXPECT_TRUE(codec.Encode(bitmap, out, options)) << std::hex << codec.LastError().code;
    return std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize());
}

bool Load(XBitmap& bitmap, XBitmapLoadOptions& options, const std::vector<uint8_t>& file) {
    return bitmap.LoadFromMemory(options, file.data(), file.size());
}

// A size or depth mismatch is false at once. Otherwise only width * bytesPerPixel bytes per row
// are compared, so differing stride padding does not count.
bool SamePixels(const XBitmap& a, const XBitmap& b) {
    if (a.width != b.width || a.height != b.height || a.bpp != b.bpp) return false;
    for (int y = 0; y < a.height; ++y)
        if (memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.width) * a.bytesPerPixel) != 0) return false;
    return true;
}

// Builds a gzip member by hand: a fixed ten-byte header, then a raw deflate body at level 9, where
// window bits -15 leave out the zlib header and Adler-32. The body buffer is sized with
// deflateBound, so one deflate call with Z_FINISH takes the whole text.
std::vector<uint8_t> Gzip(const std::string& text) {
    std::vector<uint8_t> out = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 0xFF};
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> body(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = body.data();
    z.avail_out = static_cast<uInt>(body.size());
    deflate(&z, Z_FINISH);
    body.resize(z.total_out);
    deflateEnd(&z);
    out.insert(out.end(), body.begin(), body.end());
    for (int i = 0; i < 8; ++i) out.push_back(0);  // trailer (not checked)
    return out;
}

// Writes bytes into the alpha low bits, column by column, top to bottom.
void HideBytes(XBitmap& b, const std::vector<uint8_t>& bytes) {
    // Bits go in most significant first, and bit n lands in column n / height, row n % height.
    // With height 5, the first byte fills rows 0-4 of column 0 and then rows 0-2 of column 1. The
    // bitmap must be 32 bpp with at least 8 alpha bits per byte given, and only bit 0 of each
    // alpha byte changes.
    size_t bit = 0;
    for (uint8_t byte : bytes)
        for (int i = 7; i >= 0; --i, ++bit) {
            int x = static_cast<int>(bit / b.height), y = static_cast<int>(bit % b.height);
            uint8_t& a = b.Row(y)[x * 4 + 3];
            a = static_cast<uint8_t>((a & 0xFE) | ((byte >> i) & 1));
        }
}

// Lays out the block the hidden-text reader looks for: the signature bytes, a zero byte, the
// payload size as its low byte then its second byte, another zero byte, then the payload. Only the
// low 16 bits of the size are stored.
std::vector<uint8_t> StealthBlock(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> block(Bytes("stealth_pngcomp"));
    block.push_back(0);
    block.push_back(uint8_t(payload.size() & 0xFF));
    block.push_back(uint8_t(payload.size() >> 8));
    block.push_back(0);
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

}  // namespace

TEST(PngCodec, RoundTripKeepsEveryPixelAt24And32Bpp) {
    // Seeding with the depth gives each pass different pixels. In the PNG standard colour type 6
    // is RGBA and 2 is RGB.
    for (uint32_t bpp : {24u, 32u}) {
        SCOPED_TRACE(bpp);
        XBitmap source = MakeBitmap(37, 23, bpp, bpp);
        std::vector<uint8_t> file = EncodePng(source);
        auto chunks = ListChunks(file);
        ASSERT_NE(Find(chunks, "IHDR"), nullptr);
        EXPECT_EQ(Find(chunks, "IHDR")->data[9], bpp == 32 ? 6 : 2);  // colour type
        XBitmap decoded;
        XBitmapLoadOptions options;
        ASSERT_TRUE(Load(decoded, options, file)) << std::hex << decoded.error.code;
        EXPECT_EQ(options.sourceBpp, static_cast<int32_t>(bpp));
        EXPECT_TRUE(SamePixels(source, decoded));
    }
}

// The bitmap keeps blue, green, red, alpha, while the file must hold red, green, blue, alpha, so
// the bytes 1,2,3,4 come out as 3,2,1,4.
TEST(PngCodec, EncodeWritesRgbaOrderAndCommentAsInternationalText) {
    XBitmap source;
    ASSERT_TRUE(source.CreateHeap(1, 1, 32));
    const uint8_t bgra[4] = {1, 2, 3, 4};
    memcpy(source.pixels, bgra, 4);
    XBitmapEncodeOptions options;
    options.comment = L"abc";
    options.pngCompression = 0;  // stored: the row bytes are visible in IDAT
    auto file = EncodePng(source, options);
    auto chunks = ListChunks(file);
    const Chunk* itxt = Find(chunks, "iTXt");
    ASSERT_NE(itxt, nullptr);
    // The 8-byte compare includes the null that ends the iTXt keyword, so a longer keyword that
    // starts with Comment would fail.
    EXPECT_EQ(0, memcmp(itxt->data.data(), "Comment", 8));
    std::vector<uint8_t> raw(16);
    uLongf rawSize = raw.size();
    const Chunk* idat = Find(chunks, "IDAT");
    // With one pixel the whole zlib stream sits in the single IDAT found. The inflated row is one
    // filter byte plus four sample bytes, hence size 5 and the skip past raw[0].
    ASSERT_EQ(uncompress(raw.data(), &rawSize, idat->data.data(), static_cast<uLong>(idat->data.size())), Z_OK);
    ASSERT_EQ(rawSize, 5u);
    EXPECT_THAT(std::vector<uint8_t>(raw.begin() + 1, raw.begin() + 5), ::testing::ElementsAre(3, 2, 1, 4));

    XBitmap decoded;
    XBitmapLoadOptions load;
    load.wantText = true;
    ASSERT_TRUE(Load(decoded, load, file));
    EXPECT_EQ(load.comment, L"abc");
}

TEST(PngCodec, SourceFormatsAndExpansion) {
    // Grey 1-bit: 0 and 255 as BGR.
    {
        // Width 8 at depth 1 packs the row into one byte. The bits 1,0,1,0,0,0,0,0 give white,
        // black, white, then five black pixels, each expanded to three equal BGR bytes at offset
        // 3x.
        auto file = BuildPng(8, 1, 1, 0, {{0xA0}});  // 1010 0000
        XBitmap b;
        XBitmapLoadOptions o;
        ASSERT_TRUE(Load(b, o, file));
        EXPECT_EQ(o.sourcePixelFormat, 58);
        EXPECT_EQ(b.bpp, 24u);
        EXPECT_EQ(b.Row(0)[0], 255);
        EXPECT_EQ(b.Row(0)[3], 0);
        EXPECT_EQ(b.Row(0)[6], 255);
        EXPECT_EQ(b.Row(0)[3 * 7 + 2], 0);
    }
    // Palette of 200 colours.
    {
        // Entry i is red i, green 7, blue 255 - i. Index 5 then gives BGR 250,7,5, and index 199
        // gives 56,7,199.
        std::vector<uint8_t> plte(200 * 3);
        for (int i = 0; i < 200; ++i) plte[i * 3] = uint8_t(i), plte[i * 3 + 1] = 7, plte[i * 3 + 2] = uint8_t(255 - i);
        auto file = BuildPng(2, 1, 8, 3, {{5, 199}}, {{"PLTE", plte}});
        XBitmap b;
        XBitmapLoadOptions o;
        ASSERT_TRUE(Load(b, o, file));
        EXPECT_EQ(o.sourcePixelFormat, 110);
        EXPECT_THAT(std::vector<uint8_t>(b.Row(0), b.Row(0) + 6), ::testing::ElementsAre(250, 7, 5, 56, 7, 199));
    }
    // RGBA 16-bit: high bytes kept.
    {
        // The samples are red 0x1234, green 0x5678, blue 0x9ABC and alpha 0xDEF0. Keeping the high
        // bytes in BGRA order gives 9A,56,12,DE.
        auto file = BuildPng(1, 1, 16, 6, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}});
        XBitmap b;
        XBitmapLoadOptions o;
        ASSERT_TRUE(Load(b, o, file));
        EXPECT_EQ(o.sourcePixelFormat, 13);
        EXPECT_EQ(o.sourceBpp, 32);
        EXPECT_EQ(o.bitsPerSample, 16);
        EXPECT_THAT(std::vector<uint8_t>(b.pixels, b.pixels + 4), ::testing::ElementsAre(0x9A, 0x56, 0x12, 0xDE));
    }
}

TEST(PngCodec, PaletteTransparencyBecomesAlphaAt32Bpp) {
    // The palette holds a red entry and a blue entry. The one-byte tRNS covers index 0 only, so
    // pixel 0 becomes BGRA 0,0,255,0x40 and pixel 1 stays opaque at 255.
    std::vector<uint8_t> plte = {255, 0, 0, 0, 0, 255};
    auto file = BuildPng(2, 1, 8, 3, {{0, 1}}, {{"PLTE", plte}, {"tRNS", {0x40}}});
    XBitmap b;
    XBitmapLoadOptions o;
    o.requestedBpp = 32;
    ASSERT_TRUE(Load(b, o, file));
    EXPECT_THAT(std::vector<uint8_t>(b.pixels, b.pixels + 8), ::testing::ElementsAre(0, 0, 255, 0x40, 255, 0, 0, 255));

    // An RGB file asked for 32 bpp gets alpha 255; with ignoreAlpha an RGBA
    // file at its own depth gets alpha 255 too (four bytes per pixel kept).
    XBitmap rgba;
    XBitmapLoadOptions ignore;
    ignore.ignoreAlpha = true;
    // The RGBA pixels (1,2,3,4) and (5,6,7,8) come out swapped to BGR, with their alpha bytes 4
    // and 8 replaced by 255.
    ASSERT_TRUE(Load(rgba, ignore, BuildPng(2, 1, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}})));
    EXPECT_THAT(std::vector<uint8_t>(rgba.pixels, rgba.pixels + 8), ::testing::ElementsAre(3, 2, 1, 255, 7, 6, 5, 255));
}

TEST(PngCodec, NonSquarePixelsStretchTheWidth) {
    // pHYs holds pixels per unit across (2000), then down (4000), then a unit byte. Half as many
    // pixels across means each pixel is twice as wide as tall, so correcting the aspect doubles
    // 100 columns to 200.
    std::vector<uint8_t> phys;
    PutBE32(phys, 2000);
    PutBE32(phys, 4000);
    phys.push_back(1);
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>(100 * 3));
    // Only the first byte of each RGB pixel, the red one, is set. After decoding to BGR it sits at
    // offset 2 of each pixel, and column x holds 2x.
    for (int x = 0; x < 100; ++x) rows[0][x * 3] = rows[1][x * 3] = uint8_t(x * 2);
    {
        XBitmap b;
        XBitmapLoadOptions o;
        o.correctAspect = true;
        ASSERT_TRUE(Load(b, o, BuildPng(100, 2, 8, 2, rows, {{"pHYs", phys}})));
        EXPECT_EQ(b.width, 200);
        EXPECT_EQ(b.Row(1)[2], 0);                 // first column: red of source column 0
        EXPECT_EQ(b.Row(1)[199 * 3 + 2], 198);     // last column: source column 99
    }
    phys[8] = 0;  // unit unknown: no correction
    XBitmap b;
    XBitmapLoadOptions o;
    o.correctAspect = true;
    ASSERT_TRUE(Load(b, o, BuildPng(100, 2, 8, 2, rows, {{"pHYs", phys}})));
    EXPECT_EQ(b.width, 100);

    // A ratio that would take the width beyond the limits is refused before
    // anything is allocated.
    std::vector<uint8_t> wild;
    // The ratio is 1 across to 0xFFFFFFF0 down. Stretching 100 columns by it is far past any width
    // the codec allows.
    PutBE32(wild, 1);
    PutBE32(wild, 0xFFFFFFF0u);
    wild.push_back(1);
    XBitmap big;
    XBitmapLoadOptions bigOptions;
    bigOptions.correctAspect = true;
    EXPECT_FALSE(Load(big, bigOptions, BuildPng(100, 2, 8, 2, rows, {{"pHYs", wild}})));
    EXPECT_EQ(big.error.code, XPNG_E_TOOLARGE);
    EXPECT_EQ(big.pixels, nullptr);
}

TEST(PngCodec, LeadingCgbiChunkIsSkipped) {
    // The CgBI chunk goes straight after the 8-byte signature, ahead of IHDR, and the rest of the
    // file follows unchanged.
    auto plain = BuildPng(1, 1, 8, 2, {{9, 8, 7}});
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 8);
    AppendChunk(file, "CgBI", {0x50, 0, 0x20, 2});
    file.insert(file.end(), plain.begin() + 8, plain.end());
    XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
    XLibPng codec;
    XBitmapLoadOptions o;
    ASSERT_TRUE(codec.Open(stream, o)) << std::hex << codec.LastError().code;
    uint8_t px[4] = {};
    ASSERT_TRUE(codec.Decode(stream, o, px, 4, 1, 3));
    // The RGB sample 9,8,7 still comes out as BGR 7,8,9, so the extra chunk changes neither how
    // the header is read nor the pixel bytes.
    EXPECT_THAT(std::vector<uint8_t>(px, px + 3), ::testing::ElementsAre(7, 8, 9));
}

TEST(PngCodec, TextChunksFillCommentTextsAndXmp) {
    // Explicit lengths keep the nulls between keyword and text. The Comment chunk is passed in one
    // chunk list and the other two in a separate one.
    auto file = BuildPng(1, 1, 8, 2, {{0, 0, 0}}, {{"tEXt", Bytes(std::string("Comment\0hello", 13))}},
                         {{"tEXt", Bytes(std::string("Author\0me", 9))},
                          {"tEXt", Bytes(std::string("XML:com.adobe.xmp\0<x/>", 22))}});
    XBitmap b;
    XBitmapLoadOptions o;
    o.wantText = true;
    ASSERT_TRUE(Load(b, o, file));
    // Comment feeds o.comment and the XMP keyword feeds o.xmp, so neither appears in texts and
    // only Author remains there.
    EXPECT_EQ(o.comment, L"hello");
    ASSERT_EQ(o.texts.size(), 1u);
    EXPECT_EQ(o.texts[0].first, L"Author");
    EXPECT_EQ(o.texts[0].second, L"me");
    ASSERT_TRUE(o.xmp);
    EXPECT_EQ(*o.xmp, "<x/>");
}

TEST(PngCodec, PngWithoutTextChunkReadsHiddenAlphaText) {
    // Height 5: signature bits 1-5 come from column 0, bits 6-10 from column 1.
    const int w = 200, h = 5;
    // 200 x 5 pixels give 1000 alpha bits, room for 125 hidden bytes of signature, size and gzip
    // data.
    XBitmap image = MakeBitmap(w, h, 32, 3);
    HideBytes(image, StealthBlock(Gzip("hidden words")));
    auto file = EncodePng(image);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool wantText;
        const char* expected;
    } cases[] = {
        {"hidden text", file, true, "hidden words"},
        {"not asked", file, false, ""},
    };
    // Each case opens its own codec over its copy of the file. Open fills o.width and o.height,
    // which size the target before Decode writes four bytes per pixel into it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XMemoryReadStream stream(c.file.data(), static_cast<int64_t>(c.file.size()));
        XLibPng codec;
        XBitmapLoadOptions o;
        o.wantText = c.wantText;
        ASSERT_TRUE(codec.Open(stream, o));
        XBitmap target;
        ASSERT_TRUE(target.CreateHeap(o.width, o.height, 32));
        ASSERT_TRUE(codec.Decode(stream, o, target.pixels, target.stride, 0, 4));
        // HiddenText is checked after Decode. With wantText false the search is not made and the
        // text stays empty.
        EXPECT_EQ(codec.HiddenText(), c.expected);
    }

    // A "Comment" chunk means no search; a payload that is not gzip, or too
    // short, gives nothing and no error.
    XBitmapLoadOptions opts;
    // ReadStealthText is called directly on bitmaps. The source format is set on opts because the
    // search depends on it, and format 13 is tried below.
    opts.sourcePixelFormat = 6;
    std::string text;
    std::vector<uint8_t> notGzip = Gzip("x");
    // Changing the first magic byte leaves a valid deflate body behind a header that is not gzip.
    notGzip[0] = 0x1E;
    // The second payload is only ten header bytes with no body or trailer, the too-short case.
    for (const auto& payload : {notGzip, std::vector<uint8_t>{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0}}) {
        // 128 x 5 pixels hold 640 alpha bits, 80 bytes.
        XBitmap img = MakeBitmap(128, 5, 32, 4);
        HideBytes(img, StealthBlock(payload));
        EXPECT_FALSE(XLibPng::ReadStealthText(opts, img.pixels, img.width, img.height, img.stride, 4, text));
    }
    XBitmap good = MakeBitmap(128, 5, 32, 5);
    HideBytes(good, StealthBlock(Gzip("ok")));
    // The same opts and text string are reused throughout. A successful read leaves the inflated
    // payload in text.
    EXPECT_TRUE(XLibPng::ReadStealthText(opts, good.pixels, good.width, good.height, good.stride, 4, text));
    EXPECT_EQ(text, "ok");
    opts.sourcePixelFormat = 13;  // 16-bit sources are not searched
    EXPECT_FALSE(XLibPng::ReadStealthText(opts, good.pixels, good.width, good.height, good.stride, 4, text));

    // A signature cut by the image's end reads as nothing.
    XBitmap tiny = MakeBitmap(8, 5, 32, 6);
    HideBytes(tiny, std::vector<uint8_t>(Bytes("stealth_")));
    opts.sourcePixelFormat = 6;
    EXPECT_FALSE(XLibPng::ReadStealthText(opts, tiny.pixels, 8, 5, tiny.stride, 4, text));

    // The block is hidden as before, but encoding with a comment adds a text chunk. The decoder
    // then reads the comment and does not search the alpha bits.
    XBitmap withComment = MakeBitmap(128, 5, 32, 7);
    HideBytes(withComment, StealthBlock(Gzip("secret")));
    XBitmapEncodeOptions enc;
    enc.comment = L"c";
    auto commented = EncodePng(withComment, enc);
    XMemoryReadStream stream(commented.data(), static_cast<int64_t>(commented.size()));
    XLibPng codec;
    XBitmapLoadOptions o;
    o.wantText = true;
    ASSERT_TRUE(codec.Open(stream, o));
    // Decode writes into a plain buffer with 128 * 4 bytes per row.
    std::vector<uint8_t> px(128 * 5 * 4);
    ASSERT_TRUE(codec.Decode(stream, o, px.data(), 128 * 4, 0, 4));
    EXPECT_EQ(codec.HiddenText(), "");
    EXPECT_EQ(o.comment, L"c");
}

TEST(PngCodec, ExifChunkBecomesRawExifBytes) {
    // A big-endian TIFF header: the MM byte order mark, the number 42 and the first directory at
    // offset 8, then two zero bytes.
    const std::vector<uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool stored;
    } cases[] = {{"big-endian TIFF", tiff, true}, {"not TIFF", {'X', 'X', 0, 42}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap b;
        XBitmapLoadOptions o;
        o.wantRawExif = true;
        o.wantExif = true;
        ASSERT_TRUE(Load(b, o, BuildPng(1, 1, 8, 2, {{0, 0, 0}}, {{"eXIf", c.data}})));
        ASSERT_EQ(static_cast<bool>(o.rawExif), c.stored);
        EXPECT_EQ(static_cast<bool>(o.exif), c.stored);
        if (c.stored) {
            // Raw EXIF comes back with the six-byte Exif header put in front of the chunk data.
            std::vector<uint8_t> expected = {'E', 'x', 'i', 'f', 0, 0};
            expected.insert(expected.end(), c.data.begin(), c.data.end());
            EXPECT_EQ(*o.rawExif, expected);
        }
    }

    // Encoding: the "Exif\0\0" header is dropped; 6 bytes alone write nothing.
    XBitmap source = MakeBitmap(2, 2, 24, 1);
    XBitmapEncodeOptions enc;
    // The shared buffer starts with the Exif header, and the chunk written must hold the TIFF
    // bytes alone.
    enc.exif = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0});
    enc.exif->insert(enc.exif->end(), tiff.begin(), tiff.end());
    const Chunk* exif = nullptr;
    auto chunks = ListChunks(EncodePng(source, enc));
    exif = Find(chunks, "eXIf");
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(exif->data, tiff);
    // Cutting the buffer to six bytes leaves the header only, and the encoder then writes no eXIf
    // chunk.
    enc.exif->resize(6);
    EXPECT_EQ(Find(ListChunks(EncodePng(source, enc)), "eXIf"), nullptr);
}

TEST(PngCodec, IccProfileIsCopiedWhenAsked) {
    // A display profile with an empty tag table, stored uncompressed (libpng
    // wants more than 80 bytes of chunk after the keyword).
    std::vector<uint8_t> icc(200, 0);
    // Bytes 0-3 hold the profile size, 200, big-endian. The tag count at 128 stays zero, and bytes
    // 132 onward are filler, so the copy check compares more than zeros.
    icc[3] = 200;
    for (size_t i = 132; i < icc.size(); ++i) icc[i] = static_cast<uint8_t>(i * 7);
    icc[8] = 2;
    memcpy(&icc[12], "mntrRGB XYZ ", 12);
    memcpy(&icc[36], "acsp", 4);
    std::vector<uint8_t> packed(compressBound(200));
    uLongf packedSize = packed.size();
    // Level 0 stores the profile uncompressed inside a zlib stream. The keyword display, its null
    // and compression method 0 lead the chunk.
    compress2(packed.data(), &packedSize, icc.data(), 200, 0);
    std::vector<uint8_t> iccp = Bytes(std::string("display\0\0", 9));
    iccp.insert(iccp.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packedSize));
    auto file = BuildPng(1, 1, 8, 2, {{1, 2, 3}}, {{"iCCP", iccp}});
    // The same file loads twice. The profile is copied only when wantIcc is set, and then it must
    // match the 200 source bytes.
    for (bool want : {false, true}) {
        SCOPED_TRACE(want);
        XBitmap b;
        XBitmapLoadOptions o;
        o.wantIcc = want;
        ASSERT_TRUE(Load(b, o, file));
        ASSERT_EQ(static_cast<bool>(o.icc), want);
        if (want) { EXPECT_EQ(std::vector<uint8_t>(o.icc->Data(), o.icc->Data() + o.icc->Size()), icc); }
    }
}

TEST(PngCodec, AnimationControlChunkSetsMultipleImages) {
    for (uint32_t frames : {1u, 2u}) {
        SCOPED_TRACE(frames);
        std::vector<uint8_t> actl;
        // acTL holds the frame count, then the play count. Only a count above 1 sets
        // multipleImages.
        PutBE32(actl, frames);
        PutBE32(actl, 0);
        XBitmap b;
        XBitmapLoadOptions o;
        ASSERT_TRUE(Load(b, o, BuildPng(1, 1, 8, 2, {{1, 2, 3}}, {{"acTL", actl}}))) << std::hex << b.error.code;
        EXPECT_EQ(o.multipleImages, frames > 1);
    }
}

TEST(PngCodec, InterlacedFileDecodesLikeThePlainOne) {
    XBitmap source = MakeBitmap(13, 11, 24, 9);
    auto plain = EncodePng(source);
    // Re-encode through libpng with Adam7.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    XMemoryWriteStream out;
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, size_t n) {
        static_cast<XMemoryWriteStream*>(png_get_io_ptr(p))->Write(d, static_cast<int64_t>(n));
    }, nullptr);
    png_set_IHDR(png, info, 13, 11, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, 0, 0);
    png_write_info(png, info);
    png_set_bgr(png);
    std::vector<png_bytep> rows(11);
    for (int y = 0; y < 11; ++y) rows[y] = source.Row(y);
    // png_write_image takes the whole row table and runs the interlace passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::vector<uint8_t> interlaced(out.Data(), out.Data() + out.GetSize());
    XBitmap decoded;
    XBitmapLoadOptions o;
    ASSERT_TRUE(Load(decoded, o, interlaced));
    EXPECT_TRUE(SamePixels(source, decoded));
}

TEST(PngCodec, DamagedFilesGiveTheCodecsCodes) {
    XBitmap source = MakeBitmap(40, 40, 24, 2);
    auto good = EncodePng(source);
    auto badCrc = good;
    // The signature is 8 bytes, followed by 4 bytes of length, 4 of type and 13 of IHDR data:
    // 8+4+4+13 = 29 is the first IHDR CRC byte.
    badCrc[29] ^= 0xFF;  // IHDR CRC
    std::vector<uint8_t> cutHeader(good.begin(), good.begin() + 30);
    cutHeader.resize(40, 0);  // enough for detection, IHDR CRC broken
    // Half the file keeps the header but cuts the image data, so the error comes while reading
    // rows (XPNG_E_READ), not at open.
    std::vector<uint8_t> cutRows(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2));
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t code;
    } cases[] = {
        {"bad IHDR CRC", badCrc, XPNG_E_OPEN},
        {"cut in the header", cutHeader, XPNG_E_OPEN},
        {"cut in the image data", cutRows, XPNG_E_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap b;
        XBitmapLoadOptions o;
        EXPECT_FALSE(Load(b, o, c.file));
        EXPECT_EQ(b.error.code, c.code);
    }

    XBitmap b;
    XBitmapLoadOptions o;
    // 16 bpp is not a target depth Open accepts, so Open fails with XPNG_E_TARGET. Decode on that
    // codec then fails with XPNG_E_NOTOPEN, because no Open succeeded.
    o.requestedBpp = 16;
    XMemoryReadStream stream(good.data(), static_cast<int64_t>(good.size()));
    XLibPng codec;
    EXPECT_FALSE(codec.Open(stream, o));
    EXPECT_EQ(codec.LastError().code, XPNG_E_TARGET);
    uint8_t px[4];
    EXPECT_FALSE(codec.Decode(stream, o, px, 4, 0, 3));
    EXPECT_EQ(codec.LastError().code, XPNG_E_NOTOPEN);
}

namespace {

// Reads the process's peak working set, a high-water mark that only grows. The difference between
// two readings shows how far the code run between them pushed it.
size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    return memory.PeakWorkingSetSize;
}

}  // namespace

// A text chunk that declares about 2 GB in a file of a few hundred bytes is
// refused (before the image data) or dropped (after it) with the codes of any
// damaged file, without reserving what it declares. Text within the limits
// still loads, and text chunks past the cache limit are skipped.
TEST(PngCodec, OversizedChunksAreRefusedBeforeTheirSizeIsReserved) {
    const auto plain = BuildPng(4, 4, 8, 2, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 0x40)));
    // 8 + 25 is the signature plus the whole IHDR chunk: 13 data bytes with length, type and CRC.
    // The last 12 bytes are the empty IEND chunk, so beforeEnd points just before IEND.
    const size_t afterHeader = 8 + 25, beforeEnd = plain.size() - 12;
    // Cuts the file at the given offset and declares 0x7FFFFFF0 bytes. It then supplies only a
    // Comment keyword, its null and 200 bytes, and the file ends with no CRC or IEND.
    auto withHugeChunk = [&](const char* type, size_t at) {
        std::vector<uint8_t> file(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(at));
        PutBE32(file, 0x7FFFFFF0u);
        file.insert(file.end(), type, type + 4);
        const std::string body = std::string("Comment") + '\0' + std::string(200, 'x');
        file.insert(file.end(), body.begin(), body.end());
        return file;
    };
    const size_t peakBefore = PeakWorkingSet();
    for (const char* type : {"tEXt", "zTXt", "iTXt"}) {
        SCOPED_TRACE(type);
        XBitmap early;
        XBitmapLoadOptions o;
        o.wantText = true;
        // Placed before the image data, the damaged chunk makes the open fail with XPNG_E_OPEN.
        EXPECT_FALSE(Load(early, o, withHugeChunk(type, afterHeader)));
        EXPECT_EQ(early.error.code, XPNG_E_OPEN);

        XBitmap late;
        XBitmapLoadOptions lo;
        lo.wantText = true;
        // Placed after the image data, the chunk is dropped: the 4 x 4 pixels, every byte 0x40,
        // still load, and no comment appears.
        ASSERT_TRUE(Load(late, lo, withHugeChunk(type, beforeEnd)));
        EXPECT_EQ(late.Row(2)[5], 0x40);
        EXPECT_TRUE(lo.comment.empty());
    }
    // Over all six loads the peak must grow by less than 64 MiB, far below the roughly 2 GB
    // declared.
    EXPECT_LT(PeakWorkingSet() - peakBefore, size_t{64} << 20);

    // A megabyte of XMP is read; of a hundred small text chunks the first
    // ones are kept and the rest skipped.
    // iTXt: key, 0, no compression (0, 0), empty language and translated key.
    const std::string xmp = std::string("XML:com.adobe.xmp") + std::string(5, '\0') + std::string(1 << 20, 'm');
    std::vector<Chunk> many;
    // The keys run Key0 to Key99, each with the value v. The first key must be kept, and the
    // number kept lies strictly between 10 and 100.
    for (int i = 0; i < 100; ++i) many.push_back({"tEXt", Bytes("Key" + std::to_string(i) + '\0' + "v")});
    XBitmap b;
    XBitmapLoadOptions o;
    o.wantText = true;
    ASSERT_TRUE(Load(b, o, BuildPng(1, 1, 8, 2, {{0, 0, 0}}, {{"iTXt", Bytes(xmp)}}, many)));
    ASSERT_TRUE(o.xmp);
    EXPECT_EQ(o.xmp->size(), size_t{1} << 20);
    ASSERT_GT(o.texts.size(), 10u);
    EXPECT_LT(o.texts.size(), 100u);
    EXPECT_EQ(o.texts[0].first, L"Key0");
}

TEST(PngCodec, EncodeFailuresAndCancel) {
    XBitmap source = MakeBitmap(64, 64, 32, 8);
    XLibPng codec;
    XBitmapEncodeOptions options;
    auto spy = std::make_shared<ProgressSpy>();
    options.progress = spy;
    // A stream limited to 100 bytes fails on write. The error reaches both LastError and the spy,
    // and the spy gets it exactly once.
    XMemoryWriteStream small(100);
    EXPECT_FALSE(codec.Encode(source, small, options));
    EXPECT_EQ(codec.LastError().code, XPNG_E_WRITE);
    EXPECT_THAT(spy->errors, ::testing::ElementsAre(XPNG_E_WRITE));

    // The same codec and spy are reused. cancelAt 2 lets two progress calls through and cancels on
    // the third.
    spy->cancelAt = 2;
    XMemoryWriteStream out;
    EXPECT_FALSE(codec.Encode(source, out, options));
    EXPECT_EQ(codec.LastError().code, XPNG_E_CANCELLED);

    XBitmap deep;
    // A 64 bpp bitmap is refused with XPNG_E_DEPTH, and a bitmap never created is refused with
    // XPNG_E_ARGS.
    ASSERT_TRUE(deep.CreateHeap(2, 2, 64));
    EXPECT_FALSE(codec.Encode(deep, out, options));
    EXPECT_EQ(codec.LastError().code, XPNG_E_DEPTH);
    XBitmap empty;
    EXPECT_FALSE(codec.Encode(empty, out, options));
    EXPECT_EQ(codec.LastError().code, XPNG_E_ARGS);
}

TEST(PngCodec, DecodeProgressCanCancel) {
    // 8 x 100 pixels. cancelAt 1 cancels on the second progress call, and no later call is made.
    XBitmap source = MakeBitmap(8, 100, 24, 11);
    auto file = EncodePng(source);
    XBitmap decoded;
    XBitmapLoadOptions o;
    auto spy = std::make_shared<ProgressSpy>();
    spy->cancelAt = 1;
    o.progress = spy;
    EXPECT_FALSE(Load(decoded, o, file));
    EXPECT_EQ(decoded.error.code, XPNG_E_CANCELLED);
    EXPECT_EQ(spy->calls, 2);  // rows 0 and 16
}
