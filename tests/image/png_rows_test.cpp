// The RGB PNG of a 32-bpp picture written from its own rows: the same file
// as the 24-bpp copy gave, on the block writer and on libpng's row-by-row
// path alike; one processor writes libpng's own file; the block writer keeps
// its buffers between pictures and lets them go when idle; a pool task
// running beside the row bands takes one of their threads.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/XMemoryWriteStream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XLibPng.h"
#include "image/XPngParallel.h"
#include "image/XRowBands.h"
#include "LibpngReference.h"

using pngtest::LibpngFile;

namespace {

// Sets the processor count the pool and the writer go by for one scope.
class Processors {
public:
    explicit Processors(uint32_t count) : saved_(GetCodecConfig().processorCount) {
        GetCodecConfig().processorCount = count;
    }
    ~Processors() { GetCodecConfig().processorCount = saved_; }

private:
    uint32_t saved_;
};

// A screen-like picture of 32 bpp: flat areas, gradients and noise, with
// alpha 255 but for a band of every alpha from 0 to 254.
XBitmap MakePicture(int w, int h) {
    XBitmap b;
    EXPECT_TRUE(b.CreateHeap(w, h, 32));
    std::mt19937 rng(23);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = b.Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            switch ((y / 8) % 4) {
            case 0: p[0] = 230, p[1] = 232, p[2] = 235; break;
            case 1: p[0] = uint8_t(x), p[1] = uint8_t(y * 3), p[2] = uint8_t(x + y); break;
            case 2: p[0] = uint8_t(rng()), p[1] = uint8_t(rng()), p[2] = uint8_t(rng()); break;
            default: p[0] = uint8_t(x / 4), p[1] = 90, p[2] = uint8_t(200 - y % 50); break;
            }
            p[3] = (y % 32 == 5) ? uint8_t(x % 255) : 255;
        }
    }
    return b;
}

std::vector<uint8_t> Encode(XBitmap& b, int level, bool opaque) {
    XLibPng codec;
    XMemoryWriteStream out;
    XBitmapEncodeOptions options;
    options.format = XIMG_PNG;
    options.pngCompression = level;
    options.pngOpaque = opaque;
    EXPECT_TRUE(codec.Encode(b, out, options)) << std::hex << codec.LastError().code;
    return std::vector<uint8_t>(out.Data(), out.Data() + out.GetSize());
}

// The 24-bpp copy saving made before: a zero-filled bitmap the picture is
// drawn onto without blending (each colour laid over black by its alpha).
std::vector<uint8_t> EncodeCopy(XBitmap& b, int level) {
    XBitmap copy;
    XBitmapAllocSpec spec;
    spec.kind = XBMP_HEAP_ZERO;
    EXPECT_TRUE(copy.CreateEx(b.width, b.height, 24, spec));
    EXPECT_TRUE(b.DrawTo(copy, 0, 0, 0, 0, -1, -1, false));
    return Encode(copy, level, false);
}


void MakeOpaque(XBitmap& b) {
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.Row(y)[x * 4 + 3] = 255;
}

}  // namespace

TEST(PngRows, OpaqueFileOfA32BppPictureIsTheFileOfIts24BppCopy) {
    // Blocks on the pool (a picture past the block threshold) and libpng's
    // rows (a small one, and any on one processor), each at levels 1 and 9.
    struct Case {
        int w, h;
        uint32_t processors;
    } cases[] = {{300, 200, 8}, {1000, 700, 8}, {1000, 700, 2}, {1000, 700, 1}};
    for (const Case& c : cases) {
        Processors processors(c.processors);
        XBitmap b = MakePicture(c.w, c.h);
        for (int level : {1, 9}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.processors << ", level " << level);
            EXPECT_EQ(Encode(b, level, true), EncodeCopy(b, level));
        }
    }
}

TEST(PngRows, OneProcessorWritesLibpngsOwnFile) {
    XBitmap b = MakePicture(1000, 700);
    MakeOpaque(b);
    for (int level : {1, 6, 9}) {
        SCOPED_TRACE(level);
        {
            Processors one(1);
            EXPECT_EQ(Encode(b, level, true), LibpngFile(b, level, true));
        }
        // Two processors write blocks: the same pixels in a stream of their own.
        Processors two(2);
        EXPECT_NE(Encode(b, level, true), LibpngFile(b, level, true));
    }
}

TEST(PngRows, BlockBuffersAreKeptBetweenPicturesAndGoWhenIdle) {
    Processors processors(4);
    xpngpar::ReleaseKept();
    ASSERT_EQ(xpngpar::KeptBytes(), 0u);
    XBitmap large = MakePicture(1200, 800), small = MakePicture(1000, 600);
    const std::vector<uint8_t> first = Encode(large, 9, true);
    const size_t kept = xpngpar::KeptBytes();
    EXPECT_GE(kept, xpngpar::FilteredSize(1200, 800, 3));
    // A smaller picture reuses them; the larger one again gives the same file.
    Encode(small, 9, true);
    EXPECT_EQ(xpngpar::KeptBytes(), kept);
    EXPECT_EQ(Encode(large, 9, true), first);

    // Two pictures at once: one takes the kept buffers, the other its own.
    std::vector<uint8_t> fromThread;
    const std::vector<uint8_t> smallAlone = Encode(small, 9, true);
    std::thread other([&] { fromThread = Encode(small, 9, true); });
    const std::vector<uint8_t> here = Encode(large, 9, true);
    other.join();
    EXPECT_EQ(here, first);
    EXPECT_EQ(fromThread, smallAlone);

    xpngpar::ReleaseKept();
    EXPECT_EQ(xpngpar::KeptBytes(), 0u);
    const unsigned idle = xpngpar::SetKeptIdleDelay(50);
    Encode(large, 9, true);
    EXPECT_GT(xpngpar::KeptBytes(), 0u);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (xpngpar::KeptBytes() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(xpngpar::KeptBytes(), 0u) << "the idle timer frees them";
    xpngpar::SetKeptIdleDelay(idle);
}

TEST(PngRows, APoolTaskBesideTheBandsTakesOneOfTheirThreads) {
    Processors processors(4);
    EXPECT_EQ(xrowbands::Workers(), 4);
    HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD ranOn = 0;
    {
        PoolTask task([&] {
            ::WaitForSingleObject(go, 5000);
            ranOn = ::GetCurrentThreadId();
        });
        EXPECT_EQ(xrowbands::Workers(), 3);
        ::SetEvent(go);
        task.Wait();
        EXPECT_NE(ranOn, 0u);
        EXPECT_NE(ranOn, ::GetCurrentThreadId());
        EXPECT_EQ(xrowbands::Workers(), 4);
    }
    {
        Processors one(1);
        PoolTask task([] {});
        EXPECT_EQ(xrowbands::Workers(), 1) << "never fewer than one";
    }
    ::CloseHandle(go);
}
