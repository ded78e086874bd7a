// The DXGI engine against fake factories, outputs and duplications whose
// frames are real half-float textures, and against this system's DXGI.
#include <gtest/gtest.h>

#include "DxgiFakes.h"
#include "capture/CaptureSeams.h"
#include "capture/DxgiCapture.h"
#include "capture/DxgiRotation.h"
#include "capture/SdrWhiteLevel.h"
#include "image/XBitmap.h"

using namespace fakes;

namespace {

// Expands to a bare if statement with no braces, so it must stand alone as a statement at the
// start of a test body.
#define REQUIRE_DEVICE() \
    if (!TestDevice::Get()) GTEST_SKIP() << "no D3D11 device on this system"

// HDR images hold 8 bytes per pixel, four 16-bit halves; this returns a pointer to the channels of
// pixel (x, y).
const uint16_t* HdrAt(const XBitmap& b, int x, int y) {
    return reinterpret_cast<const uint16_t*>(b.Row(y) + x * 8);
}

// The engine is built over a Dxgi wired to the fake system's hooks, so nothing here reaches the
// real DXGI.
std::unique_ptr<DxgiCapture> MakeEngine(FakeSystem& system) {
    return std::make_unique<DxgiCapture>(std::make_unique<Dxgi>(system.Hooks()));
}

// ---- Init, outputs and release ----

TEST(DxgiInit, DuplicatesEveryAttachedOutputAndPrimesItOnce) {
    REQUIRE_DEVICE();
    FakeSystem system;
    system.AddAdapter();  // no outputs: skipped
    FakeAdapter& adapter = system.AddAdapter();
    // Of the three outputs only the middle one is detached. Each attached output is asked for
    // half-float, then BGRA8, and primed with one zero-timeout acquire and one release.
    FakeOutput& first = system.AddOutput(adapter, {0, 0, 64, 48});
    FakeOutput& detached = system.AddOutput(adapter, {64, 0, 128, 48});
    detached.desc.AttachedToDesktop = FALSE;
    FakeOutput& second = system.AddOutput(adapter, {128, 0, 192, 48});

    Dxgi dxgi(system.Hooks());
    ASSERT_EQ(dxgi.Init(), CAPTURE_OK);
    EXPECT_EQ(dxgi.OutputCount(), 2u);
    for (FakeOutput* o : {&first, &second}) {
        EXPECT_EQ(o->requestedFormats,
                  (std::vector<DXGI_FORMAT>{DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_B8G8R8A8_UNORM}));
        EXPECT_EQ(o->duplication->acquireCalls, 1);
        EXPECT_EQ(o->duplication->timeouts, std::vector<UINT>{0u});
        EXPECT_EQ(o->duplication->releaseCalls, 1);
    }
    EXPECT_EQ(detached.duplication->acquireCalls, 0);

    DxgiOutput out;
    // Indices count only the duplicated outputs: index 1 is the third output added, and 2 is past
    // the end.
    EXPECT_TRUE(dxgi.GetOutput(1, out));
    EXPECT_EQ(out.output.get(), static_cast<IDXGIOutput6*>(&second));
    EXPECT_FALSE(dxgi.GetOutput(2, out));

    // A second Init leaves everything as it was.
    EXPECT_EQ(dxgi.Init(), CAPTURE_E_UNAVAILABLE);
    // The rejected second Init keeps both outputs and does not create another factory.
    EXPECT_EQ(dxgi.OutputCount(), 2u);
    EXPECT_EQ(system.factoryCalls, 1);
}

TEST(DxgiInit, FailuresGiveTheirCodes) {
    REQUIRE_DEVICE();
    struct Case {
        const char* name;
        std::function<void(FakeSystem&, FakeOutput& a, FakeOutput& b)> setUp;
        CaptureError code;
        size_t outputs;
    };
    // A factory failure gives UNAVAILABLE, and a device failure gives NO_OUTPUT. An output
    // refusing duplication with E_NOTIMPL or E_ACCESSDENIED, lacking IDXGIOutput6 or failing its
    // description is skipped alone. DXGI_ERROR_NOT_CURRENTLY_AVAILABLE on any output drops every
    // output.
    const Case cases[] = {
        {"factory fails", [](FakeSystem& s, FakeOutput&, FakeOutput&) { s.factoryResult = E_FAIL; },
         CAPTURE_E_UNAVAILABLE, 0},
        {"device fails", [](FakeSystem& s, FakeOutput&, FakeOutput&) { s.deviceResult = E_FAIL; },
         CAPTURE_E_NO_OUTPUT, 0},
        {"no duplication (as on Wine)",
         [](FakeSystem&, FakeOutput& a, FakeOutput& b) { a.duplicateResult = b.duplicateResult = E_NOTIMPL; },
         CAPTURE_E_NO_OUTPUT, 0},
        {"one output without duplication is skipped",
         [](FakeSystem&, FakeOutput& a, FakeOutput&) { a.duplicateResult = E_ACCESSDENIED; }, CAPTURE_OK, 1},
        {"too many duplications drops all",
         [](FakeSystem&, FakeOutput&, FakeOutput& b) { b.duplicateResult = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE; },
         CAPTURE_E_NO_OUTPUT, 0},
        {"output without IDXGIOutput6 is skipped",
         [](FakeSystem&, FakeOutput& a, FakeOutput&) { a.offersOutput6 = false; }, CAPTURE_OK, 1},
        {"output that cannot describe itself is skipped",
         [](FakeSystem&, FakeOutput&, FakeOutput& b) { b.descFails = true; }, CAPTURE_OK, 1},
        {"nothing attached",
         [](FakeSystem&, FakeOutput& a, FakeOutput& b) { a.desc.AttachedToDesktop = b.desc.AttachedToDesktop = 0; },
         CAPTURE_E_NO_OUTPUT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake system per case, so no failure flag carries into the next case.
        FakeSystem system;
        FakeAdapter& adapter = system.AddAdapter();
        FakeOutput& a = system.AddOutput(adapter, {0, 0, 32, 32});
        FakeOutput& b = system.AddOutput(adapter, {32, 0, 64, 32});
        c.setUp(system, a, b);
        Dxgi dxgi(system.Hooks());
        EXPECT_EQ(dxgi.Init(), c.code);
        EXPECT_EQ(dxgi.OutputCount(), c.outputs);
    }
}

TEST(DxgiInit, ReleaseAllLetsGoOfFramesOutputsAndFactory) {
    REQUIRE_DEVICE();
    FakeSystem system;
    FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 32, 32});
    Dxgi dxgi(system.Hooks());
    ASSERT_EQ(dxgi.Init(), CAPTURE_OK);
    EXPECT_TRUE(dxgi.IsCurrent());
    // IsCurrent follows the fake factory's current flag after Init.
    system.factory->current = FALSE;
    EXPECT_FALSE(dxgi.IsCurrent());

