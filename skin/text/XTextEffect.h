#pragma once
// XTextEffect: shadows and glows of a skin text, blurred and coloured copies
// of the text's shape rendered into layers that are drawn under the text.
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "image/XBitmap.h"

struct XTextEffectItem {
    int x = 0;
    int y = 0;
    int blur = 0;
    COLORREF colour = 0;
    bool combine = false;  // "@": blended into the previous layer
};

class XTextEffect {
public:
    explicit XTextEffect(int dpi) : dpi_(dpi) {}

    // The most effects one text may have: each is a layer the size of the
    // text box. A longer "TextShadow" list is an error of the skin; Parse
    // itself never keeps more.
    static constexpr size_t kMaxItems = 8;
    // The number of items of a list that Parse would keep, without the limit.
    static size_t CountItems(const std::wstring& list);

    // Reads "x y blur colour [@]" items separated by commas; the numbers are
    // scaled by DPI / 96. Items without a colour are skipped. Fails when
    // effects were parsed already.
    bool Parse(const std::wstring& list);
    // True when the layers were rendered for another text, size or alpha.
    bool NeedsUpdate(const std::wstring& text, int width, int height, int alpha) const;
    void SetRenderedFor(const std::wstring& text, int width, int height, int alpha);
    // The box of the mask's non-zero pixels (left, top, width, height);
    // empty for an empty mask.
    void ComputeInkBox();
    void RenderLayers();

    const std::vector<XTextEffectItem>& Items() const { return items_; }
    const std::vector<std::unique_ptr<XBitmap>>& Layers() const { return layers_; }
    const RECT& InkBox() const { return inkBox_; }
    bool SameAs(const XTextEffect& other) const;

    XBitmap mask;  // the text in white at the box size

private:
    int dpi_;
    std::vector<XTextEffectItem> items_;
    std::vector<std::unique_ptr<XBitmap>> layers_;
    std::wstring text_;
    int width_ = 0;
    int height_ = 0;
    int alpha_ = -1;
    RECT inkBox_{0, 0, 0, 0};
};
