// XListBox: attributes, items, children, layout, scroll range, drawing and
// the paint throttle. Selection and input are in XListBoxInput.cpp.
#include "controls/XListBox.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "controls/BuildTraits.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/text/XSkinText.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

namespace {

// This has static storage, so the reference returned for a missing column stays valid.
const std::wstring kEmptyText;

// Case-insensitive compare, so "Fit2Image" also matches.
bool IsFitToImage(const std::wstring& text) { return _wcsicmp(text.c_str(), L"fit2image") == 0; }

// The product is formed in 64 bits and then truncated. For example, 20 becomes 30 at 144 dpi and
// 25 at 120 dpi.
int ScaleInt(int value, int dpi) { return static_cast<int>(static_cast<int64_t>(value) * dpi / 96); }

int ReadInt(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

// Keeps the COLORREF's low 24 bits and sets alpha to 255.
uint32_t Opaque(COLORREF colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }

// Each float inset is truncated toward zero.
RECT ToRect(const XInsetF& in) {
    return RECT{static_cast<LONG>(in.left), static_cast<LONG>(in.top), static_cast<LONG>(in.right),
                static_cast<LONG>(in.bottom)};
}

// The layout width or height of a child with its margins: the size it is
// given, else the size it was placed at.
int LaidOutWidth(const AControlBase* c) {
    // Without a layout node there are no margins, and the current rectangle width is used.
    if (!c->LayoutNode()) return c->Rect().right - c->Rect().left;
    const XAlignSpec& s = c->LayoutNode()->spec;
    const int placed = c->LayoutNode()->rect.right - c->LayoutNode()->rect.left;
    // Example: a spec width of 80 with margins 4 and 4 gives 88. A spec width of 0 takes the
    // placed width instead.
    const int width = s.width > 0 ? static_cast<int>(s.width) : placed;
    return width + static_cast<int>(s.margin.left + s.margin.right);
}

int LaidOutHeight(const AControlBase* c) {
    if (!c->LayoutNode()) return c->Rect().bottom - c->Rect().top;
    // The height always comes from the placed rectangle, never from the spec.
    const XAlignSpec& s = c->LayoutNode()->spec;
    return (c->LayoutNode()->rect.bottom - c->LayoutNode()->rect.top) +
           static_cast<int>(s.margin.top + s.margin.bottom);
}

}  // namespace

// ---- XListBoxItem ----

const std::wstring& XListBoxItem::GetColumnText(size_t column) const {
    // A column beyond the stored ones reads as empty text.
    return column < columns_.size() ? columns_[column] : kEmptyText;
}

void XListBoxItem::SetColumnText(size_t column, const std::wstring& text) {
    // Gaps are filled with empty strings. Setting column 3 on a one-column item gives four
    // columns, with 1 and 2 empty.
    if (columns_.size() <= column) columns_.resize(column + 1);
    columns_[column] = text;
}

// ---- Construction and attributes ----

XListBox::XListBox(XSkinCreateParam* p) : AControlBase(p) { Reset(); }

// The destructor releases every item along with the items' selection state.
XListBox::~XListBox() { DeleteAllItems(); }

void XListBox::Reset() {
    AControlBase::Reset();
    colourBk_ = 0xFFFFFF;
    colourBkSel_ = 0x80FF80;
    // The index is selected + 2 x active + 4 x mark. Even indexes, the unselected ones, default to
    // 0x000000, and odd ones to 0xFFFFFF.
    for (int i = 0; i < 12; ++i) textColours_[i] = (i % 2) ? 0xFFFFFF : 0x000000;
    listStyle_ = kListStyle;
    const int dpi = Dpi();
    // Default sizes are 20 and 100 scaled to the control's DPI.
    itemHeight_ = ScaleInt(20, dpi);
    itemWidth_ = ScaleInt(100, dpi);
    itemHeightText_.clear();
    itemWidthText_.clear();
    marginText_.clear();
    positionText_.clear();
    itemMargin_ = XInsetF{};
    DeleteAllItems();
    slider_ = nullptr;
    header_ = nullptr;
    top_ = 0;
    cursorItem_ = -1;
    defaultIcon_.reset();
    itemBk_.reset();
    itemBkSel_.reset();
    cursorImage_.reset();
    bk_.clear();
    bkSel_.clear();
    iconRect_ = RECT{};
    multiSelect_ = dragMultiSelect_ = autoHideSlider_ = enableTooltip_ = false;
    remembered_.clear();
    dragStart_ = dragCurrent_ = -1;
    repaintAllowed_ = true;
}

bool XListBox::LoadImage(const std::wstring& path, int atLine, int atColumn, std::shared_ptr<XSkinBitmap>& out) {
    XSkinFileMan* files = Skin() ? Skin()->FileMan().get() : nullptr;
    // These images are loaded as kind 2 and are not scaled for DPI.
    out = files ? files->LoadBitmap(path.c_str(), 0, 2, 0, GetSkinBitmapDecodeOptions()) : nullptr;
    // A loaded but empty image counts as a failure: out is reset and a file-open error is
    // reported.
    if (out && !out->IsEmpty()) return true;
    out.reset();
    ReportError(kSkinErrFileOpen, L"Image", path.c_str(), atLine, atColumn);
    return false;
}

bool XListBox::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    StoreEnabled(1);
    if (element) {
        const int atLine = element->line, atColumn = element->column;
        std::wstring v;
        auto read = [&](const wchar_t* name) { return CreateParams()->ReadAttribute(element, name, &v); };
        auto colour = [&](const wchar_t* name, COLORREF& out) {
            if (read(name)) out = ParseColor(v.c_str());
        };
        auto flag = [&](const wchar_t* name, bool& out) {
            if (read(name)) out = ParseBool(v.c_str()) != 0;
        };
        colour(L"ColorBkgnd", colourBk_);
        colour(L"ColorBkgndSel", colourBkSel_);
        // The last eight names are the four base states for mark 1 (COPY), then for mark 2 (CUT),
        // matching the index formula.
        static const wchar_t* const kNames[12] = {L"ColorText",          L"ColorTextSel",      L"ColorTextActive",
                                                  L"ColorTextActiveSel", L"ColorTextS0A0COPY", L"ColorTextS1A0COPY",
                                                  L"ColorTextS0A1COPY",  L"ColorTextS1A1COPY", L"ColorTextS0A0CUT",
                                                  L"ColorTextS1A0CUT",   L"ColorTextS0A1CUT",  L"ColorTextS1A1CUT"};
        for (int i = 0; i < 4; ++i) colour(kNames[i], textColours_[i]);
        for (int i = 4; i < 12; ++i) {
            // Each of these defaults to its base state first. For example, index 9
            // (ColorTextS1A0CUT) starts as ColorTextSel, since 9 % 4 = 1.
            textColours_[i] = textColours_[i % 4];
            colour(kNames[i], textColours_[i]);
        }
        flag(L"MultiSelect", multiSelect_);
        if (xbuild::kListBoxDragSelect) {
            flag(L"MouseDragMultiSelect", dragMultiSelect_);
            // Drag selection implies multi-selection.
            if (dragMultiSelect_) multiSelect_ = true;
        }
        flag(L"AutoHideSlider", autoHideSlider_);
        if (xbuild::kListBoxDragSelect) flag(L"EnableTooltip", enableTooltip_);
        if (read(L"ListStyle")) listStyle_ = _wcsicmp(v.c_str(), L"icon") == 0 ? kIconStyle : kListStyle;
        // The selected background is read only when a normal background is given. Any failed image
        // load aborts loading the attributes.
        if (read(L"ListItemBknd")) {
            if (!LoadImage(v, atLine, atColumn, itemBk_)) return false;
            if (read(L"ListItemBkndSel") && !LoadImage(v, atLine, atColumn, itemBkSel_)) return false;
        }
        if (xbuild::kListBoxCursorImage && read(L"ListItemCursor") && !LoadImage(v, atLine, atColumn, cursorImage_))
            return false;
        if (read(L"ListDefaultIcon") && !LoadImage(v, atLine, atColumn, defaultIcon_)) return false;
        // Only the text is stored here; it is resolved at the end, after the background that
        // fit2image needs has been loaded.
        if (read(L"ListItemHeight")) itemHeightText_ = v;
        if (read(L"ListItemWidth")) {
            itemWidthText_ = v;
            // The width is resolved now, so fit2image depends on ListItemBknd having been read
            // above.
            if (!UpdateItemWidth()) {
                // A width taken from a background that is not there.
                ReportError(kSkinErrPropertyValue, L"ListItemWidth", v.c_str(), atLine, atColumn);
                return false;
            }
        }
        if (read(L"ListItemMargin")) marginText_ = v;
        if (read(L"ListItemPosition")) positionText_ = v;
        // This runs after ListDefaultIcon is loaded, because a zero icon width or height in
        // ListItemPosition takes the icon's size.
        UpdateTileInsets();
    }
    // A text object is created only if none exists. A failed creation, or still having none,
    // aborts.
    if (!Text() && !CreateTextObject(element)) return false;
    if (!Text()) return false;
    // The result is ignored: a fit2image height without a background keeps the default height.
    UpdateItemHeight();
    return true;
}

