// XTextEffect: shadows and glows of a skin text.
#include "skin/text/XTextEffect.h"
#include <cwchar>
#include "skin/text/XMarkupParser.h"
#include "skin/values/XSkinValues.h"

namespace {

// Words are separated by spaces or tabs, and at most `most` are taken; the rest are ignored.
// Example: "1 2 3 #000 @ x" with most 5 gives five words.
std::vector<std::wstring> SplitWords(const std::wstring& item, size_t most) {
    std::vector<std::wstring> words;
    size_t i = 0;
    // A pass that meets only trailing whitespace pushes nothing and reaches the end, so the loop
    // ends.
    while (i < item.size() && words.size() < most) {
        while (i < item.size() && (item[i] == L' ' || item[i] == L'\t')) ++i;
        const size_t start = i;
        while (i < item.size() && item[i] != L' ' && item[i] != L'\t') ++i;
        if (i > start) words.push_back(item.substr(start, i - start));
    }
    return words;
}

}  // namespace

// start may equal the size, so the empty item after a trailing comma is examined and adds nothing;
// an empty list yields 0. The kMaxItems cap is not applied here.
size_t XTextEffect::CountItems(const std::wstring& list) {
    size_t count = 0;
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        if (SplitWords(TrimWhiteSpace(list.substr(start, comma - start)), 5).size() >= 4) ++count;
        start = comma + 1;
    }
    return count;
}

// Items parse only once per object. Offsets and blur scale by dpi/96 with truncation, so "2 2 4
// #000000" at 144 DPI gives 3, 3, 6, and 1 at 120 DPI stays 1. A fifth word "@" marks combining.
// Destroying the mask keeps a stale one from being used.
bool XTextEffect::Parse(const std::wstring& list) {
    if (!items_.empty()) return false;
    size_t start = 0;
    while (start <= list.size() && items_.size() < kMaxItems) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        const std::vector<std::wstring> words = SplitWords(TrimWhiteSpace(list.substr(start, comma - start)), 5);
        if (words.size() >= 4) {
            XTextEffectItem item;
            item.x = static_cast<int>(wcstol(words[0].c_str(), nullptr, 10) * dpi_ / 96);
            item.y = static_cast<int>(wcstol(words[1].c_str(), nullptr, 10) * dpi_ / 96);
            item.blur = static_cast<int>(wcstol(words[2].c_str(), nullptr, 10) * dpi_ / 96);
            item.colour = ParseColor(words[3].c_str());
            item.combine = words.size() == 5 && words[4] == L"@";
            items_.push_back(item);
        }
        start = comma + 1;
    }
    mask.Destroy();
    return true;
}

bool XTextEffect::NeedsUpdate(const std::wstring& text, int width, int height, int alpha) const {
    return text != text_ || width != width_ || height != height_ || alpha != alpha_;
}

void XTextEffect::SetRenderedFor(const std::wstring& text, int width, int height, int alpha) {
    text_ = text;
    width_ = width;
    height_ = height;
    alpha_ = alpha;
}

// Width and height are not compared, so a new box size with the same ink reuses the layers.
bool XTextEffect::SameAs(const XTextEffect& other) const {
    return EqualRect(&inkBox_, &other.inkBox_) && text_ == other.text_ && alpha_ == other.alpha_;
}

// The box is stored as left, top, width, height. Example: ink at x 3 to 7 and y 2 to 4 gives {3,
// 2, 5, 3}. A mask with no ink gives zeros.
void XTextEffect::ComputeInkBox() {
    inkBox_ = RECT{0, 0, 0, 0};
    if (mask.IsEmpty() || mask.bpp != 32) return;
    int left = mask.width, top = mask.height, right = -1, bottom = -1;
    for (int y = 0; y < mask.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(mask.Row(y));
        for (int x = 0; x < mask.width; ++x) {
            if (!row[x]) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            bottom = y;
        }
    }
    if (right < 0) return;
    inkBox_ = RECT{left, top, right - left + 1, bottom - top + 1};
}

// Each item copies the mask, blurs it, then tints it with alpha taken from the first byte. A
// combining item blends onto the previous layer; otherwise it starts a zeroed, mask-sized layer at
// its offset. An allocation failure skips the item.
void XTextEffect::RenderLayers() {
    layers_.clear();
    if (mask.IsEmpty()) return;
    XBitmap shape, tinted;
    // Heap blocks, not DIB sections: layers hold no GDI objects.
    if (!shape.CreateHeap(mask.width, mask.height, 32) || !tinted.CreateHeap(mask.width, mask.height, 32)) return;
    for (const XTextEffectItem& item : items_) {
        mask.DrawTo(shape, 0, 0);
        if (item.blur > 0) shape.BlurAll(item.blur);
        // The effect's colour with the (blurred) shape as its alpha.
        for (int y = 0; y < mask.height; ++y) {
            const uint8_t* s = shape.Row(y);
            uint8_t* d = tinted.Row(y);
            for (int x = 0; x < mask.width; ++x, s += 4, d += 4) {
                // The bytes are stored in blue, green, red order. The mask is white text, so
                // channel 0 carries the shape.
                d[0] = GetBValue(item.colour);
                d[1] = GetGValue(item.colour);
                d[2] = GetRValue(item.colour);
                d[3] = s[0];
            }
        }
        if (item.combine && !layers_.empty()) {
            tinted.BlendOver(*layers_.back(), item.x, item.y);
            continue;
        }
        auto layer = std::make_unique<XBitmap>();
        XBitmapAllocSpec zeroed;
        zeroed.kind = XBMP_HEAP_ZERO;
        if (!layer->CreateEx(mask.width, mask.height, 32, zeroed)) continue;
        // A combining first item has no layer to join, so it blends into its own new layer.
        if (item.combine) {
            tinted.BlendOver(*layer, item.x, item.y);
        } else {
            tinted.DrawTo(*layer, item.x, item.y);
        }
        layers_.push_back(std::move(layer));
    }
}
