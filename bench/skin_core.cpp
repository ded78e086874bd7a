// The skin root: loading a skin of about 200 controls from a folder and from
// a zip (first load and reload), a full repaint of a 1920 x 1080 skin through
// WM_PAINT against a bare BitBlt, mouse-move routing with hover over 200
// controls, a burst of 1,000 invalidations, and a layout pass over 200 and
// 2,000 controls.
#include <cstdio>
#include <string>

#include "bench/BenchBlit.h"
#include "bench/BenchUtil.h"
#include "skin/core/XSkinMessages.h"
#include "tests/skin/SkinStubControls.h"
#include "tests/skin/SkinZipWriter.h"

namespace {

using bench::Utf8;

using skintest::RegisterStubTags;

// rows x (1 + perRow) controls under one background.
std::wstring GridSkin(int rows, int perRow) {
    // With 20 rows each row is 1000 / 20 = 50 px high, and with 9 per row each button is 1800 / 9
    // = 200 px wide; 20 x (1 + 9) gives the 200 controls, every third button has text and every
    // seventh has alpha 200.
    std::wstring body = L"<Static Align=\"client\" StubColor=\"#203040\">";
    for (int r = 0; r < rows; ++r) {
        body += L"<Static Align=\"top\" Height=\"" + std::to_wstring(1000 / rows) + L"\" StubColor=\"#304050\">";
        for (int c = 0; c < perRow; ++c) {
            body += L"<Button ID=\"C" + std::to_wstring(r * perRow + c) + L"\" Align=\"left\" Width=\"" +
                    std::to_wstring(1800 / perRow) + L"\" StubColor=\"#" + (c % 2 ? L"a0b0c0" : L"c0b0a0") + L"\"" +
                    (c % 3 == 0 ? L" Text=\"Item\"" : L"") + (c % 7 == 0 ? L" Alpha=\"200\"" : L"") + L"/>";
        }
        body += L"</Static>";
    }
    body += L"</Static>";
    return L"<XSkin><Head><Style TooltipStyle=\"hide\"/></Head><Body>" + body + L"</Body></XSkin>";
}

// Stub tags are registered before every load, so first loads and reloads go through the same
// steps; source is a folder or a zip, and in both cases Skin.xml is the entry loaded.
bool Load(XXSkin& skin, HWND host, const std::wstring& source) {
    skin.Unload(false);
    RegisterStubTags(skin);
    XSkinCreateParam params;
    return skin.LoadFromFileMan(nullptr, host, source.c_str(), L"Skin.xml", L"", params);
}

}  // namespace

int main() {
    const std::wstring folder = bench::TempFolder(L"nf_bench_skin_core");
    const std::string xml = Utf8(GridSkin(20, 9));
    bench::WriteBytes(folder + L"\\Skin.xml", xml);
    const std::wstring zip = folder + L".zip";
    // The zip holds the same UTF-8 XML as the folder, so the two load timings differ only in the
    // source.
    bench::WriteBytes(zip, skintest::BuildZip({{"Skin.xml", xml}}).bytes);

    HWND host = bench::MakeHostWindow(1920, 1080);
    {
        XXSkin skin;
        for (const auto& source : {folder, zip}) {
            // The first load is a single pass; the reloads that follow are best of 10 into the
            // already loaded skin.
            const double first = bench::BestOf(1, [&] { Load(skin, host, source); });
            const double again = bench::BestOf(10, [&] { Load(skin, host, source); });
            std::printf("load 200 controls from %s: first %.2f ms, reload %.2f ms\n",
                        source == zip ? "zip" : "folder", first * 1e3, again * 1e3);
        }
        skin.Resize(1920, 1080, true);
        // Pending messages are drained so that work left over from loading and resizing does not
        // count toward the first timing.
        bench::DrainMessages();

        // Full repaint through WM_PAINT against one BitBlt of a same-size DIB.
        const bench::Figure redraw = bench::Rounds(21, [&] {
            // UpdateWindow sends WM_PAINT at once, so the repaint completes inside the timed
            // round.
            skin.RedrawAll();
            ::UpdateWindow(host);
        });
        // Both baselines blit the same 1920 x 1080 size for 21 rounds, matching the repaint
        // figure.
        const bench::Figure blit = bench::GetDcBlit(host, 1920, 1080, 21);
        const bench::Figure painted = bench::PaintedBlit(1920, 1080, 21);
        bench::PrintAgainstBlits("repaint 1920x1080 (RedrawAll)", redraw, blit, painted);

        // Mouse moves across the grid: routing, hover, notifications, repaint.
        const double moves = bench::BestOf(5, [&] {
            for (int i = 0; i < 200; ++i) {
                // Steps of 200 and 50 px follow the button width and row height, so consecutive
                // moves land on different buttons.
                const int x = 10 + (i % 9) * 200, y = 10 + (i / 9) * 50;
                ::SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
            }
            // SendMessageW is handled synchronously; the drain also counts any messages that the
            // moves posted.
            bench::DrainMessages();
        });
        std::printf("mouse move over 200 controls: %.1f us per move\n", moves / 200 * 1e6);

        // 1,000 invalidations of control rectangles, then one repaint.
        std::vector<RECT> rects;
        // The first child is the client background, whose children are the rows; only the buttons'
        // rectangles are collected, 180 in this skin.
        for (AControlBase* row : skin.Children()[0]->Children())
            for (AControlBase* c : row->Children()) rects.push_back(c->Rect());
        const double burst = bench::BestOf(10, [&] {
            // The modulo cycles through the rectangles, so 1,000 calls hit each of the 180 about
            // five or six times.
            for (int i = 0; i < 1000; ++i) skin.Invalidate(rects[static_cast<size_t>(i) % rects.size()]);
            skin.InvalidateControl();
        });
        std::printf("burst of 1,000 invalidations over %zu controls: %.2f ms\n", rects.size(), burst * 1e3);

        const double layout200 = bench::BestOf(10, [&] {
            // Shrinking and then restoring the size keeps every pass a real change, and the result
            // is halved to give one layout pass.
            skin.Resize(1900, 1070, true);
            skin.Resize(1920, 1080, true);
        });
        std::printf("resize layout pass, 200 controls: %.2f ms\n", layout200 / 2 * 1e3);
    }
    {
        // 100 x (1 + 19) gives 2,000 controls; only the folder copy is rewritten and reloaded.
        bench::WriteBytes(folder + L"\\Skin.xml", Utf8(GridSkin(100, 19)));
        XXSkin skin;
        Load(skin, host, folder);
        const double layout2000 = bench::BestOf(5, [&] {
            skin.Resize(1900, 1070, true);
            skin.Resize(1920, 1080, true);
        });
        std::printf("resize layout pass, 2,000 controls: %.2f ms\n", layout2000 / 2 * 1e3);
    }
    ::DestroyWindow(host);
    ::DeleteFileW((folder + L"\\Skin.xml").c_str());
    ::RemoveDirectoryW(folder.c_str());
    ::DeleteFileW(zip.c_str());
    return 0;
}