void XListBox::UpdateTileInsets() {
    const int dpi = Dpi();
    itemMargin_ = XInsetF{};
    if (!marginText_.empty())
        ParseRectF(marginText_.c_str(), itemMargin_.top, itemMargin_.right, itemMargin_.bottom, itemMargin_.left, dpi);
    iconRect_ = RECT{};
    if (positionText_.empty()) return;
    int x = 0, y = 0, w = 0, h = 0;
    // Fields that are not parsed stay 0, so "4,6" means a position with the icon's own size.
    swscanf(positionText_.c_str(), L"%d,%d,%d,%d", &x, &y, &w, &h);
    if (w == 0 && defaultIcon_) w = defaultIcon_->width;
    if (h == 0 && defaultIcon_) h = defaultIcon_->height;
    // iconRect_ holds x, y, width and height, not right and bottom. Example: "4,6,0,0" with a 32 x
    // 32 icon at 144 dpi gives {6,9,48,48}.
    iconRect_ = RECT{ScaleInt(x, dpi), ScaleInt(y, dpi), ScaleInt(w, dpi), ScaleInt(h, dpi)};
}

bool XListBox::UpdateItemHeight() {
    const int dpi = Dpi();
    // The default is set first, so a failed fit2image keeps the default height.
    itemHeight_ = ScaleInt(20, dpi);
    if (itemHeightText_.empty()) return true;
    if (IsFitToImage(itemHeightText_)) {
        if (!itemBk_) return false;
        itemHeight_ = ScaleInt(itemBk_->height, dpi);
        return true;
    }
    itemHeight_ = ScaleInt(ReadInt(itemHeightText_), dpi);
    return true;
}

