// The control base's "Cursor" attribute.
#include "skin/AControlBase.h"
#include "skin/XSkinCursor.h"
#include "skin/XSkinFileMan.h"
#include "skin/XXSkin.h"

void AControlBase::ReadCursor(const std::wstring& value) {
    DestroyCursor();
    // A system cursor name loads without a file source; only cursors made
    // from skin files are the control's to destroy.
    if (HCURSOR shared = ParseCursor(value.c_str(), nullptr)) {
        common.cursor = shared;
        return;
    }
    XSkinFileMan* files = skin ? skin->FileMan().get() : nullptr;
    if (!files) return;
    common.cursor = ParseCursor(value.c_str(), files);
    ownsCursor = common.cursor ? 1 : 0;
}
