// The setup program's PNG reader on PNGs written here row by row (filters and
// IDAT splits chosen per test), with libpng as the oracle.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include "foundation/XFileUtil.h"
#include "foundation/XMemoryReadStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "setup/XPngSimple.h"
#include "tests/setup/SetupTestUtil.h"

namespace {

// Describes one test image for MakePng. raw must hold width*height*SourceBpp(colourType) bytes,
// row after row, because MakePng reads exactly that many. depth and interlace only go into IHDR:
// the rows are always packed one byte per sample and never interlaced, so other values only make
// files a reader should refuse.
struct PngSpec {
    int width = 1, height = 1;
    int colourType = 6;  // 2 RGB, 3 palette, 6 RGBA (0 grey for refusals)
    int depth = 8;
    int interlace = 0;
    std::vector<uint8_t> raw;  // rows of source bytes, no filter bytes
    std::vector<uint8_t> plte, trns;
    // Values above 4 are written as the filter byte, but the bytes are predicted as Paeth (see
    // MakePng). This gives an invalid filter type for refusal tests.
    int filter = -1;           // -1: row y uses filter y % 5
    size_t idatPiece = 0;      // 0: one IDAT chunk
    bool badCrcUnknownChunk = false;
};

// Bytes per pixel of the source rows at one byte per sample: 3 for RGB, 4 for RGBA, and 1 for
// anything else (a palette index or a grey sample).
int SourceBpp(int colourType) { return colourType == 2 ? 3 : colourType == 6 ? 4 : 1; }

// Appends one PNG chunk: a big-endian 4-byte length of the data alone, the 4-byte type, the data,
// then a big-endian CRC taken over type and data only. That is why the CRC starts at start rather
// than at the length. badCrc flips the lowest CRC bit, so the chunk fails its check while its
// length and data stay valid.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data, bool badCrc = false) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    out.insert(out.end(), len, len + 4);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = Crc32Update(0, out.data() + start, out.size() - start);
    if (badCrc) crc ^= 1;
    const uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    out.insert(out.end(), c, c + 4);
}

// The PNG Paeth predictor picks whichever of left (a), above (b) or upper-left (c) is closest to
// a+b-c, preferring a, then b, on ties. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so
// it returns 15.
uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters each row, deflates all filtered rows as one zlib stream at level 9, and wraps it in
// chunks. The order is signature, IHDR (compression and filter method 0), an optional bad-CRC
// tEXt, PLTE, tRNS, the IDAT pieces and IEND.
std::vector<uint8_t> MakePng(const PngSpec& s) {
    const size_t bpp = static_cast<size_t>(SourceBpp(s.colourType));
    const size_t rowBytes = bpp * static_cast<size_t>(s.width);
    std::vector<uint8_t> filtered, zero(rowBytes, 0);
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = s.raw.data() + rowBytes * static_cast<size_t>(y);
        // The row above the first row counts as all zeros, as the PNG filters require.
        const uint8_t* up = y ? row - rowBytes : zero.data();
        const int f = s.filter >= 0 ? s.filter : y % 5;
        filtered.push_back(static_cast<uint8_t>(f));
        for (size_t i = 0; i < rowBytes; ++i) {
            // a is the same channel one pixel to the left, b the byte above, c the byte
            // above-left; bytes left of the first pixel count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            // Filters 0 to 4 are None, Sub, Up, Average (floor of the mean) and Paeth; any f above
            // 4 also predicts with Paeth.
            const int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : PaethPredictor(a, b, c);
            // The difference wraps modulo 256 through the cast: a byte of 5 under a prediction of
            // 10 is stored as 251.
            filtered.push_back(static_cast<uint8_t>(row[i] - pred));
        }
    }
    // compressBound is zlib's worst-case output size; compress2 then sets zsize to the bytes it
    // wrote, and the buffer is cut to that.
    uLongf zsize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> z(zsize);
    compress2(z.data(), &zsize, filtered.data(), static_cast<uLong>(filtered.size()), 9);
    z.resize(zsize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint32_t w = static_cast<uint32_t>(s.width), h = static_cast<uint32_t>(s.height);
    Chunk(png, "IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
                        uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), uint8_t(s.depth), uint8_t(s.colourType), 0, 0,
                        uint8_t(s.interlace)});
    // An ancillary chunk type (lower-case first letter) with a broken CRC, placed right after
    // IHDR, so a reader must skip it rather than fail.
    if (s.badCrcUnknownChunk) Chunk(png, "tEXt", {'C', 'o', 'm', 0, 'x'}, true);
    if (!s.plte.empty()) Chunk(png, "PLTE", s.plte);
    if (!s.trns.empty()) Chunk(png, "tRNS", s.trns);
    // A piece of 0 means one IDAT for the whole stream. Otherwise, for example, a 10-byte stream
    // with pieces of 4 becomes IDATs of 4, 4 and 2 bytes.
    const size_t piece = s.idatPiece ? s.idatPiece : z.size();
    for (size_t at = 0; at < z.size(); at += piece)
        Chunk(png, "IDAT", std::vector<uint8_t>(z.begin() + at, z.begin() + std::min(z.size(), at + piece)));
    Chunk(png, "IEND", {});
    return png;
}

