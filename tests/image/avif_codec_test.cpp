// The AVIF decoder and encoder against a stand-in AVIF library that records
// every call of the interface table (tests/image/FakeAvifLibrary.cpp, built as
// data\libavif.enc.x64.dll beside this test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/XMemoryReadStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "foundation/XPathUtil.h"
#include "image/XAvifLibrary.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XLibAvif.h"
#include "image/XHalfFloat.h"
#include "image/XLibAvifEnc.h"
#include "tests/image/FakeAvifState.h"
#include "tests/support/TestSupport.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// The smallest stream the front end recognises as AVIF: an "ftyp" box with
// the major brand "avif", padded to 64 bytes.
std::vector<uint8_t> AvifFileBytes() {
    // A 64-byte zeroed buffer, so the bytes after the box are zero padding and the detector sees a
    // full-sized header.
    std::vector<uint8_t> bytes(64, 0);
    const char box[] = "\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf";
    // sizeof box - 1 drops the NUL that the string literal appends, so only the box bytes are
    // copied.
    std::memcpy(bytes.data(), box, sizeof box - 1);
    return bytes;
}

// The fake library is looked up beside the test executable, under its data folder.
std::wstring FakeLibraryPath() { return GetModuleFolder() + L"data\\libavif.enc.x64.dll"; }

// Returns a reference into the codec singleton's module table, so callers can both read and
// overwrite the bound AVIF module.
HMODULE& AvifModule() { return GetCodecConfig().modules[XCODEC_LIBRARY_AVIF]; }

// Frees the AVIF library held by the codec singleton.
void UnloadAvif() {
    // Clearing the slot after FreeLibrary keeps the singleton from holding a dangling handle
    // between tests.
    if (AvifModule()) ::FreeLibrary(AvifModule());
    AvifModule() = nullptr;
}

// Finds the fake's state accessor by its export name and yields nullptr when the module does not
// export it, so callers must check before use.
FakeAvifState* StateOf(HMODULE module) {
    auto get = reinterpret_cast<FakeAvifState* (*)()>(
        reinterpret_cast<void*>(::GetProcAddress(module, "FakeAvifGetState")));
    return get ? get() : nullptr;
}

void ResetState(HMODULE module) {
    // A missing reset export is tolerated silently, leaving the state as it was.
    auto reset = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(::GetProcAddress(module, "FakeAvifReset")));
    if (reset) reset();
}

// Pre-load hook records.
int g_hookCalls = 0;
std::wstring g_hookPath;
// 99 is a sentinel the hook never receives, so a test can tell that the loader actually passed a
// value and that the value was 0.
uintptr_t g_hookReserved = 99;
// Empty means the hook only records and reports failure; otherwise it copies the fake library to
// this path so a retried load can find it.
std::wstring g_hookCopyTo;  // non-empty: the hook puts the library there

bool RecordingHook(const wchar_t* path, uintptr_t reserved) {
    ++g_hookCalls;
    g_hookPath = path;
    g_hookReserved = reserved;
    // FALSE lets CopyFileW overwrite an existing file; the hook reports success only if the copy
    // succeeded, and with no target it returns false.
    if (!g_hookCopyTo.empty()) return ::CopyFileW(FakeLibraryPath().c_str(), g_hookCopyTo.c_str(), FALSE) != 0;
    return false;
}

class Avif : public ::testing::Test {
protected:
    // Saves the configured library name and pre-load hook, unloads any bound module so each test
    // starts unbound, then points the codec at the fake library and installs the recording hook
    // with fresh records.
    void SetUp() override {
        XCodecConfig& config = GetCodecConfig().config;
        savedPath_ = config.libraryNames[XCODEC_LIBRARY_AVIF];
        savedHook_ = config.preLoad;
        UnloadAvif();
        config.libraryNames[XCODEC_LIBRARY_AVIF] = FakeLibraryPath();
        config.preLoad = RecordingHook;
        g_hookCalls = 0;
        g_hookPath.clear();
        g_hookReserved = 99;
        g_hookCopyTo.clear();
    }
    void TearDown() override {
        // Unloads first, then restores the saved name and hook, so later tests see the
        // configuration as it was before this one.
        UnloadAvif();
        XCodecConfig& config = GetCodecConfig().config;
        config.libraryNames[XCODEC_LIBRARY_AVIF] = savedPath_;
        config.preLoad = savedHook_;
    }

    // Loads the stand-in as if an earlier load had bound it, with fresh state.
    FakeAvifState& LoadFake() {
        // Binding the module directly skips the loader; ResetState then clears call logs and
        // counters left by an earlier case in the same test.
        AvifModule() = ::LoadLibraryW(FakeLibraryPath().c_str());
        // EXPECT rather than ASSERT because this helper returns a reference, and an ASSERT would
        // need a void return.
        EXPECT_NE(AvifModule(), nullptr);
        ResetState(AvifModule());
        FakeAvifState* state = StateOf(AvifModule());
        EXPECT_NE(state, nullptr);
        return *state;
    }

    std::wstring savedPath_;
    XCodecPreLoadFn savedHook_ = nullptr;
};

// Each line gets a trailing newline, matching how the fake appends one per logged call, so whole
// logs compare with EXPECT_EQ.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

// ---------------------------------------------------------------- decoding

