// The layout tree and its placing pass.
#include "skin/layout/XLayout.h"

#include <algorithm>

#include "skin/layout/XLayoutMath.h"
#include "skin/BuildTraits.h"

using namespace layoutmath;

namespace {

// Each 64-bit coordinate is clamped into the int range, so sums built from large skin values end
// at INT_MAX or INT_MIN instead of wrapping.
RECT MakeRect(int64_t l, int64_t t, int64_t r, int64_t b) { return RECT{Sat(l), Sat(t), Sat(r), Sat(b)}; }

// Intersects r with b in place without normalising, so disjoint rectangles leave r inverted:
// {0,0,50,50} clipped to {60,0,100,100} gives left 60, right 50.
void ClipTo(RECT& r, const RECT& b) {
    r.left = std::max(r.left, b.left);
    r.top = std::max(r.top, b.top);
    r.right = std::min(r.right, b.right);
    r.bottom = std::min(r.bottom, b.bottom);
}

// Each inset is truncated toward zero before it is applied; an inset larger than r gives an
// inverted rectangle, which the caller at the inner rectangle straightens.
RECT InsetBy(const RECT& r, const XInsetF& in) {
    return MakeRect(int64_t(r.left) + Trunc(in.left), int64_t(r.top) + Trunc(in.top),
                    int64_t(r.right) - Trunc(in.right), int64_t(r.bottom) - Trunc(in.bottom));
}

// An all-zero row accumulator means no run of stacked children is open; after a wrap the row is
// {0,b,0,b}, which still counts as open when b is not 0.
bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
bool HasArea(const RECT& r) { return Width(r) > 0 && Height(r) > 0; }

// One axis of CalcItemWidth/CalcItemHeight. The two axes differ only in how a
// percentage is taken and in how a negative maximum is recognised.
int CalcExtent(float size, int percent, float minimum, float maximum, float marginA, float marginB, int fixed,
               int available, bool roundPercent, bool maxNegative) {
    // A negative size counts from the available extent: size -20 with 300 available gives 280.
    int64_t w = Trunc(size);
    if (size < 0.0f) w += available;
    const int64_t margins = int64_t(Trunc(marginA)) + Trunc(marginB);
    int64_t result;
    // For a percentage, w holds the percent number and margins are not added. With 333 available
    // at 50%, rounding gives 167 and truncation gives 166.
    if (percent) {
        const int pw = Sat(w);
        result = roundPercent ? MulDivRound(available, pw, 100) : MulDivTrunc(pw, available, 100);
    } else {
        result = w + margins;
    }
    // A negative maximum counts down from the available extent and ignores margins; otherwise the
    // cap is the smaller of the available extent and the maximum plus margins.
    const int64_t limit =
        maxNegative ? int64_t(available) + Trunc(maximum) : std::min<int64_t>(available, Trunc(maximum) + margins);
    // A fixed size skips both the minimum and the cap.
    if (fixed) return Sat(result);
    // The minimum is applied first, so the cap wins when they conflict: minimum 200 and cap 150
    // give 150.
    result = std::max<int64_t>(result, Trunc(minimum) + margins);
    result = std::min<int64_t>(result, limit);
    return Sat(result);
}

}  // namespace

// A maxWidth between -1 and 0 counts as negative here, because the float itself is tested; for
// heights the truncated value is tested, so such a value is not negative.
int CalcItemWidth(const XAlignSpec& s, int available) {
    return CalcExtent(s.width, s.widthPercent, s.minWidth, s.maxWidth, s.margin.left, s.margin.right, s.fixedSize,
                      available, xbuild::kSkinRoundPercentWidths, s.maxWidth < 0.0f);
}

int CalcItemHeight(const XAlignSpec& s, int available) {
    return CalcExtent(s.height, s.heightPercent, s.minHeight, s.maxHeight, s.margin.top, s.margin.bottom, s.fixedSize,
                      available, false, Trunc(s.maxHeight) < 0);
}

