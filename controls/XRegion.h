#pragma once
// XRegion: draws nothing; it cuts the fully transparent pixels of its image,
// or its own rectangle, out of the host window's region. Overlapping
// regions combine by exclusive-or, so an overlap comes back. A hidden Region
// (or one in a hidden parent) cuts nothing. Main program only. UI thread
// only.
#include <windows.h>

#include "skin/core/AControlBase.h"

class XRegion : public AControlBase {
public:
    explicit XRegion(XSkinCreateParam* params);
    ~XRegion() override;

    int SetRect(const RECT* rect) override;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;

    HRGN Region() const { return region_; }
    bool IsRectangle() const { return rectangle_ != 0; }

private:
    void DeleteRegion();

    HRGN region_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
    uint8_t rectangle_ = 0;
};