TEST_F(Avif, EightBitDecodeThroughTheFrontEnd) {
    // Default decode: 4 x 2 pixels, 8-bit 4:2:0, loaded through the generic bitmap front end
    // rather than the decoder class.
    FakeAvifState& state = LoadFake();
    state.width = 4;
    state.height = 2;
    state.depth = 8;
    state.yuvFormat = AVIF_PIXEL_FORMAT_YUV420;
    const std::vector<uint8_t> file = AvifFileBytes();

    XBitmap bitmap;
    XBitmapLoadOptions options;
    // The hex error code is printed on failure to identify which stage refused the file.
    ASSERT_TRUE(bitmap.LoadFromMemory(options, file.data(), file.size())) << std::hex << bitmap.error.code;
    // The expected log fixes the whole call order: decoder creation, IO with only read and destroy
    // callbacks, a parse that skips EXIF and XMP because none was requested, one frame, 8-bit RGB
    // defaults, one conversion into a 4-byte-per-pixel target with 16-byte rows (4 pixels x 4),
    // and destruction of the library decoder.
    EXPECT_EQ(state.log, Lines({"CreateAvif(0x31351512)", "DecoderCreate",
                                "DecoderSetIO(read=1,destroy=1,write=0,sizeHint=0,persistent=0,data=0)",
                                "DecoderParse(ignoreExif=1,ignoreXMP=1,bytes=64)", "DecoderNextImage",
                                "RGBImageSetDefaults(depth=8)",
                                "ImageYUVToRGB(width=4,height=2,depth=8,format=4,rowBytes=16)", "DecoderDestroy"}));
    // The parser read the stream from its start, after format detection.
    EXPECT_EQ(0, std::memcmp(state.head, file.data(), 16));
    EXPECT_EQ(options.format, XIMG_AVIF);
    EXPECT_EQ(options.width, 4);
    EXPECT_EQ(options.height, 2);
    EXPECT_EQ(options.sourceBpp, 32);
    // 40 is the 4:2:0-without-alpha layout; the table in the next test gives the full pattern.
    EXPECT_EQ(options.sourcePixelFormat, 40);
    EXPECT_EQ(options.bitsPerChannel, 8);
    EXPECT_EQ(options.colourGamut, 2);
    EXPECT_FALSE(options.hdrSource);
    EXPECT_FALSE(options.multipleImages);
    ASSERT_EQ(bitmap.bpp, 32u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each target pixel holds x, y, 0x40 and 0x88, the values the test expects the fake's
            // conversion to write, so a wrong row or column lands on a mismatching byte.
            const uint8_t* p = bitmap.Row(y) + x * 4;
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], 0x40);
            EXPECT_EQ(p[3], 0x88);
        }

    // Closing the load options releases the codec's decoder object, which logs Destroy after the
    // library decoder is already gone.
    options.Close();  // the decoder object goes, and its table with it
    EXPECT_THAT(std::string(state.log), EndsWith("DecoderDestroy\nDestroy\n"));
    // Slot 0 gets the flag a deleting destructor needs to free the table.
    EXPECT_EQ(state.destroyFlags, 1u);
    // live counts library objects not yet released; zero means the decoder and the interface table
    // were both freed.
    EXPECT_EQ(state.live, 0);

    // Stripping alpha sets every alpha byte of a 4-byte target.
    XBitmap opaque;
    // The same options are reused for a second load, now asking for alpha to be dropped.
    options.ignoreAlpha = true;
    ASSERT_TRUE(opaque.LoadFromMemory(options, file.data(), file.size()));
    EXPECT_EQ(opaque.Row(1)[3 * 4 + 3], 255);
    // Colour bytes still carry the test pattern (y = 1); only the alpha byte is forced to 255.
    EXPECT_EQ(opaque.Row(1)[3 * 4 + 1], 1);
}

TEST_F(Avif, OpenReportsLayoutDepthGamutAndImageCount) {
    struct Case {
        avifPixelFormat format;
        int alpha;
        uint32_t depth;
        uint16_t primaries;
        int imageCount;
        // Options are preset to 77 below, so a 77 here asserts that Open did not touch that field.
        int32_t pixelFormat, bitsPerChannel, gamut;  // 77: left unchanged
        bool hdr, multiple;
    };
    // From these cases the layout code is 38 for 4:4:4, 39 for 4:2:2, 40 for 4:2:0 and 41 for
    // monochrome, plus 4 with alpha; AVIF_PIXEL_FORMAT_NONE leaves it unset; primaries 6 and 2
    // leave the gamut unset; depth 16 leaves bitsPerChannel unset.
    const Case cases[] = {
        {AVIF_PIXEL_FORMAT_YUV444, 0, 8, 1, 1, 38, 8, 2, false, false},
        {AVIF_PIXEL_FORMAT_YUV444, 1, 10, 9, 1, 42, 10, 4, true, false},
        {AVIF_PIXEL_FORMAT_YUV422, 0, 12, 12, 2, 39, 12, 5, true, true},
        {AVIF_PIXEL_FORMAT_YUV422, 1, 8, 6, 1, 43, 8, 77, false, false},
        {AVIF_PIXEL_FORMAT_YUV420, 1, 8, 2, 1, 44, 8, 77, false, false},
        {AVIF_PIXEL_FORMAT_YUV400, 0, 16, 1, 1, 41, 77, 2, true, false},
        {AVIF_PIXEL_FORMAT_YUV400, 1, 8, 1, 1, 45, 8, 2, false, false},
        {AVIF_PIXEL_FORMAT_NONE, 1, 8, 1, 1, 77, 8, 2, false, false},
    };
    const std::vector<uint8_t> file = AvifFileBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " alpha " << c.alpha << " depth " << c.depth);
        FakeAvifState& state = LoadFake();
        state.yuvFormat = c.format;
        state.alphaPresent = c.alpha;
        state.depth = c.depth;
        state.primaries = c.primaries;
        state.imageCount = c.imageCount;
        // A fresh stream per case so every Open starts reading at offset 0.
        XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
        XBitmapLoadOptions options;
        // Chained assignment seeds all three fields with the sentinel 77.
        options.sourcePixelFormat = options.bitsPerChannel = options.colourGamut = 77;
        // The decoder is driven directly here, so only Open's reporting is exercised and no pixels
        // are decoded.
        XLibAvif decoder(BindAvifForLoading());
        ASSERT_TRUE(decoder.Open(stream, options));
        EXPECT_EQ(options.sourcePixelFormat, c.pixelFormat);
        EXPECT_EQ(options.bitsPerChannel, c.bitsPerChannel);
        EXPECT_EQ(options.colourGamut, c.gamut);
        EXPECT_EQ(options.hdrSource, c.hdr);
        EXPECT_EQ(options.multipleImages, c.multiple);
        EXPECT_EQ(options.sourceBpp, 32);
    }
}

