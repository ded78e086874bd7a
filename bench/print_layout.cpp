// The print layout at printer resolution: a 1920 x 1080 capture laid out on
// an A4 page at 600 dpi (4960 x 7016, 32 bpp, 139 MB), fit-in off and on and
// rotated, and the preview page of the dialog; time and peak memory.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "app/CPrintDlg.h"
#include "bench/BenchUtil.h"

namespace {

double PeakMiB() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PeakPagefileUsage / (1024.0 * 1024.0);
}

}  // namespace

int main() {
    XBitmap capture;
    capture.Create(1920, 1080, 32);
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) capture.SetPixel(x, y, (x * 7) ^ (y * 13) ^ ((x + y) << 16));
    std::printf("before the page: peak %.1f MiB\n", PeakMiB());

    XBitmap page;
    if (!page.Create(4960, 7016, 32)) {
        std::printf("the page bitmap could not be allocated\n");
        return 1;
    }
    PrintLayoutParams p;
    p.horzSizeMM = 210;
    struct Case { const char* name; int fitIn; int rotate; };
    for (Case c : {Case{"fit-in off", 0, 0}, Case{"fit-in on", 1, 0}, Case{"rotated", 0, 1}}) {
        p.fitIn = c.fitIn;
        p.rotate = c.rotate;
        const double t = bench::BestOf(5, [&] {
            page.Fill(0x00FFFFFF);
            LayoutPrintImage(page, capture, p, false);
        });
        std::printf("A4 600 dpi page, %-10s: fill + layout %.1f ms, peak %.1f MiB\n", c.name, t * 1000, PeakMiB());
    }
    // The preview: a page of the preview control's size (about 278 x 394).
    XBitmap preview;
    preview.Create(278, 394, 32);
    p.fitIn = 0;
    p.rotate = 0;
    const double t = bench::BestOf(20, [&] {
        preview.Fill(0x00FFFFFF);
        LayoutPrintImage(preview, capture, p, true);
    });
    std::printf("preview page 278 x 394: %.2f ms\n", t * 1000);
    return 0;
}
