// The list box with 10,000 items: a render against a list holding only the
// visible items (list style, 30 rows, and icon style, 200 tiles, at
// 1920 x 1080), a wheel step, End and Home by key, the scroll-range update,
// the setup log's AddItem with an update per line against adding silently
// and rendering once, a full window repaint against a bare BitBlt, and a
// click's repaint of the list against a bare blit of the list in WM_PAINT.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BenchBlit.h"
#include "BenchPhases.h"
#include "BenchUtil.h"
#include "controls/XControlFactory.h"
#include "controls/XListBox.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

namespace {

ULONGLONG g_now = 1000000;

struct Skin {
    Skin(HWND host, const std::wstring& folder, const std::string& attributes, int items) {
        std::string body = "<XSkin><Head><Style TooltipStyle=\"hide\"/></Head><Body><ListBox Name=\"list\" "
                           "Align=\"client\" " +
                           attributes + "><Slider Name=\"sb\" Align=\"right\" Width=\"16\" Direction=\"vertical\"/>";
        for (int i = 0; i < items; ++i) body += "<Data Text=\"Row " + std::to_string(i) + " of the list\"/>";
        body += "</ListBox></Body></XSkin>";
        bench::WriteBytes(folder + L"\\Skin.xml", body);
        XSkinCreateParam params;
        params.paint = 1;
        ok = skin.LoadFromFileMan(nullptr, host, folder.c_str(), L"Skin.xml", L"", params);
        skin.Resize(1920, 1080, true);
        bench::DrainMessages();
    }
    XXSkin skin;
    bool ok = false;
};

XListBox* FindList(AControlBase* root) {
    for (AControlBase* c : root->Children()) {
        if (auto* l = dynamic_cast<XListBox*>(c)) return l;
        if (XListBox* deeper = FindList(c)) return deeper;
    }
    return nullptr;
}

}  // namespace

