// The program's own frame skin (Skin.xml of the program folder's Skin) on a
// 1920 x 1080 host with the real controls: a full repaint (RedrawAll: the
// controls whose look changed render, everything is composed and painted;
// and the same with every control rendered again) against a bare BitBlt of
// a same-size DIB (inside WM_PAINT as the skin paints, and from GetDC), and
// the repaint of one button as the mouse moves onto it and off it again.
// Best and median of 21.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchBlit.h"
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
    ::SetCursorPos(on.x, on.y);
    bool over = false;
    const Figure hover = Rounds(kRounds * 2, [&] {
        over = !over;
        const POINT p = over ? on : off;
        ::SetCursorPos(p.x, p.y);
        ::SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        ::UpdateWindow(host);
    });
    std::printf("hover repaint of one button (%ld x %ld), on and off: best %.3f ms, median %.3f ms (goal 0.5 ms)\n",
                button->Rect().right - button->Rect().left, button->Rect().bottom - button->Rect().top, hover.best * 1e3,
                hover.median * 1e3);
    skin.Unload(false);
    ::DestroyWindow(host);
    return 0;
}
