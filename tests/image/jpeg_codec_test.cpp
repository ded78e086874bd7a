// JPEG codec: round trips through libjpeg-turbo, scaled decodes, source
// formats, metadata segments, quality and sampling, and the error codes of
// damaged data and failing streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <jpeglib.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "foundation/XMemoryReadStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XLibJpeg.h"

namespace {

// Test double for the codecs' progress callback: it counts Progress calls and records each OnError
// code. Once the count passes cancelAt it sets the cancel flag, so cancelAt 2 lets calls one and
// two through and cancels on the third.
class ProgressSpy : public IXBitmapProgress {
public:
    void Progress(int64_t, int64_t, bool* cancel, int) override {
        ++calls;
        // The count is raised before the test, and cancelAt -1 never cancels. Once the flag is
        // set, every later call sets it again.
        if (cancelAt >= 0 && calls > cancelAt) *cancel = true;
    }
    // Each reported code is kept in order, so a test can require exactly one error, as the
    // cut-scan case does.
    void OnError(uint32_t code) override { errors.push_back(code); }
    int calls = 0;
    int cancelAt = -1;
    std::vector<uint32_t> errors;
};

// Smooth colours, so that a high-quality JPEG stays close to them.
XBitmap Gradient(int w, int h, uint32_t bpp) {
    // Channel 0 ramps with x, channel 1 with y and channel 2 stays at 128. At 32 bpp the fourth
    // byte gets 77, which JPEG does not store, so a decode gives back alpha 255 instead.
    XBitmap b;
    EXPECT_TRUE(b.CreateHeap(w, h, bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.Row(y) + x * b.bytesPerPixel;
            // The w > 1 guard keeps a one-pixel-wide image from dividing by zero. For w = 64, x =
            // 63 gives 255 and x = 32 gives 32 * 255 / 63 = 129.
            p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = 128;
            if (bpp == 32) p[3] = 77;
        }
    return b;
}

// Each call encodes with a fresh codec into a growing memory stream and copies the stream's bytes
// out. If encoding fails, the expectation prints the codec's last error code in hex.
std::vector<uint8_t> EncodeJpeg(XBitmap& bitmap, XBitmapEncodeOptions options = {}) {
    XLibJpeg codec;
    XMemoryWriteStream out;
    EXPECT_TRUE(codec.Encode(bitmap, out, options)) << std::hex << codec.LastError().code;
    return std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize());
}

std::vector<uint8_t> Segment(uint8_t marker, const std::string& payload) {
    // The big-endian length counts its own two bytes plus the payload, but not the FF marker pair.
    // So "abcd" gives 00 06, and an empty payload gives 00 02.
    std::vector<uint8_t> s = {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// Inserts segments right after SOI.
std::vector<uint8_t> WithSegments(const std::vector<uint8_t>& jpeg, const std::vector<std::vector<uint8_t>>& segments) {
    // Only the two SOI bytes come first, so the inserted segments land before the library's own
    // JFIF APP0.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Position of the first marker `m` (FF m) after SOI, or npos.
size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t m) {
    // The search starts at index 2 to skip SOI and returns the first FF m pair it meets.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == m) return i;
    return std::string::npos;
}

// Each side uses its own bytesPerPixel, so a 24-bpp and a 32-bpp bitmap can be compared over their
// first `bytes` channels. The loop bounds come from a alone.
int MaxDifference(const XBitmap& a, const XBitmap& b, int bytes) {
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < bytes; ++c) {
                int d = std::abs(a.Row(y)[x * a.bytesPerPixel + c] - b.Row(y)[x * b.bytesPerPixel + c]);
                if (d > worst) worst = d;
            }
    return worst;
}

// Files the codec does not write itself: greyscale and Adobe CMYK.
std::vector<uint8_t> LibraryJpeg(int w, int h, J_COLOR_SPACE space, int components, const uint8_t* pixel) {
    // jpeg_mem_dest allocates the output buffer and fills mem and size only as compression
    // proceeds. That is why the copy waits until after jpeg_finish_compress, and the buffer is
    // released with free once the compressor is destroyed.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = components;
    c.in_color_space = space;
    // in_color_space must be set before jpeg_set_defaults, which picks the file's colour space
    // from it. For JCS_CMYK that includes the Adobe marker.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * components);
    // Every column holds the same pixel and the same row is written h times, so the image is flat.
    for (int x = 0; x < w; ++x) memcpy(&row[x * components], pixel, components);
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

}  // namespace

// Quality 95 keeps the first three channels within 6 levels of the gradient. Alpha is left out of
// the comparison because JPEG carries none.
TEST(JpegCodec, RoundTripStaysCloseAt24And32Bpp) {
    for (uint32_t bpp : {24u, 32u}) {
        SCOPED_TRACE(bpp);
        XBitmap source = Gradient(64, 48, bpp);
        XBitmapEncodeOptions enc;
        enc.quality = 95;
        enc.subsampling = 1;
        auto file = EncodeJpeg(source, enc);
        XBitmap decoded;
        XBitmapLoadOptions o;
        o.requestedBpp = static_cast<int32_t>(bpp);
        ASSERT_TRUE(decoded.LoadFromMemory(o, file.data(), file.size())) << std::hex << decoded.error.code;
        EXPECT_FALSE(o.convertedThroughTemporary);  // the codec delivers 32 bpp itself
        ASSERT_EQ(decoded.bpp, bpp);
        ASSERT_EQ(decoded.width, 64);
        EXPECT_LE(MaxDifference(source, decoded, 3), 6);
        // The top byte of GetPixel is alpha. It must be 255 even though the source held 77.
        if (bpp == 32) { EXPECT_EQ(decoded.GetPixel(10, 10) >> 24, 255u); }
    }
}

// Scaled sizes are ceil(size / denominator): 1001 / 8 = 125.1 gives 126, and 999 / 8 = 124.9 gives
// 125. sizeDiffers is set only when the denominator is above 1. The x ramp reaches about 127 in
// the middle column.
TEST(JpegCodec, ScaledLoadsGiveCeilingSizes) {
    XBitmap source = Gradient(1001, 999, 24);
    auto file = EncodeJpeg(source);
    struct Case {
        int32_t denominator;
        int32_t width, height;
    } cases[] = {{1, 1001, 999}, {2, 501, 500}, {4, 251, 250}, {8, 126, 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.denominator);
        XBitmap decoded;
        XBitmapLoadOptions o;
        o.scaleDenominator = c.denominator;
        ASSERT_TRUE(decoded.LoadFromMemory(o, file.data(), file.size()));
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(o.sizeDiffers, c.denominator > 1);
        // The middle of the scaled image still shows the middle colours.
        const uint8_t* mid = decoded.Row(c.height / 2) + (c.width / 2) * 3;
        EXPECT_NEAR(mid[0], 127, 6);
        EXPECT_NEAR(mid[1], 127, 6);
    }
}

// The buffer is the ceil-sized image plus 64 spare bytes, all preset to 0xCD. Decode has to fail
// with XJPEG_E_START and change none of them.
TEST(JpegCodec, ScaleTheLibraryRoundsDifferentlyNeverWritesPastTheBuffer) {
    // libjpeg maps 1/3 to 3/8 and 1/16 to 1/8: both give more rows and columns
    // than the ceil(size / scale) buffer the front end makes.
    XBitmap source = Gradient(96, 80, 24);
    auto file = EncodeJpeg(source);
    for (int32_t denominator : {3, 16}) {
        SCOPED_TRACE(denominator);
        XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
        XLibJpeg codec;
        XBitmapLoadOptions o;
        ASSERT_TRUE(codec.Open(stream, o));
        // The denominator is set after Open, so Decode picks it up at decode time.
        o.scaleDenominator = denominator;
        // For denominator 3: w = ceil(96 / 3) = 32 and h = ceil(80 / 3) = 27. That gives a stride
        // of 96 and a buffer of 96 * 27 + 64 = 2656 bytes.
        const int32_t w = (96 + denominator - 1) / denominator, h = (80 + denominator - 1) / denominator;
        const int32_t stride = w * 3;
        std::vector<uint8_t> buffer(static_cast<size_t>(stride) * h + 64, 0xCD);
        EXPECT_FALSE(codec.Decode(stream, o, buffer.data(), stride, 0, 3));
        EXPECT_EQ(codec.LastError().code, XJPEG_E_START);
        for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCD) << i;
    }
    // Through the front end the same request fails cleanly as well.
    XBitmap decoded;
    XBitmapLoadOptions o;
    o.scaleDenominator = 3;
    EXPECT_FALSE(decoded.LoadFromMemory(o, file.data(), file.size()));
    EXPECT_EQ(decoded.error.code, XJPEG_E_START);
}

TEST(JpegCodec, SourceFormatsFromColourSpaceAndSampling) {
    XBitmap source = Gradient(32, 32, 24);
    // Each call re-encodes the same 32 x 32 gradient with the given quality and subsampling, where
    // 0 means automatic.
    auto encoded = [&](int quality, int subsampling) {
        XBitmapEncodeOptions e;
        e.quality = quality;
        e.subsampling = subsampling;
        return EncodeJpeg(source, e);
    };
    const uint8_t grey = 200;
    const uint8_t cmyk[4] = {200, 100, 50, 255};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int32_t format;
    } cases[] = {
        {"quality 75 automatic: 4:4:4", encoded(75, 0), 38},
        {"quality 74 automatic: 4:2:0", encoded(74, 0), 40},
        {"4:2:2", encoded(90, 2), 39},
        {"4:2:0", encoded(90, 3), 40},
        {"greyscale", LibraryJpeg(16, 16, JCS_GRAYSCALE, 1, &grey), 63},
        {"Adobe CMYK", LibraryJpeg(16, 16, JCS_CMYK, 4, cmyk), 31},
    };
    // Quality 75 and 74 straddle the automatic choice: 75 still gives format 38 (4:4:4) and 74
    // switches to 40 (4:2:0). Every case reports a source depth of 24, including grey and CMYK.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap decoded;
        XBitmapLoadOptions o;
        ASSERT_TRUE(decoded.LoadFromMemory(o, c.file.data(), c.file.size())) << std::hex << decoded.error.code;
        EXPECT_EQ(o.sourcePixelFormat, c.format);
        EXPECT_EQ(o.sourceBpp, 24);
    }
    // Grey and CMYK arrive as BGR.
    XBitmap g;
    // Grey is expanded to three equal channels, so byte 0 (blue) and byte 2 (red) both come out
    // near 200.
    XBitmapLoadOptions go;
    ASSERT_TRUE(g.LoadFromMemory(go, cases[4].file.data(), cases[4].file.size()));
    EXPECT_NEAR(g.Row(3)[0], 200, 2);
    EXPECT_NEAR(g.Row(3)[2], 200, 2);
    XBitmap k;
    XBitmapLoadOptions ko;
    ko.requestedBpp = 32;
    ASSERT_TRUE(k.LoadFromMemory(ko, cases[5].file.data(), cases[5].file.size()));
    // Each expectation is the CMYK component scaled by 255 / 256 in integer arithmetic: 50 gives
    // 49, 100 gives 99 and 200 gives 199. The fourth component, 255, leaves the scale at full.
    EXPECT_NEAR(k.Row(3)[0], 50 * 255 / 256, 3);   // blue from Y
    EXPECT_NEAR(k.Row(3)[1], 100 * 255 / 256, 3);  // green from M
    EXPECT_NEAR(k.Row(3)[2], 200 * 255 / 256, 3);  // red from C
    EXPECT_EQ(k.Row(3)[3], 255);
}

