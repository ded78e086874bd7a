#pragma once
// The cursor magnifier: a small layered tool window that follows the mouse
// and shows the screen around the cursor enlarged, inside a decorative frame
// image whose alpha mask gives the window its shape. It copies the screen
// itself on every tick of a 20 ms timer while shown and fades out on demand.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/XCursorDrawer.h"
#include "foundation/XWndBase.h"
#include "image/XBitmap.h"

class CMagnifyWnd : public XWndBase {
public:
    enum : UINT_PTR { kFollowTimer = 1, kFadeTimer = 2 };
    static constexpr UINT kTimerIntervalMs = 20;
    static constexpr int kFadeStep = 50;

    CMagnifyWnd() = default;
    ~CMagnifyWnd() override;

    // Fields the owner sets before Create.
    int32_t drawCursor = 1;
    int32_t zoom = 3;
    int32_t smooth = 0;
    int32_t offsetX = 10;
    int32_t offsetY = 10;

    // Creates the hidden window owned by `owner` with the frame, mask and
    // (optional, tiled) pattern images; an empty path means none.
    bool Create(HWND owner, const std::wstring& framePath, const std::wstring& maskPath,
                const std::wstring& patternPath);
    // Shows the window at the cursor (when hidden) and stops a fade.
    void Show();
    // Starts fading out; the window hides itself after five steps.
    void FadeOut();
    // Moves the window beside the point, inside the point's work area.
    void UpdatePosition(POINT point);
    // Paints the enlarged screen around the point into the window.
    void Render(POINT point);

    // The window rectangle for a point and a work area: the first of below
    // right, above left, above right that fits, else below left.
    static RECT PlaceBeside(POINT point, const RECT& workArea, int offsetX, int offsetY, int width, int height);

    int32_t shown() const { return shown_; }
    int32_t fade() const { return fade_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const XBitmap& canvas() const { return canvas_; }
    const XBitmap& source() const { return source_; }
    int32_t maskWidth() const { return maskWidth_; }
    int32_t maskHeight() const { return maskHeight_; }
    XCursorDrawer& cursorDrawer() { return cursorDrawer_; }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTimer(UINT_PTR id);
    void LoadMask(const std::wstring& path);
    void CopyScreen(POINT point);
    void Enlarge();
    void ApplyAlpha();

    int32_t width_ = 300;
    int32_t height_ = 300;
    XBitmap source_;
    XBitmap canvas_;
    XBitmap pattern_;
    int32_t shown_ = 0;
    XCursorDrawer cursorDrawer_;
    XBitmap frame_;
    int32_t maskWidth_ = 0;
    int32_t maskHeight_ = 0;
    std::vector<uint8_t> mask_;
    int32_t fade_ = 0;
};