// Random rows whose first half is replaced by the ramp i/7 (seven equal bytes per step), so the
// filters meet both noise and runs. The same seed gives the same image.
PngSpec RandomImage(int colourType, int w, int h, uint32_t seed) {
    PngSpec s;
    s.width = w, s.height = h, s.colourType = colourType;
    s.raw = setuptest::RandomBytes(static_cast<size_t>(w * h * SourceBpp(colourType)), seed);
    // Smooth areas too, so the filters see runs.
    for (size_t i = 0; i < s.raw.size() / 2; ++i) s.raw[i] = static_cast<uint8_t>(i / 7);
    if (colourType == 3) {
        // A 48-entry palette with only 20 tRNS entries, so indices 20 and up have no alpha of
        // their own.
        s.plte = setuptest::RandomBytes(48 * 3, seed + 1);
        s.trns = setuptest::RandomBytes(20, seed + 2);
        // Index values run 0 to 51, so 48 to 51 fall past the palette.
        for (auto& b : s.raw) b %= 52;  // some indices past the 48 entries
    }
    return s;
}

// Our decoder through the setup build's loading front end: BGR or BGRA rows.
struct Decoded {
    bool ok = false;
    uint32_t error = 0;
    int width = 0, height = 0, bytesPerPixel = 0;
    std::vector<uint8_t> rows;  // tightly packed
};
// Decodes through XBitmap::LoadFromMemory after registering the setup decoders. On success it
// copies width*bytesPerPixel bytes of each row, so any padding at the end of a bitmap row is
// dropped; on failure only ok and error are set.
Decoded DecodeOurs(const std::vector<uint8_t>& png) {
    RegisterSetupImageDecoders();
    XBitmap bmp;
    XBitmapLoadOptions options;
    Decoded d;
    d.ok = bmp.LoadFromMemory(options, png.data(), png.size());
    d.error = bmp.error.code;
    if (!d.ok) return d;
    d.width = bmp.width, d.height = bmp.height, d.bytesPerPixel = bmp.bytesPerPixel;
    for (int y = 0; y < bmp.height; ++y) d.rows.insert(d.rows.end(), bmp.Row(y), bmp.Row(y) + bmp.width * bmp.bytesPerPixel);
    return d;
}

// Uses the libpng simplified API. The format is set after the header is read, so PNG_IMAGE_SIZE
// sizes the buffer for BGR or BGRA, the same channel order as DecodeOurs. A stride of 0 means
// tightly packed rows, and a null background leaves alpha in place. Failures show only as test
// failures.
std::vector<uint8_t> DecodeLibpng(const std::vector<uint8_t>& png, bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
    return out;
}

// The decoder core's code for a file (0 after a whole decode).
int CoreError(const std::vector<uint8_t>& png) {
    XMemoryReadStream stream(png.data(), static_cast<int64_t>(png.size()));
    XPngSimple dec;
    XBitmapLoadOptions options;
    // Runs XPngSimple without the front end: ReadHeader fills width, height and sourceBpp in
    // options, then Decode writes rows of width*bpp bytes into the buffer sized here. A failure in
    // either step returns GetError at once.
    if (!dec.ReadHeader(stream, options)) return dec.GetError();
    const int bpp = options.sourceBpp / 8;
    std::vector<uint8_t> pixels(static_cast<size_t>(options.width) * options.height * bpp);
    if (!dec.Decode(stream, options, pixels.data(), options.width * bpp, 0, bpp)) return dec.GetError();
    return 0;
}

