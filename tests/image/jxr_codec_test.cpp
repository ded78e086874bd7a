// JPEG XR codec: real round trips through jxrlib (8-bit BGRA, half and full
// float scRGB), source formats written straight with the library (RGB, grey,
// fixed point, 10-bit), the depth each can be loaded at, scaled loads,
// saving by type, and malformed files.
#include <gtest/gtest.h>
#include <windows.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "foundation/XMemoryReadStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "image/JxrRows.h"
#include "image/JxrStreams.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XLibJxr.h"
#include "tests/support/TestSupport.h"

#include <JXRGlue.h>
#include "image/XHalfFloat.h"
#undef min
#undef max

namespace {

using Bytes = std::vector<uint8_t>;

float PixelFloat(const XBitmap& b, int x, int y, int c) {
    float v;
    std::memcpy(&v, b.Row(y) + x * 16 + c * 4, 4);
    return v;
}

uint16_t PixelHalf(const XBitmap& b, int x, int y, int c) {
    uint16_t v;
    std::memcpy(&v, b.Row(y) + x * 8 + c * 2, 2);
    return v;
}

// Smooth 8-bit colours with an alpha ramp.
void MakeBgra(XBitmap& b, int w, int h) {
    ASSERT_TRUE(b.CreateHeap(w, h, 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.Row(y) + x * 4;
            p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 128;
            p[3] = static_cast<uint8_t>((x + y) * 255 / (w + h - 2));
        }
}

// Linear scRGB from 0 to 4 (320 nits) across the image, alpha 1.
float ScRgbValue(int x, int y, int c, int w, int h) {
    const float fx = static_cast<float>(x) / (w - 1), fy = static_cast<float>(y) / (h - 1);
    return c == 0 ? 4.0f * fx : c == 1 ? 4.0f * fy : c == 2 ? 2.0f * (fx + fy) / 2 : 1.0f;
}

void MakeHalf(XBitmap& b, int w, int h) {
    ASSERT_TRUE(b.CreateHeap(w, h, 64));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const uint16_t v = FloatToHalf(ScRgbValue(x, y, c, w, h));
                std::memcpy(b.Row(y) + x * 8 + c * 2, &v, 2);
            }
}

void MakeFloat(XBitmap& b, int w, int h) {
    ASSERT_TRUE(b.CreateHeap(w, h, 128));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float v = ScRgbValue(x, y, c, w, h);
                std::memcpy(b.Row(y) + x * 16 + c * 4, &v, 4);
            }
}

Bytes EncodeJxr(XBitmap& bitmap, int quantIndex = 40) {
    XLibJxr codec;
    XBitmapEncodeOptions options;
    options.format = XIMG_JXR;
    options.jxrQuantIndex = quantIndex;
    XMemoryWriteStream out;
    EXPECT_TRUE(codec.Encode(bitmap, out, options)) << std::hex << codec.LastError().code;
    return out.Data() ? Bytes(out.Data(), out.Data() + out.GetSize()) : Bytes();
}

