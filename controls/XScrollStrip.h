#pragma once
// Image loading of the scroll container and the sliders: every failure is
// reported as 0xBADB302 ("The specified file could not be opened.") on
// "Image" with the path, whatever the file manager's own reason.
#include <memory>
#include <string>

class AControlBase;
class XSkinBitmap;

// A four-state strip (kind 1, width a multiple of 4), scaled by the control's
// ResizeImageWithDPI setting.
std::shared_ptr<XSkinBitmap> LoadSkinStrip(AControlBase& control, const std::wstring& path, int line, int column);
// An image of a layout kind (0 plain, 2 nine-grid, 3 and 4 three-part); the
// setup build refuses frame images whose parts are not whole thirds (0x304).
std::shared_ptr<XSkinBitmap> LoadSkinImageAs302(AControlBase& control, const std::wstring& path, int kind, int line,
                                                int column);
