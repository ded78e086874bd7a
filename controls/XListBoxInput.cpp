// XListBox: the selection model, the mouse, wheel and keyboard handlers (the
// drag selection and the row tooltips are in XListBoxDragSelect.cpp).
#include <algorithm>

#include "controls/XListBox.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/core/XSkinMessages.h"
#include "skin/text/XSkinText.h"
#include "skin/core/XXSkin.h"

namespace {

bool PointIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// The control's id goes with each notification; nothing is posted without a skin.
void XListBox::PostListNotify(UINT message, LPARAM lParam) {
    if (Skin()) Skin()->PostNotify(message, Common().id, lParam);
}

bool XListBox::ShiftDown() const {
    // GetKeyState is negative while the key is down; the generic key and both sides are checked.
    return ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_LSHIFT) < 0 || ::GetKeyState(VK_RSHIFT) < 0;
}

bool XListBox::CtrlDown() const { return ::GetKeyState(VK_CONTROL) < 0; }

// ---- Hit tests ----

int XListBox::ItemFromPoint(POINT point) const {
    // In list style the row comes from y alone, so x is not checked. For example, with rows of 20,
    // top_ 5 and y 45, the result is 45 / 20 + 5 = 7. In icon style a column past the last tile of
    // a row gives -1. The 64-bit sum keeps top_ arithmetic from overflowing.
    if (ShowsNoRows()) return -1;
    const RECT inner = GetInnerRect();
    const int y = point.y - inner.top;
    if (y < 0) return -1;
    int64_t index;
    if (listStyle_ == kListStyle) {
        index = y / itemHeight_ + static_cast<int64_t>(top_);
    } else {
        const int x = point.x - inner.left;
        if (x < 0) return -1;
        const int column = x / TileWidth();
        const int columns = GetColumnsPerRow();
        if (column >= columns) return -1;
        index = column + (static_cast<int64_t>(y / RowHeight()) + top_) * columns;
    }
    return index >= 0 && index < Count() ? static_cast<int>(index) : -1;
}

int XListBox::BoundaryFromPoint(POINT point) const {
    if (ShowsNoRows()) return -1;
    const RECT inner = GetInnerRect();
    if (!PointIn(inner, point)) return -1;
    int64_t index;
    if (listStyle_ == kListStyle) {
        // Half a row is added so the point maps to the nearest gap. For example, with rows of 20
        // and top_ 0, y 9 gives 0 and y 10 gives 1. The result may equal Count(), which is the gap
        // after the last item.
        index = (itemHeight_ / 2 + point.y - inner.top) / itemHeight_ + static_cast<int64_t>(top_);
    } else {
        const int columns = GetColumnsPerRow();
        index = (point.x - inner.left) / TileWidth() +
                (static_cast<int64_t>((point.y - inner.top) / RowHeight()) + top_) * columns;
    }
    return index >= 0 && index <= Count() ? static_cast<int>(index) : -1;
}

// ---- Selection primitives ----

void XListBox::ClearSelection() {
    // The loop stops once the count reaches 0, and the count is then forced to 0. Anchor, range
    // end and cursor are reset too.
    for (size_t i = 0; i < items_.size() && selectedCount_ > 0; ++i) {
        if (items_[i]->selected) {
            items_[i]->selected = 0;
            --selectedCount_;
        }
    }
    selectedCount_ = 0;
    anchor_ = rangeEnd_ = cursorItem_ = -1;
}

void XListBox::SetItemSelected(int index, bool selected) {
    // In single selection every call clears the others first, even one that unselects.
    if (!multiSelect_) ClearSelection();
    XListBoxItem* item = Item(index);
    if (!item) return;
    const uint8_t flag = selected ? 1 : 0;
    // An item already in the requested state is left alone, so selectedCount_ stays matched.
    if (item->selected == flag) return;
    item->selected = flag;
    selectedCount_ += selected ? 1 : -1;
}

void XListBox::SelectRange(int a, int b) {
    // The range is clamped to the items and added to the selection without clearing it.
    const int from = std::max(0, std::min(a, b));
    const int to = std::min(Count() - 1, std::max(a, b));
    for (int i = from; i <= to; ++i) {
        XListBoxItem& item = *items_[static_cast<size_t>(i)];
        if (!item.selected) {
            item.selected = 1;
            ++selectedCount_;
        }
    }
}

void XListBox::SelectFromAnchor(int index) {
    // ClearSelection resets anchor_, so it is kept and restored.
    const int anchor = anchor_;
    ClearSelection();
    anchor_ = anchor;
    SelectRange(anchor_, index);
    rangeEnd_ = index;
}

