// The control base's "Cursor" attribute.
#include "skin/core/AControlBase.h"
#include "skin/image/XSkinCursor.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/core/XXSkin.h"

void AControlBase::ReadCursor(const std::wstring& value) {
    DestroyCursor();
    // A system cursor name loads without a file source; only cursors made
    // from skin files are the control's to destroy.
    if (HCURSOR shared = ParseCursor(value.c_str(), nullptr)) {
        common_.cursor = shared;
        return;
    }
    XSkinFileMan* files = skin_ ? skin_->FileMan().get() : nullptr;
    if (!files) return;
    common_.cursor = ParseCursor(value.c_str(), files);
    ownsCursor_ = common_.cursor ? 1 : 0;
}

void AControlBase::SetSharedCursor(HCURSOR cursor) {
    DestroyCursor();
    common_.cursor = cursor;
}
