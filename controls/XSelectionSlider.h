#pragma once
// XSelectionSlider: a slider with two side thumbs marking a selection (start
// and end, at least MinimumSelectionLength apart) and an optional middle
// thumb for the position inside the range ("SelectionSlider" tag). Track,
// fill, range and notifications come from XSlider; the notifications carry
// the dragged part (0 middle, 1 left, 2 right). Main program only.
#include "controls/XSlider.h"

class XSelectionSlider : public XSlider {
public:
    explicit XSelectionSlider(XSkinCreateParam* params);
    ~XSelectionSlider() override;

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnFontOrDpiChanged() override;
    int OnMouseMove(POINT point, int nonClient) override;
    void OnMouseLeave() override;
    int OnMouseWheel(UINT keys, short delta, POINT point) override;
    int OnLButtonDown(POINT point, int nonClient) override;
    int OnLButtonUp(POINT point, int nonClient) override;
    int Render(int flags) override;
    int Enable(int enabled) override;

    // part: 0 middle, 1 left, 2 right.
    XSliderThumb CalcThumbRect(int part, int64_t value) const;
    // The value at a point within low..high into target; true when it changed.
    bool ValueFromPoint(POINT point, int64_t low, int64_t high, int& target);
    // 0 none, 1 left thumb, 2 right thumb, 3 middle thumb.
    int HitPart(POINT point) const;

    int Start() const { return start_; }
    int End() const { return end_; }
    int LeftState() const { return leftState_; }
    int RightState() const { return rightState_; }
    int MiddleState() const { return state_; }
    int DraggedPart() const { return dragged_; }
    int MinimumSelectionLength() const { return minimumLength_; }
    bool CenterThumbTop() const { return centerThumbTop_; }
    SIZE FrameSize(int part) const { return frames_[part]; }
    const RECT& PartRect(int part) const { return rects_[part]; }

private:
    // Sets a selection without dragging.
    friend class XSelectionSliderTestPeer;

    bool LoadSideThumbs();
    void TakeFrameSizes();

    ImagePath leftPath_;
    ImagePath rightPath_;
    std::shared_ptr<XSkinBitmap> leftThumb_;
    std::shared_ptr<XSkinBitmap> rightThumb_;
    int start_ = 0;
    int end_ = 10;
    POINT press_{};
    int leftState_ = 0;
    int rightState_ = 0;
    RECT rects_[3]{};   // middle, left, right: where they were drawn last
    SIZE frames_[3]{};  // middle, left, right
    int dragged_ = 0;
    int minimumLength_ = 0;
    bool centerThumbTop_ = true;
};
