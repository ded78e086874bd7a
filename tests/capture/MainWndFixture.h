/*
 * FakeMainWnd is a popup whose window rectangle doubles as the capture area, and it hosts the
 * pickers the way the main window does. The window finder lives in `finder`. The registered
 * find-window message goes to OnFindWindowClicked, which either takes the finder's rectangle into
 * captureArea or drops the finder. SelectionCapture freezes the virtual screen with GdiCapture,
 * runs CSelectionDlg modally and crops the normalised selection. ShowUserSizeDialog creates a
 * preview frame that CMD_SETSIZE_FRAME commands resize while sizes are recorded. The two dialog
 * pointers are non-null only while their DoModal runs.
 */
#pragma once
// What the pickers need of the main capture window, as the tests' stand-in:
// starting and ending the window finder, the magnifier's timer, region
// selection on a frozen screen and the user-size dialog with its previews.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CFindWnd.h"
#include "capture/CFrameWnd.h"
#include "capture/CMagnifyWnd.h"
#include "capture/CSelectionDlg.h"
#include "capture/CUserSizeDlg.h"
#include "capture/CaptureResource.h"
#include "capture/CapturedImage.h"
#include "capture/FindWindowMessage.h"
#include "capture/GdiCapture.h"
#include "foundation/XWndBase.h"
#include "foundation/XOwners.h"
#include "tests/support/TimerScript.h"

namespace nftest {

class FakeMainWnd : public XWndBase {
public:
    // The timer ID shared by StartMagnifier, the WM_TIMER case and the WM_NCMOUSELEAVE case.
    enum : UINT_PTR { kMagnifierTimer = 16 };

    // The finder is reset before DestroyWnd, so its windows, created with this window's handle, go
    // first.
    ~FakeMainWnd() override {
        finder.reset();
        DestroyWnd();
    }