bool XListBox::UpdateItemWidth() {
    const int dpi = Dpi();
    if (itemWidthText_.empty()) {
        itemWidth_ = ScaleInt(100, dpi);
        return true;
    }
    if (IsFitToImage(itemWidthText_)) {
        if (!itemBk_) return false;
        itemWidth_ = ScaleInt(itemBk_->width, dpi);
        return true;
    }
    itemWidth_ = ScaleInt(ReadInt(itemWidthText_), dpi);
    return true;
}

void XListBox::OnFontOrDpiChanged() {
    AControlBase::OnFontOrDpiChanged();
    UpdateItemHeight();
    // The tile width, margins and icon position follow the DPI as the height does.
    UpdateItemWidth();
    UpdateTileInsets();
    // The cached backgrounds are dropped so they are rebuilt at the new row and column sizes.
    bk_.clear();
    bkSel_.clear();
    Render(0);
}

// ---- Items and children ----

void XListBox::LoadData(const XXmlNode* element) {
    // Rows need a Text attribute. Col1, Col2 and so on are read until the first missing one, so
    // with Col1 and Col3 only Col1 is kept.
    if (!element) return;
    std::wstring v;
    if (!element->GetAttribute(L"Text", &v)) return;
    auto item = std::make_unique<XListBoxItem>();
    item->SetColumnText(0, v);
    for (int column = 1;; ++column) {
        const std::wstring name = L"Col" + std::to_wstring(column);
        if (!element->GetAttribute(name.c_str(), &v)) break;
        item->SetColumnText(static_cast<size_t>(column), v);
    }
    items_.push_back(std::move(item));
}

void XListBox::AddItem(const std::wstring& itemText, bool update) {
    auto item = std::make_unique<XListBoxItem>();
    item->SetColumnText(0, itemText);
    items_.push_back(std::move(item));
    // With update false, a caller can add many items and then update the slider and repaint once.
    if (update) {
        UpdateScrollSlider();
        Repaint();
    }
}

