// The AVIF decoder and encoder against the real AVIF library (image/avif,
// copied as data\libavif.enc.x64.dll beside this test). Files the program
// writes are read back by libavif itself, and files libavif writes are read
// by the program (tests/image/avif_direct), so both sides prove the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/XMemoryWriteStream.h"
#include "foundation/XPathUtil.h"
#include "image/XAvifLibrary.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XHalfFloat.h"
#include "image/XLibAvif.h"
#include "image/XLibAvifEnc.h"
#include "tests/image/avif_direct/AvifDirect.h"
#include "tests/support/TestSupport.h"

namespace {

// The fixture points the program's AVIF loader at this module, which sits under data beside the
// test executable.
std::wstring LibraryPath() { return GetModuleFolder() + L"data\\libavif.enc.x64.dll"; }

// Returns a reference to the loader's cached handle, so Unload can both free it and clear it.
HMODULE& AvifModule() { return GetCodecConfig().modules[XCODEC_LIBRARY_AVIF]; }

// SetUp saves the configured library name and interface version, then drops any loaded module so
// the next load uses LibraryPath. TearDown undoes both. This lets a test change interfaceVersion
// without affecting later tests.
class AvifLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        XCodecConfig& config = GetCodecConfig().config;
        savedPath_ = config.libraryNames[XCODEC_LIBRARY_AVIF];
        savedVersion_ = config.interfaceVersion;
        // The unload must come before the path change, otherwise a module already loaded from the
        // old path would keep serving.
        Unload();
        config.libraryNames[XCODEC_LIBRARY_AVIF] = LibraryPath();
    }
    void TearDown() override {
        Unload();
        XCodecConfig& config = GetCodecConfig().config;
        config.libraryNames[XCODEC_LIBRARY_AVIF] = savedPath_;
        config.interfaceVersion = savedVersion_;
    }
    static void Unload() {
        if (AvifModule()) ::FreeLibrary(AvifModule());
        AvifModule() = nullptr;
    }

    std::wstring savedPath_;
    uint32_t savedVersion_ = 0;
};

// A picture whose channels all vary, with a gentle gradient the codec keeps.
void MakeGradient(XBitmap& bitmap, int width, int height, uint32_t bpp) {
    // ASSERT_TRUE in a void helper only returns from the helper, and the calling test carries on.
    // For a 48x40 picture, channel 0 runs 40..181, channel 1 30..147, channel 2 114..200 and alpha
    // 161..255, so no value wraps.
    ASSERT_TRUE(bitmap.Create(width, height, bpp));
    const int bytes = static_cast<int>(bpp / 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap.Row(y) + x * bytes;
            p[0] = static_cast<uint8_t>(40 + x * 3);
            p[1] = static_cast<uint8_t>(30 + y * 3);
            p[2] = static_cast<uint8_t>(200 - x - y);
            if (bytes == 4) p[3] = static_cast<uint8_t>(255 - x * 2);
        }
}