    // A visible popup whose window rectangle is the capture area.
    bool Create(const RECT& area) {
        // captureArea is set even when registration or creation then fails.
        captureArea = area;
        if (!RegisterWndClass(L"NfTestMainWnd", static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)),
                              ::LoadCursorW(nullptr, IDC_ARROW)))
            return false;
        return CreateWnd(WS_EX_TOOLWINDOW, L"NfTestMainWnd", L"main", WS_POPUP | WS_VISIBLE, area, nullptr) !=
               nullptr;
    }

    // ---- window finder ----
    void StartFinder() {
        // A second call while a finder is running acts as a pick: it takes the finder's rectangle
        // and ends it.
        if (finder) {
            ApplyFoundWindow();
            return;
        }
        uia::IUIAutomation* automation = nullptr;
        // On failure the pointer is reset to null, and StartFinderWith is called with null.
        if (FAILED(::CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                      uia::IID_IUIAutomation, reinterpret_cast<void**>(&automation))))
            automation = nullptr;
        StartFinderWith(automation);
    }
    void StartFinderWith(uia::IUIAutomation* automation) {
        finder = std::make_unique<CFindWnd>(hwnd(), automation);
        // On a failed Create the finder is dropped, so a non-null finder always has its window.
        if (!finder->Create()) {
            finder.reset();
            return;
        }
        finder->FollowMouse();
        // This must follow Create, because it needs the finder's window handle.
        finder->sub().Create(finder->hwnd());
    }
    void ApplyFoundWindow() {
        if (!finder) return;
        ::GetWindowRect(finder->hwnd(), &captureArea);
        finder.reset();
    }
    void OnFindWindowClicked(WPARAM wParam) {
        results.push_back(wParam);
        // Every result is recorded first. Any result other than FINDWINDOW_PICKED discards the
        // finder and leaves captureArea unchanged.
        if (wParam == FINDWINDOW_PICKED)
            ApplyFoundWindow();
        else
            finder.reset();
    }

    // ---- magnifier ----
    bool CreateMagnifier(const std::wstring& frame, const std::wstring& mask) {
        magnifier.smooth = 0;
        magnifier.zoom = 5;
        return magnifier.Create(hwnd(), frame, mask, L"");
    }
    // A 20 ms timer. Each tick shows the magnifier in HandleMessage until WM_NCMOUSELEAVE kills
    // the timer.
    void StartMagnifier() { ::SetTimer(hwnd(), kMagnifierTimer, 20, nullptr); }

    // ---- region selection ----
    // IDOK with the normalised selection cropped from the frozen screen.
    INT_PTR SelectionCapture(XBitmap& cropped, RECT& selected) {
        const RECT screen = VirtualScreenRect();
        CapturedImage image;
        GdiCapture capture;
        // Returns -1 without showing the dialog when the screen cannot be captured.
        if (capture.Capture(screen, image) != CAPTURE_OK) return -1;
        // Keeps the shared bitmap alive after `image`, a local, goes away.
        frozen = image.sdr;
        CSelectionDlg dlg(image.sdr.get(), screen, ::LoadCursorW(nullptr, IDC_CROSS));
        selectionDialog = &dlg;
        const INT_PTR result = dlg.DoModal(::GetActiveWindow());
        selectionDialog = nullptr;
        if (result != IDOK) return result;
        const RECT& s = dlg.selection();
        // Normalises a drag in any direction. From (50, 40) to (10, 20) it gives {10, 20, 50, 40},
        // with w 40 and h 20.
        selected = {std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                    std::max(s.top, s.bottom)};
        const int w = selected.right - selected.left, h = selected.bottom - selected.top;
        // An empty selection or a failed Create leaves `cropped` untouched, yet IDOK is still
        // returned.
        if (w > 0 && h > 0 && cropped.Create(w, h, 32))
            image.sdr->DrawTo(cropped, 0, 0, selected.left, selected.top, w, h, false);
        return result;
    }

    // ---- user size ----
    INT_PTR ShowUserSizeDialog() {
        // The preview exists only for the dialog's lifetime, so CMD_SETSIZE_FRAME sent during
        // DoModal has a window to move.
        preview = std::make_unique<CFrameWnd>();
        preview->Create(hwnd());
        CUserSizeDlg dlg(hwnd());
        userSizeDialog = &dlg;
        const int w = captureArea.right - captureArea.left, h = captureArea.bottom - captureArea.top;
        // The dialog starts from the current capture area's size, packed by PackSize.
        const INT_PTR result = dlg.DoModal(CUserSizeDlg::PackSize(w, h));
        userSizeDialog = nullptr;
        if (result == IDOK) {
            // On IDOK the area keeps its top-left corner and takes the dialog's size, and the
            // window is moved to match.
            captureArea.right = captureArea.left + dlg.width;
            captureArea.bottom = captureArea.top + dlg.height;
            ::MoveWindow(hwnd(), captureArea.left, captureArea.top, dlg.width, dlg.height, TRUE);
            userInputSize = {dlg.width, dlg.height};
        }
        preview.reset();
        return result;
    }

    RECT captureArea{};
    std::unique_ptr<CFindWnd> finder;
    std::vector<WPARAM> results;            // every "WM_FINDWINDOW_CLICKED" received
    CMagnifyWnd magnifier;
    std::shared_ptr<XBitmap> frozen;
    CSelectionDlg* selectionDialog = nullptr;
    std::unique_ptr<CFrameWnd> preview;
    CUserSizeDlg* userSizeDialog = nullptr;
    std::vector<SIZE> previews;             // every CMD_SETSIZE_FRAME received
    RECT previewRect{};                     // the preview outline after the last one
    SIZE userInputSize{};

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // Checked before the switch, because the message ID is a function result rather than a
        // constant.
        if (msg == GetFindWindowClickedMessage()) {
            OnFindWindowClicked(wParam);
            return 0;
        }
        switch (msg) {
        case WM_COMMAND:
            if (LOWORD(wParam) == CMD_SETSIZE_FRAME) {
                // lParam packs the width in the low word and the height in the high word. For
                // example, 0x00C80140 gives 320 x 200.
                OnSetSizeFrame(LOWORD(lParam), HIWORD(lParam));
                return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == kMagnifierTimer) {
                magnifier.Show();
                return 0;
            }
            break;
        case WM_NCMOUSELEAVE:
            ::KillTimer(hwnd(), kMagnifierTimer);
            magnifier.FadeOut();
            return 0;
        }
        return DefaultHandling(msg, wParam, lParam);
    }

private:
    // Every size is recorded, even with no preview. The preview stays at the area's top-left
    // corner, and previewRect is read back from the window, so it shows the size actually applied.
    void OnSetSizeFrame(int w, int h) {
        previews.push_back({w, h});
        if (preview && preview->hwnd()) {
            ::MoveWindow(preview->hwnd(), captureArea.left, captureArea.top, w, h, TRUE);
            ::GetWindowRect(preview->hwnd(), &previewRect);
        }
    }
};

}  // namespace nftest
