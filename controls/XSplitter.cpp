// The splitter.
#include "controls/XSplitter.h"

#include <algorithm>

#include "skin/layout/XLayout.h"
#include "skin/image/XSkinCursor.h"
#include "skin/core/XXSkin.h"

XSplitter::XSplitter(XSkinCreateParam* createParams) : XStatic(createParams) {}

bool XSplitter::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!XStatic::LoadAttributes(element, spec)) return false;
    // The cursor follows the parent's alignment: a top or bottom item resizes vertically, a left
    // or right item horizontally. Any other alignment keeps the default cursor.
    const int align = spec ? spec->align : kAlignNone;
    const wchar_t* cursor = nullptr;
    if (align == kAlignTop || align == kAlignBottom) cursor = L"IDC_SIZENS";
    else if (align == kAlignLeft || align == kAlignRight) cursor = L"IDC_SIZEWE";
    if (cursor) {
        SetSharedCursor(ParseCursor(cursor, Skin() ? Skin()->FileMan().get() : nullptr));
    }
    // The splitter is always enabled, overriding what XStatic stored from the skin's Enable
    // attribute.
    StoreEnabled(1);
    return true;
}

int XSplitter::OnLButtonDown(POINT, int) {
    // The press is kept in screen coordinates, so OnMouseMove measures the drag against a point
    // that does not move when the layout moves the control.
    XXSkin::CursorPosition(&press_);
    CaptureMouse();
    if (Parent() && Parent()->LayoutNode()) {
        const XAlignSpec& s = Parent()->LayoutNode()->spec;
        // A fixed layout width (zero or more) is the starting size; otherwise the parent's current
        // width on screen is used.
        startWidth_ = s.width >= 0 ? static_cast<int32_t>(s.width) : Parent()->Rect().right - Parent()->Rect().left;
        startHeight_ = s.height >= 0 ? static_cast<int32_t>(s.height) : Parent()->Rect().bottom - Parent()->Rect().top;
    }
    return 1;
}

int XSplitter::ClampSize(int size, float minimum, float maximum, int container) {
    const float limit =
        maximum < 0 ? static_cast<float>(container) + maximum : std::min(static_cast<float>(container), maximum);
    // The minimum is applied first and the limit last, so the limit wins when they conflict. For
    // example, with container 400 and maximum -50 the limit is 350: a size of 500 becomes 350, and
    // a size of 10 with minimum 40 becomes 40.
    return static_cast<int>(std::min(limit, std::max(static_cast<float>(size), minimum)));
}

int XSplitter::OnMouseMove(POINT point, int nonClient) {
    XStatic::OnMouseMove(point, nonClient);
    if (!HasCapture() || !Parent() || !Parent()->LayoutNode() || !Parent()->LayoutNode()->parent) return 0;
    XLayoutNode* node = Parent()->LayoutNode();
    const RECT& box = node->parent->rect;
    const int containerW = box.right - box.left, containerH = box.bottom - box.top;
    POINT now{};
    XXSkin::CursorPosition(&now);
    // dx is positive when the cursor is left of the press point. For a left-aligned item that
    // started at 200, a move 30 pixels right gives dx = -30 and a width of 230; a right-aligned
    // item grows as the cursor moves left.
    const int dx = press_.x - now.x, dy = press_.y - now.y;
    XAlignSpec& s = node->spec;
    switch (s.align) {
    case kAlignLeft:
        s.width = static_cast<float>(ClampSize(startWidth_ - dx, s.minWidth, s.maxWidth, containerW));
        break;
    case kAlignRight:
        s.width = static_cast<float>(ClampSize(startWidth_ + dx, s.minWidth, s.maxWidth, containerW));
        break;
    case kAlignTop:
        s.height = static_cast<float>(ClampSize(startHeight_ - dy, s.minHeight, s.maxHeight, containerH));
        break;
    case kAlignBottom:
        s.height = static_cast<float>(ClampSize(startHeight_ + dy, s.minHeight, s.maxHeight, containerH));
        break;
    default: return 0;
    }
    // The layout is realigned from the parent and the root is repainted at once, so the new size
    // shows during the drag.
    if (Skin()) {
        Skin()->InvalidateAlign(Parent());
        RepaintRootSkin(Skin());
    }
    return 0;
}

int XSplitter::OnLButtonUp(POINT, int) {
    if (HasCapture()) {
        // The top skin's capture is released before the control's own capture flag is cleared.
        if (Skin()) Skin()->TopSkin()->SetCapture(nullptr);
        ClearCapture();
    }
    return 1;
}
