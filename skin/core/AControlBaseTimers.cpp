// The control's timers and alpha through the skin's time manager.
#include "skin/core/AControlBase.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/core/XXSkin.h"

int AControlBase::SetTimer(UINT milliseconds) {
    return skin ? skin->TimeMan().SetControlTimer(this, milliseconds) : 0;
}

void AControlBase::KillTimer() {
    if (skin) skin->TimeMan().KillControlTimer(this);
}

void AControlBase::ForgetTimers() {
    if (skin) skin->TimeMan().ForgetControl(this);
}

void AControlBase::ApplyAlpha(int alpha) {
    if (alpha < 0) alpha = 0;
    if (alpha > 255) alpha = 255;
    if (alpha == common.alpha) return;
    common.alpha = alpha;
    empty = 0;
    PrepareBuffers();
    InvalidateSelf();
}
