// The program's own frame skin (Skin.xml of the program folder's Skin) on a
// 1920 x 1080 host with the real controls: a full repaint (RedrawAll: the
// controls whose look changed render, everything is composed and painted;
// and the same with every control rendered again) against a bare BitBlt of
// a same-size DIB (inside WM_PAINT as the skin paints, and from GetDC), and
// the repaint of one button as the mouse moves onto it and off it again,
// beside the system's floor for the same rectangle and where its time goes.
// Best and median of 21 (42 moves).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchBlit.h"
#include "BenchPhases.h"
#include "BenchUtil.h"
#include "controls/XButton.h"
#include "controls/XControlFactory.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

namespace {

using bench::Figure;
using bench::Rounds;

XButton* FirstButton(AControlBase* root) {
    for (AControlBase* c : root->Children()) {
        if (auto* b = dynamic_cast<XButton*>(c); b && b->IsVisible() && !b->IsEmptyRect()) return b;
        if (XButton* deeper = FirstButton(c)) return deeper;
    }
    return nullptr;
}

// Every control of the tree renders its look.
void RenderAll(AControlBase* root) {
    for (AControlBase* child : root->Children()) {
        child->Render(0);
        RenderAll(child);
    }
}

}  // namespace

int main() {
    RegisterXSkinMessages();
    InstallSkinControls();
    constexpr int kWidth = 1920, kHeight = 1080, kRounds = 21;
    HWND host = bench::MakeHostWindow(kWidth, kHeight);
    XXSkin skin;
    XSkinCreateParam params;
    params.dpi = 96;
    if (!skin.LoadFromFileMan(::GetModuleHandleW(nullptr), host, NF_PROGRAM_SKIN_DIR, L"Skin.xml", L"", params)) {
        std::printf("the frame skin did not load: %ls\n", skin.ErrorInfo().detail.c_str());
        return 1;
    }
    // The skin sizes its host from its Head; the frame is measured at the full size.
    ::SetWindowPos(host, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    bench::DrainMessages();
    skin.Resize(kWidth, kHeight, true);
    bench::DrainMessages();
    RECT client{};
    ::GetClientRect(host, &client);

    const Figure full = Rounds(kRounds, [&] {
        skin.RedrawAll();
        ::UpdateWindow(host);
    });
    // The same with every control rendering its look again first.
    const Figure rendered = Rounds(kRounds, [&] {
        RenderAll(&skin);
        skin.RedrawAll();
        ::UpdateWindow(host);
    });
    // The floor: a plain window of the same size without the frame's see-through region.
    HWND bare = ::CreateWindowExW(0, L"NfBenchSkinHost", L"bare", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    const Figure blit = bench::GetDcBlit(bare, kWidth, kHeight, kRounds);
    ::DestroyWindow(bare);
    const Figure painted = bench::PaintedBlit(kWidth, kHeight, kRounds);
    ::SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::printf("frame skin at %ldx%ld\n", client.right, client.bottom);
    bench::PrintAgainstBlits("  full repaint (RedrawAll)", full, blit, painted, 2);
    bench::PrintAgainstBlits("  full repaint with every control rendered again", rendered, blit, painted, 2);

    XButton* button = FirstButton(&skin);
    if (!button) {
        std::printf("no button in the frame skin\n");
        return 1;
    }
    const POINT on{(button->Rect().left + button->Rect().right) / 2, (button->Rect().top + button->Rect().bottom) / 2};
    const POINT off{kWidth / 2, kHeight / 2};
    // Each move as the system delivers it (hit test and cursor query sent,
    // the move posted, the queue run until the paint is done); the cursor is
    // put there first, untimed, as the user's hand does. The figure is taken
    // without the phase clock, whose own subclass on the host would add a
    // window-property lookup to every message (a server round trip on Wine)
    // that the floor's window does not pay; a second pass with the clock
    // says where the time goes.
    const auto hover = [&](auto deliver) {
        bool over = false;
        for (int i = 0; i < kRounds * 2; ++i) {
            over = !over;
            const POINT p = over ? on : off;
            bench::PlaceCursor(host, p);
            deliver(p);
        }
    };
    std::vector<double> times;
    hover([&](POINT p) {
        const double t0 = bench::Now();
        bench::DeliverMove(host, p);
        times.push_back(bench::Now() - t0);
    });
    const Figure moves = bench::FigureOf(times);
    bench::PhaseClock clock(host);
    hover([&](POINT p) { clock.Time([&] { bench::DeliverMove(host, p); }); });
    const LONG bw = button->Rect().right - button->Rect().left, bh = button->Rect().bottom - button->Rect().top;
    const Figure floorPaint = bench::PaintedBlit(kWidth, kHeight, kRounds * 2, &button->Rect());
    const Figure floorMove = bench::MoveRepaintFloor(kWidth, kHeight, button->Rect(), kRounds * 2);
    std::printf("hover repaint of one button (%ld x %ld), on and off, as a posted move with its paint: best %.3f ms, "
                "median %.3f ms (goal 0.5 ms)\n",
                bw, bh, moves.best * 1e3, moves.median * 1e3);
    clock.Print();
    std::printf("  floor: bare BitBlt of the button's rectangle in WM_PAINT best %.3f ms, median %.3f ms; the same "
                "move delivered to a plain window that repaints that rectangle best %.3f ms, median %.3f ms\n",
                floorPaint.best * 1e3, floorPaint.median * 1e3, floorMove.best * 1e3, floorMove.median * 1e3);
    bench::PrintRatioToFloor("  hover against the same move to the plain window", moves, floorMove, 2);
    skin.Unload(false);
    ::DestroyWindow(host);
    return 0;
}
