// Layout passes: one Arrange of a tree of mixed items (500 and 5,000), and a
// chain of nested fit-to-children items, whose every level measures its
// subtree before placing it, so each level doubles the work.
#include <cstdio>

#include "bench/BenchUtil.h"
#include "skin/layout/XLayout.h"

namespace {

// A target that only counts its calls, as cheap as a control's bookkeeping.
class CountingTarget : public IXAlignTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    int SetRect(const RECT*) override {
        ++calls;
        return 1;
    }
    ULONG refs = 0;
    long long calls = 0;
};

XAlignSpec Spec(int align, float w, float h) {
    XAlignSpec s;
    s.align = align;
    s.width = w;
    s.height = h;
    s.left = 4;
    s.top = 4;
    return s;
}

// Groups of ten: a container docked at the top or left holding nine items of
// the common kinds (docks, stacked rows, centred, fixed, corner and client).
void BuildMixed(XLayout& layout, int items, CountingTarget* target) {
    static const int kKinds[9] = {kAlignLeft, kAlignRight, kAlignStack,    kAlignStack, kAlignCenter,
                                  kAlignFixed, kAlignLeftTop, kAlignTop, kAlignClient};
    layout.Init(0);
    for (int made = 0, g = 0; made < items; ++g) {
        XAlignSpec box = g % 2 ? Spec(kAlignTop, 0, 24) : Spec(kAlignLeft, 12, 0);
        box.padding = {2, 2, 2, 2};
        XLayoutNode* group = layout.AddItem(nullptr, box, target);
        ++made;
        for (int k = 0; k < 9 && made < items; ++k, ++made) {
            XAlignSpec s = Spec(kKinds[k], 20 + k, 8 + k);
            if (k == 1) s.hideWhenSmall = 1;
            if (k == 2) s.margin = {1, 1, 1, 1};
            layout.AddItem(group, s, target);
        }
    }
}

void BuildFitChain(XLayout& layout, int depth) {
    layout.Init(0);
    XLayoutNode* node = nullptr;
    for (int i = 0; i < depth; ++i) {
        XAlignSpec s = Spec(kAlignLeft, 0, 0);
        s.widthFitChild = 1;
        s.padding = {1, 0, 1, 0};
        node = layout.AddItem(node, s, nullptr);
    }
    layout.AddItem(node, Spec(kAlignLeft, 10, 0), nullptr);
}

}  // namespace

int main() {
    for (int items : {500, 5000}) {
        CountingTarget target;
        XLayout layout;
        BuildMixed(layout, items, &target);
        // Each pass gets a new width, so every item moves and is told.
        int pass = 0;
        const double s = bench::BestOf(20, [&] { layout.Arrange(pass++ % 2 ? 1920 : 1919, 1080); });
        std::printf("Arrange of %5d mixed items: %8.1f us (%.0f ns per item)\n", items, s * 1e6, s * 1e9 / items);
    }
    for (int depth : {8, 12, 16}) {
        XLayout layout;
        BuildFitChain(layout, depth);
        const double s = bench::BestOf(10, [&] { layout.Arrange(1920, 1080); });
        std::printf("Arrange of a fit2child chain of depth %2d: %10.1f us\n", depth, s * 1e6);
    }
    return 0;
}