    // Counted after Init, so the priming release is excluded and the difference is the one release
    // that ReleaseAll makes.
    const int releasedBefore = output.duplication->releaseCalls;
    dxgi.ReleaseAll();
    EXPECT_EQ(output.duplication->releaseCalls, releasedBefore + 1);
    EXPECT_EQ(dxgi.OutputCount(), 0u);
    EXPECT_FALSE(dxgi.HasFactory());
    EXPECT_FALSE(dxgi.IsCurrent());
    EXPECT_EQ(dxgi.Init(), CAPTURE_OK);  // initialisable again
}

// ---- HDR detection ----

TEST(DxgiCaptureHdr, IsHdrInRectLooksAtTheOutputsTheRectMeets) {
    REQUIRE_DEVICE();
    FakeSystem system;
    FakeAdapter& adapter = system.AddAdapter();
    // Colour space 0 marks the SDR output; the other two use HDR10 and a studio G24 space, and
    // both count as HDR.
    FakeOutput& sdr = system.AddOutput(adapter, {0, 0, 100, 100}, DXGI_MODE_ROTATION_IDENTITY, 0);
    system.AddOutput(adapter, {100, 0, 200, 100}, DXGI_MODE_ROTATION_IDENTITY, kColorSpaceHdr10);
    system.AddOutput(adapter, {200, 0, 300, 100}, DXGI_MODE_ROTATION_IDENTITY, kColorSpaceStudioG24);
    auto engine = MakeEngine(system);
    ASSERT_EQ(engine->Init(), CAPTURE_OK);

    // A rect is HDR only when every output it meets is HDR; a rect on no output, with outputs
    // present, answers true.
    EXPECT_FALSE(engine->IsHdrInRect({10, 10, 20, 20}));     // one SDR output
    EXPECT_TRUE(engine->IsHdrInRect({110, 10, 120, 20}));    // HDR10
    EXPECT_TRUE(engine->IsHdrInRect({150, 10, 250, 20}));    // both HDR spaces
    EXPECT_FALSE(engine->IsHdrInRect({50, 10, 150, 20}));    // SDR and HDR
    EXPECT_TRUE(engine->IsHdrInRect({500, 500, 600, 600}));  // no output at all
    sdr.descFails = true;
    // The rect meets only the HDR10 output, yet a failing description on the SDR output makes the
    // answer false.
    EXPECT_FALSE(engine->IsHdrInRect({110, 10, 120, 20}));   // an output that cannot say

    FakeSystem empty;
    empty.AddAdapter();
    auto none = MakeEngine(empty);
    EXPECT_EQ(none->Init(), CAPTURE_E_NO_OUTPUT);
    // With no outputs at all, even a rect on nothing answers false, unlike the true answer above.
    EXPECT_FALSE(none->IsHdrInRect({0, 0, 10, 10}));
}

