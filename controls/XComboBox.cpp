// The combo box.
#include "controls/XComboBox.h"

#include "controls/XControlUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

XComboBox::XComboBox(XSkinCreateParam* createParams) : XButton(createParams) {}

// Destroys the list window object before the other members go; by the reverse order of member
// destruction, items_ would otherwise be destroyed first.
XComboBox::~XComboBox() { list_.reset(); }

// Dropping list_ here means the next open builds a new list from items_. items_ itself is not
// cleared.
void XComboBox::Reset() {
    XButton::Reset();
    list_.reset();
    listHeight_ = 100;
    selected_ = -1;
}

bool XComboBox::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!XButton::LoadAttributes(element, spec)) return false;
    std::wstring v;
    // ReadInt keeps only leading digits, so "120px" gives 120 and a value with no digits gives 0.
    if (element && CreateParams()->ReadAttribute(element, L"ListHeight", &v)) listHeight_ = ReadInt(v);
    return true;
}

void XComboBox::LoadData(const XXmlNode* element) {
    std::wstring text;
    // Items are taken as written; elements without Text are ignored.
    if (element && CreateParams()->ReadAttribute(element, L"Text", &text)) items_.push_back(text);
}

int XComboBox::OnLButtonUp(POINT point, int) {
    if (!EndHeldPress(point)) return 0;
    if (!Common().enabled) return 0;
    // This is read before SetVisualState turns the state to hover; afterwards the pressed state
    // could no longer be seen.
    const bool wasPressed = DisplayState() == kSkinButtonPressed;
    if (!SetVisualState(DisplayState(), kSkinButtonHover, 1)) return 0;
    SetHoverLook(true);
    if (Skin()) Skin()->AddHoverControl(this);
    // Only a release that ends a press on the control opens or closes the list. A release after a
    // drag-in only updates the hover look.
    if (!wasPressed || !Skin()) return 1;
    // A second click while the list is showing closes it.
    if (list_ && list_->Handle() && ::IsWindowVisible(list_->Handle())) {
        // Closed without a pick: no notification.
        list_->SetOpen(false);
        list_->Hide();
        return 1;
    }
    const HWND host = Skin()->HostWindow();
    // The list is made on first open with a copy of items_. Items added later reach it only after
    // Reset drops the list. A failed Create leaves no list, and the next click tries again.
    if (!list_) {
        list_ = std::make_unique<XSkinListWnd>(CreateParams());
        list_->items = items_;
        if (!list_->Create(this, host)) {
            list_.reset();
            return 1;
        }
    }
    // Example: with Rect (10,20,110,44) and listHeight_ 100, the list spans (10,44) to (110,144)
    // in host client coordinates. MapWindowPoints with a null target then turns these into screen
    // coordinates.
    POINT corners[2] = {{Rect().left, Rect().bottom}, {Rect().right, Rect().bottom + listHeight_}};
    if (host) ::MapWindowPoints(host, nullptr, corners, 2);
    const HWND window = list_->Handle();
    list_->SetOpen(true);
    ::MoveWindow(window, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, FALSE);
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    ::SetFocus(window);
    ::InvalidateRect(window, nullptr, FALSE);
    return 1;
}

void XComboBox::OnItemSelected(int index) {
    if (list_) {
        list_->SetOpen(false);
        list_->Hide();
    }
    selected_ = index;
    // An index outside items_, such as -1, clears the text. The index is still stored, and the
    // host is still notified.
    SetText(index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)] : L"");
    if (Skin()) Skin()->PostNotify(WM_XSKINNOTIFY_COMBOBOX_CHANGED, Common().id, 0);
}