int main() {
    RegisterXSkinMessages();
    InstallSkinControls();
    const std::wstring folder = bench::TempFolder(L"nf_bench_listbox");
    HWND host = bench::MakeHostWindow(1920, 1080);

    // Render: 10,000 items against only the visible ones. 1080 / 36 = 30 rows;
    // icon style: (1904 - 16) / 94 = 20 tiles a row, 1080 / 108 = 10 rows = 200 tiles.
    const struct {
        const char* name;
        const char* attributes;
        int visible;
    } styles[] = {
        {"list style, 30 rows", "ListItemHeight=\"36\"", 30},
        {"icon style, 200 tiles", "ListStyle=\"icon\" ListItemWidth=\"84\" ListItemHeight=\"98\" "
                                  "ListItemMargin=\"5,5,5,5\"",
         200},
    };
    for (const auto& s : styles) {
        double times[2] = {};
        int counts[2] = {10000, s.visible};
        for (int k = 0; k < 2; ++k) {
            Skin skin(host, folder, s.attributes, counts[k]);
            XListBox* list = FindList(&skin.skin);
            if (!skin.ok || !list) {
                std::printf("load failed\n");
                return 1;
            }
            times[k] = bench::BestOf(20, [&] { list->Render(0); });
            if (k == 0) {
                std::printf("%s: visible %d of %d\n", s.name, list->VisibleCount(), list->Count());
                const double slider = bench::BestOf(20, [&] {
                    for (int i = 0; i < 100; ++i) list->UpdateScrollSlider();
                });
                std::printf("  UpdateScrollSlider: %.2f us\n", slider / 100 * 1e6);
                // One wheel step: slider, top, render, paint.
                POINT centre{960, 540};
                const double wheel = bench::BestOf(10, [&] {
                    list->OnMouseWheel(0, -120, centre);
                    list->OnMouseWheel(0, 120, centre);
                    skin.skin.InvalidateControl();
                });
                std::printf("  wheel step (render + paint): %.2f ms\n", wheel / 2 * 1e3);
                list->SetFocus();
                skin.skin.SetFocusControl(list);
                const double keys = bench::BestOf(10, [&] {
                    ::SendMessageW(host, WM_KEYDOWN, VK_END, 0);
                    skin.skin.InvalidateControl();
                    ::SendMessageW(host, WM_KEYDOWN, VK_HOME, 0);
                    skin.skin.InvalidateControl();
                });
                std::printf("  End then Home by key (with paints): %.2f ms\n", keys * 1e3);
            }
        }
        std::printf("  Render: %d items %.3f ms, only the visible %d items %.3f ms, ratio %.2f\n", counts[0],
                    times[0] * 1e3, counts[1], times[1] * 1e3, times[0] / times[1]);
    }

    // The setup log: AddItem with an update per line (the time rule on an
    // injected clock advancing 1 ms a line) against silent adds and one render.
    {
        Skin skin(host, folder, "ListItemHeight=\"20\"", 0);
        XListBox* list = FindList(&skin.skin);
        std::optional<SkinSeamsOverride> seams(std::in_place);
        (*seams)->tick = [] { return g_now; };
        int paints = 0;
        ULONGLONG last = skin.skin.LastInvalidateTick();
        const double t0 = bench::Now();
        for (int i = 0; i < 10000; ++i) {
            ++g_now;
            list->AddItem(L"Extracting file number " + std::to_wstring(i), true);
            list->EnsureVisible(list->Count() - 1);
            if (skin.skin.LastInvalidateTick() != last) {
                last = skin.skin.LastInvalidateTick();
                ++paints;
            }
        }
        const double updated = bench::Now() - t0;
        seams.reset();
        bench::DrainMessages();
        Skin quiet(host, folder, "ListItemHeight=\"20\"", 0);
        XListBox* q = FindList(&quiet.skin);
        const double t1 = bench::Now();
        for (int i = 0; i < 10000; ++i) q->AddItem(L"Extracting file number " + std::to_wstring(i), false);
        q->UpdateScrollSlider();
        q->EnsureVisible(q->Count() - 1);
        quiet.skin.InvalidateControl();
        const double silent = bench::Now() - t1;
        std::printf("AddItem 10,000 lines with update: %.1f us per line, %d immediate paints over %d ms of "
                    "injected time; silent adds + one render: %.2f us per line\n",
                    updated / 10000 * 1e6, paints, 10000, silent / 10000 * 1e6);
    }

    // A full repaint of the window holding the 10,000-item list and its slider.
    {
        Skin skin(host, folder, "ListItemHeight=\"36\"", 10000);
        const double redraw = bench::BestOf(20, [&] {
            skin.skin.RedrawAll();
            ::UpdateWindow(host);
        });
        const double blit = bench::BareBlitSeconds(host, 1920, 1080);
        std::printf("repaint 1920x1080 with the list: RedrawAll %.2f ms, bare BitBlt %.2f ms, ratio %.1f\n",
                    redraw * 1e3, blit * 1e3, redraw / blit);
        // A click moving the selection to another row, as the system
        // delivers it (hit test, cursor query, press and release posted, the
        // queue run until the paint is done): the list's repaint (rows drawn,
        // composed, painted) against a bare blit of the list delivered the
        // same way, inside WM_PAINT at the list's place, and through GetDC.
        XListBox* list = FindList(&skin.skin);
        const RECT inner = list->GetInnerRect();
        bench::PhaseClock clock(host);
        for (int round = 0; round < 41; ++round) {
            const int row = 3 + (round % 2) * 5;
            const POINT at{400, inner.top + row * 36 + 18};
            bench::PlaceCursor(host, at);
            clock.Time([&] { bench::DeliverClick(host, at); });
        }
        const int lw = inner.right - inner.left, lh = inner.bottom - inner.top;
        const bench::Figure painted = bench::PaintedBlit(1920, 1080, 41, &inner);
        const bench::Figure direct = bench::GetDcBlit(host, lw, lh, 41);
        std::printf("list repaint after a click moving the selection: best %.3f ms, median %.3f ms; bare BitBlt of "
                    "the list (%d x %d) in WM_PAINT best %.3f ms, median %.3f ms; ratio best %.2f, median %.2f "
                    "(goal 5)\n",
                    clock.Best() * 1e3, clock.Median() * 1e3, lw, lh, painted.best * 1e3, painted.median * 1e3,
                    clock.Best() / painted.best, clock.Median() / painted.median);
        clock.Print();
        std::printf("  beside it: bare BitBlt of the list through GetDC best %.3f ms, median %.3f ms; ratio best "
                    "%.2f, median %.2f\n",
                    direct.best * 1e3, direct.median * 1e3, clock.Best() / direct.best,
                    clock.Median() / direct.median);
    }
    ::DestroyWindow(host);
    return 0;
}
