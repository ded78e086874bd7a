/*
 * Loads skin bitmaps for a control through its skin's file manager and reports any failure against
 * the control as a file-open error, with the path and source position. Both loaders share one
 * helper. The strip loader also refuses widths that are not a multiple of four. In setup builds
 * the other loader refuses frame images whose sides are not whole thirds.
 */
#include "controls/XScrollStrip.h"

#include "skin/AControlBase.h"
#include "skin/XSkinBitmap.h"
#include "skin/XSkinError.h"
#include "skin/XSkinFileMan.h"
#include "skin/XXSkin.h"

namespace {

// Null when the control has no skin or its skin has no file manager.
std::shared_ptr<XSkinBitmap> Load(AControlBase& control, const std::wstring& path, int kind) {
    XXSkin* skin = control.Skin();
    XSkinFileMan* files = skin ? skin->FileMan().get() : nullptr;
    if (!files) return nullptr;
    return files->LoadBitmap(path.c_str(), 0, kind, control.common.resizeImageWithDpi,
                             GetSkinBitmapDecodeOptions());
}

}  // namespace

std::shared_ptr<XSkinBitmap> LoadSkinStrip(AControlBase& control, const std::wstring& path, int line, int column) {
    auto image = Load(control, path, 1);
    // The setup build's file manager leaves the strip width to the control.
    if (image && image->width % 4 != 0) image.reset();
    if (!image) control.ReportError(kSkinErrFileOpen, L"Image", path.c_str(), line, column);
    return image;
}

std::shared_ptr<XSkinBitmap> LoadSkinImageAs302(AControlBase& control, const std::wstring& path, int kind, int line,
                                                int column) {
    auto image = Load(control, path, kind);
    if (!image) {
        control.ReportError(kSkinErrFileOpen, L"Image", path.c_str(), line, column);
        return nullptr;
    }
#ifdef NF_SETUP_BUILD
    // Example: a 90x61 image passes as kind 3 but fails as kind 2 or 4.
    const bool badFrame = (kind == 2 && (image->width % 3 != 0 || image->height % 3 != 0)) ||
                          (kind == 3 && image->width % 3 != 0) || (kind == 4 && image->height % 3 != 0);
    if (badFrame) {
        control.ReportError(kSkinErrImageSize3, L"Image", path.c_str(), line, column);
        return nullptr;
    }
#endif
    return image;
}
