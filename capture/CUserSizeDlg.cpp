/*
 * Runs a modal dialog for a width and a height with spin controls. The initial size arrives
 * packed, width in the low word and height in the high word. Each edit change or spin step posts
 * CMD_SETSIZE_FRAME with the packed size to the owner as a live preview. OK checks both sides
 * against kMinSide..kMaxSide and ends the dialog only when both pass.
 */
#include "capture/CUserSizeDlg.h"
#include "foundation/XSysUtil.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "capture/CaptureResource.h"
#include "foundation/XLangTable.h"

// The up-down class is registered before the dialog that uses it is created.
INT_PTR CUserSizeDlg::DoModal(LPARAM initialSize) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    initialSize_ = initialSize;
    return RunModal(IDD_USER_SIZE, owner_);
}

void CUserSizeDlg::Translate() { GetLangTable().TranslateDialog(hwnd(), IDD_USER_SIZE); }

void CUserSizeDlg::CenterOnOwner() { CenterWindowOnOwner(hwnd(), ::GetWindow(hwnd(), GW_OWNER)); }

INT_PTR CUserSizeDlg::OnInitDialog() {
    CenterOnOwner();
    Translate();
    // An initialSize of 0x00F00140 gives width 320 and height 240.
    width = LOWORD(initialSize_);
    height = HIWORD(initialSize_);
    ::SetDlgItemInt(hwnd(), IDC_USER_SIZE_WIDTH, static_cast<UINT>(width), TRUE);
    ::SetDlgItemInt(hwnd(), IDC_USER_SIZE_HEIGHT, static_cast<UINT>(height), TRUE);
    ::SendDlgItemMessageW(hwnd(), IDC_USER_SIZE_WIDTH_SPIN, UDM_SETRANGE32, kMinSide, kMaxSide);
    ::SendDlgItemMessageW(hwnd(), IDC_USER_SIZE_HEIGHT_SPIN, UDM_SETRANGE32, kMinSide, kMaxSide);
    return TRUE;
}

// SetDlgItemInt raises EN_CHANGE, so OnEditChange stores the corrected value and the preview shows
// it too. Focus then moves to the edit, its text is selected and a warning beep plays. For
// example, a value typed below kMinSide comes back as kMinSide.
bool CUserSizeDlg::ReadSide(int editId, int32_t& side) {
    BOOL ok = FALSE;
    const int value = static_cast<int>(::GetDlgItemInt(hwnd(), editId, &ok, TRUE));
    if (ok && value >= kMinSide && value <= kMaxSide) {
        side = value;
        return true;
    }
    // An empty or unreadable edit comes back as the smallest size, a number
    // outside the range as the nearest end of it.
    const int nearest = ok ? std::clamp(value, kMinSide, kMaxSide) : kMinSide;
    ::SetDlgItemInt(hwnd(), editId, static_cast<UINT>(nearest), TRUE);
    HWND edit = ::GetDlgItem(hwnd(), editId);
    ::SendMessageW(hwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::MessageBeep(MB_ICONWARNING);
    return false;
}

void CUserSizeDlg::OnOk() {
    int32_t w = width, h = height;
    // A size the capture area cannot take keeps the dialog open with the
    // corrected value shown.
    if (!ReadSide(IDC_USER_SIZE_WIDTH, w) || !ReadSide(IDC_USER_SIZE_HEIGHT, h)) return;
    width = w;
    height = h;
    ::EndDialog(hwnd(), IDOK);
}

void CUserSizeDlg::PostPreview() {
    if (owner_) ::PostMessageW(owner_, WM_COMMAND, CMD_SETSIZE_FRAME, PackSize(width, height));
}

void CUserSizeDlg::OnEditChange(int id) {
    wchar_t text[32] = {};
    ::GetDlgItemTextW(hwnd(), id, text, static_cast<int>(std::size(text)));
    // _wtoi gives 0 for empty or non-numeric text. The preview gets the typed value as it stands,
    // and only OK applies the range.
    const int32_t value = static_cast<int32_t>(_wtoi(text));
    (id == IDC_USER_SIZE_WIDTH ? width : height) = value;
    PostPreview();
}

void CUserSizeDlg::OnDeltaPos(const NMUPDOWN& change) {
    // The spin control stops at the ends of its range; so does the preview.
    const int32_t value = std::clamp(change.iPos + change.iDelta, kMinSide, kMaxSide);
    (change.hdr.idFrom == IDC_USER_SIZE_WIDTH_SPIN ? width : height) = value;
    PostPreview();
}

INT_PTR CUserSizeDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            OnOk();
            return TRUE;
        }
        if (id == IDCANCEL) {
            ::EndDialog(hwnd(), IDCANCEL);
            return TRUE;
        }
        if (code == EN_CHANGE && (id == IDC_USER_SIZE_WIDTH || id == IDC_USER_SIZE_HEIGHT)) {
            OnEditChange(id);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UDN_DELTAPOS &&
            (header->idFrom == IDC_USER_SIZE_WIDTH_SPIN || header->idFrom == IDC_USER_SIZE_HEIGHT_SPIN)) {
            OnDeltaPos(*reinterpret_cast<const NMUPDOWN*>(lParam));
            // A zero result lets the spin control take the new position.
            SetResult(0);  // let the spin control go on
            return TRUE;
        }
        return FALSE;
    }
    case WM_DPICHANGED:
        Translate();
        // FALSE lets default handling go on after the texts are set again.
        return FALSE;
    default:
        return FALSE;
    }
}
