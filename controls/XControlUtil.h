#pragma once
// Small pieces the skinned controls share: image loading with the controls'
// error reports, the default clear value, the border, re-rendering after a
// resize, the focus window and running a click script.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

class AControlBase;
class XBitmap;
class XSkinBitmap;
class XSkinText;
class XXSkin;
struct XSkinCreateParam;

// The skin's default control background: 0 (transparent) under layered
// composition without a layered root, else opaque white.
uint32_t DefaultClearValue(const XSkinCreateParam* params);

// A control image through the skin's file manager (kind as LoadBitmap takes
// it; 1 checks the four-state width, 2 to 4 the three-part sizes in the
// setup build). Null with the error reported on "Image": the file manager's
// error, else 0xBADB302 (0xBADB305 / 0xBADB304 for a wrong size).
std::shared_ptr<XSkinBitmap> LoadControlImage(AControlBase& control, const std::wstring& name, int kind,
                                              int scaleForDpi, uint32_t background, int line, int column,
                                              int keepDepth = 0);

// The pictures of scroll bars and sliders, scaled by the control's
// ResizeImageWithDPI setting. A four-state strip (width a multiple of 4):
// null with 0xBADB302 on "Image" reported whatever the reason.
std::shared_ptr<XSkinBitmap> LoadBarStrip(AControlBase& control, const std::wstring& path, int line, int column);
// An image of a layout kind (0 plain, 2 nine-grid, 3 and 4 three-part): null
// with 0xBADB302 on "Image" reported (the setup build's 0x304 for a frame
// image whose parts are not whole thirds stays).
std::shared_ptr<XSkinBitmap> LoadBarImage(AControlBase& control, const std::wstring& path, int kind, int line,
                                          int column);

// The one-pixel rounded outline of BorderWidth over (0, 0, w, h) and the
// corners outside it cleared; nothing without a border.
void DrawControlBorder(const AControlBase& control, XBitmap& target, int w, int h);

// What every control's Render draws from, for a record of its last Render:
// the image, the draw type, the size, the clear value, the border and the
// buffer's build count (a buffer made anew lost its drawing).
struct XControlLook {
    std::shared_ptr<XSkinBitmap> image;
    int32_t drawType = 0, width = 0, height = 0;
    uint32_t clear = 0;
    int32_t borderWidth = 0;
    uint32_t borderColor = 0;
    int32_t borderRound = 0;
    uint32_t contentBuilds = 0;
    bool operator==(const XControlLook&) const = default;
};

// The control's look now, drawn from image by drawType over a clear value.
XControlLook ControlLook(const AControlBase& control, std::shared_ptr<XSkinBitmap> image, int drawType, uint32_t clear);

// True when every pixel of the 32-bpp row of w pixels has alpha 255.
bool RowOpaque(const uint8_t* row, int w);

// True when the bitmap is 32-bpp, holds (0, 0, w, h) and every pixel there
// has alpha 255 (false for an empty area).
bool AreaOpaque(const XBitmap& bitmap, int w, int h);

// Render again when the size changed and the control has something to draw.
void RerenderAfterResize(AControlBase& control, int oldWidth, int oldHeight);

int ReadInt(const std::wstring& text);

// The text object's format flags.
void SetTextFormat(XSkinText& text, UINT format);

// In keyboard modes 1 and 2 a tab-stop control gets a focus window over its
// rectangle in the host window; without one it simply has none.
void MakeFocusWindow(AControlBase& control);

// Runs a script text through the skin's script host; false when it has none
// or the script fails.
bool RunSkinScript(XXSkin& skin, const std::wstring& script);
