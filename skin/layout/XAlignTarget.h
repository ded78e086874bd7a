#pragma once
// What the layout tree places: the target interface that every skin control
// implements, and a target over a plain native window.
#include <windows.h>
#include <unknwn.h>

// The layout's interface to a control. The control base implements it; a
// dialog that places native child windows with the same tree uses
// XAlignTargetWindow.
//
// Contract for implementers:
// - The slots keep the IUnknown layout. QueryInterface hands out nothing
//   (E_NOINTERFACE). AddRef/Release count references: the layout node that
//   receives a target takes one reference and releases it when the node is
//   cleared or deleted; at zero the target deletes itself.
// - SetRect(rect) is called on the host window's thread with the item's new
//   rectangle in the host window's client coordinates, after margins, only
//   when the rectangle changed (or on every pass when the item's
//   XAlignSpec::alwaysSetRect is set), and never in a measuring pass. Return
//   nonzero when done. Return 0 to be called once more with the same rectangle after the
//   item's children have been placed (a native window whose move failed, or
//   one that needs its children's rectangles first).
// - An empty rectangle (0, 0, 0, 0) means the item is hidden or has no room.
struct IXAlignTarget : IUnknown {
    virtual int SetRect(const RECT* rect) = 0;
    virtual ~IXAlignTarget() = default;
};

// A target over a window handle. Its count starts at 0: the layout node that
// receives it takes the first reference.
class XAlignTargetWindow : public IXAlignTarget {
public:
    explicit XAlignTargetWindow(HWND window);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Moves the window. A combo box given an empty rectangle moves out of
    // sight to (-10000, -10000); a combo box whose box ends up shorter than
    // asked (its height is fixed by its font) is centred vertically in the
    // requested rectangle. Returns the result of the last move.
    int SetRect(const RECT* rect) override;

    HWND Window() const { return window_; }
    bool IsComboBox() const { return comboBox_ != 0; }

private:
    HWND window_;
    volatile LONG refs_ = 0;
    int comboBox_ = 0;
    int repaint_ = 1;
};

// A window position and size, as MoveWindow takes them.
struct XWindowPlace {
    int x, y, cx, cy;
};

// Where a combo box goes when its box (actual, in the parent's client
// coordinates) differs from the requested rectangle: centred vertically in
// it, as wide as it is, and tall enough to reach the requested bottom (the
// part below the box is its drop-down list), never shorter than the box.
XWindowPlace CenterComboBoxPlace(const RECT& requested, const RECT& actual);