// Writes raw pixels of any library format straight through jxrlib, for the
// source formats this program never writes itself. Quantisation index 1 is
// lossless. Alpha mode 3 keeps alpha inside the image (the program itself
// writes it as a separate plane, mode 2).
Bytes EncodeRaw(const GUID& format, int w, int h, const void* pixels, uint32_t stride, uint8_t alphaMode = 0) {
    PKFactory* factory = nullptr;
    PKCodecFactory* codecs = nullptr;
    PKImageEncode* encoder = nullptr;
    XMemoryWriteStream out;
    EXPECT_EQ(PKCreateFactory(&factory, PK_SDK_VERSION), WMP_errSuccess);
    EXPECT_EQ(PKCreateCodecFactory(&codecs, WMP_SDK_VERSION), WMP_errSuccess);
    EXPECT_EQ(codecs->CreateCodec(&IID_PKImageWmpEncode, reinterpret_cast<void**>(&encoder)), WMP_errSuccess);
    CWMIStrCodecParam params;
    std::memset(&params, 0, sizeof params);
    params.uiDefaultQPIndex = 1;
    params.cfColorFormat = YUV_444;
    params.bfBitstreamFormat = SPATIAL;
    params.olOverlap = OL_NONE;
    params.sbSubband = SB_ALL;
    params.uAlphaMode = alphaMode;
    EXPECT_EQ(encoder->Initialize(encoder, jxr::CreateJxrWriteStream(out), &params, sizeof params), WMP_errSuccess);
    EXPECT_EQ(encoder->SetPixelFormat(encoder, format), WMP_errSuccess);
    EXPECT_EQ(encoder->SetSize(encoder, w, h), WMP_errSuccess);
    EXPECT_EQ(encoder->WritePixels(encoder, static_cast<U32>(h), static_cast<U8*>(const_cast<void*>(pixels)), stride),
              WMP_errSuccess);
    encoder->Release(&encoder);
    codecs->Release(&codecs);
    factory->Release(&factory);
    return Bytes(out.Data(), out.Data() + out.GetSize());
}

struct Loaded {
    bool ok = false;
    XErrorPair error;
    XBitmap bitmap;
};

void Load(const Bytes& file, int32_t requestedBpp, Loaded& result, int32_t scale = 0, int32_t maxWidth = 0,
          XBitmapLoadOptions* keep = nullptr) {
    XBitmapLoadOptions local;
    XBitmapLoadOptions& options = keep ? *keep : local;
    options.allocSpec.kind = XBMP_HEAP;  // DIB sections hold no HDR depths
    options.requestedBpp = requestedBpp;
    options.scaleDenominator = scale;
    options.maxWidth = maxWidth;
    result.ok = result.bitmap.LoadFromMemory(options, file.data(), file.size());
    result.error = result.bitmap.error;
}

TEST(JxrCodec, BgraRoundTripKeepsColoursAndAlpha) {
    XBitmap source;
    MakeBgra(source, 67, 45);  // not a multiple of the 16-pixel macroblock
    const Bytes file = EncodeJxr(source);
    ASSERT_GT(file.size(), 16u);
    EXPECT_EQ(file[0], 'I');
    EXPECT_EQ(file[2], 0xBC);

    XBitmapLoadOptions options;
    Loaded got;
    Load(file, 0, got, 0, 0, &options);
    ASSERT_TRUE(got.ok) << std::hex << got.error.code;
    EXPECT_EQ(options.format, XIMG_JXR);
    EXPECT_EQ(options.sourcePixelFormat, XJXR_SRC_BGRA32);
    EXPECT_FALSE(options.hdrSource);
    ASSERT_EQ(got.bitmap.bpp, 32u);
    ASSERT_EQ(got.bitmap.width, 67);
    ASSERT_EQ(got.bitmap.height, 45);
    // Quantisation index 40 is lossy: a smooth image stays within 8 levels.
    int worst = 0;
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 67 * 4; ++x)
            worst = std::max(worst, std::abs(got.bitmap.Row(y)[x] - source.Row(y)[x]));
    EXPECT_LE(worst, 8);

    // Alpha can be stripped, and a 24-bpp load drops it.
    XBitmapLoadOptions opaque;
    opaque.ignoreAlpha = true;
    XBitmap flat;
    ASSERT_TRUE(flat.LoadFromMemory(opaque, file.data(), file.size()));
    EXPECT_EQ(flat.Row(0)[3], 255);
    EXPECT_EQ(flat.Row(44)[66 * 4 + 3], 255);
    Loaded bgr;
    Load(file, 24, bgr);
    ASSERT_TRUE(bgr.ok);
    ASSERT_EQ(bgr.bitmap.bpp, 24u);
    EXPECT_EQ(bgr.bitmap.Row(10)[20 * 3 + 1], got.bitmap.Row(10)[20 * 4 + 1]);
}

