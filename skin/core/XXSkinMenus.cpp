// The popup menus of a skin's menu buttons: a menu opens under its button
// (mirrored in right-to-left skins), and while one is open, moving onto
// another menu button closes it and opens that button's menu.
#include "skin/BuildTraits.h"
#include "skin/SkinSeams.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

int XXSkin::TrackPopupMenu(UINT id, HWND owner, HMENU destroyAfter, HMENU menu) {
    AControlBase* control = ids_->FindControl(id);
    if (!control) {
        if (destroyAfter) ::DestroyMenu(destroyAfter);
        return 0;
    }
    RECT r = control->Rect();
    if (params_.rtl) {
        const LONG w = root_->Rect().right - root_->Rect().left;
        const LONG left = w - r.right, right = w - r.left;
        r.left = left;
        r.right = right;
    }
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    if (host_) ::MapWindowPoints(host_, nullptr, corners, 2);
    r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    popupOwner_ = owner;
    popupId_ = id;
    if (messageWindow_) ::SetTimer(messageWindow_, kSkinTimerNextMenu, 50, nullptr);
    TPMPARAMS tpm{sizeof(TPMPARAMS), r};
    XSkinBusyScope busy(this);
    // The opening menu hides the tooltip (it would stay over or under the
    // menu) and drops a pending one; none shows until the menu has closed.
    XXSkin* top = TopSkin();
    CancelTooltip();
    if (top != this) top->CancelTooltip();
    ++top->menusOpen_;
    const UINT flags = TPM_RETURNCMD | TPM_VERTICAL | TPM_RIGHTBUTTON;
    const BOOL result = SkinSeams().trackPopup(menu, flags, r.left, r.bottom, owner, &tpm);
    --top->menusOpen_;
    if (owner) ::PostMessageW(owner, WM_NULL, 0, 0);
    popupOwner_ = nullptr;
    popupId_ = 0;
    if (messageWindow_) ::KillTimer(messageWindow_, kSkinTimerNextMenu);
    if (AControlBase* again = ids_->FindControl(id)) again->OnMouseLeave();
    if (destroyAfter) ::DestroyMenu(destroyAfter);
    return static_cast<int>(result);
}

void XXSkin::OpenNextMenu() {
    AControlBase* button = nextMenuButton_;
    if (!button) return;
    nextMenuButton_ = nullptr;
    if (xbuild::kSkinNextMenuByButtonDown) {
        button->OnLButtonDown(POINT{0, 0}, 0);
    } else {
        if (button->FocusWindow()) ::SetFocus(button->FocusWindow()->Handle());
        if (button->Common().enabled) {
            if (IXSkinButton* b = button->AsButton()) {
                b->SetVisualState(kSkinButtonPressed);
                b->HoverLinkedButtons();
            }
        }
    }
    // A menu button opens its popup menu on release.
    button->OnLButtonUp(POINT{0, 0}, 0);
}

// Polled while a popup menu is open: the cursor over another menu button
// moves the open menu there.
void XXSkin::OnNextMenuTimer() {
    POINT cursor{};
    if (!::GetCursorPos(&cursor) || !host_ || !::ScreenToClient(host_, &cursor)) return;
    AControlBase* control = MouseSearch(cursor);
    if (!control || control->Skin() != this) return;
    IXSkinButton* button = control->AsButton();
    const UINT controlId = control->Common().id;
    if (button && button->IsMenuButton() && controlId != 0 && controlId != popupId_ && popupOwner_) {
        ::SendMessageW(popupOwner_, WM_CANCELMODE, 0, 0);
        nextMenuButton_ = control;
        ::PostMessageW(messageWindow_, WM_XSKIN_PROCESS_NEXTPOPUPMENU, 0, 0);
    }
}
