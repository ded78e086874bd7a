// A static's SVG image, rendered again at the control's size.
#include "controls/XStatic.h"

#include "skin/image/XSkinDrawMode.h"

bool XStatic::DrawVectorImage(int w, int h) {
    // Only stretched images whose source bytes were kept can be rendered again; every other case
    // makes the caller draw the bitmap instead.
    if (drawType_ != kDrawStretch || !current_->sourceKept || !current_->sourceBytes || w <= 0 || h <= 0) return false;
    // The image is decoded again only when the image or the size changed. A failed decode leaves
    // sharpOf_ empty, so the call answers false.
    if (sharpOf_ != current_ || sharpWidth_ != w || sharpHeight_ != h) {
        sharpOf_.reset();
        if (DecodeBitmapFromMemory(*current_->sourceBytes, sharp_, w, h, current_->colour) && sharp_.bpp == 32) {
            sharpOf_ = current_;
            sharpWidth_ = w;
            sharpHeight_ = h;
        }
    }
    if (!sharpOf_) return false;
    sharp_.DrawTo(Content(), 0, 0, 0, 0, w, h);
    return true;
}