TEST(JxrCodec, HalfFloatRoundTripAtEveryDepth) {
    const int w = 40, h = 33;
    XBitmap source;
    MakeHalf(source, w, h);
    const Bytes file = EncodeJxr(source);

    XBitmapLoadOptions options;
    Loaded half;
    Load(file, 64, half, 0, 0, &options);
    ASSERT_TRUE(half.ok) << std::hex << half.error.code;
    EXPECT_EQ(options.sourcePixelFormat, XJXR_SRC_HALF64);
    EXPECT_TRUE(options.hdrSource);
    EXPECT_EQ(options.colourGamut, 6);
    ASSERT_EQ(half.bitmap.bpp, 64u);
    // Stated tolerance: 2 % of the value plus 0.02 absolute (lossy index 40).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float want = ScRgbValue(x, y, c, w, h);
                const float got = jxr::HalfToFloat(PixelHalf(half.bitmap, x, y, c));
                ASSERT_NEAR(got, want, 0.02f + 0.02f * want) << x << "," << y << " c" << c;
            }

    Loaded wide;
    Load(file, 128, wide);
    ASSERT_TRUE(wide.ok);
    ASSERT_EQ(wide.bitmap.bpp, 128u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(PixelFloat(wide.bitmap, 17, 9, c), jxr::HalfToFloat(PixelHalf(half.bitmap, 17, 9, c)));

    // 8-bit loads (default depth and 32) go through the sRGB curve with a
    // 203-nit white: the same bytes as converting the decoded halves.
    XBitmap expected;
    ASSERT_TRUE(expected.CreateHeap(w, h, 32));
    XBitmap::ScRgbHalfToSdr8(w, h, half.bitmap.pixels, half.bitmap.stride, expected.pixels, expected.stride, 203);
    for (int depth : {0, 32}) {
        Loaded sdr;
        Load(file, depth, sdr);
        ASSERT_TRUE(sdr.ok) << depth;
        ASSERT_EQ(sdr.bitmap.bpp, 32u);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(0, std::memcmp(sdr.bitmap.Row(y), expected.Row(y), w * 4)) << depth << " row " << y;
    }
}

TEST(JxrCodec, SdrWhiteOf203NitsReaches255) {
    XBitmap source;
    ASSERT_TRUE(source.CreateHeap(16, 16, 64));
    const uint16_t white = FloatToHalf(203.0f / 80.0f), one = FloatToHalf(1.0f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint16_t px[4] = {white, white, white, one};
            std::memcpy(source.Row(y) + x * 8, px, 8);
        }
    Loaded got;
    Load(EncodeJxr(source, 1), 32, got);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.bitmap.GetPixel(5, 5), 0xFFFFFFFFu);
}

TEST(JxrCodec, FloatRoundTripAndItsDepths) {
    const int w = 24, h = 20;
    XBitmap source;
    MakeFloat(source, w, h);
    const Bytes file = EncodeJxr(source);

    XBitmapLoadOptions options;
    Loaded wide;
    Load(file, 128, wide, 0, 0, &options);
    ASSERT_TRUE(wide.ok) << std::hex << wide.error.code;
    EXPECT_EQ(options.sourcePixelFormat, XJXR_SRC_FLOAT128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float want = ScRgbValue(x, y, c, w, h);
                ASSERT_NEAR(PixelFloat(wide.bitmap, x, y, c), want, 0.02f + 0.02f * want);
            }

    Loaded sdr;
    Load(file, 32, sdr);
    ASSERT_TRUE(sdr.ok);
    EXPECT_EQ(sdr.bitmap.Row(0)[3], 255);

    // Full floats have no 64-bpp or default-depth path: an error, not an
    // empty picture.
    for (int depth : {0, 64}) {
        Loaded other;
        Load(file, depth, other);
        EXPECT_FALSE(other.ok) << depth;
        EXPECT_EQ(other.error.code, XJXR_E_DECODE) << depth;
    }
}