int XListBox::SetSel(int index, int selected) {
    SetItemSelected(index, selected != 0);
    if (repaintAllowed_) Repaint();
    PostListNotify(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, 0);
    return 1;
}

// The one selected item, or -1 when none or several are.
static int SingleSelected(const XListBox& list) {
    if (list.SelectedCount() != 1) return -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->selected) return i;
    return -1;
}

void XListBox::ClickItem(int index, int kind) {
    // SELCHANGE is posted unless one and the same item is the single selection before and after.
    // For example, clicking item 3 when it alone is selected posts nothing.
    const int before = SingleSelected(*this);
    const bool inList = index >= 0 && index < Count();
    if (kind == kClickLeft) {
        const bool shift = ShiftDown(), ctrl = CtrlDown();
        // Shift extends from the anchor without clearing, and Ctrl toggles the clicked item.
        // rangeEnd_ takes the larger end of the range.
        if (!multiSelect_ || (!ctrl && !shift)) ClearSelection();
        if (inList) {
            if (shift && anchor_ >= 0 && anchor_ < Count()) {
                SelectRange(anchor_, index);
                rangeEnd_ = std::max(anchor_, index);
            } else {
                const bool unselect = multiSelect_ && ctrl && items_[static_cast<size_t>(index)]->selected;
                SetItemSelected(index, !unselect);
                anchor_ = rangeEnd_ = index;
            }
        }
    } else if (kind == kClickRight) {
        // A right click outside the items clears the selection. One on a selected item keeps the
        // whole selection.
        if (!inList) {
            ClearSelection();
        } else if (!items_[static_cast<size_t>(index)]->selected) {
            ClearSelection();
            SetItemSelected(index, true);
            anchor_ = rangeEnd_ = index;
        }
    } else if (kind == kClickDouble) {
        ClearSelection();
        if (inList) {
            SetItemSelected(index, true);
            // A double click also makes the item the active one.
            activeItem_ = anchor_ = rangeEnd_ = index;
        }
    }
    // cursorItem_ follows the click, possibly -1, only when the skin gives a cursor image.
    if (cursorImage_) cursorItem_ = index;
    Repaint();
    const int after = SingleSelected(*this);
    if (before < 0 || before != after) PostListNotify(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, 0);
}

// ---- Mouse ----

int XListBox::OnLButtonDown(POINT point, int) {
    if (dragMultiSelect_) {
        CaptureMouse();
        remembered_.clear();
        // The indices selected at a Ctrl press are kept so that OnMouseMove can restore them while
        // the drag range changes.
        if (CtrlDown()) {
            for (int i = 0; i < Count(); ++i)
                if (items_[static_cast<size_t>(i)]->selected) remembered_.push_back(i);
        }
        const int index = ItemFromPoint(point);
        ClickItem(index, kClickLeft);
        dragStart_ = dragCurrent_ = index;
        pressPoint_ = point;
        return 1;
    }
    ClickItem(ItemFromPoint(point), kClickLeft);
    return 1;
}

int XListBox::OnLButtonUp(POINT, int) {
    if (dragMultiSelect_) {
        remembered_.clear();
        if (HasCapture()) {
            // The skin's capture is released only when the top skin holds it for this control.
            if (Skin() && Skin()->TopSkin()->CaptureControl() == this) Skin()->SetCapture(nullptr);
            ClearCapture();
        }
    }
    return 1;
}

int XListBox::OnLButtonDblClk(POINT point) {
    ClickItem(ItemFromPoint(point), kClickDouble);
    // ACTIVEITEM is posted even when the double click hits no item.
    PostListNotify(WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM, 0);
    return 0;
}

int XListBox::OnRButtonDown(POINT point) {
    ClickItem(ItemFromPoint(point), kClickRight);
    return 1;
}

int XListBox::OnRButtonUp(POINT) {
    // The lParam 2 is the value of kClickRight; it is posted on every right-button release.
    PostListNotify(WM_XSKINNOTIFY_LISTBOX_MOUSECLICK, 2);
    return 1;
}

int XListBox::OnMouseWheel(UINT, short delta, POINT) {
    if (!slider_ || ShowsNoRows()) return 1;
    int step = 0;
    // A delta of ±120 moves two rows, 30 to 119 moves one, and smaller deltas move nothing. A
    // positive delta scrolls up.
    if (delta >= 120) step = -2;
    else if (delta >= 30) step = -1;
    else if (delta <= -120) step = 2;
    else if (delta <= -30) step = 1;
    if (step == 0) return 1;
    // The position is clamped to 0..Count(), and top_ is read back from the slider, which may
    // clamp it further.
    const int position = std::min(std::max(0, slider_->Pos() + step), Count());
    slider_->SetPos(position);
    top_ = slider_->Pos();
    if (repaintAllowed_) Repaint();
    return 1;
}