// A single pixel under a zero row has a, b and c all 0, so every filter predicts 0 and the stored
// bytes equal the source. The test therefore checks that each filter byte is read and undone. The
// output is BGRA, so R 0x12 and B 0x56 trade places.
TEST(SetupPng, OneRgbaPixelUnderEachFilter) {
    for (int f = 0; f <= 4; ++f) {
        PngSpec s;
        s.raw = {0x12, 0x34, 0x56, 0x78};
        s.filter = f;
        const Decoded d = DecodeOurs(MakePng(s));
        ASSERT_TRUE(d.ok) << "filter " << f << " error " << std::hex << d.error;
        EXPECT_EQ(d.rows, (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x78})) << "filter " << f;
    }
}

// Pieces of 1 and 2 bytes split the zlib header and every later run across chunk boundaries; 149
// is an uneven larger split. Each must give the same rows as the single-IDAT file.
TEST(SetupPng, IdatSplitIntoOneByteChunksDecodesAlike) {
    PngSpec s = RandomImage(6, 37, 23, 11);
    const Decoded whole = DecodeOurs(MakePng(s));
    ASSERT_TRUE(whole.ok);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{5}, size_t{149}}) {
        s.idatPiece = piece;
        const Decoded split = DecodeOurs(MakePng(s));
        ASSERT_TRUE(split.ok) << piece;
        EXPECT_TRUE(split.rows == whole.rows) << piece;
    }
}

// The palette has four entries, with tRNS alpha for indices 0 and 1 only. Index 0 gives B,G,R
// 30,20,10 with alpha 0, and index 1 gives 60,50,40 with alpha 128. Indices 2 and 3 are opaque,
// and 4 and 255 (past the palette) come out opaque black. Filter 0 stores the indices unchanged.
TEST(SetupPng, PaletteWithShortTransparencyAndIndicesPastThePalette) {
    PngSpec s;
    s.width = 6, s.colourType = 3, s.filter = 0;
    s.plte = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // 4 entries
    s.trns = {0, 128};
    s.raw = {0, 1, 2, 3, 4, 255};
    Decoded d = DecodeOurs(MakePng(s));
    ASSERT_TRUE(d.ok);
    // Palette images decode to four bytes per pixel.
    EXPECT_EQ(d.bytesPerPixel, 4);
    EXPECT_EQ(d.rows, (std::vector<uint8_t>{30, 20, 10, 0, 60, 50, 40, 128, 90, 80, 70, 255, 120, 110, 100, 255,
                                            0, 0, 0, 255, 0, 0, 0, 255}));
    // Without tRNS every pixel is opaque.
    s.trns.clear();
    d = DecodeOurs(MakePng(s));
    ASSERT_TRUE(d.ok);
    for (size_t i = 3; i < d.rows.size(); i += 4) EXPECT_EQ(d.rows[i], 255);
}

TEST(SetupPng, MatchesLibpng) {
    // Palette rows with filters 1-4 are decoded too: they are valid PNG.
    uint32_t seed = 100;
    // Sizes include a single pixel and a 257-pixel row (1028 bytes for RGBA). Seeds run 101 to
    // 112, and those divisible by 3 (102, 105, 108, 111) split IDAT into 97-byte pieces. libpng is
    // asked for BGRA for RGBA and palette images, since the palette ones carry tRNS.
    for (int colourType : {2, 6, 3}) {
        for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 7}, std::pair{64, 33}, std::pair{257, 9}}) {
            PngSpec s = RandomImage(colourType, w, h, ++seed);
            s.idatPiece = (seed % 3) ? 0 : 97;
            const std::vector<uint8_t> png = MakePng(s);
            const Decoded ours = DecodeOurs(png);
            ASSERT_TRUE(ours.ok) << colourType << " " << w << "x" << h << std::hex << " " << ours.error;
            EXPECT_TRUE(ours.rows == DecodeLibpng(png, colourType != 2)) << colourType << " " << w << "x" << h;
        }
    }
}

