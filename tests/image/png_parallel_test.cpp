// PNG image data written in blocks on the thread pool: the filter choice
// matches libpng's own row by row, the joined zlib stream inflates to the
// filtered rows at every level and block count, and files written by the
// codec decode to the same pixels and are no larger than one-thread libpng's.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "LibpngReference.h"
#include "PngTestChunks.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodec.h"
#include "image/XLibPng.h"
#include "image/XPngParallel.h"

using namespace pngtest;

namespace {

// Flat areas, gradients, a noisy photo-like region and pure noise, so that
// every one of the five filters wins some rows.
XBitmap MakePicture(int w, int h, uint32_t bpp) {
    // Rows cycle through five 16-row bands chosen by y / 16 % 5; the fourth band is a sine pattern
    // with up to ±3 of noise. Only bytesPerPixel bytes are copied, so the alpha in v[3] counts
    // only at 32 bpp, where it is random in the noise band and 255 - x % 3 elsewhere.
    XBitmap b;
    EXPECT_TRUE(b.CreateHeap(w, h, bpp));
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = b.Row(y);
        for (int x = 0; x < w; ++x, p += b.bytesPerPixel) {
            const int band = (y / 16) % 5;
            uint8_t v[4];
            switch (band) {
            case 0: v[0] = 240, v[1] = 240, v[2] = 235; break;                                         // flat
            case 1: v[0] = uint8_t(x), v[1] = uint8_t(x * 2), v[2] = uint8_t(x / 3); break;             // across
            case 2: v[0] = uint8_t(y * 3), v[1] = uint8_t(y + x / 64), v[2] = uint8_t(y * 5); break;   // down
            case 3: {
                const double s = 120 + 80 * std::sin(x * 0.05) * std::cos(y * 0.07);
                for (int c = 0; c < 3; ++c) v[c] = uint8_t(s + c * 20 + int(rng() % 7) - 3);
                break;
            }
            default: v[0] = uint8_t(rng()), v[1] = uint8_t(rng()), v[2] = uint8_t(rng()); break;       // noise
            }
            v[3] = uint8_t(band == 4 ? rng() : 255 - (x % 3));
            memcpy(p, v, b.bytesPerPixel);
        }
    }
    return b;
}


// Inflates a whole zlib stream, doubling the output buffer whenever it is full, until inflate
// stops returning Z_OK. The result must reach the stream's end and use every input byte.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out(1 << 16);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.total_out == out.size()) out.resize(out.size() * 2);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
    }
    EXPECT_EQ(rc, Z_STREAM_END) << "the zlib stream (and its Adler-32) must be whole";
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Concatenates the data of every IDAT chunk in file order. Together they form one zlib stream.
std::vector<uint8_t> IdatStream(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> stream;
    for (const Chunk& c : ListChunks(file))
        if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
    return stream;
}

// Joins the pieces in zlib's layout: the two header bytes, the blocks in order, then the four
// trailer bytes.
std::vector<uint8_t> Joined(const xpngpar::ZlibPieces& pieces) {
    std::vector<uint8_t> stream(pieces.header, pieces.header + 2);
    for (const auto& block : pieces.blocks) stream.insert(stream.end(), block.begin(), block.end());
    stream.insert(stream.end(), pieces.trailer, pieces.trailer + 4);
    return stream;
}

// Filters every row with the block writer's filter code into a buffer of FilteredSize bytes. The
// tests below read that buffer as rows of one filter byte plus width * bytesPerPixel bytes.
std::vector<uint8_t> Filtered(XBitmap& b) {
    XBitmapAutoPtr<unsigned char*> rows = MakeRowTable(b.pixels, b.stride, b.height);
    std::vector<uint8_t> out(xpngpar::FilteredSize(b.width, b.height, b.bytesPerPixel));
    EXPECT_TRUE(xpngpar::FilterRows(rows.get(), b.width, b.height, b.bytesPerPixel, true, out.data()));
    return out;
}

