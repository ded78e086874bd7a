// Skin image drawing over a 1920 x 1080 area: the nine-grid frame and tiling
// against one plain DrawTo of the same area, and the region of the
// transparent pixels of an image with noisy alpha.
#include <cstdio>
#include <random>

#include "bench/BenchUtil.h"
#include "image/XBitmap.h"
#include "skin/image/XSkinDrawMode.h"

int main() {
    XBitmap target, full, frame, tile, noisy;
    target.Create(1920, 1080, 32);
    full.Create(1920, 1080, 32);
    full.Fill(0xFF336699);
    frame.Create(30, 30, 32);
    frame.Fill(0xFF884422);
    tile.Create(64, 64, 32);
    tile.Fill(0xFF224488);

    const double plain = bench::BestOf(20, [&] { full.DrawTo(target, 0, 0); });
    const double framed = bench::BestOf(20, [&] { DrawBitmapByMode(kDrawFillFrame, frame, target, 1920, 1080); });
    const double edges = bench::BestOf(20, [&] { DrawBitmapByMode(kDrawFrame, frame, target, 1920, 1080); });
    const double tiled = bench::BestOf(20, [&] { DrawBitmapByMode(kDrawTile, tile, target, 1920, 1080); });
    std::printf("1920x1080: DrawTo %.3f ms, fillframe of 30x30 %.3f ms, frame %.3f ms, tile of 64x64 %.3f ms\n",
                plain * 1e3, framed * 1e3, edges * 1e3, tiled * 1e3);

    noisy.Create(1920, 1080, 32);
    std::mt19937 random(3);
    for (int y = 0; y < noisy.height; ++y)
        for (int x = 0; x < noisy.width; ++x) noisy.SetPixel(x, y, random() % 4 == 0 ? 0x00FFFFFFu : 0xFF000000u);
    const bench::Figure region = bench::Rounds(15, [&] {
        HRGN r = noisy.CreateAlphaRegion();
        ::DeleteObject(r);
    });
    std::printf("CreateAlphaRegion of 1920x1080 with noisy alpha (1 pixel in 4 clear): best %.1f ms, median %.1f ms\n",
                region.best * 1e3, region.median * 1e3);

    // The usual skin: an opaque frame around one see-through area.
    XBitmap holed;
    holed.Create(1920, 1080, 32);
    holed.Fill(0xFF000000u);
    holed.FillRect(RECT{20, 40, 1900, 1060}, 0x00000000u);
    const double hole = bench::BestOf(5, [&] {
        HRGN r = holed.CreateAlphaRegion();
        ::DeleteObject(r);
    });
    std::printf("CreateAlphaRegion of a 1920x1080 frame around one clear area: %.2f ms\n", hole * 1e3);
    return 0;
}