TEST(JxrCodec, EightBitSourceFormats) {
    const int w = 20, h = 18;
    // R, G, B order in the file comes out as B, G, R.
    std::vector<uint8_t> rgb(w * 3 * h);
    for (int i = 0; i < w * h; ++i) {
        rgb[i * 3] = 200;
        rgb[i * 3 + 1] = 100;
        rgb[i * 3 + 2] = 30;
    }
    const Bytes rgbFile = EncodeRaw(GUID_PKPixelFormat24bppRGB, w, h, rgb.data(), w * 3);
    XBitmapLoadOptions options;
    Loaded got;
    Load(rgbFile, 0, got, 0, 0, &options);
    ASSERT_TRUE(got.ok) << std::hex << got.error.code;
    EXPECT_EQ(options.sourcePixelFormat, XJXR_SRC_BGR24);
    ASSERT_EQ(got.bitmap.bpp, 24u);
    EXPECT_EQ(got.bitmap.Row(7)[9 * 3], 30);
    EXPECT_EQ(got.bitmap.Row(7)[9 * 3 + 1], 100);
    EXPECT_EQ(got.bitmap.Row(7)[9 * 3 + 2], 200);
    Loaded rgb32;
    Load(rgbFile, 32, rgb32);
    ASSERT_TRUE(rgb32.ok);
    EXPECT_EQ(rgb32.bitmap.GetPixel(3, 4), 0xFF1E64C8u);  // A=255, B=30, G=100, R=200

    // Grey fills B, G and R alike, at 24 and 32 bpp.
    std::vector<uint8_t> grey(w * h);
    for (int i = 0; i < w * h; ++i) grey[i] = static_cast<uint8_t>(i % w * 10);
    const Bytes greyFile = EncodeRaw(GUID_PKPixelFormat8bppGray, w, h, grey.data(), w);
    for (int depth : {0, 24, 32}) {
        XBitmapLoadOptions o;
        Loaded g;
        Load(greyFile, depth, g, 0, 0, &o);
        ASSERT_TRUE(g.ok) << depth << std::hex << " " << g.error.code;
        EXPECT_EQ(o.sourcePixelFormat, XJXR_SRC_GRAY8);
        const uint8_t* p = g.bitmap.Row(2) + 7 * g.bitmap.bytesPerPixel;
        EXPECT_EQ(p[0], 70) << depth;
        EXPECT_EQ(p[1], 70) << depth;
        EXPECT_EQ(p[2], 70) << depth;
        if (g.bitmap.bpp == 32) {
            EXPECT_EQ(p[3], 255);
        }
    }

    // An 8-bit picture asked for at an HDR depth cannot be filled: an error
    // rather than a blank image.
    Loaded deep;
    Load(rgbFile, 64, deep);
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error.code, XJXR_E_DECODE);
}

TEST(JxrCodec, FixedPointLoadsAsFloatOrSrgbAndFailsAtOtherDepths) {
    const int w = 16, h = 16;
    // 0.5 and 2.0 in 13-bit fixed point, and 0.
    std::vector<int16_t> px(w * 3 * h);
    for (int i = 0; i < w * h; ++i) {
        px[i * 3] = 4096;
        px[i * 3 + 1] = 16384;
        px[i * 3 + 2] = 0;
    }
    const Bytes file = EncodeRaw(GUID_PKPixelFormat48bppRGBFixedPoint, w, h, px.data(), w * 6);

    XBitmapLoadOptions options;
    Loaded wide;
    Load(file, 128, wide, 0, 0, &options);
    ASSERT_TRUE(wide.ok) << std::hex << wide.error.code;
    EXPECT_EQ(options.sourcePixelFormat, XJXR_SRC_FIXED48);
    EXPECT_TRUE(options.hdrSource);
    EXPECT_FLOAT_EQ(PixelFloat(wide.bitmap, 3, 3, 0), 0.5f);
    EXPECT_FLOAT_EQ(PixelFloat(wide.bitmap, 3, 3, 1), 2.0f);
    EXPECT_FLOAT_EQ(PixelFloat(wide.bitmap, 3, 3, 2), 0.0f);
    EXPECT_FLOAT_EQ(PixelFloat(wide.bitmap, 3, 3, 3), 1.0f);

    Loaded sdr;
    Load(file, 32, sdr);
    ASSERT_TRUE(sdr.ok);
    EXPECT_EQ(sdr.bitmap.GetPixel(8, 8), 0xFF00FFBCu);  // B=0, G=255 (2.0), R=188 (0.5)

    // The decoder has no other depth for fixed-point pixels: the load fails
    // with an error code instead of returning a blank picture.
    for (int depth : {0, 24, 64}) {
        Loaded other;
        Load(file, depth, other);
        EXPECT_FALSE(other.ok) << depth;
        EXPECT_EQ(other.error.code, XJXR_E_DECODE) << depth;
    }
}