// Encodes through the codec at the given zlib level, which WantsBlocks also weighs when choosing
// between the plain path and the block path.
std::vector<uint8_t> EncodeWithCodec(XBitmap& b, int level) {
    XLibPng codec;
    XMemoryWriteStream out;
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    options.pngCompression = level;
    EXPECT_TRUE(codec.Encode(b, out, options)) << std::hex << codec.LastError().code;
    return std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize());
}

// Decodes with libpng itself (no codec code) into BGR(A) rows.
bool SamePixelsAsDecoded(XBitmap& b, const std::vector<uint8_t>& file) {
    // Decoding with row stride 0 lays the rows out packed, so row y starts at y * width *
    // bytesPerPixel, as the compare loop expects.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = b.bpp == 32 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    if (static_cast<int>(image.width) != b.width || static_cast<int>(image.height) != b.height) return false;
    const size_t row = static_cast<size_t>(b.width) * b.bytesPerPixel;
    for (int y = 0; y < b.height; ++y)
        if (memcmp(pixels.data() + y * row, b.Row(y), row) != 0) return false;
    return true;
}

}  // namespace

TEST(PngParallel, FilterChoiceMatchesLibpngRowByRow) {
    for (uint32_t bpp : {24u, 32u}) {
        SCOPED_TRACE(bpp);
        XBitmap b = MakePicture(301, 170, bpp);
        const std::vector<uint8_t> ours = Filtered(b);
        // libpng at level 6 gives the reference filter bytes for each row. Both buffers must match
        // exactly, filter byte included, and each of the five filters must be chosen at least
        // once.
        const std::vector<uint8_t> theirs = Inflate(IdatStream(LibpngFile(b, 6)));
        ASSERT_EQ(ours.size(), theirs.size());
        const size_t row = 1 + static_cast<size_t>(b.width) * b.bytesPerPixel;
        int used[5] = {};
        for (int y = 0; y < b.height; ++y) {
            ASSERT_EQ(0, memcmp(ours.data() + y * row, theirs.data() + y * row, row))
                << "row " << y << " filter " << int(ours[y * row]) << " libpng " << int(theirs[y * row]);
            ++used[ours[y * row]];
        }
        for (int f = 0; f < 5; ++f) EXPECT_GT(used[f], 0) << "filter " << f << " never chosen";
    }
}

TEST(PngParallel, BlocksJoinIntoOneStreamAtEveryLevel) {
    XBitmap b = MakePicture(200, 120, 24);
    const std::vector<uint8_t> data = Filtered(b);
    struct Case {
        int level;
        size_t blockSize;
    } cases[] = {{9, data.size() * 2}, {9, 1000}, {9, 40000}, {1, 5000}, {0, 3000}, {0, data.size()}, {-1, 7777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " block " << c.blockSize);
        xpngpar::ZlibPieces pieces;
        ASSERT_TRUE(xpngpar::DeflateBlocks(data.data(), data.size(), c.level, c.blockSize, pieces));
        EXPECT_EQ(pieces.blocks.size(), (data.size() + c.blockSize - 1) / c.blockSize);
        EXPECT_EQ(Inflate(Joined(pieces)), data);
        // zlib's own header for the level: check bits and the level flags.
        const unsigned header = pieces.header[0] << 8 | pieces.header[1];
        EXPECT_EQ(header % 31, 0u);
        const int expectedFlags = c.level == -1 ? 2 : c.level < 2 ? 0 : c.level < 6 ? 1 : c.level == 6 ? 2 : 3;
        EXPECT_EQ(pieces.header[1] >> 6, expectedFlags);
    }
    xpngpar::ZlibPieces pieces;
    // Level 10 is outside zlib's range, so the call must fail.
    EXPECT_FALSE(xpngpar::DeflateBlocks(data.data(), data.size(), 10, 1000, pieces));
}