TEST(SetupPng, ErrorCodes) {
    // Every case starts from a 16x16 RGBA file built from seed 5; with rebuilds that image after
    // one change to the spec.
    const std::vector<uint8_t> good = MakePng(RandomImage(6, 16, 16, 5));
    ASSERT_EQ(CoreError(good), 0);
    auto with = [](auto change) {
        PngSpec s = RandomImage(6, 16, 16, 5);
        change(s);
        return MakePng(s);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> png;
        int error;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> sig = good;
    sig[1] = 'Q';
    // Code 1: the second signature byte is changed.
    cases.push_back({"signature", sig, 1});
    std::vector<uint8_t> ihdr = good;
    // Bytes 16 to 28 are IHDR's data (after the 8-byte signature, 4-byte length and 4-byte type),
    // so byte 20 is the top byte of the height.
    ihdr[20] ^= 1;  // inside IHDR: its CRC no longer matches
    cases.push_back({"IHDR CRC", ihdr, 2});
    // Code 3 covers what the reader refuses: 16-bit depth, grey, interlacing, and a palette image
    // without PLTE (256 zero indices, one byte per pixel).
    cases.push_back({"16-bit", with([](PngSpec& s) { s.depth = 16; }), 3});
    cases.push_back({"grey", with([](PngSpec& s) { s.colourType = 0; }), 3});
    cases.push_back({"interlaced", with([](PngSpec& s) { s.interlace = 1; }), 3});
    cases.push_back({"palette without PLTE", with([](PngSpec& s) {
                         s.colourType = 3;
                         s.raw.resize(256);
                         for (auto& b : s.raw) b = 0;
                     }),
                     3});
    std::vector<uint8_t> idat = good;
    // The file ends with IEND's 12 bytes, preceded by the last IDAT's 4-byte CRC, so this byte
    // lies 16 bytes before that CRC, in the compressed data.
    idat[good.size() - 12 - 20] ^= 0x40;  // a byte of the IDAT data
    cases.push_back({"IDAT byte changed", idat, 5});
    // Dropping the last 12 bytes removes IEND, so the file ends right after the IDAT.
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 12), 4});
    // Every row carries filter byte 5.
    cases.push_back({"filter type 5", with([](PngSpec& s) { s.filter = 5; }), 6});
    {
        // A lying IDAT length fails at the end of the data, not in an allocation.
        std::vector<uint8_t> lie = good;
        // IHDR takes 25 bytes (4 length, 4 type, 13 data, 4 CRC), and the good file has nothing
        // between it and IDAT. So at is the top byte of the first IDAT length, which becomes
        // 0x7FFFFF followed by its old low byte, near 2 GiB.
        const size_t at = 8 + 25;  // after the signature and IHDR
        lie[at] = 0x7F, lie[at + 1] = 0xFF, lie[at + 2] = 0xFF;
        cases.push_back({"lying IDAT length", lie, 4});
    }
    {
        // A first IDAT of one byte cannot hold the zlib header.
        std::vector<uint8_t> png(good.begin(), good.begin() + 33);
        Chunk(png, "IDAT", {0x78});
        Chunk(png, "IEND", {});
        cases.push_back({"IDAT shorter than the zlib header", png, 4});
    }
    for (const Case& c : cases) EXPECT_EQ(CoreError(c.png), c.error) << c.what;
}

// A PNG of an IHDR with the size given, an unknown chunk of `filler` bytes
// and `idat` bytes of image data.
std::vector<uint8_t> DeclaredSizePng(uint32_t w, uint32_t h, size_t filler, size_t idat = 10) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Chunk(png, "IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24),
                        uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0});
    if (filler) Chunk(png, "zfIl", std::vector<uint8_t>(filler, 0));
    std::vector<uint8_t> z(idat, 0);
    z[0] = 0x78, z[1] = 0xDA;
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

