#pragma once
// The list box's state that only tests read: scroll position, item sizes,
// anchor and cursor, the read flags and colours, its slider and header, the
// rendered list and the icon layout, and the rows it remembers.
#include <cstddef>

#include "controls/XListBox.h"

class XListBoxTestPeer {
public:
    explicit XListBoxTestPeer(XListBox& l) : l_(l) {}

    int Top() const { return l_.top_; }
    int ItemHeight() const { return l_.itemHeight_; }
    int ItemWidth() const { return l_.itemWidth_; }
    int ListStyle() const { return l_.listStyle_; }
    int Anchor() const { return l_.anchor_; }
    int ActiveItem() const { return l_.activeItem_; }
    int CursorItem() const { return l_.cursorItem_; }
    bool MultiSelect() const { return l_.multiSelect_; }
    bool DragMultiSelect() const { return l_.dragMultiSelect_; }
    bool AutoHideSlider() const { return l_.autoHideSlider_; }
    bool TooltipEnabled() const { return l_.enableTooltip_; }
    COLORREF BkColour() const { return l_.colourBk_; }
    COLORREF BkSelColour() const { return l_.colourBkSel_; }
    COLORREF TextColour(int index) const { return l_.TextColour(index); }
    XSlider* ScrollSlider() const { return l_.slider_; }
    AControlBase* Header() const { return l_.header_; }
    const XBitmap& ListBitmap() {
        l_.RenderIfPending();
        return l_.listBitmap_;
    }
    const RECT& IconRect() const { return l_.iconRect_; }
    const XInsetF& ItemMargin() const { return l_.itemMargin_; }
    size_t RememberedCount() const { return l_.remembered_.size(); }

private:
    XListBox& l_;
};