TEST(JxrCodec, TenBitSourceAsBytesOrFloats) {
    const int w = 16, h = 16;
    const uint32_t pixel = (1023u << 20) | (512u << 10) | 0u;  // R max, G half, B 0
    std::vector<uint32_t> px(w * h, pixel);
    const Bytes file = EncodeRaw(GUID_PKPixelFormat32bppRGB101010, w, h, px.data(), w * 4);
    Loaded bytes;
    Load(file, 32, bytes);
    ASSERT_TRUE(bytes.ok) << std::hex << bytes.error.code;
    EXPECT_EQ(bytes.bitmap.GetPixel(1, 1), 0xFF0080FFu);
    Loaded wide;
    Load(file, 128, wide);
    ASSERT_TRUE(wide.ok);
    EXPECT_NEAR(PixelFloat(wide.bitmap, 1, 1, 0), std::pow((1023 / 1024.0 + 0.055) / 1.055, 2.4), 1e-5);
    EXPECT_NEAR(PixelFloat(wide.bitmap, 1, 1, 1), std::pow((0.5 + 0.055) / 1.055, 2.4), 1e-5);
    EXPECT_EQ(PixelFloat(wide.bitmap, 1, 1, 2), 0.0f);
    Loaded other;
    Load(file, 0, other);
    EXPECT_EQ(other.error.code, XJXR_E_DECODE);
}

TEST(JxrCodec, ScaledLoads) {
    XBitmap source;
    ASSERT_TRUE(source.CreateHeap(1001, 1000, 32));
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1001; ++x) {
            uint8_t* p = source.Row(y) + x * 4;
            const bool left = x < 500;  // two flat halves
            p[0] = left ? 40 : 220;
            p[1] = 90;
            p[2] = left ? 200 : 10;
            p[3] = 255;
        }
    const Bytes file = EncodeJxr(source);

    struct Case {
        int32_t scale;
        int32_t maxWidth;
        int32_t width, height;
    } cases[] = {{8, 0, 126, 125}, {2, 0, 501, 500}, {1, 0, 1001, 1000}, {0, 300, 501, 500}, {0, 120, 126, 125}};
    for (const Case& c : cases) {
        XBitmapLoadOptions options;
        Loaded got;
        Load(file, 32, got, c.scale, c.maxWidth, &options);
        ASSERT_TRUE(got.ok) << c.scale << "/" << c.maxWidth << std::hex << " " << got.error.code;
        EXPECT_EQ(got.bitmap.width, c.width) << c.scale << "/" << c.maxWidth;
        EXPECT_EQ(got.bitmap.height, c.height) << c.scale << "/" << c.maxWidth;
        EXPECT_EQ(options.sizeDiffers, c.width != 1001);
        EXPECT_EQ(options.openedWidth, 1001);
        // Flat areas keep their colour (lossy: within a few levels).
        const uint8_t* l = got.bitmap.Row(c.height / 2) + (c.width / 8) * 4;
        const uint8_t* r = got.bitmap.Row(c.height / 2) + (c.width * 7 / 8) * 4;
        EXPECT_NEAR(l[0], 40, 4);
        EXPECT_NEAR(l[2], 200, 4);
        EXPECT_NEAR(r[0], 220, 4);
        EXPECT_NEAR(r[2], 10, 4);
    }

    // The library scales only by powers of two up to 8; other denominators
    // are refused rather than written at another size.
    for (int32_t scale : {3, 16}) {
        Loaded got;
        Load(file, 32, got, scale);
        EXPECT_FALSE(got.ok) << scale;
        EXPECT_EQ(got.error.code, XJXR_E_DECODE) << scale;
    }
}