TEST(SetupPng, SizesPastTheLimitsOrTheDataAreRefusedAtTheHeader) {
    // Refused by ReadHeader, so the front end allocates nothing for them.
    const size_t rowsOfFullLimit = (16384 * 4 + 1) * size_t{1024} / 1032 + 1;  // bytes that could hold 16384x1024
    // Code 7 is for a side past 16384 or more than 16777216 (4096*4096) pixels; 4097x4096 is
    // 16781312, so it is refused even with the filler. Code 4 is for files too small for the
    // declared rows. The first case is also far too small, yet it reports 7, not 4.
    struct Case {
        const char* what;
        std::vector<uint8_t> png;
        int error;  // 0: the header is accepted
    } cases[] = {
        {"67 bytes declaring 33554441x11", DeclaredSizePng(33554441, 11, 0), 7},
        {"a side past 16384", DeclaredSizePng(16385, 1, 100), 7},
        {"past 16 million pixels", DeclaredSizePng(4097, 4096, rowsOfFullLimit), 7},
        {"4096x4096 in 10 bytes", DeclaredSizePng(4096, 4096, 0), 4},
        {"at the limits with room for the rows", DeclaredSizePng(16384, 1024, rowsOfFullLimit), 0},
        {"a hundred bytes short of room for the rows", DeclaredSizePng(16384, 1024, rowsOfFullLimit - 100), 4},
    };
    for (const Case& c : cases) {
        XMemoryReadStream stream(c.png.data(), static_cast<int64_t>(c.png.size()));
        XPngSimple dec;
        XBitmapLoadOptions options;
        // ReadHeader returns true exactly when its code is 0.
        EXPECT_EQ(dec.ReadHeader(stream, options), c.error == 0) << c.what;
        EXPECT_EQ(dec.GetError(), c.error) << c.what;
    }
    // The same 67-byte file through the front end must fail with the decoder's code 7.
    const std::vector<uint8_t> reported = DeclaredSizePng(33554441, 11, 0);
    ASSERT_EQ(reported.size(), 67u);
    const Decoded d = DecodeOurs(reported);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, 7u);
}

TEST(SetupPng, UnknownChunkWithBadCrcIsSkipped) {
    // The tEXt chunk with a broken CRC must leave the rows as they are in the file without it.
    PngSpec s = RandomImage(2, 9, 4, 77);
    const Decoded plain = DecodeOurs(MakePng(s));
    s.badCrcUnknownChunk = true;
    const Decoded d = DecodeOurs(MakePng(s));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rows, plain.rows);
}

TEST(SetupPng, PngIsTheOnlyFormatWithADecoder) {
    RegisterSetupImageDecoders();
    // A GIF signature with a 1x1 size and zero padding. No setup decoder takes it, so the front
    // end reports XIMG_E_NODECODER.
    const uint8_t gif[32] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    XBitmap bmp;
    XBitmapLoadOptions options;
    EXPECT_FALSE(bmp.LoadFromMemory(options, gif, sizeof gif));
    EXPECT_EQ(bmp.error.code, XIMG_E_NODECODER);
    // A 24-bit target for an RGBA image is filled by the front end's conversion.
    const std::vector<uint8_t> png = MakePng(RandomImage(6, 5, 5, 3));
    XBitmapLoadOptions want24;
    want24.requestedBpp = 24;
    EXPECT_TRUE(bmp.LoadFromMemory(want24, png.data(), png.size())) << std::hex << bmp.error.code;
    EXPECT_EQ(bmp.bpp, 24u);
}

}  // namespace

namespace {

TEST(SetupPng, MutatedPngsEndInSuccessOrACode) {
    const std::vector<std::vector<uint8_t>> seeds = {MakePng(RandomImage(6, 8, 6, 1)), MakePng(RandomImage(3, 9, 5, 2)),
                                                     MakePng(RandomImage(2, 4, 4, 3))};
    // The mutations cycle through an RGBA, a palette and an RGB file, and the fixed mt19937 seed
    // makes every run mutate them alike.
    std::mt19937 r(5150);
    for (int i = 0; i < 4000; ++i) {
        const std::vector<uint8_t> png = setuptest::Mutate(seeds[static_cast<size_t>(i) % seeds.size()], r);
        XMemoryReadStream stream(png.data(), static_cast<int64_t>(png.size()));
        XPngSimple dec;
        XBitmapLoadOptions options;
        if (!dec.ReadHeader(stream, options)) {
            EXPECT_GE(dec.GetError(), 1);
            continue;
        }
        // The pixel block is the front end's: only sizes a skin image may have.
        if (static_cast<int64_t>(options.width) * options.height > (1 << 20)) continue;
        const int bpp = options.sourceBpp / 8;
        std::vector<uint8_t> pixels(static_cast<size_t>(options.width) * options.height * bpp);
        if (!dec.Decode(stream, options, pixels.data(), options.width * bpp, 0, bpp)) {
            EXPECT_GE(dec.GetError(), 1);
            EXPECT_LE(dec.GetError(), 7);
        }
    }
}

}  // namespace