TEST(PngParallel, CodecFilesKeepPixelsAndAreNoLargerThanLibpng) {
    // 24 bpp: 2.3 MB of rows, 32 bpp: 3.1 MB, both well past the block
    // threshold; levels 1 and 9 (the program's default).
    for (uint32_t bpp : {24u, 32u}) {
        // Both depths must take the block path, so the file differs from libpng's bytes, while its
        // inflated data, the filtered rows, is identical.
        XBitmap b = MakePicture(1000, 780, bpp);
        ASSERT_TRUE(xpngpar::WantsBlocks(b.width, b.height, b.bytesPerPixel, 9));
        for (int level : {1, 9}) {
            SCOPED_TRACE(testing::Message() << bpp << " bpp, level " << level);
            const std::vector<uint8_t> file = EncodeWithCodec(b, level);
            const std::vector<uint8_t> reference = LibpngFile(b, level);
            EXPECT_TRUE(SamePixelsAsDecoded(b, file));
            EXPECT_LE(file.size(), reference.size());
            // Same filtered rows as libpng, in a stream of the codec's own.
            EXPECT_EQ(Inflate(IdatStream(file)), Inflate(IdatStream(reference)));
            EXPECT_NE(file, reference);
        }
    }
}

// The first three cases stay on libpng's plain writer, even with a single pixel or at level 0. The
// last three take blocks, including level 0 stored data.
TEST(PngParallel, LevelZeroAndSmallPicturesRoundTrip) {
    struct Case {
        int w, h;
        uint32_t bpp;
        int level;
        bool blocks;
    } cases[] = {{1, 1, 24, 9, false},      {37, 5, 32, 0, false},   {400, 600, 24, 9, false},
                 {1000, 780, 24, 0, true}, {700, 400, 32, 1, true}, {2, 160000, 24, 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.bpp << " bpp, level " << c.level);
        XBitmap b = MakePicture(c.w, c.h, c.bpp);
        // WantsBlocks decides from size and level. 400 x 600 at 24 bpp stays plain, while 2 x
        // 160000 at 24 bpp (960,000 pixel bytes) and 700 x 400 at 32 bpp go to blocks.
        EXPECT_EQ(xpngpar::WantsBlocks(c.w, c.h, b.bytesPerPixel, c.level), c.blocks);
        const std::vector<uint8_t> file = EncodeWithCodec(b, c.level);
        EXPECT_TRUE(SamePixelsAsDecoded(b, file));
        // The plain path is libpng's own writing, byte for byte; the blocks
        // go out in IDAT chunks of 1 MiB but the last.
        if (!c.blocks) {
            EXPECT_EQ(file, LibpngFile(b, c.level));
        } else {
            std::vector<size_t> sizes;
            for (const Chunk& chunk : ListChunks(file))
                if (chunk.type == "IDAT") sizes.push_back(chunk.data.size());
            ASSERT_FALSE(sizes.empty());
            // Every IDAT but the last holds exactly 1 MiB, and the last holds at most that.
            for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], size_t{1} << 20);
            EXPECT_LE(sizes.back(), size_t{1} << 20);
        }
    }
}

TEST(PngParallel, MetadataChunksAndWriteFailureStay) {
    XBitmap b = MakePicture(1000, 780, 24);
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    // A non-ASCII comment and an EXIF buffer go through the block path together.
    options.comment = L"caf\u00e9";
    std::vector<uint8_t> exif = Bytes(std::string("Exif\0\0MM\0\x2a", 10));
    options.exif = std::make_shared<std::vector<uint8_t>>(exif);
    XLibPng codec;
    XMemoryWriteStream out;
    ASSERT_TRUE(codec.Encode(b, out, options));
    std::vector<uint8_t> file(out.Data(), out.Data() + out.GetSize());
    std::vector<std::string> order;
    // Only changes of chunk type are recorded, so a run of IDAT chunks counts once. The metadata
    // must come before the image data, in this order.
    for (const Chunk& c : ListChunks(file))
        if (order.empty() || order.back() != c.type) order.push_back(c.type);
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "eXIf", "iTXt", "IDAT", "IEND"}));
    EXPECT_TRUE(SamePixelsAsDecoded(b, file));

    // The stream fills up in the middle of the image data.
    XMemoryWriteStream small(static_cast<int64_t>(file.size() / 2));
    // The writes before the limit succeed, and the failure must still surface from Encode as
    // XPNG_E_WRITE.
    EXPECT_FALSE(codec.Encode(b, small, options));
    EXPECT_EQ(codec.LastError().code, XPNG_E_WRITE);
}