// The expected values follow libjpeg's quality scaling: 5000 / q below 50 and 200 - 2q from 50 up.
// Quality 0 gives the same as 1 (5000), 25 gives 200, 75 gives 50, and 150 gives the result for
// 100, which is 0.
TEST(JpegCodec, QualityScalesTheStandardTables) {
    EXPECT_EQ(XLibJpeg::QualityScale(0), 5000);
    EXPECT_EQ(XLibJpeg::QualityScale(1), 5000);
    EXPECT_EQ(XLibJpeg::QualityScale(25), 200);
    EXPECT_EQ(XLibJpeg::QualityScale(75), 50);
    EXPECT_EQ(XLibJpeg::QualityScale(150), 0);
    // Quality 150 writes the tables of quality 100: every entry 1.
    XBitmap source = Gradient(8, 8, 24);
    XBitmapEncodeOptions e;
    e.quality = 150;
    auto file = EncodeJpeg(source, e);
    size_t dqt = FindMarker(file, 0xDB);
    ASSERT_NE(dqt, std::string::npos);
    // After FF DB come two length bytes and one precision/table-id byte, so the 64 entries start
    // at dqt + 5. Only the first table is checked.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(file[dqt + 5 + i], 1) << i;
}

TEST(JpegCodec, MetadataSegmentsReachTheOptions) {
    XBitmap source = Gradient(16, 16, 24);
    auto plain = EncodeJpeg(source);
    const std::string xmpId = "http://ns.adobe.com/xap/1.0/";
    // The explicit length of 14 keeps the embedded NUL bytes, which the literal alone would cut
    // off at the first one.
    const std::string exif = std::string("Exif\0\0MM\0*\0\0\0\x08", 14);
    // Of the two comments, the later one ends up in o.comment. The XMP payload is the namespace
    // id, a NUL, then the packet, and only the packet text reaches o.xmp. The 6-byte "abcd" APP1
    // sets nothing.
    auto file = WithSegments(plain, {Segment(0xFE, "first"), Segment(0xFE, "second"), Segment(0xE1, exif),
                                     Segment(0xE1, xmpId + std::string(1, '\0') + "<x:xmpmeta/>"),
                                     Segment(0xE1, "abcd")});
    XBitmap decoded;
    XBitmapLoadOptions o;
    o.wantRawExif = o.wantExif = o.wantXmp = true;
    ASSERT_TRUE(decoded.LoadFromMemory(o, file.data(), file.size())) << std::hex << decoded.error.code;
    EXPECT_EQ(o.comment, L"second");
    ASSERT_TRUE(o.rawExif);
    EXPECT_EQ(std::string(o.rawExif->begin(), o.rawExif->end()), exif);
    EXPECT_TRUE(o.exif);
    ASSERT_TRUE(o.xmp);
    EXPECT_EQ(*o.xmp, "<x:xmpmeta/>");
}

