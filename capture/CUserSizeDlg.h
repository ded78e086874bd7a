#pragma once
// The user-size dialog (resource 141): a width and a height typed or spun,
// each 8 to 5000. Every change is posted at once to the owner as
// WM_COMMAND(CMD_SETSIZE_FRAME, width | height << 16) so that it can preview
// the size; the owner applies width and height only after IDOK.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "foundation/XWndBase.h"

class CUserSizeDlg : public XModalDialog {
public:
    static constexpr int kMinSide = 8;
    static constexpr int kMaxSide = 5000;

    // `owner` receives the previews and owns the dialog.
    explicit CUserSizeDlg(HWND owner) : owner_(owner) {}

    // Runs the dialog with the initial size packed as width | height << 16.
    // IDOK, IDCANCEL, or -1 when the dialog cannot be made.
    INT_PTR DoModal(LPARAM initialSize);

    int32_t width = 0;
    int32_t height = 0;

    static LPARAM PackSize(int32_t w, int32_t h) {
        return static_cast<LPARAM>((static_cast<uint32_t>(w) & 0xFFFF) | ((static_cast<uint32_t>(h) & 0xFFFF) << 16));
    }

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    INT_PTR OnInitDialog();
    void OnOk();
    void OnEditChange(int id);
    void OnDeltaPos(const NMUPDOWN& change);
    void Translate();
    void CenterOnOwner();
    void PostPreview();
    // False, with the edit set to the nearest allowed value and selected,
    // when its text is not a whole number of 8 to 5000.
    bool ReadSide(int editId, int32_t& side);

    HWND owner_ = nullptr;
    LPARAM initialSize_ = 0;
};