TEST(JxrCodec, DecoderCallsAndErrors) {
    XBitmap source;
    MakeBgra(source, 20, 20);
    const Bytes file = EncodeJxr(source);

    XLibJxr codec;
    XBitmapLoadOptions options;
    XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
    std::vector<uint8_t> buffer(20 * 20 * 4);
    EXPECT_FALSE(codec.Decode(stream, options, buffer.data(), 80, 0, 4));
    EXPECT_EQ(codec.LastError().code, XJXR_E_NODECODER);

    ASSERT_TRUE(codec.Open(stream, options));
    EXPECT_EQ(options.width, 20);
    EXPECT_TRUE(options.decoderConverts);
    EXPECT_TRUE(options.canDecodeScaled);
    // A target stride too small for a row is refused, not overrun.
    EXPECT_FALSE(codec.Decode(stream, options, buffer.data(), 40, 0, 4));
    EXPECT_EQ(codec.LastError().code, XJXR_E_DECODE);
    // The failed Decode closed the decoder.
    EXPECT_FALSE(codec.Decode(stream, options, buffer.data(), 80, 0, 4));
    EXPECT_EQ(codec.LastError().code, XJXR_E_NODECODER);

    stream.Seek(0);
    ASSERT_TRUE(codec.Open(stream, options));
    ASSERT_TRUE(codec.Decode(stream, options, buffer.data(), 80, 0, 4));
    EXPECT_NEAR(buffer[(5 * 20 + 5) * 4 + 1], source.Row(5)[5 * 4 + 1], 6);

    // Not JPEG XR at all, or cut off inside the header.
    const Bytes truncated(file.begin(), file.begin() + 40);
    const Bytes junk = [] {
        Bytes b(200, 0x5A);
        b[0] = 'I';
        b[1] = 'I';
        b[2] = 0xBC;
        b[3] = 0x01;
        return b;
    }();
    for (const Bytes* bad : {&truncated, &junk}) {
        Loaded got;
        Load(*bad, 0, got);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.error.code, XJXR_E_OPEN);
    }
}

TEST(JxrCodec, EncodeErrors) {
    XLibJxr codec;
    XBitmapEncodeOptions options;
    XBitmap rgb;
    ASSERT_TRUE(rgb.CreateHeap(8, 8, 24));
    XMemoryWriteStream out;
    EXPECT_FALSE(codec.Encode(rgb, out, options));
    EXPECT_EQ(codec.LastError().code, XJXR_E_DEPTH);

    // A stream that refuses the bytes fails the encode.
    XLibJxr second;
    XBitmap bgra;
    MakeBgra(bgra, 32, 32);
    XMemoryWriteStream tiny(64);
    EXPECT_FALSE(second.Encode(bgra, tiny, options));
    EXPECT_EQ(second.LastError().code, XJXR_E_ENCODE);  // a code of its own, never 0
}