TEST(JpegCodec, ShortXmpAndApp1SegmentsAreIgnored) {
    XBitmap source = Gradient(16, 16, 24);
    auto plain = EncodeJpeg(source);
    const std::string xmpId = "http://ns.adobe.com/xap/1.0/";
    struct Case {
        const char* what;
        std::string payload;
    } cases[] = {
        {"APP1 of length 6", "abcd"},
        {"APP1 of length 2", ""},
        {"XMP id cut short", xmpId.substr(0, 20)},
        {"XMP id without text", xmpId + std::string(1, '\0')},
    };
    // None of these APP1 payloads may set xmp or rawExif: a 4-byte and an empty body, a namespace
    // id cut to 20 characters, and an id followed only by its NUL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = WithSegments(plain, {Segment(0xE1, c.payload)});
        XBitmap decoded;
        XBitmapLoadOptions o;
        o.wantXmp = o.wantRawExif = true;
        ASSERT_TRUE(decoded.LoadFromMemory(o, file.data(), file.size())) << std::hex << decoded.error.code;
        EXPECT_FALSE(o.xmp);
        EXPECT_FALSE(o.rawExif);
    }
}

TEST(JpegCodec, DensityOnlyFromJfifDotsPerInch) {
    XBitmap source = Gradient(16, 16, 24);
    auto file = EncodeJpeg(source);
    // JFIF APP0 layout: length at bytes 4 and 5, "JFIF\0" at 6 to 10, version at 11 and 12, units
    // at 13, then the X and Y density as big-endian 16-bit values at 14 to 17.
    ASSERT_EQ(file[3], 0xE0);  // the library's JFIF segment follows SOI
    XBitmap decoded;
    XBitmapLoadOptions unknown;
    unknown.dpiX = unknown.dpiY = -1;
    ASSERT_TRUE(decoded.LoadFromMemory(unknown, file.data(), file.size()));
    EXPECT_EQ(unknown.dpiX, 0);  // Close() cleared the results; unit 0 set nothing
    // Unit 1 (dots per inch), 300 x 300.
    file[13] = 1;
    // 0x012C is 300, written for both X and Y.
    file[14] = 0x01, file[15] = 0x2C, file[16] = 0x01, file[17] = 0x2C;
    XBitmapLoadOptions dpi;
    // OpenImage alone is enough to read the density, since it comes from the header.
    XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(decoded.OpenImage(stream, dpi));
    EXPECT_EQ(dpi.dpiX, 300);
    EXPECT_EQ(dpi.dpiY, 300);
}

