#pragma once
// XSlider: a horizontal or vertical value slider drawn from skin images (the
// "Slider" tag): a track, a fill from the start of the axis up to the thumb,
// and a four-state thumb strip. The value Pos lies in Min..Max; the user drags
// the thumb, clicks the track or turns the wheel. The host hears of changes
// through WM_XSKINNOTIFY_SLIDER_CHANGING / _CHANGED, an owning control through
// XSliderNotifier. UI thread of the skin's host window only.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

#include "image/XBitmap.h"
#include "skin/core/AControlBase.h"

class XSkinBitmap;

// The owner of a slider follows its position here (the list box's scroll bar).
struct XSliderNotifier {
    virtual void OnSliderChanged(uint32_t id) = 0;

protected:
    ~XSliderNotifier() = default;
};

// Where a thumb is drawn: position, size and its centre along the axis.
struct XSliderThumb {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int centre = 0;
};

class XSlider : public AControlBase {
public:
    explicit XSlider(XSkinCreateParam* params);
    ~XSlider() override;

    int SetRect(const RECT* rect) override;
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

    // Clamps into Min..Max, draws and invalidates; no notification. Ignored
    // while the thumb is pressed and, after the first call, for an unchanged
    // value. Returns Pos.
    int SetPos(int64_t value);
    // Posts WM_XSKINNOTIFY_SLIDER_CHANGING (id, 0) and calls the notifier.
    void NotifyChanging();
    XSliderThumb CalcThumbRect(int64_t value) const;
    // What moving the thumb from `before` to `after` changes, in control
    // coordinates: both thumbs and the fill's end between them, across the
    // whole control.
    RECT ThumbChange(const XSliderThumb& before, const XSliderThumb& after) const;
    // Pos from a point in control coordinates, within low..high; true when
    // it changed.
    bool ValueFromPoint(POINT point, int low, int high);
    // Drops and reloads the five images (spec: the layout record the track
    // size goes into; null after a DPI change). False with the error reported.
    bool LoadImages(XAlignSpec* spec);
    // Clears the buffer and draws the track on it.
    void DrawTrack();
    // Copies the fill from (x0, y0) over length pixels along the axis.
    void DrawFill(int x0, int y0, int length);

    void SetNotifier(XSliderNotifier* notifier) { notifier_ = notifier; }
    // The owner's range and page (the list box's scroll bar); Pos is clamped.
    void SetRange(int minimum, int maximum);
    void SetPageSize(int pageSize) { pageSize_ = pageSize; }
    int Pos() const { return pos_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int PageSize() const { return pageSize_; }
    int ThumbImageType() const { return thumbImageType_; }
    int ThumbState() const { return state_; }
    bool IsVertical() const { return direction_ == 1; }
    bool ReverseWheel() const { return reverseWheel_; }
    const std::shared_ptr<XSkinBitmap>& ThumbImage() const { return thumb_; }

protected:
    struct ImagePath {
        std::wstring path;
        int line = 0;
        int column = 0;
    };
    // A track or fill image by ImageType's frame kind; 0xBADB302 on "Image".
    bool LoadTrackImage(const ImagePath& path, std::shared_ptr<XSkinBitmap>& out);
    // A four-state strip; 0xBADB302 on "Image".
    bool LoadThumbStrip(const ImagePath& path, std::shared_ptr<XSkinBitmap>& out);
    void Invalidate();
    // Invalidates a part of the control (control coordinates).
    void InvalidateArea(const RECT& area);
    // Releases the skin's mouse capture; true when the control held it.
    bool EndCapture();
    void DrawThumbFrame(const XSkinBitmap& strip, int frame, int x, int y, int w, int h, int mode);
    int Width() const { return Rect().right - Rect().left; }
    int Height() const { return Rect().bottom - Rect().top; }

    ImagePath thumbPath_;
    ImagePath trackPath_;
    ImagePath fillPath_;
    ImagePath trackDisabledPath_;
    ImagePath fillDisabledPath_;
    std::shared_ptr<XSkinBitmap> thumb_;
    std::shared_ptr<XSkinBitmap> track_;
    std::shared_ptr<XSkinBitmap> fill_;
    std::shared_ptr<XSkinBitmap> trackDisabled_;
    std::shared_ptr<XSkinBitmap> fillDisabled_;
    int imageType_ = 0;
    int thumbImageType_ = 0;
    int min_ = 0;
    int max_ = 10;
    int pos_ = 0;
    int state_ = 0;
    int pageSize_ = 0;
    int edgeLeft_ = 0;
    int edgeRight_ = 0;
    // The track on a cleared buffer and the fill at the control's size, kept
    // while the size and the image they were drawn from stay (a drag renders
    // on every move).
    struct DrawnImage {
        XBitmap bitmap;
        const XSkinBitmap* image = nullptr;
        int width = 0, height = 0;
        // True when it must be drawn again for this image at w x h (and
        // the buffer's size bw x bh); it is then cleared and keyed anew.
        bool Stale(const XSkinBitmap* from, int w, int h, int bw, int bh);
    };
    DrawnImage trackCache_;
    DrawnImage fillCache_;
    int direction_ = 0;
    bool ownThumbs_ = false;
    XSliderNotifier* notifier_ = nullptr;
    bool reverseWheel_ = false;
    bool firstSet_ = true;
};