TEST_F(Avif, MetadataIsCopiedOnlyWhenAskedFor) {
    static const uint8_t exif[10] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0};
    static const char xmp[] = "<x:xmpmeta/>";
    struct Case {
        bool wantExif, wantRawExif, wantXmp;
        uint8_t angle;
        int ignoreExif, ignoreXmp;
        bool exifObject, rawExif, xmpText;
        int32_t orientation;  // 5: left unchanged
    };
    // Each row gives the requests, the irot angle, the expected ignore flags passed to the parser
    // and what is copied; angles 1, 2 and 3 become orientations 8, 3 and 6, while angle 0 leaves
    // the preset 5.
    const Case cases[] = {
        {false, false, false, 0, 1, 1, false, false, false, 5},
        // The raw bytes come only with the EXIF object: without it libavif skips EXIF.
        {false, true, false, 1, 1, 1, false, false, false, 8},
        {true, true, false, 2, 0, 1, true, true, false, 3},
        {true, false, true, 3, 0, 0, true, false, true, 6},
    };
    const std::vector<uint8_t> file = AvifFileBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "exif " << c.wantExif << " raw " << c.wantRawExif << " xmp "
                                          << c.wantXmp << " angle " << int(c.angle));
        FakeAvifState& state = LoadFake();
        state.exif = exif;
        state.exifSize = sizeof exif;
        state.xmp = reinterpret_cast<const uint8_t*>(xmp);
        state.xmpSize = sizeof xmp - 1;
        state.irotAngle = c.angle;
        XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
        XBitmapLoadOptions options;
        options.wantExif = c.wantExif;
        options.wantRawExif = c.wantRawExif;
        options.wantXmp = c.wantXmp;
        options.exifOrientation = 5;
        XLibAvif decoder(BindAvifForLoading());
        ASSERT_TRUE(decoder.Open(stream, options));
        char parse[64];
        // Only the ignore flags are matched, so the byte count logged after them does not matter
        // here.
        std::snprintf(parse, sizeof parse, "DecoderParse(ignoreExif=%d,ignoreXMP=%d,", c.ignoreExif, c.ignoreXmp);
        EXPECT_THAT(std::string(state.log), HasSubstr(parse));
        EXPECT_EQ(options.exif != nullptr, c.exifObject);
        // ASSERT because the pointer is dereferenced on the next line when present.
        ASSERT_EQ(options.rawExif != nullptr, c.rawExif);
        if (c.rawExif) {
            EXPECT_EQ(*options.rawExif, std::vector<uint8_t>(exif, exif + sizeof exif));
        }
        ASSERT_EQ(options.xmp != nullptr, c.xmpText);
        if (c.xmpText) {
            EXPECT_EQ(*options.xmp, xmp);
        }
        EXPECT_EQ(options.exifOrientation, c.orientation);
    }
}

// 16-bit sample planes for HDR images, owned by the test.
struct Planes {
    // The vectors own the sample memory that the fake reads through raw pointers, so a Planes
    // object must outlive the load that uses it.
    std::vector<uint16_t> y, u, v, a;
    void Fill(FakeAvifState& state, uint32_t width, uint32_t height, uint16_t yv, uint16_t uv, uint16_t vv,
              bool chroma, int alphaValue) {
        // Samples are 16-bit, hence rows of width x 2 bytes; chroma planes are full size, matching
        // 4:4:4.
        y.assign(width * height, yv);
        state.planes[0] = reinterpret_cast<uint8_t*>(y.data());
        state.rowBytes[0] = width * 2;
        if (chroma) {
            u.assign(width * height, uv);
            v.assign(width * height, vv);
            state.planes[1] = reinterpret_cast<uint8_t*>(u.data());
            state.planes[2] = reinterpret_cast<uint8_t*>(v.data());
            state.rowBytes[1] = state.rowBytes[2] = width * 2;
        }
        // A negative alpha value means no alpha plane is given to the fake.
        if (alphaValue >= 0) {
            a.assign(width * height, static_cast<uint16_t>(alphaValue));
            state.alphaPlane = reinterpret_cast<uint8_t*>(a.data());
            state.alphaRowBytes = width * 2;
        }
    }
};

float HalfToFloat(uint16_t h) {
    // Sign, exponent and mantissa of the half are shifted into the float's bit positions; the
    // multiply then corrects the exponent bias, which also gives half denormals their right value.
    const uint32_t bits = (static_cast<uint32_t>(h & 0x8000u) << 16) | (static_cast<uint32_t>(h & 0x7FFFu) << 13);
    float f;
    std::memcpy(&f, &bits, 4);
    return f * 5.192296858534828e33f;
}

TEST_F(Avif, TenBitPqWhiteIsSdrWhiteIn32BppAnd125InScRgb) {
    const struct {
        uint32_t bpp;
        int32_t sdrWhiteNits;
        // For 32 bpp the expected value is unused: that case checks bytes instead.
        float expected;  // 64 bpp: scRGB of PQ 1.0
    } cases[] = {
        {32, 0, 0},
        {64, 0, 125.0f},                          // 10000 / 80 with the default 203
        {64, 203, 125.0f},
        {64, 100, 10000 / 203.0f * 100 / 80},     // only the output scaling follows it
    };
    const std::vector<uint8_t> file = AvifFileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bpp << " bpp, SDR white " << c.sdrWhiteNits);
        FakeAvifState& state = LoadFake();
        state.width = 3;
        state.height = 2;
        state.depth = 10;
        state.yuvFormat = AVIF_PIXEL_FORMAT_YUV444;
        // CICP 9, 16, 9 with full range: BT.2020 primaries, the PQ curve and the BT.2020 matrix,
        // so the image is reported as HDR.
        state.primaries = 9;
        state.transfer = 16;
        state.matrix = 9;
        state.yuvRange = AVIF_RANGE_FULL;
        // Chroma 512 of 1023 is 0.5 + 1/2046: a faint tint that the steep top
        // of the PQ curve turns into 1-2% between the channels.
        Planes planes;
        // Luma 1023 is the top 10-bit code, PQ white; no alpha plane.
        planes.Fill(state, 3, 2, 1023, 512, 512, true, -1);

        XBitmap bitmap;
        XBitmapLoadOptions options;
        options.requestedBpp = static_cast<int32_t>(c.bpp);
        options.sdrWhiteNits = c.sdrWhiteNits;
        options.allocSpec.kind = XBMP_HEAP;
        ASSERT_TRUE(bitmap.LoadFromMemory(options, file.data(), file.size())) << std::hex << bitmap.error.code;
        EXPECT_TRUE(options.hdrSource);
        // The format query comes right after the frame and the decoder is destroyed with no
        // ImageYUVToRGB call, so HDR pixels are converted by the codec itself.
        EXPECT_THAT(std::string(state.log), HasSubstr("DecoderNextImage\nGetPixelFormatInfo(1)\nDecoderDestroy\n"));
        ASSERT_EQ(bitmap.bpp, c.bpp);
        if (c.bpp == 32) {
            // PQ white must map to SDR white, near 255; 253 leaves room for the small tint between
            // channels.
            for (int i = 0; i < 3; ++i) EXPECT_GE(bitmap.Row(1)[2 * 4 + i], 253) << i;
            EXPECT_EQ(bitmap.Row(1)[2 * 4 + 3], 255);
        } else {
            const auto* px = reinterpret_cast<const uint16_t*>(bitmap.Row(1) + 2 * 8);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(HalfToFloat(px[i]), c.expected, c.expected * 0.02f) << i;
            // 0x3C00 is half 1.0, written because the source has no alpha plane.
            EXPECT_EQ(px[3], 0x3C00);  // alpha 1.0
        }
    }
}

