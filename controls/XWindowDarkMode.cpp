// The dark combo boxes of a dark-mode skin: the colour record and the list
// colours that the subclasser answers for them.
#include "controls/XWindow.h"

int XSkinControlSubClasser::Install(HWND parent, HWND window) {
    XSkinControlSubClasser* subclasser = Obtain(parent);
    if (!subclasser) return 0;
    subclasser->listColors_ = true;
    auto record = std::make_unique<XControlColors>();
    record->kind = 1;
    record->window = window;
    record->text = 0xFFFFFF;
    record->background = 0x202020;
    record->disabledBackground = record->readOnlyText = record->readOnlyBackground = 0;
    record->brush = ::CreateSolidBrush(0);
    record->disabledBrush = ::CreateSolidBrush(0);
    record->readOnlyBrush = ::CreateSolidBrush(0);
    subclasser->records_[window] = std::move(record);
    return 1;
}