void XListBox::DeleteAllItems() {
    items_.clear();
    // This also releases capacity. Selection count, anchor, range end and active item are reset
    // with the items.
    items_.shrink_to_fit();
    selectedCount_ = 0;
    anchor_ = rangeEnd_ = activeItem_ = -1;
}

void XListBox::AttachControl(AControlBase* child) {
    if (!child) return;
    // A slider child becomes the scroll bar and reports its changes back to this list.
    if (auto* slider = dynamic_cast<XSlider*>(child)) {
        slider_ = slider;
        slider_->SetNotifier(this);
        UpdateScrollSlider();
    } else if (child->AsStatic()) {
        header_ = child;
        // Background strips are sized per header column, so a new header invalidates them.
        bk_.clear();
        bkSel_.clear();
    }
}

// ---- Geometry ----

RECT XListBox::GetInnerRect() const {
    // Example: a 200 x 150 control with padding 2, a header 24 tall and a slider 16 wide gives
    // (2,26,182,148).
    RECT r{0, 0, Rect().right - Rect().left, Rect().bottom - Rect().top};
    if (LayoutNode()) {
        const XInsetF& pad = LayoutNode()->spec.padding;
        r.left += static_cast<int>(pad.left);
        r.top += static_cast<int>(pad.top);
        r.right -= static_cast<int>(pad.right);
        r.bottom -= static_cast<int>(pad.bottom);
    }
    // The header takes room only in list style.
    if (listStyle_ == kListStyle && header_) r.top += LaidOutHeight(header_);
    if (slider_) {
        const int w = LaidOutWidth(slider_);
        // In right-to-left layout the slider sits on the left.
        if (CreateParams() && CreateParams()->rtl) r.left += w;
        else r.right -= w;
    }
    return r;
}

// Tile width is the item width plus its left and right margins.
int XListBox::TileWidth() const { return static_cast<int>(itemMargin_.left + itemMargin_.right) + itemWidth_; }

// List rows have no vertical item margins; icon tiles do.
int XListBox::RowHeight() const {
    if (listStyle_ == kListStyle) return itemHeight_;
    return static_cast<int>(itemMargin_.top + itemMargin_.bottom) + itemHeight_;
}

// This guards the divisions by row height and tile width elsewhere.
bool XListBox::ShowsNoRows() const {
    return itemHeight_ <= 0 || RowHeight() <= 0 || (listStyle_ == kIconStyle && TileWidth() <= 0);
}

int XListBox::GetColumnsPerRow() const {
    if (listStyle_ == kListStyle) return 1;
    const int tile = TileWidth();
    if (tile <= 0) return 0;
    const RECT inner = GetInnerRect();
    // Example: an inner width of 300, a visible slider 16 wide without margins, and a tile of 90
    // give (300 - 16) / 90 = 3 columns.
    const int w = (slider_ && slider_->IsVisible() && slider_->LayoutNode())
                      ? LaidOutWidth(slider_) - static_cast<int>(slider_->LayoutNode()->spec.margin.left +
                                                                 slider_->LayoutNode()->spec.margin.right)
                      : 0;
    return std::max<int>(0, (inner.right - inner.left - w) / tile);
}

int XListBox::VisibleCount() const {
    if (ShowsNoRows()) return 0;
    const RECT inner = GetInnerRect();
    // Only whole rows count: an inner height of 130 with 20-pixel rows gives 6.
    const int rows = std::max<int>(0, (inner.bottom - inner.top) / RowHeight());
    return rows * GetColumnsPerRow();
}