// ---- Geometry ----

TEST(DxgiRotationBox, CopyBoxAndStagingSizeFollowTheRotation) {
    // Worked values: W = 200 and H = 100. The part, relative to the desktop, is left 10, top 20,
    // right 50, bottom 30.
    const RECT desktop{1000, 500, 1200, 600};  // W 200, H 100
    const RECT part{1010, 520, 1050, 530};     // rl 10, rt 20, rr 50, rb 30
    struct Case {
        int rotation;
        D3D11_BOX box;
        UINT w, h;
    };
    // 90: left = rt 20, top = W - rr = 150, right = rb 30, bottom = W - rl = 190, and the staging
    // size swaps to 10x40. 180: W - rr = 150, H - rb = 70, W - rl = 190, H - rt = 80. 270: H - rb
    // = 70, rl 10, H - rt = 80, rr 50. Front and back are always 0 and 1.
    const Case cases[] = {
        {DXGI_MODE_ROTATION_IDENTITY, {10, 20, 0, 50, 30, 1}, 40, 10},
        {DXGI_MODE_ROTATION_ROTATE90, {20, 150, 0, 30, 190, 1}, 10, 40},
        {DXGI_MODE_ROTATION_ROTATE180, {150, 70, 0, 190, 80, 1}, 40, 10},
        {DXGI_MODE_ROTATION_ROTATE270, {70, 10, 0, 80, 50, 1}, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        D3D11_BOX box{};
        UINT w = 0, h = 0;
        ASSERT_TRUE(RotatedCopyBox(c.rotation, part, desktop, box, w, h));
        EXPECT_EQ(std::vector<UINT>({box.left, box.top, box.front, box.right, box.bottom, box.back}),
                  std::vector<UINT>({c.box.left, c.box.top, c.box.front, c.box.right, c.box.bottom, c.box.back}));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    D3D11_BOX box;
    UINT w, h;
    // An unspecified rotation has no box, so the call reports failure.
    EXPECT_FALSE(RotatedCopyBox(DXGI_MODE_ROTATION_UNSPECIFIED, part, desktop, box, w, h));
}

// Every rotation: the captured part of a rotated output comes out upright at
// its place, pixel for pixel.
TEST(DxgiCaptureGeometry, RotatedOutputsComeOutUpright) {
    REQUIRE_DEVICE();
    for (int rotation : {DXGI_MODE_ROTATION_IDENTITY, DXGI_MODE_ROTATION_ROTATE90, DXGI_MODE_ROTATION_ROTATE180,
                         DXGI_MODE_ROTATION_ROTATE270}) {
        SCOPED_TRACE(rotation);
        FakeSystem system;
        // A 64x48 output whose fake frame gives each pixel its desktop x and y in the red and
        // green halves, whatever the rotation.
        const RECT desktop{100, 50, 164, 98};  // 64 x 48
        system.AddOutput(system.AddAdapter(), desktop, rotation, kColorSpaceHdr10);
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);

        const RECT rect{110, 60, 150, 90};
        CapturedImage image;
        // The 40x30 rect lies wholly on the output and yields both a 64-bit HDR image and a 32-bit
        // SDR image of that size.
        ASSERT_EQ(engine->Capture(rect, image), CAPTURE_OK);
        ASSERT_TRUE(image.hdr && image.sdr);
        ASSERT_EQ(image.hdr->width, 40);
        ASSERT_EQ(image.hdr->height, 30);
        EXPECT_EQ(image.hdr->bpp, 64u);
        EXPECT_EQ(image.sdr->bpp, 32u);
        EXPECT_EQ(image.sdr->width, 40);
        EXPECT_EQ(image.sdr->height, 30);
        int wrong = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint16_t* p = HdrAt(*image.hdr, x, y);
                // Any pixel whose red or green half differs from its own desktop coordinates
                // counts as placed wrong.
                if (HalfToFloat(p[0]) != rect.left + x || HalfToFloat(p[1]) != rect.top + y) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DxgiCaptureGeometry, RectOverTwoOutputsFillsEachPartAndLeavesTheRestAlone) {
    REQUIRE_DEVICE();
    FakeSystem system;
    FakeAdapter& adapter = system.AddAdapter();
    system.AddOutput(adapter, {0, 0, 64, 48}, DXGI_MODE_ROTATION_IDENTITY, kColorSpaceHdr10);
    system.AddOutput(adapter, {64, 0, 128, 48}, DXGI_MODE_ROTATION_ROTATE180, kColorSpaceHdr10);
    auto engine = MakeEngine(system);
    ASSERT_EQ(engine->Init(), CAPTURE_OK);

    // Image x 0-31 come from the first output and x 32-95 from the rotated second; x 96-127 lie on
    // no output.
    const RECT rect{32, 16, 160, 40};  // x 128..160 lies on no output
    CapturedImage image;
    ASSERT_EQ(engine->Capture(rect, image), CAPTURE_OK);
    XBitmap* hdr = image.hdr.get();
    XBitmap* sdr = image.sdr.get();
    // New images start cleared where no output reaches.
    EXPECT_EQ(HdrAt(*hdr, 120, 5)[0], 0);
    EXPECT_EQ(sdr->GetPixel(120, 5) & 0xFFFFFF, 0u);

    // Pixels no output writes keep what the reused image held.
    sdr->SetPixel(120, 5, 0xFF123456);
    ASSERT_EQ(engine->Capture(rect, image), CAPTURE_OK);
    EXPECT_EQ(image.hdr.get(), hdr);
    EXPECT_EQ(image.sdr.get(), sdr);
    EXPECT_EQ(sdr->GetPixel(120, 5), 0xFF123456u);
    // Columns at both edges of each output's part: 0 and 31 on the first, 32 and 95 on the rotated
    // second.
    for (int x : {0, 31, 32, 95}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(HalfToFloat(HdrAt(*hdr, x, 3)[0]), rect.left + x);
        EXPECT_EQ(HalfToFloat(HdrAt(*hdr, x, 3)[1]), rect.top + 3);
        EXPECT_EQ(sdr->GetPixel(x, 3) >> 24, 255u);  // written, opaque
    }
}

TEST(DxgiCaptureGeometry, ImagesOfAnotherSizeOrDepthAreRemade) {
    REQUIRE_DEVICE();
    FakeSystem system;
    system.AddOutput(system.AddAdapter(), {0, 0, 64, 48});
    auto engine = MakeEngine(system);
    ASSERT_EQ(engine->Init(), CAPTURE_OK);
    CapturedImage image;
    // An 8x8 24-bit SDR image and an empty HDR image are both replaced: the SDR by a 32-bit
    // top-down DIB of the 16x12 rect, and the HDR by a 64-bit image.
    image.sdr = std::make_shared<XBitmap>();
    ASSERT_TRUE(image.sdr->Create(8, 8, 24));
    image.hdr = std::make_shared<XBitmap>();  // empty
    ASSERT_EQ(engine->Capture({0, 0, 16, 12}, image), CAPTURE_OK);
    EXPECT_EQ(image.sdr->bpp, 32u);
    EXPECT_EQ(image.sdr->width, 16);
    EXPECT_EQ(image.sdr->allocKind, XBMP_DIB_TOPDOWN);
    EXPECT_EQ(image.hdr->bpp, 64u);
    EXPECT_EQ(image.hdr->height, 12);
}

// ---- Half floats to 8 bits ----

TEST(DxgiCaptureConvert, HalfFloatsBecomeSrgbBytesAtTheWhiteLevel) {
    REQUIRE_DEVICE();
    // Without a display-configuration answer the white level is 200 nits,
    // i.e. 2.5 in scRGB units.
    const Rgba values[] = {{0, 0, 0, 1}, {2.5f, 2.5f, 2.5f, 1}, {1.25f, 0, 5, 0.5f}, {-1, 0.01f, 0.5f, 1}};
    FakeSystem system;
    FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 4, 1});
    output.duplication->texture = MakeTexture(4, 1, [&](int x, int) { return values[x]; });
    auto engine = MakeEngine(system);
    ASSERT_EQ(engine->Init(), CAPTURE_OK);
    CapturedImage image;
    ASSERT_EQ(engine->Capture({0, 0, 4, 1}, image), CAPTURE_OK);
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        const Rgba& v = values[x];
        // Each channel is divided by 2.5 before the sRGB step, and alpha becomes a * 255 rounded,
        // so 0.5 gives 128. SDR bytes lie in memory as B, G, R, A, so the test reorders them to
        // match.
        const uint32_t expected = XBitmap::LinearToSrgb8(v.r / 2.5f) | XBitmap::LinearToSrgb8(v.g / 2.5f) << 8 |
                                  XBitmap::LinearToSrgb8(v.b / 2.5f) << 16 |
                                  static_cast<uint32_t>(v.a * 255 + 0.5f) << 24;
        const uint8_t* p = image.sdr->Row(0) + x * 4;
        EXPECT_EQ(p[2] | p[1] << 8 | p[0] << 16 | static_cast<uint32_t>(p[3]) << 24, expected);
        EXPECT_EQ(HdrAt(*image.hdr, x, 0)[0], FloatToHalf(v.r));  // the HDR copy keeps the halves
    }
    // 1.25 / 2.5 = 0.5 linear, which is about 0.735 in sRGB, and 0.735 * 255 rounds to 188.
    EXPECT_EQ(image.sdr->Row(0)[2 * 4 + 2], 188);  // red 1.25 of 2.5: half the linear white
}