// ---- Scrolling ----

void XListBox::ScrollTwoRows(bool down) {
    if (down) {
        const int visible = VisibleCount();
        if (visible <= 0) return;
        // The top is at most Count() - visible + 1. For example, 50 items with 10 visible stop at
        // 41.
        top_ = std::min(top_ + 2, Count() - visible + 1);
    } else {
        top_ = std::max(0, top_ - 2);
    }
    // Without a slider top_ changes but nothing is repainted.
    if (slider_) {
        slider_->SetPos(top_);
        top_ = slider_->Pos();
        if (repaintAllowed_) Repaint();
    }
}

int XListBox::EnsureVisible(int index) {
    if (index < 0 || index >= Count()) return 0;
    const int visible = VisibleCount();
    if (visible > 0) {
        // In icon style top is a row: compare the item's row with it.
        const int columns = listStyle_ == kIconStyle ? std::max(1, GetColumnsPerRow()) : 1;
        const int target = index / columns;
        const int span = listStyle_ == kIconStyle ? visible / columns : visible;
        // For example, in list style with 10 visible rows, top_ 0 and index 15, top_ becomes 6. In
        // icon style with 4 columns and 12 visible tiles, the span is 3 rows, so index 17 (row 4)
        // sets top_ to 2.
        if (target < top_) top_ = target;
        else if (target >= top_ + span) top_ = target - span + 1;
    }
    if (slider_) {
        slider_->SetPos(top_);
        top_ = slider_->Pos();
    }
    if (repaintAllowed_) Repaint();
    return 1;
}

// ---- Keyboard ----

int XListBox::OnKeyDown(UINT key, UINT, UINT) {
    const int count = Count();
    // An empty list, or one that shows no rows, takes no keys.
    if (count == 0 || ShowsNoRows()) return 0;
    const bool shift = ShiftDown();
    int a;
    // The move starts from the cursor item in cursor mode. Otherwise it starts from the first
    // selected item, or from the range end when Shift extends a multi-selection. With no start,
    // Down goes to item 0.
    if (cursorImage_) {
        a = cursorItem_;
    } else {
        a = -1;
        for (int i = 0; i < count; ++i) {
            if (items_[static_cast<size_t>(i)]->selected) {
                a = i;
                break;
            }
        }
        if (multiSelect_ && anchor_ >= 0 && rangeEnd_ >= 0 && shift) a = rangeEnd_;
    }
    const int page = VisibleCount();
    int b;
    switch (key) {
    case VK_PRIOR: b = a < 0 ? 0 : std::max(0, a - page); break;
    case VK_NEXT: b = a < 0 ? 0 : std::min(count - 1, a + page); break;
    case VK_HOME: b = 0; break;
    case VK_END: b = count - 1; break;
    case VK_UP: b = a < 0 ? 0 : std::max(0, a - 1); break;
    case VK_DOWN: b = std::min(count - 1, a + 1); break;
    case 'A':
        // Ctrl+A selects every item in multi-selection; the key is always reported unhandled.
        if (multiSelect_ && CtrlDown()) {
            for (auto& item : items_) item->selected = 1;
            selectedCount_ = count;
            Repaint();
            PostListNotify(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, 0);
        }
        return 0;
    default: return 0;
    }
    // In single selection a key that stays on the same item does nothing.
    if (!multiSelect_ && b == a) return 0;
    if (cursorImage_) {
        if (multiSelect_ && shift) {
            // The first Shift move with no anchor selects the cursor item and leaves the cursor on
            // it.
            if (anchor_ < 0) {
                anchor_ = rangeEnd_ = cursorItem_;
                SetItemSelected(cursorItem_, true);
                b = cursorItem_;
            } else {
                SelectFromAnchor(b);
            }
        }
        if (b >= 0 && b < count) {
            // Repainting is held off during EnsureVisible so that the cursor move repaints once.
            repaintAllowed_ = false;
            EnsureVisible(b);
            repaintAllowed_ = true;
            cursorItem_ = b;
            Repaint();
        }
    } else if (!multiSelect_ || anchor_ < 0 || !shift) {
        ClearSelection();
        SetItemSelected(b, true);
        anchor_ = b;
        rangeEnd_ = b;
    } else {
        SelectFromAnchor(b);
    }
    // SELCHANGE is posted even for a cursor-only move.
    PostListNotify(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, 0);
    EnsureVisible(b);
    return 1;
}