void XListBox::UpdateScrollSlider() {
    if (!slider_ || itemHeight_ == 0) return;
    const int visible = VisibleCount();
    if (visible <= 0) return;
    const int count = Count();
    int maximum;
    if (listStyle_ == kIconStyle) {
        const int columns = GetColumnsPerRow();
        // In icon style the range counts rows: 25 items in 3 columns give 8.
        maximum = columns > 0 ? count / columns : 0;
    } else {
        // In list style the range counts items: 50 items with 6 visible give 44; 4 items give -2,
        // which is clamped to 0 below.
        maximum = count - visible;
    }
    // The page size is set only for sliders whose thumb image type is non-zero.
    if (slider_->ThumbImageType() != 0) slider_->SetPageSize(visible);
    if (slider_->Min() != 0 || slider_->Max() != maximum) {
        const int oldPos = slider_->Pos();
        slider_->SetRange(0, std::max(maximum, 0));
        if (!slider_->IsEmptyRect()) {
            slider_->Render(0);
            if (Skin()) Skin()->Invalidate(slider_->Rect());
            // If the new range moved the position, listeners are told, as if the user had
            // scrolled.
            if (slider_->Pos() != oldPos) slider_->NotifyChanging();
        }
    }
    // When auto-hiding, the slider shows only while some items do not fit.
    if (autoHideSlider_) SetSliderShown(visible < count);
}

// slider_ must be non-null here; the only caller, UpdateScrollSlider, has checked it.
void XListBox::SetSliderShown(bool shown) {
    XSlider* s = slider_;
    if (!s->LayoutNode()) return;
    const bool isShown = s->LayoutNode()->spec.visible == 1;
    if (isShown != shown) {
        // The old area is invalidated before the slider is hidden, so it gets repainted.
        if (!shown && Skin() && !s->IsEmptyRect()) Skin()->Invalidate(s->Rect());
        // The layout flag and the control's own visibility change together, and the layout is
        // asked to re-place.
        s->LayoutNode()->spec.visible = shown ? 1 : 0;
        s->Show(shown ? 1 : 0);
        if (Skin()) Skin()->InvalidateAlign(s);
    }
    // The focus window follows the requested state even when visibility did not change.
    if (s->FocusWindow() && s->FocusWindow()->IsVisible() != shown) s->FocusWindow()->SetVisible(shown);
}

int XListBox::SetRect(const RECT* r) {
    // While the header has no width or is hidden, the new rectangle is refused and 0 is returned.
    if (header_ && (header_->Rect().right <= header_->Rect().left || !header_->IsVisible())) return 0;
    const int oldW = Rect().right - Rect().left, oldH = Rect().bottom - Rect().top;
    const int result = AControlBase::SetRect(r);
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    if (IsVisible() && w > 0 && h > 0) UpdateScrollSlider();
    // A size change redraws the whole list; the scroll range is updated only while the list is
    // visible and non-empty.
    if (w != oldW || h != oldH) Render(0);
    return result;
}

void XListBox::OnSliderChanged(uint32_t) {
    if (!slider_) return;
    // The slider position is the first visible item, or the first visible row in icon style.
    top_ = slider_->Pos();
    Repaint();
}

// ---- Drawing ----

void XListBox::DrawColumnText(XSkinText* object, const std::wstring& columnText, const RECT& box, const RECT& padding,
                              COLORREF colour, bool rtl) {
    // The text object is shared, so its text is swapped in for the draw and then put back. Empty
    // columns draw nothing.
    if (!object || columnText.empty()) return;
    const std::wstring previous = object->GetStyle().text;
    object->SetText(columnText);
    // Only the colour's low 24 bits are used, at full opacity.
    object->DrawToBitmap(listBitmap_, box, &box, padding, static_cast<int32_t>(colour & 0xFFFFFFu), 255, false, rtl);
    object->SetText(previous);
}

void XListBox::PrepareBackgrounds(int width, int height) {
    // The cache is kept while its first bitmap has the requested size.
    if (!bk_.empty() && bk_[0].width == width && bk_[0].height == height) return;
    bk_.clear();
    bkSel_.clear();
    auto build = [&](const XSkinBitmap& source, int w, std::vector<XBitmap>& out) {
        out.emplace_back();
        XBitmap& b = out.back();
        // A zero-width column or a failed Create still leaves an empty bitmap, so indexes stay
        // aligned with the header columns.
        if (w > 0 && height > 0 && b.Create(w, height, 32)) {
            b.Fill(0);
            source.DrawFrame(b, RECT{0, 0, source.width, source.height}, RECT{0, 0, w, height}, true, false);
        }
    };
    // This is called only when itemBk_ is set. With a header, one strip per header column is built
    // at that column's width.
    if (header_) {
        for (const AControlBase* c : header_->Children()) {
            const int w = c->Rect().right - c->Rect().left;
            build(*itemBk_, w, bk_);
            if (itemBkSel_) build(*itemBkSel_, w, bkSel_);
        }
    } else {
        build(*itemBk_, width, bk_);
        if (itemBkSel_) build(*itemBkSel_, width, bkSel_);
    }
}