TEST(DxgiCaptureConvert, FramesNotInHalfFloatFail) {
    REQUIRE_DEVICE();
    FakeSystem system;
    FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 8, 8});
    output.duplication->texture =
        MakeTexture(8, 8, [](int, int) { return Rgba{10, 20, 30, 255}; }, DXGI_FORMAT_B8G8R8A8_UNORM);
    auto engine = MakeEngine(system);
    ASSERT_EQ(engine->Init(), CAPTURE_OK);
    CapturedImage image;
    EXPECT_EQ(engine->Capture({0, 0, 8, 8}, image), CAPTURE_E_FAILED);
}

// ---- Frame acquisition ----

TEST(DxgiCaptureFrames, AcquisitionRetriesUntilAPresentedFrame) {
    REQUIRE_DEVICE();
    // Stale and unpresented frames are returned with S_OK but skipped; a capture makes at most
    // five acquires, each with a 1000 ms timeout.
    const FrameStep stale{S_OK, 0, 1}, unpresented{S_OK, 1, 0}, timeout{DXGI_ERROR_WAIT_TIMEOUT, 0, 0};
    struct Case {
        const char* name;
        std::vector<FrameStep> script;
        CaptureError code;
        int acquires;  // after the priming one
    };
    // An empty script means the first acquire after priming yields a good frame. Access lost stops
    // the capture with its own code, and any other error stops it after one acquire with FAILED.
    const std::vector<Case> cases = {
        {"first frame is good", {}, CAPTURE_OK, 1},
        {"four time-outs then a frame", {timeout, timeout, timeout, timeout}, CAPTURE_OK, 5},
        {"stale and unpresented frames are skipped", {stale, unpresented}, CAPTURE_OK, 3},
        {"no new frame in five attempts", {stale, stale, stale, stale, stale}, CAPTURE_E_FAILED, 5},
        {"five time-outs", {timeout, timeout, timeout, timeout, timeout}, CAPTURE_E_FAILED, 5},
        {"access lost", {stale, {DXGI_ERROR_ACCESS_LOST}}, CAPTURE_E_ACCESS_LOST, 2},
        {"other error", {{DXGI_ERROR_DEVICE_REMOVED}}, CAPTURE_E_FAILED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 16, 16});
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);
        FakeDuplication& dup = *output.duplication.get();
        // Counted after Init, so the priming acquire and release are excluded.
        const int acquiredBefore = dup.acquireCalls, releasedBefore = dup.releaseCalls;
        dup.script.assign(c.script.begin(), c.script.end());

        CapturedImage image;
        EXPECT_EQ(engine->Capture({0, 0, 16, 16}, image), c.code);
        EXPECT_EQ(dup.acquireCalls - acquiredBefore, c.acquires);
        // The timeouts list holds one entry per acquire; entries from this capture on must all be
        // 1000.
        for (size_t i = acquiredBefore; i < dup.timeouts.size(); ++i) EXPECT_EQ(dup.timeouts[i], 1000u);
        // Every frame that was handed out is given back.
        int handedOut = 0;
        // Each S_OK step hands out a frame, skipped ones included, and a successful capture adds
        // one for its final frame; timeouts and errors hand out none.
        for (const FrameStep& s : c.script)
            if (s.hr == S_OK) ++handedOut;
        if (c.code == CAPTURE_OK) ++handedOut;
        EXPECT_EQ(dup.releaseCalls - releasedBefore, handedOut);
    }
}

