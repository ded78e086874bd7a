#pragma once
// The zoom window of region selection: a 200 x 200 child that shows the
// frozen screen around the pointer enlarged three times, with a crosshair,
// over a checkerboard where the screen ends.
#include <windows.h>

#include "foundation/XWndBase.h"
#include "image/XBitmap.h"

class CZoomWnd : public XWndBase {
public:
    static constexpr int kSize = 200;

    CZoomWnd() = default;
    ~CZoomWnd() override { DestroyWnd(); }

    // A child of `parent` at (0, 0), 200 x 200, showing `source` (not owned).
    bool Create(HWND parent, const XBitmap* source);
    // Builds the enlarged picture around (x, y) of the source and shows it.
    void BuildZoomImage(int x, int y);

    const XBitmap& image() const { return image_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSize(int w, int h);
    void OnPaint();

    XBitmap image_;
    const XBitmap* source_ = nullptr;
};