// EXPECT rather than ASSERT lets a failed encode return an empty vector, which the callers check.
// A stream with no data also yields an empty vector.
std::vector<uint8_t> EncodeWithProgram(const XBitmap& bitmap, const XAvifEncodeOptions& options) {
    XLibAvifEnc encoder(BindAvifForSaving());
    XMemoryWriteStream stream;
    EXPECT_TRUE(encoder.Encode(stream, bitmap, options)) << std::hex << encoder.LastError().code;
    const uint8_t* data = stream.Data();
    return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

bool LoadWithProgram(const std::vector<uint8_t>& file, XBitmap& bitmap, XBitmapLoadOptions& options) {
    return bitmap.LoadFromMemory(options, file.data(), file.size());
}

// Largest absolute per-byte difference over n bytes.
int MaxDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// SMPTE ST 2084: code value (0..1) to nits.
double PqToNits(double v) {
    // Inverse of the PQ curve. At v = 1, p = 1 and (1 - c1) / (c2 - c3) = 0.1640625 / 0.1640625 =
    // 1, giving 10000 nits. At v = 0, the clamp to 0 gives 0 nits.
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                 c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(v, 1 / m2);
    return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// ---------------------------------------------------------------- the library

TEST_F(AvifLibrary, ServesOnlyTheProgramsInterfaceVersion) {
    // Loads the module directly, outside the program's loader, to probe its creation export.
    HMODULE module = ::LoadLibraryW(LibraryPath().c_str());
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<CreateAvifFn>(reinterpret_cast<void*>(::GetProcAddress(module, kCreateAvifExport)));
    ASSERT_NE(create, nullptr);
    // The creation function hands out a table only for the exact interface version. The table is
    // destroyed before FreeLibrary, because its code lives in the module.
    IAvifCodec* table = create(XCODEC_INTERFACE_VERSION);
    ASSERT_NE(table, nullptr);
    table->Destroy(IAvifCodecDeleter::kDeleteFlag);
    EXPECT_EQ(create(XCODEC_INTERFACE_VERSION + 1), nullptr);
    EXPECT_EQ(create(0), nullptr);
    ::FreeLibrary(module);

    // A loader configured with another version takes the missing-library path.
    GetCodecConfig().config.interfaceVersion = XCODEC_INTERFACE_VERSION + 1;
    // The file comes from libavif and is valid, so a refusal can only come from the version
    // mismatch. SetUp already unloaded the module, so the loader tries a fresh load with the wrong
    // version and must report XAVIF_E_NOCODEC.
    std::vector<uint8_t> file;
    avifdirect::Picture picture{8, 8, 8, std::vector<uint16_t>(8 * 8 * 4, 128)};
    ASSERT_TRUE(avifdirect::Encode(picture, {}, file, nullptr));
    XBitmap bitmap;
    XBitmapLoadOptions options;
    EXPECT_FALSE(LoadWithProgram(file, bitmap, options));
    EXPECT_EQ(bitmap.error.code, XAVIF_E_NOCODEC);
}

// ---------------------------------------------------------------- 8-bit

TEST_F(AvifLibrary, EightBitPicturesRoundTripThroughBothSides) {
    struct Case {
        const char* what;
        uint32_t bpp;
    } cases[] = {{"RGB", 24}, {"RGBA", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XBitmap source;
        MakeGradient(source, 48, 40, c.bpp);
        XAvifEncodeOptions options;
        // Forces the 8-bit SDR save path; quality 100 keeps alpha exact.
        options.hdr = false;
        options.quality = 100;
        const std::vector<uint8_t> file = EncodeWithProgram(source, options);
        ASSERT_FALSE(file.empty());

        // libavif reads what the program wrote.
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> direct;
        // DecodeBgra8 returns packed BGRA at width * 4, the same byte order as the program's
        // 32-bit rows, so the two can be compared byte for byte.
        ASSERT_TRUE(avifdirect::DecodeBgra8(file, w, h, direct));
        ASSERT_EQ(w, 48u);
        ASSERT_EQ(h, 40u);

        // The program reads it back.
        XBitmap back;
        XBitmapLoadOptions load;
        ASSERT_TRUE(LoadWithProgram(file, back, load)) << std::hex << back.error.code;
        EXPECT_EQ(load.format, XIMG_AVIF);
        EXPECT_EQ(load.bitsPerChannel, 8);
        EXPECT_EQ(load.sourcePixelFormat, c.bpp == 32 ? 42 : 38);  // 4:4:4, with alpha for RGBA
        // The program loads both cases as 32 bpp. back is therefore indexed at 4 bytes per pixel,
        // while source uses 3 or 4.
        ASSERT_EQ(back.bpp, 32u);
        const int bytes = static_cast<int>(c.bpp / 8);
        int worstColour = 0, worstAlpha = 0, worstDirect = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const uint8_t* s = source.Row(y) + x * bytes;
                const uint8_t* b = back.Row(y) + x * 4;
                const uint8_t* d = direct.data() + (y * 48 + x) * 4;
                worstColour = std::max(worstColour, MaxDifference(s, b, 3));
                worstDirect = std::max(worstDirect, MaxDifference(b, d, 4));
                // A 24-bit source has no alpha, so the loaded picture must be opaque.
                const int alpha = bytes == 4 ? s[3] : 255;
                worstAlpha = std::max(worstAlpha, std::abs(alpha - b[3]));
            }
        EXPECT_LE(worstColour, 3);
        EXPECT_EQ(worstAlpha, 0);   // alpha at quality 100 is lossless
        EXPECT_EQ(worstDirect, 0);  // the program's 8-bit decode is libavif's own
    }
}

TEST_F(AvifLibrary, AFileWrittenByLibavifOpensWithItsPixels) {
    // Samples stay within 8 bits: red 0..252, green 0..235. The default spec writes 4:4:4 at
    // quality 100 without alpha.
    avifdirect::Picture picture{64, 48, 8, {}};
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            picture.rgba.insert(picture.rgba.end(), {uint16_t(x * 4), uint16_t(y * 5), uint16_t(128), uint16_t(255)});
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(avifdirect::Encode(picture, {}, file, &error)) << error;

    XBitmap bitmap;
    XBitmapLoadOptions options;
    ASSERT_TRUE(LoadWithProgram(file, bitmap, options)) << std::hex << bitmap.error.code;
    ASSERT_EQ(bitmap.width, 64);
    ASSERT_EQ(bitmap.height, 48);
    int worst = 0;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint8_t* p = bitmap.Row(static_cast<int>(y)) + x * 4;
            const uint16_t* s = &picture.rgba[(y * 64 + x) * 4];
            // The program's rows are BGRA, so byte 2 is compared with red, byte 1 with green and
            // byte 0 with blue.
            worst = std::max({worst, std::abs(p[2] - s[0]), std::abs(p[1] - s[1]), std::abs(p[0] - s[2])});
        }
    EXPECT_LE(worst, 3);
}

// ---------------------------------------------------------------- HDR

// The HDR copy as the program saves it (12-bit BT.2020 PQ from a half-float
// capture): libavif finds the PQ values the colour transform produced, and
// the program reads the scRGB values back.
TEST_F(AvifLibrary, HdrCopyHoldsThePqValuesAndReadsBack) {
    const int width = 32, height = 16;
    XBitmap capture;
    ASSERT_TRUE(capture.CreateHeap(width, height, 64));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint16_t* p = reinterpret_cast<uint16_t*>(capture.Row(y) + x * 8);
            // A smooth ramp from 4 to about 1000 nits, which the codec keeps closely.
            const float grey = 0.05f * std::pow(1.19f, static_cast<float>(x));
            const float tint = 1.0f - 0.02f * y;
            p[0] = FloatToHalf(grey);
            p[1] = FloatToHalf(grey * tint);
            p[2] = FloatToHalf(grey);
            p[3] = FloatToHalf(1.0f);
        }
    std::vector<uint16_t> pq;
    // pq holds the reference 16-bit PQ codes from the program's own transform, which the file's
    // samples are checked against.
    ASSERT_TRUE(XBitmap::ToPq16Rgba(capture, pq));

    nftest::TempDir dir;
    const std::wstring path = dir.file(L"hdr.avif");
    std::wstring message;
    ASSERT_TRUE(capture.SaveToFile(path.c_str(), 4, &message)) << std::hex << capture.error.code;
    const std::vector<uint8_t> file = nftest::ReadFileBytes(path);

    avifdirect::Picture direct;
    int transfer = 0;
    std::string error;
    // A 12-bit file decodes into uint16_t samples of 0..4095.
    ASSERT_TRUE(avifdirect::Decode(file, direct, &transfer, &error)) << error;
    EXPECT_EQ(direct.depth, 12u);
    EXPECT_EQ(transfer, 16);  // PQ
    int worstCode = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // ToPq16Rgba stores B, G, R; libavif hands back R, G, B.
                const int expected = pq[(y * width + x) * 4 + (2 - c)] >> 4;
                worstCode = std::max(worstCode, std::abs(expected - int(direct.rgba[(y * width + x) * 4 + c])));
            }
    EXPECT_LE(worstCode, 24);  // of 4095, after 4:4:4 at quality 90

    XBitmap back;
    XBitmapLoadOptions load;
    // A 64 bpp heap bitmap keeps the half-float scRGB values instead of an 8-bit conversion.
    load.requestedBpp = 64;
    load.allocSpec.kind = XBMP_HEAP;
    ASSERT_TRUE(back.LoadFromFile(path.c_str(), load)) << std::hex << back.error.code;
    EXPECT_EQ(load.bitsPerChannel, 12);
    EXPECT_EQ(load.colourGamut, 4);
    EXPECT_TRUE(load.hdrSource);
    ASSERT_EQ(back.bpp, 64u);
    double worstRelative = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                const float in = HalfToFloat(reinterpret_cast<const uint16_t*>(capture.Row(y) + x * 8)[c]);
                const float out = HalfToFloat(reinterpret_cast<const uint16_t*>(back.Row(y) + x * 8)[c]);
                // The divisor has a floor of 0.1, so the darkest samples (0.035 at the last row)
                // are judged on absolute error.
                worstRelative = std::max(worstRelative, double(std::abs(out - in) / std::max(in, 0.1f)));
            }
    EXPECT_LT(worstRelative, 0.06);  // compression noise: a few PQ codes
}