TEST(DxgiCaptureFrames, CaptureFailuresGiveTheirCodes) {
    REQUIRE_DEVICE();
    {
        SCOPED_TRACE("unspecified rotation");
        FakeSystem system;
        FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 16, 16}, DXGI_MODE_ROTATION_UNSPECIFIED);
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);
        // Even when the rotation cannot be mapped, the acquired frame is still released: the count
        // rises by one.
        const int released = output.duplication->releaseCalls;
        CapturedImage image;
        EXPECT_EQ(engine->Capture({0, 0, 16, 16}, image), CAPTURE_E_FAILED);
        EXPECT_EQ(output.duplication->releaseCalls, released + 1);
    }
    {
        SCOPED_TRACE("factory no longer current");
        FakeSystem system;
        system.AddOutput(system.AddAdapter(), {0, 0, 16, 16});
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);
        system.factory->current = FALSE;
        CapturedImage image;
        // A factory that is no longer current gives ACCESS_LOST before any SDR image is made.
        EXPECT_EQ(engine->Capture({0, 0, 16, 16}, image), CAPTURE_E_ACCESS_LOST);
        EXPECT_FALSE(image.sdr);
    }
    {
        // Nothing would be written into the images: that is no capture.
        SCOPED_TRACE("rectangle on no output");
        FakeSystem system;
        FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 16, 16});
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);
        const int acquired = output.duplication->acquireCalls;
        CapturedImage image;
        EXPECT_EQ(engine->Capture({100, 100, 120, 120}, image), CAPTURE_E_FAILED);
        // A rect meeting no output fails without acquiring a frame.
        EXPECT_EQ(output.duplication->acquireCalls, acquired);
    }
    {
        SCOPED_TRACE("output that cannot describe itself");
        FakeSystem system;
        FakeOutput& output = system.AddOutput(system.AddAdapter(), {0, 0, 16, 16});
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);
        output.descFails = true;
        CapturedImage image;
        EXPECT_EQ(engine->Capture({0, 0, 16, 16}, image), CAPTURE_E_FAILED);
    }
    {
        SCOPED_TRACE("empty rectangle");
        FakeSystem system;
        system.AddOutput(system.AddAdapter(), {0, 0, 16, 16});
        auto engine = MakeEngine(system);
        ASSERT_EQ(engine->Init(), CAPTURE_OK);
        CapturedImage image;
        // Zero width (left equals right) fails.
        EXPECT_EQ(engine->Capture({5, 5, 5, 9}, image), CAPTURE_E_FAILED);
    }
}

