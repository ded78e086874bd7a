/*
 * Keeps a window-sized bitmap for the zoom child. WM_SIZE re-creates the bitmap, BuildZoomImage
 * redraws it around a source point and blits it straight to the window, and WM_PAINT only blits
 * the last picture again. The source bitmap is borrowed from Create and may be null or empty; then
 * only the checkerboard, crosshair and edge are drawn.
 */
#include "capture/CZoomWnd.h"

#include <algorithm>

#include "foundation/XOwners.h"

namespace {
constexpr wchar_t kClassName[] = L"CZoomWndClass";
constexpr int kScale = 3;
constexpr int kSourceSide = CZoomWnd::kSize / kScale;  // 66: whole 3 x 3 blocks only
// Half of kSourceSide, so the source square for point x starts at x - 33. Its 66 pixels become 198
// enlarged ones, with the point near the middle.
constexpr int kSourceHalf = 33;
constexpr int kCross = 100;                             // first of the three crosshair lines
constexpr uint32_t kEdgeGrey = 0xFFC8C8C8;
}  // namespace

bool CZoomWnd::Create(HWND parent, const XBitmap* source) {
    source_ = source;
    if (!RegisterWndClass(kClassName, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
    return CreateWnd(WS_EX_TOOLWINDOW, kClassName, L"Nimbrafocus", WS_CHILD | WS_VISIBLE, RECT{0, 0, kSize, kSize},
                     parent) != nullptr;
}

void CZoomWnd::OnSize(int w, int h) {
    // A minimised or zero-sized window gives no bitmap to make, so the old image is kept.
    if (w <= 0 || h <= 0) return;
    if (image_.Create(w, h, 32)) image_.Fill(0x000000FF);
}

void CZoomWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd(), &ps);
    if (!dc) return;
    image_.BltToDC(dc, 0, 0, 0, 0);
    ::EndPaint(hwnd(), &ps);
}

void CZoomWnd::BuildZoomImage(int x, int y) {
    if (image_.IsEmpty()) return;
    image_.FillCheckerboard();
    if (source_ && !source_->IsEmpty())
        source_->Zoom3x(image_, x - kSourceHalf, y - kSourceHalf, kSourceSide, kSourceSide);

    // Crosshair: three rows and three columns with their colour inverted
    // against grey 200.
    const int lastColumn = std::min(image_.width - 1, kSize);
    for (int row = kCross; row < kCross + 3 && row < image_.height; ++row) {
        uint8_t* p = image_.Row(row);
        for (int col = 0; col <= lastColumn; ++col, p += image_.bytesPerPixel) {
            p[0] ^= 0xC8;
            p[1] ^= 0xC8;
            p[2] ^= 0xC8;
        }
    }
    // Columns 100 to 102 get the crosshair's vertical bar, over the same range as the three rows
    // above.
    for (int col = kCross; col < kCross + 3; ++col) image_.XorColumn(col);

    // A 1-pixel grey edge.
    image_.HLine(0, 0, kSize - 1, kEdgeGrey);
    image_.HLine(0, kSize - 1, kSize - 1, kEdgeGrey);
    image_.VLine(0, 0, kSize - 1, kEdgeGrey);
    image_.VLine(kSize - 1, 0, kSize - 1, kEdgeGrey);

    // Drawn at once through a window DC rather than by invalidating, so the picture follows the
    // pointer without waiting for WM_PAINT.
    if (image_.IsDib() && hwnd()) {
        XWindowDC dc(hwnd());
        if (dc) image_.BltToDC(dc, 0, 0, 0, 0);
    }
}

LRESULT CZoomWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        return DefaultHandling(msg, wParam, lParam);
    }
}
