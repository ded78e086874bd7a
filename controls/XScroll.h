#pragma once
// XScroll: a container whose children scroll vertically under a bar of four
// skin images ("Scroll" tag): background, thumb, up and down buttons. The
// layout moves the children by the offset this control keeps in its layout
// node; the control handles the bar: thumb size and place, dragging, button
// auto-repeat every 30 ms, track clicks and the wheel. Main program only.
#include <memory>
#include <string>

#include "controls/XStatic.h"

class XSkinBitmap;

class XScroll : public XStatic {
public:
    explicit XScroll(XSkinCreateParam* params);
    ~XScroll() override;

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnFontOrDpiChanged() override;
    int OnMouseMove(POINT point, int nonClient) override;
    void OnMouseLeave() override;
    int OnMouseWheel(UINT keys, short delta, POINT point) override;
    int OnLButtonDown(POINT point, int nonClient) override;
    int OnLButtonUp(POINT point, int nonClient) override;
    int Render(int flags) override;
    void OnTimer() override;

    // Sizes the thumb for the content and the view and places it for the
    // offset, moved by drag pixels of thumb travel; an unneeded bar resets
    // the offset and hides the thumb.
    void PlaceThumb(int drag);

    int BarWidth() const { return barWidth_; }
    bool BarVisible() const { return barVisible_ != 0; }
    const RECT& TrackRect() const { return track_; }
    const RECT& ThumbRect() const { return thumb_; }
    const RECT& UpRect() const { return up_; }
    const RECT& DownRect() const { return down_; }
    int UpState() const { return upState_; }
    int DownState() const { return downState_; }
    int ThumbState() const { return thumbState_; }
    bool UpPressed() const { return upPressed_ != 0; }
    bool DownPressed() const { return downPressed_ != 0; }
    bool Dragging() const { return dragging_ != 0; }
    bool AutoHide() const { return autoHide_ != 0; }
    // The layout node's scroll offset and content height (0 without a node).
    int Offset() const;
    int ContentHeight() const;

private:
    struct BarImage {
        std::wstring name;
        int line = 0;
        int column = 0;
        std::shared_ptr<XSkinBitmap> image;
    };
    enum { kBackground = 0, kThumb = 1, kUp = 2, kDown = 3 };

    bool LoadBarImages();
    void DrawBar();
    void DrawStripFrame(const XSkinBitmap* strip, int frame, const RECT& target);
    // Moves the offset by delta pixels, then thumb, re-layout and drawing.
    void ScrollBy(int64_t delta);
    void Refresh();
    // Hover states for a point (outside: everything back to 0).
    void UpdateHover(POINT point);
    int& OffsetRef();
    int LineStep() const;

    BarImage bar_[4];
    int barWidth_ = 0;
    int upHeight_ = 0;
    int downHeight_ = 0;
    RECT track_{};
    RECT thumb_{};
    RECT up_{};
    RECT down_{};
    int upState_ = 0;
    int downState_ = 0;
    int thumbState_ = 0;
    uint8_t upPressed_ = 0;
    uint8_t downPressed_ = 0;
    uint8_t dragging_ = 0;
    POINT press_{};
    int pressOffset_ = 0;
    int barVisible_ = 0;
    int autoHide_ = 0;
    int fallbackOffset_ = 0;
};