// itemW and itemH use the raw truncated width and height plus margins; percentages and negative
// sizes are resolved only for the dock kinds below.
bool PlaceByKind(const XAlignSpec& s, int rtl, RECT& rem, const RECT& p, RECT* rowAcc, RECT& out) {
    const int64_t itemW = int64_t(Trunc(s.margin.left)) + Trunc(s.width) + Trunc(s.margin.right);
    const int64_t itemH = int64_t(Trunc(s.margin.top)) + Trunc(s.height) + Trunc(s.margin.bottom);
    const int64_t remW = Width(rem), remH = Height(rem);
    RECT r{};
    switch (s.align) {
    // Fixed items are positioned from the parent's full rectangle, not from rem, and leave rem
    // untouched.
    case kAlignFixed:
    case kAlignHardFixed: {
        const int64_t left = Trunc(s.left), top = Trunc(s.top);
        if (rtl && xbuild::kSkinMirrorFixedItems) {
            // Mirrored from the parent's right edge: right 500, left 10 and itemW 100 give
            // 390..490.
            r = MakeRect(p.right - left - itemW, p.top + top, p.right - left, p.top + top + itemH);
        } else {
            r = MakeRect(p.left + left, p.top + top, p.left + left + itemW, p.top + top + itemH);
        }
        // Only the plain fixed kind is clipped to the parent's padded rectangle; hardfixed may
        // extend past it.
        if (s.align == kAlignFixed) ClipTo(r, InsetBy(p, s.padding));
        break;
    }
    case kAlignStack: {
        if (!rowAcc) return false;
        RECT& row = *rowAcc;
        // The row is wrapped when this item would run past rem's width. With remW 200, a row 150
        // wide and itemW 80, the total of 230 starts a new row at the old row's bottom, with zero
        // width.
        if (Width(row) + itemW > remW) row = RECT{0, row.bottom, 0, row.bottom};
        r = MakeRect(int64_t(rem.left) + row.right, int64_t(rem.top) + row.top, int64_t(rem.left) + row.right + itemW,
                     int64_t(rem.top) + row.top + itemH);
        // A stacked item is clipped only on its right and bottom sides.
        r.right = std::min(r.right, rem.right);
        r.bottom = std::min(r.bottom, rem.bottom);
        // The row grows right by the item's width, and its bottom follows the tallest item in the
        // row.
        row.right = Sat(row.right + itemW);
        if (itemH > Height(row)) row.bottom = Sat(row.top + itemH);
        break;
    }
    case kAlignCenter:
    case kAlignTopCenter: {
        // The offset is clamped to 0, so an item wider than rem starts at rem's left edge and is
        // then clipped. remW 300 and itemW 100 give dx 100.
        const int64_t dx = std::max<int64_t>((remW - itemW) / 2, 0);
        const int64_t dy = s.align == kAlignCenter ? std::max<int64_t>((remH - itemH) / 2, 0) : 0;
        r = MakeRect(rem.left + dx, rem.top + dy, rem.left + dx + itemW, rem.top + dy + itemH);
        // A centered item is clipped to rem inset by the item's own padding.
        ClipTo(r, InsetBy(rem, s.padding));
        break;
    }
    case kAlignRightBottom:
        r = MakeRect(rem.right - itemW, rem.bottom - itemH, rem.right, rem.bottom);
        ClipTo(r, rem);
        break;
    case kAlignLeftBottom:
        r = MakeRect(rem.left, rem.bottom - itemH, rem.left + itemW, rem.bottom);
        ClipTo(r, rem);
        break;
    case kAlignRightTop:
        r = MakeRect(rem.right - itemW, rem.top, rem.right, rem.top + itemH);
        ClipTo(r, rem);
        break;
    case kAlignLeftTop:
        r = MakeRect(rem.left, rem.top, rem.left + itemW, rem.top + itemH);
        ClipTo(r, rem);
        break;
    case kAlignLeftCenter:
    case kAlignRightCenter: {
        // y is not clamped, so an item taller than rem starts above rem.top and ClipTo cuts off
        // the excess.
        const int64_t y = rem.top + (remH - itemH) / 2;
        r = s.align == kAlignLeftCenter ? MakeRect(rem.left, y, rem.left + itemW, y + itemH)
                                        : MakeRect(rem.right - itemW, y, rem.right, y + itemH);
        ClipTo(r, rem);
        break;
    }
    // Client takes the whole remainder without shrinking rem, so any later sibling placed from rem
    // overlaps it.
    case kAlignClient: r = rem; break;
    case kAlignTop:
    case kAlignBottom: {
        // Height comes from the remaining height. The width is the full remaining width unless one
        // is given; under right-to-left a narrower item is anchored at the right edge.
        const int64_t h = CalcItemHeight(s, Sat(remH));
        const int64_t w = s.width != 0.0f ? CalcItemWidth(s, Sat(remW)) : remW;
        const int64_t y0 = s.align == kAlignTop ? rem.top : rem.bottom - h;
        r = rtl ? MakeRect(rem.right - w, y0, rem.right, y0 + h) : MakeRect(rem.left, y0, rem.left + w, y0 + h);
        // rem shrinks from the docked side, so later siblings get only what is left: with rem top
        // 0, bottom 400 and a top dock of 50, rem.top becomes 50.
        if (s.align == kAlignTop) {
            rem.top = Sat(rem.top + h);
        } else {
            rem.bottom = Sat(rem.bottom - h);
        }
        break;
    }
    case kAlignLeft:
    case kAlignRight: {
        // Left and right are not mirrored here; right-to-left swapping of these kinds happens when
        // Align is read, through kindRtl.
        const int64_t w = CalcItemWidth(s, Sat(remW));
        const int64_t h = s.height != 0.0f ? CalcItemHeight(s, Sat(remH)) : remH;
        if (s.align == kAlignLeft) {
            r = MakeRect(rem.left, rem.top, rem.left + w, rem.top + h);
            rem.left = Sat(rem.left + w);
        } else {
            r = MakeRect(rem.right - w, rem.top, rem.right, rem.top + h);
            rem.right = Sat(rem.right - w);
        }
        break;
    }
    // An unknown kind is given an empty rectangle but still counts as placed.
    default: break;
    }
    out = r;
    return true;
}