void XListBox::DrawItemWithBackground(const XListBoxItem& item, const RECT& box, COLORREF colour) {
    const int width = box.right - box.left, height = box.bottom - box.top;
    PrepareBackgrounds(width, height);
    // The selected set is used only for selected items and only when selection strips exist.
    const std::vector<XBitmap>& set = (item.selected && itemBkSel_ && !bkSel_.empty()) ? bkSel_ : bk_;
    const RECT noPadding{};
    if (header_) {
        size_t k = 0;
        for (AControlBase* c : header_->Children()) {
            // Column x positions are relative to the header's left edge.
            const RECT column{c->Rect().left - header_->Rect().left, box.top, c->Rect().right - header_->Rect().left,
                              box.bottom};
            if (k < set.size() && !set[k].IsEmpty()) set[k].DrawTo(listBitmap_, column.left, column.top);
            XSkinText* object = c->Text() ? c->Text() : Text();
            // If neither the column nor the list has a text object, drawing of this item stops.
            if (!object) return;
            const RECT padding = c->LayoutNode() ? ToRect(c->LayoutNode()->spec.textPadding) : noPadding;
            DrawColumnText(object, item.GetColumnText(k), column, padding, colour, false);
            ++k;
        }
        return;
    }
    if (!set.empty() && !set[0].IsEmpty()) set[0].DrawTo(listBitmap_, box.left, box.top);
    RECT padding = LayoutNode() ? ToRect(LayoutNode()->spec.textPadding) : noPadding;
    // In icon style the icon is placed at the icon position within the tile, and the text padding
    // grows by the tile margins.
    if (listStyle_ == kIconStyle) {
        const XSkinBitmap* icon = item.icon ? item.icon.get() : defaultIcon_.get();
        if (icon) icon->DrawTo(listBitmap_, box.left + iconRect_.left, box.top + iconRect_.top);
        padding.left += static_cast<LONG>(itemMargin_.left);
        padding.top += static_cast<LONG>(itemMargin_.top);
    }
    DrawColumnText(Text(), item.GetColumnText(0), box, padding, colour, false);
}

void XListBox::DrawItemText(const XListBoxItem& item, const RECT& box, COLORREF colour) {
    const RECT noPadding{};
    if (header_) {
        size_t k = 0;
        for (AControlBase* c : header_->Children()) {
            const XInsetF margin = c->LayoutNode() ? c->LayoutNode()->spec.textMargin : XInsetF{};
            // Each column's text is inset by that header child's left and right text margins.
            const RECT column{c->Rect().left + static_cast<LONG>(margin.left) - header_->Rect().left, box.top,
                              c->Rect().right - static_cast<LONG>(margin.right) - header_->Rect().left, box.bottom};
            XSkinText* object = c->Text() ? c->Text() : Text();
            if (!object) return;
            DrawColumnText(object, item.GetColumnText(k), column, noPadding, colour, false);
            ++k;
        }
        return;
    }
    // Right-to-left drawing applies only to the headerless list.
    DrawColumnText(Text(), item.GetColumnText(0), box, noPadding, colour, CreateParams() && CreateParams()->rtl);
}

void XListBox::DrawItem(int index, const RECT& box) {
    const XListBoxItem& item = *items_[static_cast<size_t>(index)];
    // Example: a selected, active item with mark 1 uses index 1 + 2 + 4 = 7, ColorTextS1A1COPY.
    const int colourIndex = item.selected + 2 * (index == activeItem_ ? 1 : 0) + 4 * item.mark;
    const COLORREF colour = TextColour(colourIndex);
    if (itemBk_) {
        DrawItemWithBackground(item, box, colour);
    } else {
        // Without a background image, only selected rows are filled; the others keep the list
        // background already laid down.
        if (item.selected) listBitmap_.FillRect(box, Opaque(colourBkSel_));
        DrawItemText(item, box, colour);
    }
}