TEST(JxrCodec, SaveToFileWritesJpegXr) {
    nftest::TempDir dir;
    XBitmap picture;
    MakeBgra(picture, 30, 20);
    const std::wstring path = dir.file(L"shot.jxr");
    std::wstring message;
    ASSERT_TRUE(picture.SaveToFile(path.c_str(), 3, &message)) << std::hex << picture.error.code;
    EXPECT_TRUE(message.empty());
    XBitmapLoadOptions options;
    XBitmap back;
    ASSERT_TRUE(back.LoadFromFile(path.c_str(), options));
    EXPECT_EQ(options.format, XIMG_JXR);
    EXPECT_EQ(back.width, 30);
    EXPECT_NEAR(back.Row(10)[15 * 4 + 3], picture.Row(10)[15 * 4 + 3], 6);

    XBitmap half;
    MakeHalf(half, 16, 16);
    ASSERT_TRUE(half.SaveToFile(path.c_str(), 3, &message));

    XBitmap rgb;
    ASSERT_TRUE(rgb.Create(8, 8, 24));
    EXPECT_FALSE(rgb.SaveToFile(dir.file(L"rgb.jxr").c_str(), 3, &message));
    EXPECT_EQ(rgb.error.code, XJXR_E_DEPTH);
}

// Header fields the library trusts without checking: a planar alpha image
// whose header disagrees with the main image's, or an unknown sample depth,
// made it write out of bounds or divide by zero. Such files are refused.
TEST(JxrCodec, InconsistentHeadersAreRefused) {
    XBitmap source;
    MakeBgra(source, 40, 24);
    const Bytes good = EncodeJxr(source);
    std::vector<size_t> headers;  // the main image's and the alpha image's
    for (size_t i = 0; i + 7 <= good.size(); ++i)
        if (std::memcmp(&good[i], "WMPHOTO", 7) == 0) headers.push_back(i);
    ASSERT_EQ(headers.size(), 2u);
    const size_t main = headers[0], alpha = headers[1];
    // Short headers: signature (8), version, two flag bytes, colour format and
    // depth, width - 1 and height - 1 (16 bits each), then the plane header.
    ASSERT_EQ(good[main + 15], 23);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        uint32_t code;
    } cases[] = {
        {"main image taller than its alpha image", main + 15, 43, XJXR_E_OPEN},
        {"unknown sample depth", main + 11, static_cast<uint8_t>((good[main + 11] & 0xF0) | 12), XJXR_E_FORMAT},
        {"alpha image of another depth", alpha + 11, static_cast<uint8_t>((good[alpha + 11] & 0xF0) | 14),
         XJXR_E_OPEN},
        {"alpha image with colour planes", alpha + 16, static_cast<uint8_t>((good[alpha + 16] & 0x1F) | 0xA0),
         XJXR_E_OPEN},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        file[c.at] = c.value;
        Loaded got;
        Load(file, 0, got);
        EXPECT_FALSE(got.ok) << c.what;
        EXPECT_EQ(got.error.code, c.code) << c.what;
    }
}

// Random damage to valid files of each kind the program writes: every load
// ends in a result or an error code, never a crash or an error-free failure.
TEST(JxrCodec, MalformedFilesFailCleanly) {
    XBitmap bgra, half;
    MakeBgra(bgra, 40, 24);
    MakeHalf(half, 24, 40);
    const Bytes seeds[] = {EncodeJxr(bgra), EncodeJxr(half)};
    std::mt19937 random(20261212);
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        Bytes file = seeds[round % 2];
        const int kind = static_cast<int>(random() % 3);
        if (kind == 0) {
            file.resize(4 + random() % (file.size() - 4));
        } else {
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // Most damage goes into the container header and the image header.
                const size_t span = kind == 1 ? std::min<size_t>(file.size(), 256) : file.size();
                file[4 + random() % (span - 4)] = static_cast<uint8_t>(random());
            }
        }
        for (int32_t depth : {0, 64}) {
            Loaded got;
            Load(file, depth, got, round % 4 == 3 ? 2 : 0);
            if (got.ok) {
                EXPECT_GT(got.bitmap.width, 0);
                EXPECT_NE(got.bitmap.pixels, nullptr);
            } else {
                EXPECT_NE(got.error.code, 0u) << "round " << round;
                ++failures;
            }
        }
    }
    EXPECT_GT(failures, 0);
}

