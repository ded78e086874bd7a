// The control's timers and alpha through the skin's time manager.
#include "skin/core/AControlBase.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/core/XXSkin.h"

// Returns 0 when the control has no owning skin.
int AControlBase::SetTimer(UINT milliseconds) {
    return skin_ ? skin_->TimeMan().SetControlTimer(this, milliseconds) : 0;
}

void AControlBase::KillTimer() {
    if (skin_) skin_->TimeMan().KillControlTimer(this);
}

void AControlBase::ForgetTimers() {
    if (skin_) skin_->TimeMan().ForgetControl(this);
}

// Clamps first, so 300 becomes 255; the draws-nothing flag is cleared so the control is drawn
// again with the new alpha.
void AControlBase::ApplyAlpha(int alpha) {
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    if (alpha == common_.alpha) return;
    common_.alpha = alpha;
    empty_ = 0;
    PrepareBuffers();
    InvalidateSelf();
}
