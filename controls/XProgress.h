#pragma once
// XProgress: a bar drawn from a back image and a front image cut to the
// position. UI thread only.
#include <cstdint>
#include <memory>

#include "image/XBitmap.h"
#include "skin/core/AControlBase.h"
#include "skin/image/XSkinBitmap.h"

class XProgress : public AControlBase {
public:
    explicit XProgress(XSkinCreateParam* params);
    ~XProgress() override;

    int SetRect(const RECT* rect) override;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    int Render(int flags) override;

    // Renders and repaints when the position changes.
    void SetPos(int64_t pos);
    int64_t Pos() const { return pos_; }
    int64_t Min() const { return min_; }
    int64_t Max() const { return max_; }
    void SetRange(int64_t minimum, int64_t maximum) { min_ = minimum, max_ = maximum; }

    // The width of the front part over a control of width w: truncated (main
    // build) or rounded (setup build), always within 0 .. w.
    static int FillWidth(int w, int64_t minimum, int64_t maximum, int64_t pos);

private:
    std::shared_ptr<XSkinBitmap> back_;
    std::shared_ptr<XSkinBitmap> front_;
    // An image drawn by a mode at the control's size over clear pixels, kept
    // until the image, the mode or the size changes.
    struct Drawn {
        XBitmap bitmap;
        std::shared_ptr<XSkinBitmap> of;
        int32_t type = -1;
        // The image at w x h; null when no room could be had for it.
        const XBitmap* Get(const std::shared_ptr<XSkinBitmap>& image, int32_t mode, int w, int h);
        void Reset();
    };
    Drawn backDrawn_, frontDrawn_;
    int32_t drawType_ = 0;
    int64_t min_ = 0;
    int64_t max_ = 0;
    int64_t pos_ = 0;
};