int XListBox::Render(int) {
    // The record is cleared first, so a render that bails out leaves the partial repaint path
    // unavailable.
    renderPending_ = false;
    shownRows_.clear();
    shownTop_ = shownCount_ = -1;
    const RECT inner = GetInnerRect();
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    if (w <= 0 || h <= 0 || Content().IsEmpty()) return 0;
    Content().Fill(Opaque(colourBk_));
    // The list bitmap is 24 bits when fontEngine is 0 and 32 bits otherwise. It is recreated only
    // when its size or depth changes.
    const uint32_t depth = (CreateParams() && CreateParams()->fontEngine == 0) ? 24 : 32;
    if (listBitmap_.width != w || listBitmap_.height != h || listBitmap_.bpp != depth) {
        if (!listBitmap_.Create(w, h, depth)) return 0;
    }
    listBitmap_.Fill(Opaque(colourBk_));
    const int count = Count();
    if (!ShowsNoRows()) {
        if (listStyle_ == kIconStyle) {
            const int columns = GetColumnsPerRow();
            const int rowHeight = RowHeight();
            // With zero columns nothing is drawn. Each pass is one row of tiles, starting at the
            // row in top_.
            for (int row = top_; columns > 0; ++row) {
                const int y = (row - top_) * rowHeight;
                // Drawing stops once a row's tile top falls below the inner area.
                if (y + static_cast<int>(itemMargin_.top) >= h) break;
                int x = 0;
                bool done = false;
                for (int c = 0; c < columns; ++c) {
                    const int index = row * columns + c;
                    // The last row can be partial; reaching the item count ends both loops.
                    if (index >= count) {
                        done = true;
                        break;
                    }
                    x += static_cast<int>(itemMargin_.left);
                    const RECT tile{x, y + static_cast<int>(itemMargin_.top), x + itemWidth_,
                                    y + static_cast<int>(itemMargin_.top) + itemHeight_};
                    DrawItem(index, tile);
                    x += itemWidth_ + static_cast<int>(itemMargin_.right);
                }
                if (done) break;
            }
        } else {
            // A partly visible last row is drawn too, since only a row starting at or below h
            // stops the loop.
            for (int i = std::max(top_, 0); i < count; ++i) {
                const int y = (i - top_) * itemHeight_;
                if (y >= h) break;
                const RECT box{0, y, w, y + itemHeight_};
                DrawItem(i, box);
                // Each drawn row's look is recorded for RenderChangedRows.
                shownRows_.push_back(LookOf(i));
                // Example: a row 20 tall at y = 40 with a mark 12 tall puts the mark's top at 44,
                // centred on the row.
                if (cursorImage_ && i == cursorItem_) {
                    // Colour by the mark's alpha (a 24-bit list takes the same blend through DrawTo).
                    const int markTop = y + itemHeight_ / 2 - cursorImage_->height / 2;
                    if (listBitmap_.bpp == 32) cursorImage_->BlendColor(listBitmap_, 0, markTop);
                    else cursorImage_->DrawTo(listBitmap_, 0, markTop);
                }
            }
        }
    }
    // The list's own text object is left empty once the rows are drawn.
    if (Text()) Text()->SetText(std::wstring());
    listBitmap_.DrawTo(Content(), inner.left, inner.top);
    // Only list style records top and count, so icon-style lists always take the full render.
    if (listStyle_ != kIconStyle) {
        shownTop_ = top_;
        shownCount_ = count;
    }
    return 0;
}

// The look holds everything that changes a row's pixels, including the item pointer, so a
// different item at the same index counts as changed.
XListBox::RowLook XListBox::LookOf(int index) const {
    const XListBoxItem& item = *items_[static_cast<size_t>(index)];
    RowLook look;
    look.item = &item;
    look.selected = item.selected;
    look.mark = item.mark;
    look.active = index == activeItem_ ? 1 : 0;
    look.cursor = cursorImage_ && index == cursorItem_ ? 1 : 0;
    for (size_t k = 0; k < item.ColumnCount(); ++k) look.texts.push_back(item.GetColumnText(k));
    return look;
}

