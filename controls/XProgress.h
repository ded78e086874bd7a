#pragma once
// XProgress: a bar drawn from a back image and a front image cut to the
// position. UI thread only.
#include <cstdint>
#include <memory>

#include "image/XBitmap.h"
#include "skin/AControlBase.h"
#include "skin/XSkinBitmap.h"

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
    XBitmap scratch_;
    // What scratch_ holds: the front image drawn at the control's size.
    std::shared_ptr<XSkinBitmap> scratchOf_;
    int32_t scratchType_ = -1;
    int32_t drawType_ = 0;
    int64_t min_ = 0;
    int64_t max_ = 0;
    int64_t pos_ = 0;
};