// The reference taken here is released in Clear, which the destructor calls.
XLayoutNode::XLayoutNode(const XAlignSpec& s, IXAlignTarget* t, XLayoutNode* p) : spec(s), target(t), parent(p) {
    if (target) target->AddRef();
}

XLayoutNode::~XLayoutNode() { Clear(); }

// The node lives in its own unique_ptr, so the returned pointer stays valid when the vector
// reallocates.
XLayoutNode* XLayoutNode::AddChild(const XAlignSpec& s, IXAlignTarget* t) {
    children.push_back(std::make_unique<XLayoutNode>(s, t, this));
    return children.back().get();
}

void XLayoutNode::Clear() {
    children.clear();
    rect = RECT{};
    rowAcc = RECT{};
    // target is nulled before Release, so a Clear reached again while Release runs finds no target
    // to release a second time.
    if (target) {
        IXAlignTarget* t = target;
        target = nullptr;
        t->Release();
    }
}

int XLayoutNode::CalcWidth(int available) const { return CalcItemWidth(spec, available); }
int XLayoutNode::CalcHeight(int available) const { return CalcItemHeight(spec, available); }

// The old tree is dropped first, releasing every target; the right-to-left flag is kept for
// PlaceByKind.
void XLayout::Init(int rtl) {
    Clear();
    rtl_ = rtl;
    XAlignSpec spec;
    spec.align = kAlignClient;
    root_ = std::make_unique<XLayoutNode>(spec, nullptr, nullptr);
}

void XLayout::Clear() { root_.reset(); }

// Before Init there is no root, and a null parent then yields null.
XLayoutNode* XLayout::AddItem(XLayoutNode* parent, const XAlignSpec& spec, IXAlignTarget* target) {
    if (!parent) parent = root_.get();
    if (!parent) return nullptr;
    return parent->AddChild(spec, target);
}

void XLayout::Arrange(int width, int height) { ArrangeRect(RECT{0, 0, width, height}); }

// The root gets rect both as its remainder and as its parent rectangle.
void XLayout::ArrangeRect(const RECT& rect) {
    if (!root_) return;
    RECT rem = rect;
    ArrangeNode(root_.get(), rem, rect, false);
}

// rowAcc is reset so that rows from an earlier pass do not carry over; children are arranged in
// measuring mode, so no target moves and their rectangles are restored.
void XLayout::MeasureChildren(XLayoutNode* node, RECT& work, const RECT& parentRect) {
    node->rowAcc = RECT{};
    for (auto& child : node->children) ArrangeNode(child.get(), work, parentRect, true);
    // Rows of stacked children not closed by a docked sibling still take room.
    if (HasArea(node->rowAcc)) work.top = Sat(int64_t(work.top) + node->rowAcc.bottom);
}

