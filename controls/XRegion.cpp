// The window-shape region control.
#include "controls/XRegion.h"

#include "controls/XControlUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/core/XXSkin.h"

XRegion::XRegion(XSkinCreateParam* createParams) : AControlBase(createParams) {}

XRegion::~XRegion() { DeleteRegion(); }

void XRegion::DeleteRegion() {
    if (region_) ::DeleteObject(region_);
    region_ = nullptr;
}

void XRegion::Reset() {
    AControlBase::Reset();
    DeleteRegion();
    x_ = y_ = 0;
    rectangle_ = 0;
}

bool XRegion::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    SetDrawsNothing(true);
    std::wstring name;
    if (element && CreateParams()->ReadAttribute(element, L"Image", &name) && !name.empty()) {
        auto image = LoadControlImage(*this, name, 0, 1, 0, element->line, element->column, 1);
        if (!image) return false;
        DeleteRegion();
        // The fully transparent pixels, in image coordinates.
        if (image->bpp == 32) region_ = image->CreateAlphaRegion();
        if (spec) {
            spec->width = static_cast<float>(image->width);
            spec->height = static_cast<float>(image->height);
        }
    } else {
        rectangle_ = 1;
    }
    // The window region is built anew on every layout pass: every region
    // takes part in each one, moved or not.
    if (spec) spec->alwaysSetRect = 1;
    x_ = y_ = 0;
    return AControlBase::LoadAttributes(element, spec);
}

int XRegion::SetRect(const RECT* newRect) {
    const int result = AControlBase::SetRect(newRect);
    // A hidden Region (or one in a hidden parent, or given no room) cuts
    // nothing; its region stays where it was last placed, so that it cuts at
    // its own place again when it is shown.
    if (IsEmptyRect()) return result;
    if (rectangle_) {
        DeleteRegion();
        region_ = ::CreateRectRgnIndirect(&Rect());
    } else if (region_ && (Rect().left != x_ || Rect().top != y_)) {
        ::OffsetRgn(region_, Rect().left - x_, Rect().top - y_);
        x_ = Rect().left;
        y_ = Rect().top;
    }
    XXSkin* top = Skin() ? Skin()->TopSkin() : nullptr;
    if (!top || top->IsEmptyRect() || !region_) return result;
    HRGN pending = top->PendingRegion();
    if (!pending) {
        pending = ::CreateRectRgn(0, 0, top->Rect().right - top->Rect().left, top->Rect().bottom - top->Rect().top);
        if (!pending) return result;
        top->SetPendingRegion(pending);
    }
    ::CombineRgn(pending, pending, region_, RGN_XOR);
    return result;
}
