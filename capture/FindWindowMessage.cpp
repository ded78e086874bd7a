/*
 * Registers the finder's message on first call and returns its id.
 */
#include "capture/FindWindowMessage.h"

UINT GetFindWindowClickedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"WM_FINDWINDOW_CLICKED");
    return message;
}