TEST_F(Avif, EightBitIntoHalfFloatOrFloatTargetsIsConvertedNotCopiedAsBytes) {
    // sRGB grey 128 of 255 with alpha 255: linear 0.2158, which scRGB holds
    // relative to the SDR white of 203 nits (1.0 is 80 nits). Chroma 128 of
    // 255 is a faint tint of about 1% between the channels.
    const std::vector<uint8_t> file = AvifFileBytes();
    for (uint32_t bpp : {64u, 128u}) {
        SCOPED_TRACE(::testing::Message() << bpp << " bpp");
        FakeAvifState& state = LoadFake();
        state.width = 3;
        state.height = 2;
        state.depth = 8;
        state.yuvFormat = AVIF_PIXEL_FORMAT_YUV444;
        // One byte per sample in 8-bit images, so every row is 3 bytes.
        std::vector<uint8_t> y(6, 128), u(6, 128), v(6, 128), a(6, 255);
        state.planes[0] = y.data();
        state.planes[1] = u.data();
        state.planes[2] = v.data();
        state.alphaPlane = a.data();
        state.rowBytes[0] = state.rowBytes[1] = state.rowBytes[2] = state.alphaRowBytes = 3;

        XBitmap bitmap;
        XBitmapLoadOptions options;
        options.requestedBpp = static_cast<int32_t>(bpp);
        options.allocSpec.kind = XBMP_HEAP;
        ASSERT_TRUE(bitmap.LoadFromMemory(options, file.data(), file.size())) << std::hex << bitmap.error.code;
        // Even SDR input skips the library's RGB conversion when the target holds half or full
        // floats.
        EXPECT_THAT(std::string(state.log), Not(HasSubstr("ImageYUVToRGB")));
        ASSERT_EQ(bitmap.bpp, bpp);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 3; ++x) {
                float px[4];
                if (bpp == 64) {
                    const auto* h = reinterpret_cast<const uint16_t*>(bitmap.Row(row) + x * 8);
                    for (int i = 0; i < 4; ++i) px[i] = HalfToFloat(h[i]);
                } else {
                    std::memcpy(px, bitmap.Row(row) + x * 16, sizeof px);
                }
                // 0.2158 x 203 / 80 is about 0.548, the scRGB value of grey 128 once SDR white is
                // placed at 203 nits.
                const float expected = 0.2158f * 203 / 80;
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(px[i], expected, expected * 0.02f) << x << "," << row << " ch " << i;
                // Alpha 255 must come out as exactly 1.0, not scaled by the SDR white.
                EXPECT_EQ(px[3], 1.0f);
            }
    }
}

TEST_F(Avif, MonochromeWithAlphaDecodesAsPremultipliedGrey) {
    FakeAvifState& state = LoadFake();
    state.width = 2;
    state.height = 1;
    state.depth = 12;
    state.yuvFormat = AVIF_PIXEL_FORMAT_YUV400;
    state.alphaPresent = 1;
    // Only the luma and alpha planes are filled; the decoder must supply neutral chroma itself.
    Planes planes;  // no chroma planes at all: U = V = 0.5
    // Luma 4095 is 12-bit white; alpha 2047 / 4095 is 0.49988.
    planes.Fill(state, 2, 1, 4095, 0, 0, false, 2047);
    const std::vector<uint8_t> file = AvifFileBytes();

    XBitmap bitmap;
    XBitmapLoadOptions options;
    ASSERT_TRUE(bitmap.LoadFromMemory(options, file.data(), file.size())) << std::hex << bitmap.error.code;
    // 45 is the monochrome-with-alpha layout, as in the table above.
    EXPECT_EQ(options.sourcePixelFormat, 45);
    const uint8_t* p = bitmap.Row(0) + 4;
    // Premultiplied: 255 x 0.49988 = 127.47, truncated to 127.
    EXPECT_EQ(p[0], 127);  // 255 x 0.49988, truncated
    EXPECT_EQ(p[1], 127);
    EXPECT_EQ(p[2], 127);
    // The alpha byte is rounded instead: 127.47 rounds to 127 as well.
    EXPECT_EQ(p[3], 127);  // round(0.49988 x 255)
}

TEST_F(Avif, UsablePrimaries22WriteTheNormalisedSamplesUnchanged) {
    // 4 x 2 pixels in 4:2:0: each chroma sample covers a 2 x 2 block.
    FakeAvifState& state = LoadFake();
    state.width = 4;
    state.height = 2;
    state.depth = 12;
    state.yuvFormat = AVIF_PIXEL_FORMAT_YUV420;
    // Primaries 22 give no colour space (see the colour space table below), yet the planes are
    // still written out, only normalised.
    state.primaries = 22;
    std::vector<uint16_t> y = {100, 200, 300, 400, 500, 600, 700, 800};
    std::vector<uint16_t> u = {1000, 2000}, v = {3000, 4000};
    state.planes[0] = reinterpret_cast<uint8_t*>(y.data());
    state.planes[1] = reinterpret_cast<uint8_t*>(u.data());
    state.planes[2] = reinterpret_cast<uint8_t*>(v.data());
    // Luma rows hold 4 samples of 2 bytes; chroma rows hold 2, and the two luma rows share the one
    // chroma row.
    state.rowBytes[0] = 8;
    state.rowBytes[1] = state.rowBytes[2] = 4;
    const std::vector<uint8_t> file = AvifFileBytes();

    XBitmap bitmap;
    XBitmapLoadOptions options;
    options.requestedBpp = 128;
    options.allocSpec.kind = XBMP_HEAP;
    ASSERT_TRUE(bitmap.LoadFromMemory(options, file.data(), file.size())) << std::hex << bitmap.error.code;
    // The argument logged is the avifPixelFormat value, 3 for 4:2:0.
    EXPECT_THAT(std::string(state.log), HasSubstr("GetPixelFormatInfo(3)\n"));
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(::testing::Message() << x << ", " << row);
            const auto* px = reinterpret_cast<const float*>(bitmap.Row(row) + x * 16);
            // Each sample is divided by 4095, the 12-bit maximum: luma 100 gives 0.02442.
            EXPECT_FLOAT_EQ(px[0], y[row * 4 + x] / 4095.0f);
            // x / 2 selects the chroma sample shared by a 2-pixel-wide block: pixels 2 and 3 read
            // u[1] = 2000.
            EXPECT_FLOAT_EQ(px[1], u[x / 2] / 4095.0f);
            EXPECT_FLOAT_EQ(px[2], v[x / 2] / 4095.0f);
            EXPECT_FLOAT_EQ(px[3], 1.0f);
        }
}

