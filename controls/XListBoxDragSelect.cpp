// XListBox's drag selection (MouseDragMultiSelect) with its auto-scroll,
// and the tooltip of cut item texts (EnableTooltip): the main program's
// handling of mouse moves.
#include <algorithm>

#include "controls/XListBox.h"
#include "skin/core/XSkinMessages.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"

namespace {

bool PointIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

int XListBox::OnMouseMove(POINT point, int) {
    // Without capture no drag is under way, so a move only updates the row tooltip.
    if (!HasCapture()) {
        UpdateTooltip(point);
        return 1;
    }
    // A move back onto the press point changes nothing, and without MouseDragMultiSelect a
    // captured move does nothing.
    if (!dragMultiSelect_ || (point.x == pressPoint_.x && point.y == pressPoint_.y)) return 1;
    const int b = BoundaryFromPoint(point);
    AutoScroll(point, b);
    // The previous drag range, clamped to the items, is unselected before the new one is selected.
    // For example, with start 3, current 6 and new boundary 4, items 3 to 6 are cleared and then 3
    // to 4 are selected. A start of -1 (a press on no item) selects from item 0. A boundary equal
    // to Count() is skipped.
    if (b >= 0 && b < Count() && b != dragCurrent_) {
        const int from = std::max(0, std::min(dragStart_, dragCurrent_));
        const int to = std::min(Count() - 1, std::max(dragStart_, dragCurrent_));
        for (int i = from; i <= to; ++i) {
            XListBoxItem& item = *items_[static_cast<size_t>(i)];
            if (item.selected) {
                item.selected = 0;
                --selectedCount_;
            }
        }
        SelectRange(dragStart_, b);
        // With Ctrl held, the items that were selected at the press come back.
        if (CtrlDown()) {
            for (int i : remembered_) {
                XListBoxItem* item = Item(i);
                if (item && !item->selected) {
                    item->selected = 1;
                    ++selectedCount_;
                }
            }
        }
        dragCurrent_ = b;
        PostListNotify(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, 0);
        Repaint();
    }
    return 1;
}

void XListBox::AutoScroll(POINT point, int boundary) {
    const ULONGLONG now = XXSkin::Tick();
    // Runs at most once per 200 ms of the skin clock. The tick is stored even when no scroll
    // follows.
    if (now - lastScrollTick_ < 200) return;
    lastScrollTick_ = now;
    const RECT inner = GetInnerRect();
    if (!PointIn(inner, point) || listStyle_ != kListStyle || ShowsNoRows()) return;
    // Integer division: 96 and 144 dpi give 1, and 192 gives 2.
    const int dpiUnit = Dpi() / 96;
    // The band spans dpiUnit + 5 pixels on each side of the boundary line. For example, with a
    // boundary equal to top_, mid is 0, so the band covers the inner top edge and the list scrolls
    // up two rows.
    const int mid = (boundary - top_) * itemHeight_;
    const RECT band{inner.left, inner.top + mid - dpiUnit - 5, inner.right, inner.top + mid + dpiUnit + 5};
    if (boundary >= 0 && PointIn(band, point)) {
        const POINT topEdge{(inner.left + inner.right) / 2, inner.top};
        const POINT nearBottom{(inner.left + inner.right) / 2, inner.bottom - 5};
        if (PointIn(band, topEdge)) ScrollTwoRows(false);
        else if (PointIn(band, nearBottom)) ScrollTwoRows(true);
        return;
    }
    // Away from a boundary, a row whose bottom lies within a quarter item height of the inner
    // bottom scrolls down. With an inner height of 200 and rows of 20, a row ending at 200 exceeds
    // 195 and scrolls; a row ending at 180 does not.
    const int index = ItemFromPoint(point);
    if (index < 0) return;
    const int bottom = (index - top_ + 1) * itemHeight_;
    if (bottom > (inner.bottom - inner.top) - itemHeight_ / 4) ScrollTwoRows(true);
}

// Gives the text style's format flags, or 0 when the control has no text object.
int XListBox::TextFormat() const { return Text() ? static_cast<int>(Text()->GetStyle().format) : 0; }

void XListBox::UpdateTooltip(POINT point) {
    if (!enableTooltip_ || !Skin()) return;
    const int index = ItemFromPoint(point);
    const XListBoxItem* item = Item(index);
    bool cut = false;
    // Only the first column is tested, in list style. The row box is measured from the inner top
    // at the inner width.
    if (item && !item->GetColumnText(0).empty() && Text() && listStyle_ == kListStyle) {
        const RECT inner = GetInnerRect();
        const RECT box{0, (index - top_) * itemHeight_, inner.right - inner.left, (index - top_ + 1) * itemHeight_};
        cut = Text()->IsTruncated(item->GetColumnText(0).c_str(), box, static_cast<UINT>(TextFormat()));
    }
    // A cut text becomes the tooltip. Otherwise the stored text is cleared, and the tooltip is
    // cancelled only when this control holds it.
    if (cut) {
        StoreTooltip(item->GetColumnText(0));
        Skin()->ScheduleTooltip(this, 1, Common().autoHideTooltip, 1);
        Skin()->AddHoverControl(this);
    } else {
        StoreTooltip(std::wstring());
        if (Skin()->TooltipControl() == this) Skin()->ScheduleTooltip(this, 0, 0, 0);
    }
}
