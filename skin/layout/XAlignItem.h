#pragma once
// The layout description of one skin item: how it docks, its size and
// limits, its insets and the scroll-container fields a control may set.
#include <cstdint>

#include "skin/BuildTraits.h"

// How an item is placed in its parent's remaining rectangle.
enum XAlignKind : int32_t {
    kAlignNone = 0,  // never read from a skin; places nothing
    kAlignFixed = 1,
    kAlignHardFixed = 2,
    kAlignStack = 3,
    kAlignCenter = 4,
    kAlignTopCenter = 5,
    kAlignRightBottom = 6,
    kAlignLeftBottom = 7,
    kAlignRightTop = 8,
    kAlignLeftTop = 9,
    kAlignLeftCenter = 10,
    kAlignRightCenter = 11,
    kAlignClient = 12,
    kAlignTop = 13,
    kAlignLeft = 14,
    kAlignRight = 15,
    kAlignBottom = 16,
};

// Four insets in pixels of the current DPI.
struct XInsetF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct XAlignSpec {
    // 65535, or 2^30 in the setup program, whose skins rely on items that
    // may grow past 65535 pixels.
    static constexpr float kDefaultMax = xbuild::kSkinDefaultMaxExtent;

    int32_t align = kAlignNone;
    float width = -1.0f;  // -1.0: not given
    float height = -1.0f;
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float maxWidth = kDefaultMax;
    float maxHeight = kDefaultMax;
    float left = -1.0f;
    float top = -1.0f;
    int32_t widthPercent = 0;
    int32_t heightPercent = 0;
    int32_t widthFitText = 0;
    int32_t heightFitText = 0;
    int32_t widthFitChild = 0;
    int32_t heightFitChild = 0;
    int32_t widthFitParent = 0;
    int32_t heightFitParent = 0;
    XInsetF margin;
    XInsetF padding;
    XInsetF textPadding;  // for the control's text drawing; the layout never reads it
    XInsetF textMargin;   // likewise
    int32_t visible = 1;
    int32_t hideWhenSmall = 0;
    int32_t fixedSize = 0;
    int32_t alwaysSetRect = 0;  // SetRect on every pass, changed or not
    // Scroll containers: the content size (-1.0: none), its vertical step and
    // offset, and whether the content width or height is to be measured.
    float scrollWidth = -1.0f;
    float scrollHeight = -1.0f;
    float scrollStepV = 0.0f;
    int32_t scrollOffsetV = 0;
    int32_t measureScrollWidth = 0;
    int32_t measureScrollHeight = 0;

    // Width, height, left and top that are still exactly -1.0 (neither the
    // skin nor the control gave them) become 0.0; run when an item is added
    // to the tree.
    void ZeroUnsetPlacement() {
        if (width == -1.0f) width = 0.0f;
        if (height == -1.0f) height = 0.0f;
        if (left == -1.0f) left = 0.0f;
        if (top == -1.0f) top = 0.0f;
    }
};