TEST(JpegCodec, EncodeWritesExifAndCommentSegments) {
    XBitmap source = Gradient(16, 16, 32);
    XBitmapEncodeOptions e;
    e.comment = L"abc";
    e.exif = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0});
    auto file = EncodeJpeg(source, e);
    size_t com = FindMarker(file, 0xFE);
    ASSERT_NE(com, std::string::npos);
    // Only the low length byte is checked because both lengths are below 256. COM is 3 characters
    // + 2 = 5, and APP1 is 10 Exif bytes + 2 = 12.
    EXPECT_EQ(file[com + 3], 5);
    EXPECT_EQ(std::string(file.begin() + com + 4, file.begin() + com + 7), "abc");
    size_t app1 = FindMarker(file, 0xE1);
    ASSERT_NE(app1, std::string::npos);
    EXPECT_EQ(file[app1 + 3], 12);

    e.comment.clear();
    e.exif.reset();
    // With the comment cleared and the Exif reset, no COM segment is written.
    auto bare = EncodeJpeg(source, e);
    EXPECT_EQ(FindMarker(bare, 0xFE), std::string::npos);
}

TEST(JpegCodec, DamagedDataGivesTheCodecsCodes) {
    XBitmap source = Gradient(64, 64, 24);
    auto good = EncodeJpeg(source);
    size_t sos = FindMarker(good, 0xDA);
    ASSERT_NE(sos, std::string::npos);

    // Cut inside the scan: decoded, the rest filled, error 0xBAD20011 reported.
    {
        // The cut leaves 40 bytes from the SOS marker on. The load still succeeds at full width
        // and reports XJPEG_E_TRUNCATED once through the progress object, not through
        // decoded.error.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(sos + 40));
        XBitmap decoded;
        XBitmapLoadOptions o;
        auto spy = std::make_shared<ProgressSpy>();
        o.progress = spy;
        ASSERT_TRUE(decoded.LoadFromMemory(o, cut.data(), cut.size()));
        EXPECT_EQ(decoded.width, 64);
        EXPECT_THAT(spy->errors, ::testing::ElementsAre(XJPEG_E_TRUNCATED));
    }
    std::vector<uint8_t> unsupported = good;
    size_t sof = FindMarker(unsupported, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    // sof + 1 is the marker code byte, so SOF0 becomes SOF3.
    unsupported[sof + 1] = 0xC3;  // lossless process
    // This is SOI followed by a lone FF, then filler up to 64 bytes. The case table expects the
    // library's own failure code for it.
    std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF};
    garbage.resize(64, 0x11);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t code;
    } cases[] = {
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(sos - 10)),
         XJPEG_E_HEADER},
        {"unsupported process", unsupported, XJPEG_E_UNSUPPORTED},
        {"garbage after SOI", garbage, XJPEG_E_LIBRARY},
    };
    // The header cut ends 10 bytes before SOS. Each case must fail the load and leave its own code
    // in decoded.error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap decoded;
        XBitmapLoadOptions o;
        EXPECT_FALSE(decoded.LoadFromMemory(o, c.file.data(), c.file.size()));
        EXPECT_EQ(decoded.error.code, c.code);
    }

    // Decode asks for a depth the codec lacks; a second Decode after the end.
    XMemoryReadStream stream(good.data(), static_cast<int64_t>(good.size()));
    XLibJpeg codec;
    XBitmapLoadOptions o;
    ASSERT_TRUE(codec.Open(stream, o));
    std::vector<uint8_t> px(64 * 64 * 8);
    // An 8-byte depth is refused with XJPEG_E_BPP, but the open decode survives: the next 3-byte
    // Decode reads the whole image. A further Decode after that fails with XJPEG_E_LIBRARY.
    EXPECT_FALSE(codec.Decode(stream, o, px.data(), 64 * 8, 0, 8));
    EXPECT_EQ(codec.LastError().code, XJPEG_E_BPP);
    EXPECT_TRUE(codec.Decode(stream, o, px.data(), 64 * 3, 0, 3));
    EXPECT_FALSE(codec.Decode(stream, o, px.data(), 64 * 3, 0, 3));
    EXPECT_EQ(codec.LastError().code, XJPEG_E_LIBRARY);
}