TEST(AvifColorSpace, CicpValuesMapToColourSpaces) {
    struct Case {
        uint16_t primaries, transfer, matrix;
        avifRange range;
        gfx::ColorSpec expected;
    };
    const Case cases[] = {
        {2, 2, 2, AVIF_RANGE_FULL, {1, 14, 5, 2}},      // unspecified: BT.709, sRGB curve, BT.601
        {2, 2, 2, AVIF_RANGE_LIMITED, {1, 14, 5, 1}},
        {9, 16, 9, AVIF_RANGE_FULL, {7, 17, 8, 2}},     // BT.2020 PQ
        {3, 13, 6, AVIF_RANGE_FULL, {1, 14, 5, 2}},     // primaries 3 unusable: fixed full-range space
        {1, 13, 3, AVIF_RANGE_LIMITED, {1, 1, 2, 1}},   // matrix 3 unusable: fixed limited-range space
        {1, 19, 6, AVIF_RANGE_FULL, {1, 14, 5, 2}},     // transfer 19 unusable
        {22, 13, 6, AVIF_RANGE_FULL, {0, 0, 0, 0}},     // usable, but no colour space: invalid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.primaries << "/" << c.transfer << "/" << c.matrix << " range "
                                          << c.range);
        // Value-initialised so every field not set below is zero.
        avifImage image{};
        image.colorPrimaries = c.primaries;
        image.transferCharacteristics = c.transfer;
        image.matrixCoefficients = c.matrix;
        image.yuvRange = c.range;
        const gfx::ColorSpec spec = XLibAvif::GetColorSpace(image);
        // An invalid expectation only checks that the result is invalid as well; its fields are
        // not compared.
        if (!c.expected.IsValid()) {
            EXPECT_FALSE(spec.IsValid());
            continue;
        }
        EXPECT_EQ(spec.primaries, c.expected.primaries);
        EXPECT_EQ(spec.transfer, c.expected.transfer);
        EXPECT_EQ(spec.matrix, c.expected.matrix);
        EXPECT_EQ(spec.range, c.expected.range);
    }
}

TEST(AvifHalf, RoundsToNearestAndSaturates) {
    const struct {
        float value;
        uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},       {1.0f, 0x3C00},      {-2.0f, 0xC000},     {125.0f, 0x57D0},
        {1.00048828125f, 0x3C01},  // half way between two halves rounds up
        {65504.0f, 0x7BFF},   {65520.0f, 0x7C00},  {1e10f, 0x7C00},     {-1e10f, 0xFC00},
        {5.9604645e-8f, 0x0001},  // smallest half denormal
        {INFINITY, 0x7C00},   {NAN, 0x7E00},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST_F(Avif, DecoderFailuresReleaseTheLibraryObjects) {
    struct Case {
        const char* name;
        int failSlot;
        int32_t bytesPerPixel;
        uint32_t nextWidth;
        bool openFails;
        uint32_t code;
        const char* lastCall;  // the last call before the decoder is released
    };
    // failSlot names the interface-table entry the fake makes fail: 1 creates the decoder, 4
    // parses, 5 fetches the frame and 7 converts to RGB; -1 fails nothing, and the failure comes
    // from a 3-byte target or a frame whose width changes to 5.
    const Case cases[] = {
        {"decoder creation", 1, 4, 0, true, 0xBAD20001, "DecoderCreate\n"},
        {"parse", 4, 4, 0, true, 0xBAD20010, "bytes=64)\n"},
        {"next image", 5, 4, 0, false, 0xBAD20001, "DecoderNextImage\n"},
        {"yuv to rgb", 7, 4, 0, false, 0xBAD20001, "rowBytes=16)\n"},
        {"3-byte target", -1, 3, 0, false, 0xBAD20020, "bytes=64)\n"},
        {"frame of another size", -1, 4, 5, false, 0xBAD20001, "DecoderNextImage\n"},
    };
    const std::vector<uint8_t> file = AvifFileBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAvifState& state = LoadFake();
        // nextWidth 0 keeps the frame at the parsed size.
        state.failSlot = c.failSlot;
        state.nextWidth = c.nextWidth;
        XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
        XBitmapLoadOptions options;
        {
            XLibAvif decoder(BindAvifForLoading());
            // Creation and parse failures surface in Open; later failures only in Decode.
            const bool opened = decoder.Open(stream, options);
            ASSERT_EQ(opened, !c.openFails);
            if (opened) {
                // Two rows of 16 bytes, passed with a 16-byte stride.
                std::vector<uint8_t> pixels(16 * 2);
                EXPECT_FALSE(decoder.Decode(stream, options, pixels.data(), 16, 0, c.bytesPerPixel));
            }
            // The error is checked while the decoder still exists; the log must end at the failing
            // call, so nothing ran after it.
            EXPECT_EQ(decoder.LastError().code, c.code);
            EXPECT_EQ(decoder.LastError().sysError, 0u);
            EXPECT_THAT(std::string(state.log), EndsWith(c.lastCall));
        }
        // Without a decoder there is nothing to destroy, so only the interface table's Destroy
        // follows the failed creation.
        const bool created = c.failSlot != 1;
        EXPECT_THAT(std::string(state.log), EndsWith(created ? "DecoderDestroy\nDestroy\n" : "DecoderCreate\nDestroy\n"));
        // Leaving the scope destroys the decoder object; live 0 shows every library object was
        // released on each failure path.
        EXPECT_EQ(state.live, 0);
    }
}

TEST_F(Avif, ReopeningDestroysTheEarlierDecoderAndCloseWithoutOneDoesNothing) {
    FakeAvifState& state = LoadFake();
    const std::vector<uint8_t> file = AvifFileBytes();
    XMemoryReadStream stream(file.data(), static_cast<int64_t>(file.size()));
    XBitmapLoadOptions options;
    XLibAvif decoder(BindAvifForLoading());
    ASSERT_TRUE(decoder.Open(stream, options));
    ASSERT_TRUE(decoder.Open(stream, options));
    // The second Open destroys the first library decoder before creating another.
    EXPECT_THAT(std::string(state.log), HasSubstr("bytes=64)\nDecoderDestroy\nDecoderCreate\n"));
    decoder.Close();
    // A second Close with no decoder must log nothing further.
    decoder.Close();
    EXPECT_THAT(std::string(state.log), EndsWith("bytes=64)\nDecoderDestroy\n"));
    // The XLibAvif object is still in scope, so its interface table is still counted.
    EXPECT_EQ(state.live, 1);  // only the table
}

