#pragma once
// XSkinListWnd: the drop-down list of a skinned combo box, a native popup
// with its own painting, a scroll bar and a size grip. While it is open, a
// subclass of the owner window (XSkinListWndSubClasser) keeps the owner's
// caption active. UI thread only.
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XWndSubclass.h"
#include "image/XBitmap.h"

struct XSkinCreateParam;

// What the list needs of its combo box.
struct IXSkinComboBox {
    // The user picked an item of the list.
    virtual void OnListSelect(int index) = 0;

protected:
    ~IXSkinComboBox() = default;
};

// Keeps the owner's caption active while the list has the focus.
class XSkinListWndSubClasser final : public XWndSubclass {
public:
    int open = 1;

protected:
    bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class XSkinListWnd {
public:
    // params: the combo box's skin parameters (dark mode); may be null.
    explicit XSkinListWnd(const XSkinCreateParam* params);
    ~XSkinListWnd();
    XSkinListWnd(const XSkinListWnd&) = delete;
    XSkinListWnd& operator=(const XSkinListWnd&) = delete;

    // The item texts (set before Create or followed by UpdateScrollInfo).
    std::vector<std::wstring> items;

    // Creates the window, its scroll bar and grip and the owner subclass.
    bool Create(IXSkinComboBox* combo, HWND owner);
    int Paint();
    // The item under a client point (it becomes the selection), or -1.
    int ItemFromPoint(POINT point);
    // Scrolls until the item is visible; false when it already was.
    bool AutoScroll(int index, bool animate);
    // Keyboard selection; the selected item's text.
    std::wstring OnKey(UINT key);
    void LayoutBars();
    void UpdateScrollInfo();
    // HTBOTTOMRIGHT in the grip square of the window rectangle, else HTCLIENT.
    int GripHitTest(POINT screen) const;
    void Hide();
    LRESULT ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

    HWND Handle() const { return window_; }
    HWND ScrollBar() const { return scrollBar_; }
    HWND Grip() const { return grip_; }
    int ItemHeight() const { return itemHeight_; }
    int PageSize() const { return page_; }
    int FirstVisible() const { return first_; }
    int Selected() const { return selected_; }
    void SetSelected(int index) { selected_ = index; }
    int Count() const { return static_cast<int>(items.size()); }
    bool IsOpen() const { return subclass_ && subclass_->open; }
    // The combo box marks the list open (shown) or closed (hidden).
    void SetOpen(bool open) {
        if (subclass_) subclass_->open = open ? 1 : 0;
    }
    // The last painted picture (client size less the visible scroll bar).
    const XBitmap& BackBuffer() const { return back_; }
    // Rows drawn by the last Paint.
    int LastPaintedRows() const { return paintedRows_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Dark() const;
    int BarWidth() const;
    void SetFirst(int first);
    void Refresh();

    const XSkinCreateParam* params_;
    HWND window_ = nullptr;
    HWND scrollBar_ = nullptr;
    HWND grip_ = nullptr;
    int itemHeight_ = 16;
    int page_ = 0;
    int first_ = 0;
    int selected_ = -1;
    int paintedRows_ = 0;
    IXSkinComboBox* combo_ = nullptr;
    HWND owner_ = nullptr;
    std::unique_ptr<XSkinListWndSubClasser> subclass_;
    XBitmap back_;
};

// Dispatches waiting WM_PAINT messages, at most a fixed number per call (a
// window that never validates cannot keep it spinning); a WM_QUIT found is
// posted again. The number of messages dispatched.
int PumpPaintMessages();
