/*
 * Checks how the image front end names a format from leading bytes and an optional file name,
 * which error codes the loading entry points leave in XBitmap::error, and how DecodePixels scales,
 * converts and limits pixels. Detection cases are zero- or space-padded buffers built by the
 * helpers below. The decoding tests skip detection: RunFake opens a FakeDecoder by hand and stores
 * it in the load options before calling DecodePixels, so the size, depth and abilities the fake
 * reports drive every result checked.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "image/XBitmapCodec.h"
#include "foundation/XMemoryReadStream.h"
#include "tests/support/TestSupport.h"

namespace {

// Returns total zero bytes with the given values from offset 0; callers pass at most total values,
// and the 64-byte default leaves room for fields read past the signature, such as the chunk name
// at 12.
std::vector<uint8_t> Header(std::initializer_list<int> first, size_t total = 64) {
    std::vector<uint8_t> b(total, 0);
    size_t i = 0;
    for (int v : first) b[i++] = static_cast<uint8_t>(v);
    return b;
}

// Pads with spaces, not zeros, up to total, so text signatures such as "BM" sit in a 64-byte
// buffer; a longer s is kept whole.
std::vector<uint8_t> Text(const std::string& s, size_t total = 64) {
    std::vector<uint8_t> b(s.begin(), s.end());
    if (b.size() < total) b.resize(total, ' ');
    return b;
}

// Copies without the terminating zero, so the bytes after s keep their values.
void Put(std::vector<uint8_t>& b, size_t at, const char* s) { memcpy(b.data() + at, s, strlen(s)); }

struct DetectCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const wchar_t* name;
    int32_t expected;
};

std::vector<DetectCase> DetectCases() {
    std::vector<DetectCase> c;
    c.push_back({"jpeg", Header({0xFF, 0xD8, 0xFF, 0xE0}), nullptr, XIMG_JPEG});
    auto png = Header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    // The chunk type at offset 12 is all the three PNG cases vary: IHDR gives PNG, tEXt gives no
    // format and CgBI its own format.
    Put(png, 12, "IHDR");
    c.push_back({"png", png, nullptr, XIMG_PNG});
    auto pngNoIhdr = Header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    Put(pngNoIhdr, 12, "tEXt");
    c.push_back({"png without IHDR first", pngNoIhdr, nullptr, XIMG_NONE});
    auto cgbi = pngNoIhdr;
    Put(cgbi, 12, "CgBI");
    c.push_back({"cgbi png", cgbi, nullptr, XIMG_PNG_CGBI});
    c.push_back({"bmp", Text("BM"), nullptr, XIMG_BMP});
    c.push_back({"jpeg xr", Header({'I', 'I', 0xBC, 0x01}), nullptr, XIMG_JXR});
    c.push_back({"gif", Text("GIF89a"), nullptr, XIMG_GIF});
    // Both cases share one TIFF-style header, so only the name separates a NEF raw, given with a
    // full path, from a plain TIFF.
    c.push_back({"raw by extension", Header({'I', 'I', 0x2A, 0}), L"C:\\x\\photo.nef", XIMG_RAW_NEF});
    c.push_back({"tiff", Header({'I', 'I', 0x2A, 0}), L"photo.tif", XIMG_TIFF});
    auto tga = Header({0, 0, 2});
    tga[12] = 10; tga[14] = 10; tga[16] = 32;
    c.push_back({"tga by extension", tga, L"a.tga", XIMG_TGA});
    // The same TGA bytes under another extension give no format, so TGA is found only with a .tga
    // name.
    c.push_back({"tga bytes under another name", tga, L"a.bin", XIMG_NONE});
    auto webp = Text("RIFF");
    Put(webp, 8, "WEBP");
    c.push_back({"webp", webp, nullptr, XIMG_WEBP});
    auto avif = Header({0, 0, 0, 0x18});
    Put(avif, 4, "ftypavif");
    c.push_back({"avif major brand", avif, nullptr, XIMG_AVIF});
    // Both next cases carry mif1 at offset 8; the compatible brands from offset 16 decide: one
    // listing avif gives AVIF, only miaf gives HEIF.
    auto heifCompat = Header({0, 0, 0, 0x20});
    Put(heifCompat, 4, "ftypmif1");
    Put(heifCompat, 16, "miafavif");
    c.push_back({"avif as compatible brand of mif1", heifCompat, nullptr, XIMG_AVIF});
    auto mif1 = Header({0, 0, 0, 0x18});
    Put(mif1, 4, "ftypmif1");
    Put(mif1, 16, "miaf");
    c.push_back({"plain mif1 is heif", mif1, nullptr, XIMG_HEIF});
    c.push_back({"svg without a name", Text("<?xml version='1.0'?><svg width='10'/>"), nullptr, XIMG_SVG});
    // The extension match ignores case, and the same text named .txt gives no format.
    c.push_back({"svg named .svg", Text("<svg xmlns='http://www.w3.org/2000/svg'/>"), L"a.SVG", XIMG_SVG});
    c.push_back({"svg named .txt", Text("<svg xmlns='http://www.w3.org/2000/svg'/>"), L"a.txt", XIMG_NONE});
    std::vector<uint8_t> utf16;
    // Each character followed by a zero byte, a UTF-16 form of the markup that is not accepted as
    // SVG.
    for (char ch : std::string("<svg width='10' height='10'/>")) { utf16.push_back(ch); utf16.push_back(0); }
    c.push_back({"utf-16 svg", utf16, nullptr, XIMG_NONE});
    auto webm = Header({0x1A, 0x45, 0xDF, 0xA3, 0x87, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm',
                        0x86, 0x85, 'V', '_', 'V', 'P', '9'});
    c.push_back({"webm vp9", webm, nullptr, XIMG_WEBM_VP});
    // 25 bytes are too few for detection even with the JPEG start that the 64-byte case above
    // passes.
    c.push_back({"too short", Header({0xFF, 0xD8, 0xFF}, 25), nullptr, XIMG_NONE});
    return c;
}

}  // namespace

TEST(ImageFormat, DetectsBySignatureAndExtension) {
    for (const auto& c : DetectCases())
        EXPECT_EQ(DetectImageFormat(c.bytes.data(), c.bytes.size(), c.name), c.expected) << c.what;
}

TEST(ImageLoading, FrontEndErrorCodes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const wchar_t* name;
        uint32_t code;
    } cases[] = {
        {"empty stream", {}, nullptr, XIMG_E_EMPTY},
        {"ten bytes", std::vector<uint8_t>(10, 0xFF), nullptr, XIMG_E_UNKNOWN},
        {"unknown bytes", std::vector<uint8_t>(100, 0x55), nullptr, XIMG_E_UNKNOWN},
        {"gif has no decoder", Text("GIF89a"), nullptr, XIMG_E_NODECODER},
    };
    for (auto& c : cases) {
        XBitmap bmp;
        XBitmapLoadOptions opt;
        opt.fileName = c.name;
        // An empty vector's data() may be null, so the empty case points the stream at a static
        // byte and passes length 0.
        static const uint8_t none = 0;
        XMemoryReadStream s(c.bytes.empty() ? &none : c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        EXPECT_FALSE(bmp.LoadFromStream(s, opt)) << c.what;
        EXPECT_EQ(bmp.error.code, c.code) << c.what;
        EXPECT_TRUE(bmp.IsEmpty()) << c.what;
    }
}

TEST(ImageLoading, MissingFileReportsSystemError) {
    XBitmap bmp;
    XBitmapLoadOptions opt;
    // The file in the temporary directory is never created, so the Windows error is expected
    // beside XIMG_E_SYSTEM.
    nftest::TempDir dir;
    EXPECT_FALSE(bmp.LoadFromFile(dir.file(L"missing.png").c_str(), opt));
    EXPECT_EQ(bmp.error.code, XIMG_E_SYSTEM);
    EXPECT_EQ(bmp.error.sysError, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

namespace {

// A decoder that delivers a flat colour at a fixed depth and records what it
// was asked for.
class FakeDecoder : public XBitmapDecoder {
public:
    FakeDecoder(int bpp, bool converts, bool scales) : bpp_(bpp), converts_(converts), scales_(scales) {}
    bool Open(XReadStream&, XBitmapLoadOptions& o) override {
        o.width = 4000;
        o.height = 3000;
        o.sourceBpp = bpp_;
        o.decoderConverts = converts_;
        o.canDecodeScaled = scales_;
        return true;
    }
    // Records the depth asked for and refuses a foreign depth unless it converts. Only the first
    // stride bytes at pixels get 10, 20, 30 (and 40 at 4 bytes), so tests read row 0.
    bool Decode(XReadStream&, XBitmapLoadOptions&, uint8_t* pixels, int32_t stride, int32_t, int32_t bytesPerPixel) override {
        decodedBpp.push_back(bytesPerPixel * 8);
        if (bytesPerPixel * 8 != bpp_ && !converts_) {
            err_.set(XIMG_E_CONVERT);
            return false;
        }
        for (int i = 0; i < stride; i += bytesPerPixel) {
            pixels[i] = 10; pixels[i + 1] = 20; pixels[i + 2] = 30;
            if (bytesPerPixel == 4) pixels[i + 3] = 40;
        }
        return true;
    }
    void Close() override { ++closed; }
    XErrorPair LastError() const override { return err_; }

    std::vector<int> decodedBpp;
    int closed = 0;

private:
    int bpp_;
    bool converts_, scales_;
    XErrorPair err_;
};

struct Loaded {
    XBitmap bmp;
    XBitmapLoadOptions opt;
    // Points at the decoder that opt.decoder owns after RunFake; valid while opt keeps it.
    FakeDecoder* dec = nullptr;
    bool ok = false;
};

// Opens the fake by hand and hands it over with the chosen format, so DecodePixels sees an open
// decoder without any file bytes; ASSERT_TRUE returns only from this helper, so callers check
// l.ok.
void RunFake(Loaded& l, int bpp, bool converts, bool scales, int format) {
    auto d = std::make_unique<FakeDecoder>(bpp, converts, scales);
    l.dec = d.get();
    XMemoryReadStream s;
    ASSERT_TRUE(d->Open(s, l.opt));
    l.opt.format = format;
    l.opt.decoder = std::move(d);
    l.ok = l.bmp.DecodePixels(s, l.opt);
}

}  // namespace

TEST(ImageLoading, ScaleDenominatorChosenFromMaximumWidth) {
    // Against the fake's width 4000 each denominator is the largest of 2, 4, 8 whose width stays
    // at least maxWidth: 501 rules out 8 (500) and gets 4 (1000); 0 keeps the full width with
    // denominator 0.
    struct { int32_t maxW; int32_t denom; int32_t w; } cases[] = {{500, 8, 500}, {501, 4, 1000}, {2000, 2, 2000}, {0, 0, 4000}};
    for (auto& c : cases) {
        Loaded l;
        l.opt.maxWidth = c.maxW;
        l.opt.allocSpec.kind = XBMP_DIB_TOPDOWN;
        RunFake(l, 24, true, true, XIMG_JPEG);
        ASSERT_TRUE(l.ok) << c.maxW;
        EXPECT_EQ(l.opt.scaleDenominator, c.denom) << c.maxW;
        EXPECT_EQ(l.bmp.width, c.w) << c.maxW;
        EXPECT_EQ(l.opt.sizeDiffers, c.denom > 1) << c.maxW;
    }
}

TEST(ImageLoading, ScaledDecodeRefusedForFormatThatCannotScale) {
    Loaded l;
    // The fake claims scaled decoding for a PNG, and DecodePixels refuses even with no maxWidth
    // set by the test.
    RunFake(l, 24, true, true, XIMG_PNG);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.bmp.error.code, 0xBAD20001u);
}

TEST(ImageLoading, DepthConvertedThroughTemporaryWhenDecoderCannot) {
    Loaded l;
    l.opt.requestedBpp = 32;
    // The fake neither converts nor scales, so it is asked once for its own 24 bpp and the result
    // is widened afterwards.
    RunFake(l, 24, false, false, XIMG_PNG);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.bmp.bpp, 32u);
    EXPECT_TRUE(l.opt.convertedThroughTemporary);
    EXPECT_EQ(l.dec->decodedBpp, std::vector<int>({24}));
    EXPECT_EQ(l.bmp.GetPixel(5, 0), 0xFF0A141Eu);  // alpha 255 from the 24-bpp source
    EXPECT_EQ(l.dec->closed, 1);
}

TEST(ImageLoading, DecoderThatConvertsItselfDecodesDirectly) {
    Loaded l;
    l.opt.requestedBpp = 32;
    RunFake(l, 24, true, false, XIMG_JPEG);
    ASSERT_TRUE(l.ok);
    EXPECT_FALSE(l.opt.convertedThroughTemporary);
    EXPECT_EQ(l.dec->decodedBpp, std::vector<int>({32}));
}

TEST(ImageLoading, LimitsAndStateErrors) {
    {
        Loaded l;
        // One below the fake's 4000 width, so allocation refuses the picture.
        l.opt.allocSpec.maxWidth = 3999;
        RunFake(l, 24, true, false, XIMG_JPEG);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.bmp.error.code, 0xBAD2002Eu);
    }
    {
        XBitmap bmp;
        XBitmapLoadOptions opt;
        XMemoryReadStream s;
        EXPECT_FALSE(bmp.DecodePixels(s, opt));
        EXPECT_EQ(bmp.error.code, XIMG_E_NOTOPEN);
    }
    {
        XBitmap bmp;
        XBitmapLoadOptions opt;
        // OpenImage fails despite a valid PNG signature because the options already hold a
        // decoder.
        opt.decoder = std::make_unique<FakeDecoder>(24, false, false);
        auto png = Header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
        XMemoryReadStream s(png.data(), static_cast<int64_t>(png.size()));
        EXPECT_FALSE(bmp.OpenImage(s, opt));
        EXPECT_EQ(bmp.error.code, XIMG_E_ALREADYOPEN);
    }
}