TEST(AvifReadCallback, ServesTheStreamByOffset) {
    const char text[] = "0123456789";
    XMemoryReadStream stream(text, 10);
    // The record is released at the end through its destroy callback, as libavif would release it.
    AvifStreamIO* record = AvifStreamIO::Create(stream);
    ASSERT_NE(record, nullptr);
    avifIO* io = &record->io;
    // The record must wire up exactly these two callbacks, the read=1, destroy=1 seen in the
    // decode log.
    EXPECT_EQ(io->read, &AvifReadCallback);
    EXPECT_EQ(io->destroy, &AvifIoDestroy);
    const struct {
        uint32_t flags;
        uint64_t offset;
        size_t size;
        avifResult result;
        const char* bytes;
    } cases[] = {
        {1, 0, 4, AVIF_RESULT_IO_ERROR, nullptr},  // read flags are not supported
        {0, 11, 1, AVIF_RESULT_IO_ERROR, nullptr},  // beyond the end
        {0, 10, 4, AVIF_RESULT_OK, ""},             // at the end: nothing, successfully
        {0, 3, 4, AVIF_RESULT_OK, "3456"},
        {0, 8, 5, AVIF_RESULT_OK, "89"},            // cut to the bytes left
        {0, 0, 10, AVIF_RESULT_OK, "0123456789"},   // the buffer grows
        {0, 2, 3, AVIF_RESULT_OK, "234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " size " << c.size);
        // Output starts with junk so each case proves the callback wrote both data and size.
        avifROData out{nullptr, 12345};
        ASSERT_EQ(AvifReadCallback(io, c.flags, c.offset, c.size, &out), c.result);
        // Failing cases make no promise about out.
        if (!c.bytes) continue;
        ASSERT_EQ(out.size, std::strlen(c.bytes));
        EXPECT_NE(out.data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.size), c.bytes);
    }
    AvifIoDestroy(io);
}

// A stream that claims more bytes than it holds, or fails every read.
class ShortStream : public XMemoryReadStream {
public:
    ShortStream(const void* data, int64_t size, bool failReads) : XMemoryReadStream(data, size), fail_(failReads) {}
    // Reports 10 bytes more than exist, so a read can pass the callback's range check yet come
    // back short.
    int64_t GetSize() override { return XMemoryReadStream::GetSize() + 10; }
    bool Read(void* buffer, int64_t length, int64_t* count) override {
        // With failReads, every read reports failure before touching the data.
        if (fail_) return false;
        return XMemoryReadStream::Read(buffer, length, count);
    }

private:
    bool fail_;
};

TEST(AvifReadCallback, FailedOrShortReadsAreErrors) {
    const char text[] = "0123456789";
    for (bool failReads : {false, true}) {
        ShortStream stream(text, 10, failReads);
        AvifStreamIO* record = AvifStreamIO::Create(stream);
        avifROData out{};
        // Reading 15 bytes at offset 5 fits the claimed size of 20 but only 5 bytes exist; both a
        // short read and a failed read give UNKNOWN_ERROR, not the IO_ERROR used for ranges.
        EXPECT_EQ(AvifReadCallback(&record->io, 0, 5, 15, &out), AVIF_RESULT_UNKNOWN_ERROR) << failReads;
        AvifIoDestroy(&record->io);
    }
}

// ------------------------------------------------------------------ binding

TEST_F(Avif, LoadingWithoutTheLibraryCallsTheHookBeforeEveryAttemptAndFails) {
    // A path that does not exist, so neither the first load nor the retry after the hook can
    // succeed.
    GetCodecConfig().config.libraryNames[XCODEC_LIBRARY_AVIF] = GetModuleFolder() + L"data\\missing\\none.dll";
    const std::vector<uint8_t> file = AvifFileBytes();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        XBitmap bitmap;
        XBitmapLoadOptions options;
        EXPECT_FALSE(bitmap.LoadFromMemory(options, file.data(), file.size()));
        EXPECT_EQ(bitmap.error.code, 0xBAD20019u);
        EXPECT_EQ(bitmap.error.sysError, 0u);
        // The front end still creates an AVIF decoder after detection; the failure comes from its
        // Open.
        ASSERT_NE(options.decoder, nullptr);  // a decoder all the same, whose Open failed
        // Nothing stays bound after a failure, so the hook runs again on every attempt.
        EXPECT_EQ(g_hookCalls, attempt);
    }
    EXPECT_EQ(g_hookPath, GetCodecConfig().config.libraryNames[XCODEC_LIBRARY_AVIF]);
    // The loader passes 0 in the reserved argument.
    EXPECT_EQ(g_hookReserved, 0u);
    EXPECT_EQ(AvifModule(), nullptr);
}

TEST_F(Avif, LoadingUsesALibraryThatTheHookProvidesAndKeepsItLoaded) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"libavif.enc.x64.dll");
    GetCodecConfig().config.libraryNames[XCODEC_LIBRARY_AVIF] = path;
    // CreateAvif logs this value, proving the loader passes the configured version rather than a
    // constant.
    GetCodecConfig().config.interfaceVersion = 0x1234;  // the loader passes the configured value
    g_hookCopyTo = path;
    const std::vector<uint8_t> file = AvifFileBytes();
    for (int attempt = 0; attempt < 2; ++attempt) {
        XBitmap bitmap;
        XBitmapLoadOptions options;
        EXPECT_TRUE(bitmap.LoadFromMemory(options, file.data(), file.size())) << std::hex << bitmap.error.code;
    }
    // Restored before the assertions, so a failing ASSERT below cannot leave the changed version
    // for later tests.
    GetCodecConfig().config.interfaceVersion = XCODEC_INTERFACE_VERSION;
    // The first load succeeds after the hook copies the library and keeps it bound, so the second
    // load calls no hook.
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookPath, path);
    ASSERT_NE(AvifModule(), nullptr);
    EXPECT_THAT(std::string(StateOf(AvifModule())->log), HasSubstr("CreateAvif(0x00001234)\n"));
    // The DLL must be freed first, since a loaded module file cannot be deleted with the temporary
    // folder.
    UnloadAvif();  // before the folder goes
}