TEST_F(AvifLibrary, TenBitPqFileFromLibavifBecomesScRgb) {
    // Grey steps as 10-bit PQ code values.
    const uint16_t codes[] = {64, 256, 448, 520, 640, 769, 900, 1023};
    // Eight columns by four rows, with opaque alpha at the 10-bit maximum of 1023.
    avifdirect::Picture picture{8, 4, 10, {}};
    for (int y = 0; y < 4; ++y)
        for (uint16_t code : codes) picture.rgba.insert(picture.rgba.end(), {code, code, code, 1023});
    avifdirect::EncodeSpec spec;
    spec.pq = true;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(avifdirect::Encode(picture, spec, file, &error)) << error;

    XBitmap bitmap;
    XBitmapLoadOptions options;
    options.requestedBpp = 64;
    options.allocSpec.kind = XBMP_HEAP;
    ASSERT_TRUE(LoadWithProgram(file, bitmap, options)) << std::hex << bitmap.error.code;
    EXPECT_EQ(options.bitsPerChannel, 10);
    EXPECT_EQ(options.colourGamut, 4);
    EXPECT_TRUE(options.hdrSource);
    ASSERT_EQ(bitmap.bpp, 64u);
    for (int i = 0; i < 8; ++i) {
        // For example, code 1023 gives 10000 nits, that is 125.0. The tolerance is 3% plus 0.002,
        // so very dark steps are not held to a near-zero margin.
        const double expected = PqToNits(codes[i] / 1023.0) / 80.0;  // scRGB: 1.0 is 80 nits
        // Every row carries the same steps, so reading row 1 suffices.
        const uint16_t* p = reinterpret_cast<const uint16_t*>(bitmap.Row(1) + i * 8);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(HalfToFloat(p[c]), expected, expected * 0.03 + 0.002) << "code " << codes[i] << " channel " << c;
        EXPECT_NEAR(HalfToFloat(p[3]), 1.0, 0.001);
    }
}