// The process's private bytes: committed memory of its own (the sum over its
// address space, which Wine keeps exactly where its process counters stay 0).
int64_t PrivateBytes() {
    int64_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; ::VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<int64_t>(region.RegionSize);
    }
    return total;
}

// Loads that fail part-way through the image data, files refused at the
// header and valid files (alpha as a plane of its own and alpha inside the
// image) all give back what the library took: loading the set over and over
// leaves the process's private bytes where they were.
TEST(JxrCodec, RepeatedLoadsLeaveMemoryFlat) {
    XBitmap bgra, half;
    MakeBgra(bgra, 64, 48);
    MakeHalf(half, 48, 32);
    const int iw = 96, ih = 32;
    std::vector<uint8_t> interleaved(static_cast<size_t>(iw) * 4 * ih);
    for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<uint8_t>(i * 7 + i / 384);
    std::vector<Bytes> files = {EncodeJxr(bgra), EncodeJxr(half),
                                EncodeRaw(GUID_PKPixelFormat32bppBGRA, iw, ih, interleaved.data(), iw * 4, 3)};
    for (const Bytes& valid : files) {
        Loaded got;
        Load(valid, 0, got);
        ASSERT_TRUE(got.ok) << std::hex << got.error.code;
    }
    // Damage behind the image header: cut off, or a few bytes changed.
    std::mt19937 random(4411);
    const size_t seeds = files.size();
    for (size_t s = 0; s < seeds; ++s) {
        const Bytes seed = files[s];
        size_t header = 0;
        while (header + 7 <= seed.size() && std::memcmp(&seed[header], "WMPHOTO", 7) != 0) ++header;
        ASSERT_LT(header + 64, seed.size());
        const size_t from = header + 32, span = seed.size() - from;
        for (int variant = 0; variant < 16; ++variant) {
            Bytes file = seed;
            if (variant % 4 == 0) {
                file.resize(from + random() % span);
            } else {
                for (int e = 0; e < 1 + variant % 4; ++e) file[from + random() % span] = static_cast<uint8_t>(random());
            }
            files.push_back(std::move(file));
        }
    }
    auto loadAll = [&files] {
        int failedInDecode = 0;
        for (const Bytes& file : files) {
            Loaded got;
            Load(file, 0, got);
            if (!got.ok && got.error.code == XJXR_E_DECODE) ++failedInDecode;
        }
        return failedInDecode;
    };
    // The first round takes what stays for good (the heap's own tables).
    ASSERT_GT(loadAll(), 3);
    const int64_t before = PrivateBytes();
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) loadAll();
    const int64_t grown = PrivateBytes() - before;
    EXPECT_LT(grown, 1 << 20) << "grew " << grown << " bytes over " << kRounds * files.size() << " loads";
}

TEST(JxrRows, HalfWidening) {
    struct Case {
        uint16_t half;
        float value;
    } cases[] = {{0x0000, 0.0f},        {0x3C00, 1.0f},         {0xC000, -2.0f},    {0x7BFF, 65504.0f},
                 {0x0001, 0.0f},        {0x03FF, 0.0f},         {0x0400, 6.103515625e-05f}};
    for (const Case& c : cases) EXPECT_EQ(jxr::HalfToFloat(c.half), c.value) << std::hex << c.half;
    EXPECT_TRUE(std::signbit(jxr::HalfToFloat(0x8001)));  // negative subnormal: -0
    EXPECT_EQ(jxr::HalfToFloat(0x8001), 0.0f);
    EXPECT_TRUE(std::isinf(jxr::HalfToFloat(0x7C00)));
    EXPECT_TRUE(std::isinf(jxr::HalfToFloat(0xFC00)) && jxr::HalfToFloat(0xFC00) < 0);
    EXPECT_TRUE(std::isnan(jxr::HalfToFloat(0x7E00)));
}

}  // namespace
