#pragma once
// XListBox: the "ListBox" tag. A list of text items drawn by the skin as rows
// (list style, optionally split into the columns of a header static) or as a
// grid of tiles (icon style), scrolled through a slider child. The skin gives
// the items as Data elements; the setup program appends its log lines with
// AddItem and EnsureVisible. The host hears of the user's choices through
// WM_XSKINNOTIFY_LISTBOX_SELCHANGE / _MOUSECLICK / _ACTIVEITEM.
//
// Files: XListBox.cpp (attributes, items, layout, drawing, repaint),
// XListBoxInput.cpp (selection, mouse, wheel, keyboard, tooltip).
// UI thread of the skin's host window only.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/XSlider.h"
#include "image/XBitmap.h"
#include "skin/core/AControlBase.h"

class XSkinBitmap;

class XListBoxItem {
public:
    // The empty text for a column beyond the array.
    const std::wstring& GetColumnText(size_t column) const;
    // Grows the array with empty texts up to the column.
    void SetColumnText(size_t column, const std::wstring& text);
    size_t ColumnCount() const { return columns_.size(); }

    uint8_t selected = 0;
    uint8_t mark = 0;                   // 0 none, 1 copy, 2 cut: the colour group of the text
    std::shared_ptr<XSkinBitmap> icon;  // null: the list's default icon

private:
    std::vector<std::wstring> columns_;
};

class XListBox : public AControlBase, public XSliderNotifier {
public:
    enum : int { kListStyle = 0, kIconStyle = 1 };
    // ClickItem kinds.
    enum : int { kClickLeft = 0, kClickRight = 2, kClickDouble = 3 };

    explicit XListBox(XSkinCreateParam* params);
    ~XListBox() override;