// ---------------------------------------------------------------- metadata

TEST_F(AvifLibrary, ExifIsKeptAndRotationIsRead) {
    // Exif through the program's encoder.
    XBitmap source;
    MakeGradient(source, 16, 16, 32);
    const std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    XAvifEncodeOptions options;
    options.hdr = false;
    options.exif = &exif;
    const std::vector<uint8_t> file = EncodeWithProgram(source, options);
    XBitmap back;
    XBitmapLoadOptions load;
    // wantRawExif asks for the stored bytes themselves, which must match the input exactly.
    load.wantExif = true;
    load.wantRawExif = true;
    ASSERT_TRUE(LoadWithProgram(file, back, load)) << std::hex << back.error.code;
    ASSERT_TRUE(load.rawExif);
    EXPECT_EQ(*load.rawExif, exif);

    // Rotation from a file libavif wrote: a quarter turn is EXIF orientation 8.
    struct Case {
        int angle;
        int orientation;
    } cases[] = {{1, 8}, {2, 3}, {3, 6}};
    for (const Case& c : cases) {
        // A flat picture suffices: only the orientation the loader reports is checked.
        avifdirect::Picture picture{8, 8, 8, std::vector<uint16_t>(8 * 8 * 4, 200)};
        avifdirect::EncodeSpec spec;
        spec.rotation = c.angle;
        std::vector<uint8_t> rotated;
        ASSERT_TRUE(avifdirect::Encode(picture, spec, rotated, nullptr));
        XBitmap bitmap;
        XBitmapLoadOptions o;
        ASSERT_TRUE(LoadWithProgram(rotated, bitmap, o));
        EXPECT_EQ(o.exifOrientation, c.orientation) << "angle " << c.angle;
    }
}

// ---------------------------------------------------------------- damaged files