void XLayout::ArrangeNode(XLayoutNode* node, RECT& rem, const RECT& p, bool measureOnly) {
    XAlignSpec& s = node->spec;
    // rem0 lets a hidden item give its space back; old serves change detection and the restore
    // after measuring.
    const RECT rem0 = rem;
    const RECT old = node->rect;
    RECT r{};

    if (s.visible) {
        // Children are measured into a copy of rem, and SubtractRect yields the strip they used.
        // That works only when the strip spans a full side; otherwise used is all of rem. With rem
        // {0,0,300,400} and top docks of 50 and 30, work.top is 80 and the fitted height is 80
        // plus padding.
        if (s.widthFitChild || s.heightFitChild) {
            RECT work = rem;
            MeasureChildren(node, work, p);
            RECT used{};
            ::SubtractRect(&used, &rem, &work);
            if (s.widthFitChild) {
                s.width = float(std::min<int64_t>(
                    Width(rem), int64_t(Width(used)) + Trunc(s.padding.left) + Trunc(s.padding.right)));
            }
            if (s.heightFitChild) {
                s.height = float(std::min<int64_t>(
                    Height(rem), int64_t(Height(used)) + Trunc(s.padding.top) + Trunc(s.padding.bottom)));
            }
        }
        // Fitting to the parent uses the parent's full rectangle, not what is left of it.
        if (s.widthFitParent) s.width = float(Width(p));
        if (s.heightFitParent) s.height = float(Height(p));

        // A docked item ends the run of stacked siblings before it.
        XLayoutNode* parent = node->parent;
        // Kinds from kAlignClient to kAlignBottom in enum order close the open stack run. A row
        // bottom of 40 with rem.top 10 moves rem.top to 50, capped at rem.bottom.
        if (parent && !IsZero(parent->rowAcc) && s.align >= kAlignClient && s.align <= kAlignBottom) {
            rem.top = Sat(std::min<int64_t>(int64_t(rem.top) + parent->rowAcc.bottom, rem.bottom));
            parent->rowAcc = RECT{};
        }

        // PlaceByKind fails only for a stack item without a parent; the node then keeps its old
        // rectangle and its children are not arranged.
        if (!PlaceByKind(s, rtl_, rem, p, parent ? &parent->rowAcc : nullptr, r)) return;

        r.left = Sat(int64_t(r.left) + Trunc(s.margin.left));
        r.top = Sat(int64_t(r.top) + Trunc(s.margin.top));
        // Right and bottom never pass left and top: width 10 with margins of 8 and 8 ends with
        // zero width.
        r.right = std::max<LONG>(Sat(int64_t(r.right) - Trunc(s.margin.right)), r.left);
        r.bottom = std::max<LONG>(Sat(int64_t(r.bottom) - Trunc(s.margin.bottom)), r.top);
    }

    if (s.hideWhenSmall) {
        // A wanted size of 0 never hides; a width of 120 placed in 100 does.
        auto tooSmall = [](float want, int extent) { return want != 0.0f && Trunc(want) > extent; };
        bool hide;
        switch (s.align) {
        case kAlignLeft:
        case kAlignRight: hide = tooSmall(s.width, Width(r)); break;
        case kAlignTop:
        case kAlignBottom: hide = tooSmall(s.height, Height(r)); break;
        case kAlignClient: hide = false; break;
        default: hide = tooSmall(s.width, Width(r)) || tooSmall(s.height, Height(r)); break;
        }
        // A hidden item is given an empty rectangle and restores rem, so the space a hidden dock
        // took goes back to later siblings.
        if (hide) {
            r = RECT{};
            rem = rem0;
        }
    }

    const bool changed = s.alwaysSetRect || !::EqualRect(&r, &old);
    if (changed) node->rect = r;

    // Children lay out inside the padded rectangle, straightened to a size of at least zero, with
    // the item's full rectangle as their parent rectangle.
    RECT inner = InsetBy(node->rect, s.padding);
    inner.right = std::max(inner.right, inner.left);
    inner.bottom = std::max(inner.bottom, inner.top);
    RECT full = node->rect;

    if (s.scrollWidth >= 0.0f || s.scrollHeight > 0.0f || s.measureScrollWidth || s.measureScrollHeight) {
        if (s.measureScrollHeight) {
            // Measured from y 0 in a rectangle 100000 tall, so the visible height does not limit
            // the children; the content height is the used height plus vertical padding.
            const RECT area{rem0.left, 0, rem0.right, 100000};
            RECT work = area;
            MeasureChildren(node, work, RECT{p.left, 0, p.right, 100000});
            RECT used{};
            ::SubtractRect(&used, &area, &work);
            s.scrollHeight = float(int64_t(Trunc(s.padding.top)) + Trunc(s.padding.bottom) + Height(used));
        }
        if (s.scrollHeight >= 0.0f) {
            const int64_t content = Trunc(s.scrollHeight);
            const int64_t offset = s.scrollOffsetV;
            // inner is made at least the content height and shifted up by the offset: top 10,
            // height 100, content 300 and offset 50 give top -40, bottom 250.
            inner.bottom = Sat(inner.top + std::max<int64_t>(Height(inner), content) - offset);
            inner.top = Sat(inner.top - offset);
            full.top = Sat(node->rect.top - offset);
            full.bottom = Sat(full.top + std::max<int64_t>(Height(node->rect), content));
        }
    }

    int ok = 1;
    // The target is set before the children are arranged. A zero result is retried once after the
    // children, as below.
    if (changed && !measureOnly && node->target) ok = node->target->SetRect(&node->rect);

    // Reset so the children's stacked rows start at inner's top-left corner.
    node->rowAcc = RECT{};
    for (auto& child : node->children) ArrangeNode(child.get(), inner, full, measureOnly);

    if (measureOnly) {
        // Measuring restores only the rectangle; rowAcc and the spec sizes written during the pass
        // (fit sizes, scrollHeight) remain.
        node->rect = old;
    } else if (!ok && node->target) {
        node->target->SetRect(&node->rect);
    }
}