    int SetRect(const RECT* rect) override;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnFontOrDpiChanged() override;
    int Render(int flags) override;
    // Draws rows a throttled repaint left for the paint itself.
    int Draw(const RECT* dirty, XBitmap* target, const RECT* targetRect, const RECT* clip) override;
    void AttachControl(AControlBase* child) override;
    void LoadData(const XXmlNode* element) override;
    int OnMouseMove(POINT point, int nonClient) override;
    int OnMouseWheel(UINT keys, short delta, POINT point) override;
    int OnLButtonDown(POINT point, int nonClient) override;
    int OnLButtonUp(POINT point, int nonClient) override;
    int OnLButtonDblClk(POINT point) override;
    int OnRButtonDown(POINT point) override;
    int OnRButtonUp(POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    int SetFocus() override { return 1; }
    // Selects or unselects one item, repaints and posts SELCHANGE.
    int SetSel(int index, int selected);

    // XSliderNotifier: the slider moved.
    void OnSliderChanged(uint32_t id) override;

    // ---- Items ----
    // Appends an item; with update the scroll range follows and it repaints.
    void AddItem(const std::wstring& text, bool update);
    void DeleteAllItems();
    int Count() const { return static_cast<int>(items_.size()); }
    XListBoxItem* Item(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
    }
    int SelectedCount() const { return selectedCount_; }

    // ---- Geometry and drawing ----
    RECT GetInnerRect() const;
    int GetColumnsPerRow() const;
    // Rows that fit the inner rectangle times the columns per row; 0 for a
    // list that shows no rows (an item height or tile width of 0).
    int VisibleCount() const;
    void UpdateScrollSlider();
    bool UpdateItemHeight();
    // Draws, invalidates and pushes the paint at once unless the skin painted
    // less than 10 ms ago (setup build: 30 ms). A repaint that is not pushed
    // leaves the drawing to the queued paint, so a burst (the setup log's
    // lines) draws the rows once per paint, not once per call.
    void Repaint();
    // The drawing a throttled repaint left, done now.
    void RenderIfPending() {
        if (renderPending_) Render(0);
    }

    // ---- Selection and input ----
    int ItemFromPoint(POINT point) const;
    int BoundaryFromPoint(POINT point) const;
    void ClickItem(int index, int kind);
    void SetItemSelected(int index, bool selected);
    void ClearSelection();
    void SelectRange(int a, int b);
    // Only the items from the anchor to `index` selected; the anchor stays.
    void SelectFromAnchor(int index);
    int EnsureVisible(int index);
    void ScrollTwoRows(bool down);

    // The clock of the drag auto-scroll and of the immediate paint rule is
    // the skin's (XXSkin::Tick, SkinSeams().tick).

private:
    friend class XListBoxTestPeer;

    // Text colour by index (selected + 2 x active + 4 x mark); 0 above 11.
    COLORREF TextColour(int index) const { return index >= 0 && index < 12 ? textColours_[index] : 0; }
    bool LoadImage(const std::wstring& path, int line, int column, std::shared_ptr<XSkinBitmap>& out);
    bool UpdateItemWidth();
    // Margins and icon position from their kept texts at the current DPI.
    void UpdateTileInsets();
    int RowHeight() const;  // item height plus, in icon style, the vertical margins
    int TileWidth() const;  // item width plus the horizontal margins
    bool ShowsNoRows() const;
    void PostListNotify(UINT message, LPARAM lParam);
    bool ShiftDown() const;
    bool CtrlDown() const;
    void DrawItem(int index, const RECT& box);
    // How a row of the list style looks: what drawing it depends on.
    struct RowLook {
        const XListBoxItem* item = nullptr;
        uint8_t selected = 0, mark = 0, active = 0, cursor = 0;
        std::vector<std::wstring> texts;
        bool operator==(const RowLook& other) const {
            return item == other.item && selected == other.selected && mark == other.mark && active == other.active &&
                   cursor == other.cursor && texts == other.texts;
        }
    };
    RowLook LookOf(int index) const;
    // Draws again only the visible rows whose look changed since they were
    // drawn and adds their rectangles (control coordinates) to `changed`.
    // False, with nothing drawn, when the list is to be drawn whole
    // (scrolled, items added or removed, icon style, a render still pending,
    // no row changed).
    bool RenderChangedRows(std::vector<RECT>& changed);
    void DrawItemWithBackground(const XListBoxItem& item, const RECT& box, COLORREF colour);
    void DrawItemText(const XListBoxItem& item, const RECT& box, COLORREF colour);
    void DrawColumnText(XSkinText* object, const std::wstring& text, const RECT& box, const RECT& padding,
                        COLORREF colour, bool rtl);
    void PrepareBackgrounds(int width, int height);
    void SetSliderShown(bool shown);
    bool PaintDue() const;
    // The drag selection's scrolling and the row tooltips (main program
    // only: XListBoxDragSelect.cpp).
    void AutoScroll(POINT point, int boundary);
    void UpdateTooltip(POINT point);
    int TextFormat() const;

    std::vector<std::unique_ptr<XListBoxItem>> items_;
    int selectedCount_ = 0;
    int top_ = 0;
    int itemHeight_ = 20;
    int itemWidth_ = 100;
    std::wstring itemHeightText_;
    std::wstring itemWidthText_;
    std::wstring marginText_;
    std::wstring positionText_;
    XInsetF itemMargin_;
    RECT iconRect_{};
    COLORREF colourBk_ = 0xFFFFFF;
    COLORREF colourBkSel_ = 0x80FF80;
    COLORREF textColours_[12]{};
    int listStyle_ = kListStyle;
    bool multiSelect_ = false;
    bool dragMultiSelect_ = false;
    bool autoHideSlider_ = false;
    bool enableTooltip_ = false;
    std::shared_ptr<XSkinBitmap> itemBk_;
    std::shared_ptr<XSkinBitmap> itemBkSel_;
    std::shared_ptr<XSkinBitmap> cursorImage_;
    std::shared_ptr<XSkinBitmap> defaultIcon_;
    XSlider* slider_ = nullptr;
    AControlBase* header_ = nullptr;
    std::vector<XBitmap> bk_;
    std::vector<XBitmap> bkSel_;
    XBitmap listBitmap_;
    int anchor_ = -1;
    int rangeEnd_ = -1;
    int activeItem_ = -1;
    int cursorItem_ = -1;
    int dragStart_ = -1;
    int dragCurrent_ = -1;
    POINT pressPoint_{};
    std::vector<int> remembered_;
    ULONGLONG lastScrollTick_ = 0;
    bool repaintAllowed_ = true;
    bool renderPending_ = false;
    // The rows as the last render drew them (list style), from shownTop_.
    std::vector<RowLook> shownRows_;
    int shownTop_ = -1;
    int shownCount_ = -1;
};
