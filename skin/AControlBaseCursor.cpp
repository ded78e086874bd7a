// The control base's "Cursor" attribute.
#include "skin/AControlBase.h"

void AControlBase::ReadCursor(const std::wstring&) {
    // Cursor files come with the skin file source.
}
