#pragma once
// Set-up helpers over the skin engine's seams (skin/SkinSeams.h).
#include <windows.h>

#include "skin/SkinSeams.h"

namespace skintest {

// Every host invalidation goes to `record` first and then on as before.
inline void RecordInvalidations(SkinSeamsOverride& seams, void (*record)(HWND host, const RECT* rect)) {
    seams->invalidateHost = [record, next = SkinSeams().invalidateHost](HWND host, const RECT* rect) {
        record(host, rect);
        next(host, rect);
    };
}

}  // namespace skintest
