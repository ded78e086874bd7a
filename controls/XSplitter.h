#pragma once
// XSplitter: a handle that resizes its parent control's layout item while
// it is dragged, between the parent's minimum and maximum. Main program
// only. UI thread only.
#include "controls/XStatic.h"

class XSplitter : public XStatic {
public:
    explicit XSplitter(XSkinCreateParam* params);

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    int OnMouseMove(POINT point, int nonClient) override;
    int OnLButtonDown(POINT point, int nonClient) override;
    int OnLButtonUp(POINT point, int nonClient) override;

    // The new size of the parent's item: start size moved by the drag,
    // at least the minimum, at most the maximum (a negative maximum counts
    // from the container).
    static int ClampSize(int size, float minimum, float maximum, int container);

private:
    POINT press_{};
    int32_t startWidth_ = 0;
    int32_t startHeight_ = 0;
};