TEST(JpegCodec, EncodeFailuresAndCancel) {
    XBitmap source = Gradient(200, 200, 24);
    XLibJpeg codec;
    XBitmapEncodeOptions e;
    XMemoryWriteStream small(1000);
    // The stream built with 1000 cannot take the 200 x 200 file, and the failed write surfaces as
    // XJPEG_E_WRITE. The same codec is reused throughout, and LastError reflects only the latest
    // call.
    EXPECT_FALSE(codec.Encode(source, small, e));
    EXPECT_EQ(codec.LastError().code, XJPEG_E_WRITE);

    auto spy = std::make_shared<ProgressSpy>();
    // The fourth Progress call sets cancel, and encoding stops with XJPEG_E_CANCELLED.
    spy->cancelAt = 3;
    e.progress = spy;
    XMemoryWriteStream out;
    EXPECT_FALSE(codec.Encode(source, out, e));
    EXPECT_EQ(codec.LastError().code, XJPEG_E_CANCELLED);

    XBitmap deep;
    ASSERT_TRUE(deep.CreateHeap(2, 2, 64));
    // The depth and argument checks come out with their own codes even while the cancelling spy is
    // still attached to e.
    EXPECT_FALSE(codec.Encode(deep, out, e));
    EXPECT_EQ(codec.LastError().code, XJPEG_E_DEPTH);
    XBitmap empty;
    EXPECT_FALSE(codec.Encode(empty, out, e));
    EXPECT_EQ(codec.LastError().code, XJPEG_E_ARGS);
}

TEST(JpegCodec, DecodeProgressCanCancel) {
    XBitmap source = Gradient(64, 300, 24);
    auto file = EncodeJpeg(source);
    XBitmap decoded;
    XBitmapLoadOptions o;
    auto spy = std::make_shared<ProgressSpy>();
    // Three calls in all means the codec stops on the call that set the flag and makes no further
    // Progress call.
    spy->cancelAt = 2;
    o.progress = spy;
    EXPECT_FALSE(decoded.LoadFromMemory(o, file.data(), file.size()));
    EXPECT_EQ(decoded.error.code, XJPEG_E_CANCELLED);
    EXPECT_EQ(spy->calls, 3);  // rows 0, 10 and 20 (every max(10, 300 / 100) rows)
}
