// Painting the drop-down list of a combo box with 1,000 items: only the
// visible rows are drawn, so the cost follows the window, not the list.
#include <cstdio>
#include <string>

#include "BenchUtil.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/ui/XSkinListWnd.h"

namespace {

// Minimal combo box that the list reports selections to. OnListSelect does nothing, so the timing
// covers painting alone.
struct Combo : IXSkinComboBox {
    void OnListSelect(int) override {}
};

LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcW(w, m, wp, lp); }

}  // namespace

int main() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"BenchListOwner";
    ::RegisterClassW(&wc);
    HWND owner = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    Combo combo;
    XSkinCreateParam params;
    // One pass with 10 items and one with 1,000, both in the same 240 x 300 window. If only the
    // visible rows are painted, the per-paint times and LastPaintedRows should be about the same
    // in both passes.
    for (int n : {10, 1000}) {
        XSkinListWnd list(&params);
        for (int i = 0; i < n; ++i) list.items.push_back(L"Capture preset number " + std::to_wstring(i));
        list.Create(&combo, owner);
        ::MoveWindow(list.Handle(), 10, 10, 240, 300, TRUE);
        // Selection and scroll position are put on the middle item (5 of 10, 500 of 1,000) before
        // timing, so the painted rows do not start at row 0.
        list.SetSelected(n / 2);
        list.AutoScroll(n / 2, false);
        const double t = bench::BestOf(5, [&] {
            // RDW_UPDATENOW makes the paint happen inside RedrawWindow, so each round times 100
            // full paints. The print divides the round time by 100.
            for (int k = 0; k < 100; ++k) ::RedrawWindow(list.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        });
        std::printf("list paint, %d items (%d rows drawn): %.3f ms\n", n, list.LastPaintedRows(), t * 1e3 / 100);
    }
    ::DestroyWindow(owner);
    return 0;
}