// This redraws only the rows whose look changed. It needs list style, no pending render, the same
// top and count as the last full render, full opacity, no top-level item, and content. Otherwise
// it returns false.
bool XListBox::RenderChangedRows(std::vector<RECT>& changed) {
    if (listStyle_ == kIconStyle || renderPending_ || shownTop_ != top_ || shownCount_ != Count() || ShowsNoRows() ||
        Common().alpha < 255 || Common().topLevelItem || Content().IsEmpty())
        return false;
    const RECT inner = GetInnerRect();
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    if (w <= 0 || h <= 0 || listBitmap_.width != w || listBitmap_.height != h) return false;
    // A cursor mark taller than its row reaches into the rows around it.
    if (cursorImage_ && cursorImage_->height > itemHeight_) return false;
    std::vector<size_t> rows;
    std::vector<RowLook> looks;
    // row ends as the number of visible rows. If this differs from the recorded count, as after a
    // resize, the full path is taken.
    size_t row = 0;
    for (int i = std::max(top_, 0); i < Count(); ++i, ++row) {
        const int y = (i - top_) * itemHeight_;
        if (y >= h) break;
        // More rows are visible now than were recorded.
        if (row >= shownRows_.size()) return false;
        RowLook look = LookOf(i);
        if (look == shownRows_[row]) continue;
        rows.push_back(row);
        looks.push_back(std::move(look));
    }
    // Nothing to tell apart: a plain repaint draws it all, as asked.
    if (row != shownRows_.size() || rows.empty()) return false;
    for (size_t n = 0; n < rows.size(); ++n) {
        const int i = std::max(top_, 0) + static_cast<int>(rows[n]);
        const int y = (i - top_) * itemHeight_;
        const RECT box{0, y, w, y + itemHeight_};
        // The row is cleared first, because DrawItem leaves unselected rows unpainted when there
        // is no background image.
        listBitmap_.FillRect(box, Opaque(colourBk_));
        DrawItem(i, box);
        if (cursorImage_ && i == cursorItem_) {
            const int markTop = y + itemHeight_ / 2 - cursorImage_->height / 2;
            if (listBitmap_.bpp == 32) cursorImage_->BlendColor(listBitmap_, 0, markTop);
            else cursorImage_->DrawTo(listBitmap_, 0, markTop);
        }
        // A partly shown last row is copied only down to the inner bottom: with h = 130, 20-pixel
        // rows and y = 120, 10 lines are copied.
        const int bottom = std::min(y + itemHeight_, h);
        listBitmap_.DrawTo(Content(), inner.left, inner.top + y, 0, y, w, bottom - y);
        // Rectangles are in content coordinates; Repaint offsets them by the control's position.
        changed.push_back(RECT{inner.left, inner.top + y, inner.right, inner.top + bottom});
        // The record is updated so the next pass compares against what is now shown.
        shownRows_[rows[n]] = std::move(looks[n]);
    }
    if (Text()) Text()->SetText(std::wstring());
    return true;
}

// ---- Repaint ----

bool XListBox::PaintDue() const {
    if (!Skin()) return false;
    // A paint is due once at least the build's gap has passed since the top skin's last
    // invalidation.
    return XXSkin::Tick() - Skin()->TopSkin()->LastInvalidateTick() >= xbuild::kListBoxPaintGapMs;
}

void XListBox::Repaint() {
    const bool due = PaintDue();
    std::vector<RECT> rows;
    // If the changed rows were redrawn in place, only their rectangles are invalidated. Otherwise
    // the full render runs now, or is deferred through renderPending_ until Draw.
    if (RenderChangedRows(rows)) {
        // Only the rows that look different are drawn and composed again.
        if (Skin())
            for (RECT r : rows) {
                ::OffsetRect(&r, Rect().left, Rect().top);
                Skin()->Invalidate(r);
            }
    } else {
        // Layers and translucent lists are composed without Draw: draw them now.
        if (due || Common().alpha < 255 || Common().topLevelItem) Render(0);
        else renderPending_ = true;
        InvalidateSelf();
    }
    // Skin() is non-null from here on, since PaintDue is false without a skin.
    if (!due) return;
    // A child skin asks its root skin to repaint; otherwise this skin invalidates its own control.
    if (Skin()->IsChildSkin()) RepaintRootSkin(Skin());
    else Skin()->InvalidateControl();
}

int XListBox::Draw(const RECT* dirty, XBitmap* target, const RECT* targetRect, const RECT* clip) {
    // A render deferred by Repaint happens here, before the base class composes Content().
    RenderIfPending();
    return AControlBase::Draw(dirty, target, targetRect, clip);
}
