#pragma once
// A plain visible popup that owns the pickers in their own tests. It only
// records what they send their owner: the "WM_FINDWINDOW_CLICKED" results
// and the sizes of CMD_SETSIZE_FRAME. What the program does with them is
// tested on the real main window (tests/app).
#include <windows.h>

#include <vector>

#include "capture/CaptureResource.h"
#include "capture/FindWindowMessage.h"
#include "foundation/XWndBase.h"

namespace nftest {

class OwnerWindow : public XWndBase {
public:
    ~OwnerWindow() override { DestroyWnd(); }

    bool Create(const RECT& r) {
        return RegisterWndClass(L"NfTestOwner", static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)),
                                ::LoadCursorW(nullptr, IDC_ARROW)) &&
               CreateWnd(WS_EX_TOOLWINDOW, L"NfTestOwner", L"owner", WS_POPUP | WS_VISIBLE, r, nullptr) != nullptr;
    }

    std::vector<WPARAM> findResults;  // every "WM_FINDWINDOW_CLICKED" wParam
    std::vector<SIZE> sizeFrames;     // every CMD_SETSIZE_FRAME, unpacked

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == GetFindWindowClickedMessage()) {
            findResults.push_back(wParam);
            return 0;
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == CMD_SETSIZE_FRAME) {
            sizeFrames.push_back({LOWORD(lParam), HIWORD(lParam)});
            return 0;
        }
        return DefaultHandling(msg, wParam, lParam);
    }
};

}  // namespace nftest
