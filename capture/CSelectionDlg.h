#pragma once
// Region selection (dialog resource 135, an empty popup): covers the screen
// rectangle with a darkened frozen picture of it; the user drags a
// rectangle, shown at full brightness with a red outline, while a zoom
// window beside the pointer shows the area under it enlarged. The first
// left-button release ends it with IDOK; the right button or Esc with
// IDCANCEL.
#include <windows.h>
#include <cstdint>

#include "capture/CZoomWnd.h"
#include "foundation/XWndBase.h"
#include "image/XBitmap.h"

class CSelectionDlg : public XModalDialog {
public:
    static constexpr int kZoomGap = 20;  // between the pointer and the zoom window

    // `source` (not owned, 32 bpp) shows the screen rectangle.
    CSelectionDlg(const XBitmap* source, const RECT& screenRect, HCURSOR cursor)
        : source_(source), screenRect_(screenRect), cursor_(cursor) {}

    // IDOK, IDCANCEL, or -1 when the dialog cannot be made.
    INT_PTR DoModal(HWND owner);

    // Dialog coordinates (relative to the screen rectangle's top-left):
    // left/top where the button went down, right/bottom the last pointer
    // position while dragging; not normalised.
    const RECT& selection() const { return selection_; }
    const RECT& lastBand() const { return lastBand_; }
    const XBitmap& working() const { return working_; }
    HWND zoomWindow() const { return zoom_.hwnd(); }

    // Where the zoom window goes for a pointer at (x, y) in a dialog of the
    // given size.
    static POINT ZoomPosition(int x, int y, bool dragging, const RECT& selection, int dialogWidth,
                              int dialogHeight);
    // The parts of `oldBand` that `newBand` leaves uncovered: up to four
    // strips (empty ones have zero area).
    static void UncoveredStrips(const RECT& oldBand, const RECT& newBand, RECT strips[4]);

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    INT_PTR OnInitDialog();
    void OnPaint();
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp();
    void UpdateBand();
    void BringToForeground();

    const XBitmap* source_ = nullptr;
    XBitmap working_;
    RECT screenRect_{};
    RECT lastBand_{};
    XBitmap bandImage_;
    RECT selection_{};
    int32_t dragging_ = 0;
    HCURSOR cursor_ = nullptr;
    CZoomWnd zoom_;
    int32_t dialogWidth_ = 0;
    int32_t dialogHeight_ = 0;
};
