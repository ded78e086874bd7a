// Tooltip scheduling of a skin: a control asks for its tooltip on hover; the
// tooltip shows after the skin's delay if the cursor has not moved, hides
// itself after a while when asked to, and child skins share their parent's.
// A popup menu of the skin hides it, and none shows while the menu is open.
#include <algorithm>

#include "skin/BuildTraits.h"
#include "skin/core/XXSkin.h"

void XXSkin::ScheduleTooltip(AControlBase* control, int show, int autoHide, int immediate) {
    if (show) {
        if (xbuild::kSkinSharedTooltips) {
            if (IsChildSkin() && !tooltip_) tooltip_ = GetTooltip();
        } else {
            immediate = 0;
        }
        if (tooltip_ && tooltipsEnabled_ && !TopSkin()->menusOpen_) {
            tooltipAutoHide_ = autoHide;
            pendingTooltipControl_ = control;
            ::GetCursorPos(&tooltipCursor_);
            if (messageWindow_)
                ::SetTimer(messageWindow_, kSkinTimerTooltipShow,
                           immediate ? 1 : static_cast<UINT>(std::max(tooltipSettings_.showDelay, 0)), nullptr);
        }
        return;
    }
    if (control == tooltipControl_) {
        if (tooltip_) {
            if (messageWindow_) ::KillTimer(messageWindow_, kSkinTimerTooltipShow);
            tooltip_->Hide();
        }
        tooltipControl_ = nullptr;
    }
}

std::shared_ptr<IXSkinTooltip> XXSkin::GetTooltip() {
    if (xbuild::kSkinSharedTooltips && IsChildSkin() && !tooltip_ && parentSkin_) tooltip_ = parentSkin_->GetTooltip();
    return tooltip_;
}

void XXSkin::OnTooltipTimer(UINT_PTR id) {
    switch (id) {
    case kSkinTimerTooltipShow: {
        ::KillTimer(messageWindow_, kSkinTimerTooltipShow);
        if (TopSkin()->menusOpen_) break;
        POINT cursor{};
        if (!::GetCursorPos(&cursor) || cursor.x != tooltipCursor_.x || cursor.y != tooltipCursor_.y) break;
        AControlBase* control = pendingTooltipControl_;
        if (!control || !tooltip_) break;
        const wchar_t* shown = tooltip_->GetText();
        if (control == tooltipControl_ && shown && control->Common().tooltip == shown) break;
        tooltipControl_ = control;
        tooltip_->Show(control, control->Common().tooltip.c_str());
        if (tooltipAutoHide_) ::SetTimer(messageWindow_, kSkinTimerTooltipHide, 3000, nullptr);
        break;
    }
    case kSkinTimerTooltipHide:
        if (tooltip_) {
            ::KillTimer(messageWindow_, kSkinTimerTooltipShow);
            tooltip_->Hide();
        }
        ::KillTimer(messageWindow_, kSkinTimerTooltipHide);
        break;
    default: break;
    }
}

void XXSkin::CancelTooltip() {
    if (messageWindow_) {
        ::KillTimer(messageWindow_, kSkinTimerTooltipShow);
        ::KillTimer(messageWindow_, kSkinTimerTooltipHide);
    }
    pendingTooltipControl_ = nullptr;
    // Cleared, so that the same control's tooltip shows again after the menu.
    tooltipControl_ = nullptr;
    if (tooltip_) tooltip_->Hide();
}