// ---- SDR white level ----

namespace whitelevel {

// One fake display path: its GDI device name, the result returned for the source-name request, the
// result returned for the white-level request, and the raw white level.
struct Path {
    const wchar_t* device;
    LONG sourceResult;
    LONG whiteResult;
    ULONG white;
};
// Shared state read by the three fake display-configuration functions; each case sets it before
// calling.
std::vector<Path> g_paths;
LONG g_sizesResult = ERROR_SUCCESS;
int g_insufficientLeft = 0;

// Reports one path per entry and no modes.
LONG WINAPI Sizes(UINT32, UINT32* paths, UINT32* modes) {
    *paths = static_cast<UINT32>(g_paths.size());
    *modes = 0;
    return g_sizesResult;
}
// Returns ERROR_INSUFFICIENT_BUFFER while g_insufficientLeft lasts, as if the topology changed
// between calls, then gives path i source id i and target id 100 + i.
LONG WINAPI Query(UINT32, UINT32* count, DISPLAYCONFIG_PATH_INFO* paths, UINT32* modes, DISPLAYCONFIG_MODE_INFO*,
                  DISPLAYCONFIG_TOPOLOGY_ID*) {
    if (g_insufficientLeft > 0) {
        --g_insufficientLeft;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    for (size_t i = 0; i < g_paths.size(); ++i) {
        paths[i] = {};
        paths[i].sourceInfo.id = static_cast<UINT32>(i);
        paths[i].targetInfo.id = static_cast<UINT32>(100 + i);
    }
    *count = static_cast<UINT32>(g_paths.size());
    *modes = 0;
    return ERROR_SUCCESS;
}
LONG WINAPI Info(DISPLAYCONFIG_DEVICE_INFO_HEADER* h) {
    if (h->type == DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME) {
        const Path& p = g_paths.at(h->id);
        wcscpy(reinterpret_cast<DISPLAYCONFIG_SOURCE_DEVICE_NAME*>(h)->viewGdiDeviceName, p.device);
        return p.sourceResult;
    }
    if (h->type == DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL) {
        // Target ids start at 100, so the path index is the id minus 100.
        const Path& p = g_paths.at(h->id - 100);  // asked for the path's target
        reinterpret_cast<DISPLAYCONFIG_SDR_WHITE_LEVEL*>(h)->SDRWhiteLevel = p.white;
        return p.whiteResult;
    }
    return ERROR_INVALID_PARAMETER;
}

}  // namespace whitelevel

TEST(SdrWhiteLevel, ReadsTheLevelOfTheMonitorsPath) {
    using namespace whitelevel;
    // The override puts the three fakes in place of the display-configuration calls for this
    // test's scope.
    CaptureSeamsOverride seams;
    seams->getDisplayConfigBufferSizes = Sizes;
    seams->queryDisplayConfig = Query;
    seams->displayConfigGetDeviceInfo = Info;
    struct Case {
        const char* name;
        std::vector<Path> paths;
        LONG sizes;
        int insufficient;
        float nits;
    };
    // The level is raw * 80 / 1000 nits: 3000 gives 240 and 5000 gives 400. Every failure gives
    // 200. When the first path with a matching name fails its white-level request, the result is
    // 200 even though a later path matches. Two insufficient-buffer answers are retried; 1000 of
    // them end in the fallback.
    const Case cases[] = {
        {"match on the second path", {{L"\\\\.\\DISPLAY2", 0, 0, 1000}, {L"\\\\.\\DISPLAY1", 0, 0, 3000}}, 0, 0, 240},
        {"source name fails", {{L"\\\\.\\DISPLAY1", 87, 0, 3000}}, 0, 0, 200},
        {"white level fails, next path matches",
         {{L"\\\\.\\DISPLAY1", 0, 87, 3000}, {L"\\\\.\\DISPLAY1", 0, 0, 2500}}, 0, 0, 200},
        {"white level fails everywhere", {{L"\\\\.\\DISPLAY1", 0, 87, 3000}}, 0, 0, 200},
        {"no such monitor", {{L"\\\\.\\DISPLAY3", 0, 0, 3000}}, 0, 0, 200},
        {"buffer sizes fail", {{L"\\\\.\\DISPLAY1", 0, 0, 3000}}, 87, 0, 200},
        {"topology changed between the calls", {{L"\\\\.\\DISPLAY1", 0, 0, 5000}}, 0, 2, 400},
        {"topology never settles", {{L"\\\\.\\DISPLAY1", 0, 0, 5000}}, 0, 1000, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_paths = c.paths;
        g_sizesResult = c.sizes;
        g_insufficientLeft = c.insufficient;
        EXPECT_FLOAT_EQ(GetSdrWhiteLevel(L"\\\\.\\DISPLAY1"), c.nits);
    }
    // The last case leaves the countdown above zero; it is cleared so later calls to Query are not
    // refused.
    g_insufficientLeft = 0;
}

TEST(SdrWhiteLevel, FallsBackTo200NitsWhereTheSystemCannotSay) {
    // Wine answers the white-level request with error 87; Windows answers.
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // The primary monitor's device name is used against the real display configuration.
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const float nits = GetSdrWhiteLevel(info.szDevice);
    EXPECT_GT(nits, 0.0f);
    // Wine is recognised by ntdll exporting wine_get_version; there the request fails and the
    // fallback of exactly 200 applies.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        EXPECT_FLOAT_EQ(nits, 200.0f);
    }
    // A null output also gives the 200 fallback.
    EXPECT_FLOAT_EQ(GetSdrWhiteLevel(static_cast<IDXGIOutput6*>(nullptr)), 200.0f);
}

// ---- This system's DXGI ----

TEST(DxgiSystem, WithoutDesktopDuplicationInitSaysNoOutput) {
    // Default construction uses this system's real DXGI rather than fakes.
    Dxgi dxgi;
    const CaptureError code = dxgi.Init();
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        // Wine enumerates its output but cannot duplicate it.
        EXPECT_EQ(code, CAPTURE_E_NO_OUTPUT);
        EXPECT_EQ(dxgi.OutputCount(), 0u);
    } else {
        // Elsewhere either result is accepted, since desktop duplication may or may not be
        // available.
        EXPECT_TRUE(code == CAPTURE_OK || code == CAPTURE_E_NO_OUTPUT) << std::hex << code;
    }
    // ReleaseAll drops the factory whichever code Init returned.
    dxgi.ReleaseAll();
    EXPECT_FALSE(dxgi.HasFactory());
}

}  // namespace