TEST_F(Avif, ALibraryThatGivesNoTableLeavesTheDecoderAndEncoderWithoutOne) {
    FakeAvifState& state = LoadFake();
    // CreateAvif returns no table, so decoder and encoder both lack an interface even though the
    // module is bound.
    state.createReturnsNull = 1;
    const std::vector<uint8_t> file = AvifFileBytes();
    XBitmap bitmap;
    XBitmapLoadOptions options;
    EXPECT_FALSE(bitmap.LoadFromMemory(options, file.data(), file.size()));
    EXPECT_EQ(bitmap.error.code, 0xBAD20019u);

    XBitmap hdr;
    ASSERT_TRUE(hdr.CreateHeap(2, 2, 64));
    XMemoryWriteStream out;
    XLibAvifEnc encoder(BindAvifForSaving());
    EXPECT_FALSE(encoder.Encode(out, hdr, XAvifEncodeOptions{}));
    EXPECT_EQ(encoder.LastError().code, 0xBAD20019u);
    // Each side calls CreateAvif once and nothing else, and the encoder writes no bytes.
    EXPECT_EQ(state.log, Lines({"CreateAvif(0x31351512)", "CreateAvif(0x31351512)"}));
    EXPECT_EQ(out.GetSize(), 0);
}

// ----------------------------------------------------------------- encoding

void SetHalfPixel(XBitmap& bitmap, int x, int y, uint16_t r, uint16_t g, uint16_t b) {
    // 8 bytes per pixel: four halves in the order written here, with alpha fixed at 1.0 (0x3C00).
    auto* px = reinterpret_cast<uint16_t*>(bitmap.Row(y) + x * 8);
    px[0] = r;
    px[1] = g;
    px[2] = b;
    px[3] = 0x3C00;
}

TEST_F(Avif, HdrCaptureIsSavedAsTwelveBitPq) {
    FakeAvifState& state = LoadFake();
    XBitmap capture;
    ASSERT_TRUE(capture.CreateHeap(4, 2, 64));
    const uint16_t values[4] = {0x0000, 0x3C00, 0x57D0, 0x4400};  // 0, 1 (80 nits), 125 (10000 nits), 4
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) SetHalfPixel(capture, x, y, values[x], values[(x + y) % 4], values[3 - x]);
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"hdr.avif");

    std::wstring message = L"stale";
    ASSERT_TRUE(capture.SaveToFile(path.c_str(), 4, &message)) << std::hex << capture.error.code;
    // A successful save empties the message that was passed in.
    EXPECT_TRUE(message.empty());
    // HDR saves as a 12-bit 4:4:4 image (format 1); the pixels go in as 16-bit BGRA (RGB format
    // 4), 32-byte rows for 4 pixels, and every object is released after the output is written.
    EXPECT_EQ(state.log,
              Lines({"CreateAvif(0x31351512)", "ImageCreate(4,2,12,1)", "EncoderCreate",
                     "RGBImageSetDefaults(depth=12)", "ImageRGBToYUV(depth=16,format=4,rowBytes=32,isFloat=0)",
                     "EncoderAddImage(maxThreads=4,quality=90,qualityAlpha=90,speed=8,timescale=1000,duration=0,"
                     "flags=2)",
                     "EncoderFinish", "EncoderDestroy", "ImageDestroy", "RWDataFree", "Destroy"}));
    EXPECT_EQ(state.live, 0);
    const avifImage& image = state.imageAtConvert;
    EXPECT_EQ(image.colorPrimaries, 9);
    EXPECT_EQ(image.transferCharacteristics, 16);
    EXPECT_EQ(image.matrixCoefficients, 9);
    EXPECT_EQ(image.yuvRange, AVIF_RANGE_FULL);
    EXPECT_EQ(image.exif.size, 0u);
    // The library got the bitmap as 16-bit BT.2020 PQ codes, B, G, R, A.
    std::vector<uint16_t> expected;
    // The expected PQ codes are computed independently by the bitmap helper and compared byte for
    // byte with what the library received.
    ASSERT_TRUE(XBitmap::ToPq16Rgba(capture, expected));
    ASSERT_EQ(state.pixelBytesAtConvert, expected.size() * 2);
    EXPECT_EQ(0, std::memcmp(state.pixelsAtConvert, expected.data(), state.pixelBytesAtConvert));
    // The file on disk holds exactly the bytes the library produced.
    EXPECT_EQ(nftest::ReadFileBytes(path), std::vector<uint8_t>(state.output, state.output + state.outputSize));
}

TEST_F(Avif, SavingRetriesOnceAfterTheHookAndThenKeepsTheLibrary) {
    nftest::TempDir dir;
    const std::wstring library = dir.file(L"libavif.enc.x64.dll");
    GetCodecConfig().config.libraryNames[XCODEC_LIBRARY_AVIF] = library;
    XBitmap capture;
    ASSERT_TRUE(capture.CreateHeap(2, 2, 64));

    // Without help from the hook the save fails for want of the interface.
    std::wstring message;
    // The library is not in the temporary folder yet and the hook does not copy it, so the save
    // fails and creates no file.
    EXPECT_FALSE(capture.SaveToFile(dir.file(L"a.avif").c_str(), 4, &message));
    EXPECT_EQ(capture.error.code, 0xBAD20019u);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookPath, library);
    EXPECT_EQ(g_hookReserved, 0u);
    EXPECT_FALSE(nftest::FileExists(dir.file(L"a.avif")));

    // A hook that provides the library: the second attempt loads it.
    g_hookCopyTo = library;
    // The second save calls the hook again, which now copies the library, and the retried load
    // binds it.
    EXPECT_TRUE(capture.SaveToFile(dir.file(L"b.avif").c_str(), 4, &message)) << std::hex << capture.error.code;
    EXPECT_EQ(g_hookCalls, 2);
    ASSERT_NE(AvifModule(), nullptr);
    // Loaded now: no further hook calls.
    EXPECT_TRUE(capture.SaveToFile(dir.file(L"c.avif").c_str(), 4, &message));
    EXPECT_EQ(g_hookCalls, 2);
    // After three saves, every library object made for the successful ones has been released.
    EXPECT_EQ(StateOf(AvifModule())->live, 0);
    UnloadAvif();  // before the folder goes
}