std::vector<uint8_t> SmallFile() {
    // Quality 60 gives a lossy file. EXPECT lets an encode failure return an empty file, which the
    // callers catch with their size check.
    avifdirect::Picture picture{32, 24, 8, {}};
    for (int i = 0; i < 32 * 24; ++i)
        picture.rgba.insert(picture.rgba.end(), {uint16_t(i % 251), uint16_t(i % 13 * 19), uint16_t(90), uint16_t(255)});
    std::vector<uint8_t> file;
    avifdirect::EncodeSpec spec;
    spec.quality = 60;
    EXPECT_TRUE(avifdirect::Encode(picture, spec, file, nullptr));
    return file;
}

TEST_F(AvifLibrary, DamagedAndTruncatedFilesAreRefused) {
    const std::vector<uint8_t> good = SmallFile();
    ASSERT_GT(good.size(), 200u);

    // The container's boxes are damaged: the file does not parse.
    std::vector<uint8_t> damaged = good;
    // Flips bits in bytes 32..95, past the start of the file, to break the box structure.
    for (size_t i = 32; i < 96 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    // Bytes 0..3 are the first box's big-endian size, set here to 0x1C (28). Bytes 4..7, the box
    // type, are left as they were.
    damaged[0] = damaged[1] = damaged[2] = damaged[3] = 0;  // keep "ftyp" for the format check
    damaged[3] = 0x1C;
    // Cut inside the image data: the picture cannot be read whole.
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() - 40);

    struct Case {
        const char* what;
        const std::vector<uint8_t>* file;
    } cases[] = {{"damaged boxes", &damaged}, {"truncated data", &truncated}};
    for (const Case& c : cases) {
        XBitmap bitmap;
        XBitmapLoadOptions options;
        EXPECT_FALSE(LoadWithProgram(*c.file, bitmap, options)) << c.what;
        // Either code is accepted, since the damage may be caught while parsing or while decoding.
        // sysError 0 means the failure came from the codec, not the operating system.
        EXPECT_TRUE(bitmap.error.code == XAVIF_E_PARSE || bitmap.error.code == XAVIF_E_FAILED)
            << c.what << ": " << std::hex << bitmap.error.code;
        EXPECT_EQ(bitmap.error.sysError, 0u) << c.what;
    }
}

// Mutated files (flipped bytes, cuts, copies) never crash the decoder and
// either decode or fail with the codec's own codes. Fixed seed, bounded count.
TEST_F(AvifLibrary, MutatedFilesDecodeOrFailCleanly) {
    const std::vector<uint8_t> good = SmallFile();
    // The fixed seed makes every run repeat the same mutations. NF_FUZZ_COUNT in the environment
    // overrides the 300 cases.
    std::mt19937 random(20261213);
    const int count = std::getenv("NF_FUZZ_COUNT") ? std::atoi(std::getenv("NF_FUZZ_COUNT")) : 300;
    int decoded = 0, refused = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> file = good;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // The file is always longer than 16 bytes here, so the modulus is positive, and edits
            // start at offset 12 or later.
            const size_t at = 12 + random() % (file.size() - 12);  // keep the "ftyp" brand
            switch (random() % 4) {
            case 0: file[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
            case 1: file[at] = static_cast<uint8_t>(random()); break;
            // The cut point never leaves fewer than 16 bytes.
            case 2: file.resize(std::max<size_t>(at, 16)); break;
            // Inserts 0..15 bytes copied from offset 12 onward.
            default: file.insert(file.begin() + at, file.begin() + 12, file.begin() + 12 + random() % 16); break;
            }
            // A file cut down to 16 bytes gets no further edits.
            if (file.size() <= 16) break;
        }
        XBitmap bitmap;
        XBitmapLoadOptions options;
        if (LoadWithProgram(file, bitmap, options)) {
            ++decoded;
            EXPECT_GT(bitmap.width, 0);
        } else {
            ++refused;
            const uint32_t code = bitmap.error.code;
            // The format check refuses some outright; the codec fails with its own codes.
            EXPECT_EQ(code >> 16, 0xBAD2u) << "case " << i << ": " << std::hex << code;
        }
    }
    EXPECT_EQ(decoded + refused, count);
    // At least one mutation must be refused, so the run is known to have reached the failure
    // paths.
    EXPECT_GT(refused, 0);
}

}  // namespace