TEST_F(Avif, EightBitEncodeTakesTheBitmapRowsAndAttachesExifAboveEightBytes) {
    for (uint32_t bpp : {24u, 32u}) {
        for (size_t exifSize : {size_t{8}, size_t{12}}) {
            SCOPED_TRACE(::testing::Message() << bpp << " bpp, EXIF " << exifSize);
            FakeAvifState& state = LoadFake();
            XBitmap picture;
            ASSERT_TRUE(picture.CreateHeap(3, 2, bpp));
            const std::vector<uint8_t> exif(exifSize, 0x45);
            XAvifEncodeOptions options;
            options.hdr = false;
            options.quality = 60;
            options.threadCount = 2;
            options.speed = 6;
            options.exif = &exif;
            XMemoryWriteStream out;
            XLibAvifEnc encoder(BindAvifForSaving());
            ASSERT_TRUE(encoder.Encode(out, picture, options));
            // EXIF is attached only when larger than 8 bytes: 12 is attached, 8 is not.
            const std::string attach = exifSize > 8 ? "ImageSetMetadataExif(12)\n" : "";
            char convert[96];
            // RGB format 4 (BGRA) for 32 bpp and 3 (BGR) for 24 bpp, with the bitmap's own stride
            // as the row size.
            std::snprintf(convert, sizeof convert, "ImageRGBToYUV(depth=8,format=%d,rowBytes=%d,isFloat=0)\n",
                          bpp == 32 ? 4 : 3, picture.stride);
            // Quality 60 picks 4:2:2 (format 2) in ImageCreate, and quality 60 is reused for
            // alpha.
            EXPECT_EQ(state.log, "CreateAvif(0x31351512)\nImageCreate(3,2,8,2)\nEncoderCreate\n" + attach +
                                     "RGBImageSetDefaults(depth=8)\n" + convert +
                                     "EncoderAddImage(maxThreads=2,quality=60,qualityAlpha=60,speed=6,"
                                     "timescale=1000,duration=0,flags=2)\n"
                                     "EncoderFinish\nEncoderDestroy\nImageDestroy\nRWDataFree\n");
            // The RGB image points at the bitmap's own pixel memory: the rows are handed over, not
            // copied.
            EXPECT_EQ(state.rgbAtConvert.pixels, picture.pixels);
            // SDR images keep the library's colour description.
            EXPECT_EQ(state.imageAtConvert.colorPrimaries, 2);
            EXPECT_EQ(state.imageAtConvert.yuvRange, AVIF_RANGE_LIMITED);
            EXPECT_EQ(out.GetSize(), static_cast<int64_t>(state.outputSize));
        }
    }
}

TEST(AvifEncoder, SubsamplingChoice) {
    const struct {
        int subsampling, quality;
        avifPixelFormat format;
    } cases[] = {
        {0, 100, AVIF_PIXEL_FORMAT_YUV444}, {0, 74, AVIF_PIXEL_FORMAT_YUV444}, {0, 73, AVIF_PIXEL_FORMAT_YUV422},
        {0, 50, AVIF_PIXEL_FORMAT_YUV422},  {0, 49, AVIF_PIXEL_FORMAT_YUV420}, {1, 10, AVIF_PIXEL_FORMAT_YUV444},
        {2, 90, AVIF_PIXEL_FORMAT_YUV422},  {3, 90, AVIF_PIXEL_FORMAT_YUV420}, {4, 90, AVIF_PIXEL_FORMAT_YUV400},
        {5, 90, AVIF_PIXEL_FORMAT_YUV422},  {-1, 10, AVIF_PIXEL_FORMAT_YUV422},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XLibAvifEnc::ChooseYuvFormat(c.subsampling, c.quality), c.format)
            << c.subsampling << " at quality " << c.quality;
}

// A write stream that refuses every write.
class RefusingStream : public XWriteStream {
public:
    // Every write fails, so the encode fails only after the library has finished the output.
    bool Write(const void*, int64_t) override { return false; }
    int64_t Seek(int64_t) override { return 0; }
    int64_t Tell() override { return 0; }
    int64_t GetSize() override { return 0; }
};

TEST_F(Avif, EncoderFailuresReleaseEveryLibraryObject) {
    struct Case {
        const char* name;
        int failSlot;
        bool hdr;
        uint32_t bpp;
        bool floatRgb, refuseWrite;
        size_t exifSize;
        uint32_t code;
        const char* tail;  // the last call and the releases after it
    };
    // failSlot 12 fails encoder creation, 13 image creation, 15 RGB to YUV, 18 adding the image,
    // 19 finishing and 20 attaching EXIF; the other cases fail on a bpp that does not fit the HDR
    // setting, on float RGB samples, or on the write.
    const Case cases[] = {
        {"image creation", 13, true, 64, false, false, 0, 0xBAD20001, "EncoderCreate\nEncoderDestroy\nRWDataFree\n"},
        {"encoder creation", 12, true, 64, false, false, 0, 0xBAD20001, "EncoderCreate\nImageDestroy\nRWDataFree\n"},
        {"exif refused", 20, true, 64, false, false, 9, 0xBAD20001,
         "ImageSetMetadataExif(9)\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"HDR from 32 bpp", -1, true, 32, false, false, 0, 0xBAD20017,
         "RGBImageSetDefaults(depth=12)\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"SDR from 64 bpp", -1, false, 64, false, false, 0, 0xBAD20017,
         "RGBImageSetDefaults(depth=8)\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"float samples", -1, true, 128, true, false, 0, 0xBAD20026,
         "RGBImageSetDefaults(depth=12)\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"rgb to yuv", 15, true, 64, false, false, 0, 0xBAD20001,
         "isFloat=0)\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"add image", 18, true, 64, false, false, 0, 0xBAD20001, "flags=2)\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"finish", 19, true, 64, false, false, 0, 0xBAD20001,
         "EncoderFinish\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
        {"write", -1, true, 64, false, true, 0, 0xBAD20014,
         "EncoderFinish\nEncoderDestroy\nImageDestroy\nRWDataFree\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAvifState& state = LoadFake();
        state.failSlot = c.failSlot;
        // Makes the fake's RGB defaults ask for float samples, which the encoder refuses.
        state.defaultsSetFloat = c.floatRgb;
        XBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateHeap(2, 2, c.bpp));
        const std::vector<uint8_t> exif(c.exifSize, 1);
        XAvifEncodeOptions options;
        options.hdr = c.hdr;
        options.exif = c.exifSize ? &exif : nullptr;
        XMemoryWriteStream memory;
        RefusingStream refusing;
        // The cast gives both branches the common base type, so the conditional can bind the
        // reference.
        XWriteStream& out = c.refuseWrite ? static_cast<XWriteStream&>(refusing) : memory;
        {
            XLibAvifEnc encoder(BindAvifForSaving());
            EXPECT_FALSE(encoder.Encode(out, bitmap, options));
            EXPECT_EQ(encoder.LastError().code, c.code);
            EXPECT_EQ(encoder.LastError().sysError, 0u);
            // The tail shows the failing call followed by release of whatever had been created,
            // ending with the output buffer.
            EXPECT_THAT(std::string(state.log), EndsWith(c.tail));
        }
        // The encoder's destructor then frees the interface table.
        EXPECT_THAT(std::string(state.log), EndsWith("RWDataFree\nDestroy\n"));
        EXPECT_EQ(state.live, 0);
        // No case writes anything to the memory stream; in the write case it is not the target at
        // all.
        EXPECT_EQ(memory.GetSize(), 0);
    }
}

}  // namespace
