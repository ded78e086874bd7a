/*
 * Runs the settings dialog and the base class of its pages. CSettingDlg::DoModal tries the named
 * mutex without waiting, has every instance drop its hotkeys, then runs the modal frame. On
 * WM_INITDIALOG the tab skin is loaded, its page area is found, and each CSettingSubDlg is created
 * as a child dialog sized to that area, one shown per tab. Each page's messages go through the
 * static DlgProc to HandleMessage, which paints the area's colour and hands commands to the page's
 * virtual hooks. On OK every page copies its controls into the Setting record, which DoModal then
 * saves, first resetting it when Reset was confirmed.
 */
#include "app/CSettingDlg.h"

#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/CSettingPages.h"
#include "app/CTrayWnd.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "controls/XStatic.h"
#include "foundation/XDpiApi.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "foundation/XMessageBox.h"
#include "foundation/XSysUtil.h"
#include "foundation/XWinVersion.h"
#include "skin/core/XXSkin.h"

#include <commctrl.h>

int bResetRequested = 0;
int bRecreateMainWnd = 0;

UINT CSettingDlg::lastPage_ = IDD_SETTING_GENERAL;

namespace {

// Centres `window` over `over` when that is visible and not minimised, else
// over the work area of the nearest monitor; kept inside that work area.
void CentreWindow(HWND window, HWND over) {
    RECT r{};
    ::GetWindowRect(window, &r);
    MONITORINFO mi{sizeof(mi)};
    ::GetMonitorInfoW(::MonitorFromWindow(over ? over : window, MONITOR_DEFAULTTONEAREST), &mi);
    RECT base = mi.rcWork;
    // The work area stays the base when `over` is null, hidden or minimised, though the monitor is
    // still the one nearest `over`.
    if (over && ::IsWindowVisible(over) && !::IsIconic(over)) ::GetWindowRect(over, &base);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Example: a base 1920 wide from 0 and a window 800 wide give x = 0 + (1920 - 800) / 2 = 560.
    int x = base.left + (base.right - base.left - w) / 2;
    int y = base.top + (base.bottom - base.top - h) / 2;
    // Top-level windows are clamped into the work area; when the window is wider than the area,
    // the max puts its left edge on the area's left edge.
    if (!(::GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
        x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
        y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - h));
    } else if (HWND parent = ::GetParent(window)) {
        POINT p{x, y};
        ::ScreenToClient(parent, &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A colour is dark only when each of the three channels is below 0x80, so RGB(0x80, 0, 0) is not
// dark.
bool IsDarkColour(COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; }

// A static's colour value as a COLORREF: negative values name system colours.
COLORREF StaticColour(const XStatic* area) {
    // A null static counts as -1, which gives white.
    const int32_t c = area ? area->Colour() : -1;
    if (c == -1) return RGB(255, 255, 255);
    // Any other negative value is a negated system colour index, so GetSysColor receives -c.
    if (c < 0) return ::GetSysColor(-c);
    return static_cast<COLORREF>(c);
}

void AskForRoundCorners(HWND window) {
    uint32_t build = 0;
    // Only Windows 11 with a build of 22000 or later goes on; the call is skipped elsewhere.
    if (xwin::GetWindowsVersion(&build) < xwin::WinVer11 || build < 22000) return;
    using SetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    // The library is loaded once per process through the static local, and the function is looked
    // up by name, so a system without it just skips the request.
    static HMODULE dwm = LoadSystemLibrary(L"dwmapi.dll");
    auto set = dwm ? reinterpret_cast<SetAttributeFn>(::GetProcAddress(dwm, "DwmSetWindowAttribute")) : nullptr;
    if (!set) return;
    const DWORD kCornerPreference = 33, kRound = 2;
    set(window, kCornerPreference, &kRound, sizeof(kRound));
}

}  // namespace

// ---- CSettingSubDlg ----

CSettingSubDlg::CSettingSubDlg(UINT dialogId, UINT tabCommandId, const wchar_t* tabCommandName)
    : dialogId_(dialogId), tabCommandId_(tabCommandId), tabCommandName_(tabCommandName) {
    // Starts white; InitSkin later sets it to the page area's colour through SetBackgroundColour.
    brush_ = ::CreateSolidBrush(RGB(255, 255, 255));
}

CSettingSubDlg::~CSettingSubDlg() {
    // DWLP_USER is cleared first so that messages sent during DestroyWindow find no object in
    // DlgProc: the derived page is already gone by the time this base destructor runs.
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        ::DestroyWindow(hwnd_);
    }
    if (brush_) ::DeleteObject(brush_);
}

HWND CSettingSubDlg::Create(HWND parent) {
    return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogId_), parent, DlgProc,
                                reinterpret_cast<LPARAM>(this));
}

void CSettingSubDlg::SetBackgroundColour(COLORREF colour) {
    // The new brush is created before the old one is deleted, so brush_ never holds a deleted
    // brush.
    HBRUSH old = brush_;
    brush_ = ::CreateSolidBrush(colour);
    if (old) ::DeleteObject(old);
}

std::wstring CSettingSubDlg::ItemText(int id, size_t max) const {
    // The buffer holds `max` characters including the terminator. GetDlgItemTextW returns the
    // count copied without the terminator, and the resize drops the unused tail: max 64 and the
    // text "80" give a string of length 2.
    std::wstring text(max, L'\0');
    const UINT n = ::GetDlgItemTextW(hwnd_, id, text.data(), static_cast<int>(max));
    text.resize(n);
    return text;
}

void CSettingSubDlg::TranslateAndBold(std::initializer_list<int> headings) {
    GetLangTable().TranslateDialog(hwnd_, dialogId_);
    for (int id : headings)
        if (HWND control = ::GetDlgItem(hwnd_, id)) look_.MakeBold(control);
}

INT_PTR CALLBACK CSettingSubDlg::DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find DWLP_USER still 0 and
    // get FALSE; WM_INITDIALOG brings the page pointer from Create's lParam.
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CSettingSubDlg*>(lParam);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    }
    auto* self = reinterpret_cast<CSettingSubDlg*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) return FALSE;
    const INT_PTR result = self->HandleMessage(msg, wParam, lParam);
    // hwnd_ is cleared after the last message, so hwnd() reports no window and PlacePages would
    // create the page again.
    if (msg == WM_NCDESTROY) self->hwnd_ = nullptr;
    return result;
}

INT_PTR CSettingSubDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        // Centring happens first; PlacePages then moves the page into the page area once Create
        // returns.
        CentreWindow(hwnd_, ::GetParent(hwnd_));
        // RefreshTexts runs before OnInit, so a page's OnInit finds its controls already
        // translated.
        RefreshTexts();
        OnInit();
        return TRUE;
    case WM_ERASEBKGND: {
        RECT r{};
        ::GetClientRect(hwnd_, &r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, brush_);
        ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // Static controls get the page brush and a transparent text background, so they take on
        // the page colour.
        return reinterpret_cast<INT_PTR>(brush_);
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return OnMessage(msg, wParam, lParam);
    }
}

// ---- CSettingDlg ----

std::wstring CSettingDlg::MutexName(const std::wstring& language) {
    // The comparison ignores case; Korean gets its own name and every other language the same one,
    // so instances running in those other languages share one mutex.
    return _wcsicmp(language.c_str(), L"korean") == 0 ? L"\xB2D8\xBE0C\xB77C\xD3EC\xCEE4\xC2A4" : L"Nimbrafocus";
}

CSettingDlg::CSettingDlg(HWND* ownerSlot) : ownerSlot_(ownerSlot) {
    // The hotkey control class used by the shortcut page is registered here, before any page is
    // created.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    // This order is the order in which PlacePages creates the pages, SelectPage walks them and OK
    // saves them.
    pages_.push_back(std::make_shared<CSettingGeneralDlg>());
    pages_.push_back(std::make_shared<CSettingShortcutDlg>());
    pages_.push_back(std::make_shared<CSettingETCDlg>());
    pages_.push_back(std::make_shared<CSettingLanguageDlg>());
    skin_ = std::make_unique<XXSkin>();
    // Created without taking ownership; DoModal takes it. A null handle makes DoModal return false
    // at once.
    mutex_ = ::CreateMutexW(nullptr, FALSE, MutexName(GetSetting().language).c_str());
}

CSettingDlg::~CSettingDlg() {
    if (mutex_) ::CloseHandle(mutex_);
    // Pages, and their windows with them, are destroyed before the skin is unloaded.
    pages_.clear();
    if (skin_) skin_->Unload(true);
}

BOOL CALLBACK ReleaseAllHotkeysProc(HWND window, LPARAM) {
    if (IsTrayWindow(window)) ::PostMessageW(window, WM_COMMAND, CMD_HOTKEY, 0);
    return TRUE;
}

bool CSettingDlg::DoModal(HWND trayWindow) {
    if (!mutex_) return false;
    // With a zero timeout, a second dialog in this or another instance gets WAIT_TIMEOUT and
    // returns false instead of waiting.
    const DWORD wait = ::WaitForSingleObject(mutex_, 0);
    // An abandoned mutex is owned by this call, so it is released at once and no dialog opens.
    if (wait == WAIT_ABANDONED) {
        ::ReleaseMutex(mutex_);
        return false;
    }
    if (wait != WAIT_OBJECT_0) return false;

    // This instance's hotkeys are dropped directly, then every tray window is asked by message;
    // this instance registers its own again on either result.
    RegisterHotkeys(false, trayWindow);
    ::EnumWindows(ReleaseAllHotkeysProc, 0);
    const INT_PTR result = RunModal(IDD_SETTING, ::GetActiveWindow());
    ::ReleaseMutex(mutex_);

    if (result == IDOK) {
        Setting& s = GetSetting();
        // On the reset path CMD_SETTING_INIT ended the dialog as IDOK without any page's
        // SaveToSetting, so the record gets its defaults and the default language file is loaded
        // before saving.
        if (bResetRequested) {
            s.SetDefault(1);
            bRecreateMainWnd = 1;
            LoadLanguageFile(s.language + L".lang");
        }
        s.Save();
        RegisterHotkeys(true, trayWindow);
        // Example: a language change alone leaves bResetRequested at 0 and bRecreateMainWnd at 1
        // from the language page, so this returns true.
        return bResetRequested || bRecreateMainWnd;
    }
    RegisterHotkeys(true, trayWindow);
    return false;
}

void CSettingDlg::OnInitDialog() {
    // Centred over the owner window; the owner slot then gives the caller the open dialog's
    // handle.
    CentreWindow(hwnd(), ::GetWindow(hwnd(), GW_OWNER));
    if (ownerSlot_) *ownerSlot_ = hwnd();
    ::SetWindowLongPtrW(hwnd(), GWL_STYLE, WS_POPUP);
    AskForRoundCorners(hwnd());
    if (!InitSkin()) {
        // Without the tab skin there is no page area and no OK button: say so
        // and end as Cancel (nothing is stored).
        const std::wstring text = GetLangTable().GetTextWithArg(L"TEXT_SKIN_OPEN_ERROR", L"skin_setting_tab.xml");
        ::MessageBoxW(hwnd(), text.c_str(), GetProductName().c_str(), MB_OK);
        ::EndDialog(hwnd(), IDCANCEL);
        return;
    }
    // Pages are placed in the page area that InitSkin found, so they are created only after it
    // succeeds.
    PlacePages();
    // Opens on the page shown last by any earlier dialog in this process.
    SelectPage(lastPage_);
}

void CSettingDlg::PlacePages() {
    RECT area = pageArea_->Rect();
    for (const auto& page : pages_) {
        // A page is created only once; later calls only move it. A page whose Create fails is left
        // out.
        HWND w = page->hwnd() ? page->hwnd() : page->Create(hwnd());
        if (w)
            ::MoveWindow(w, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    }
}

bool CSettingDlg::InitSkin() {
    // Also runs on DPI and theme changes, so it unloads the old skin and clears pageArea_ first;
    // on either failure below pageArea_ stays null.
    GetLangTable().TranslateDialog(hwnd(), IDD_SETTING);
    const int dpi = GetWindowDpi(hwnd());
    pageArea_ = nullptr;
    skin_->Unload(false);
    XSkinIdMap& ids = skin_->Ids();
    // The skin names its controls; these calls tie each name to the command id that WM_COMMAND
    // will carry, one per page tab.
    ids.SetId(L"CMD_SETTING_INIT", CMD_SETTING_INIT);
    for (const auto& page : pages_) ids.SetId(page->tabCommandName(), page->tabCommandId());
    ids.SetId(L"STATIC_DLG_AREA", STATIC_DLG_AREA);

    XSkinCreateParam params;
    params.SetDefaults();
    params.dpi = static_cast<uint32_t>(dpi);
    params.customFrame = 1;
    params.dropShadow = 1;
    const std::wstring folder = AppFolder() + L"Skin";
    // A Skin folder beside the program is preferred to Skin.zip.
    const std::wstring source = IsDirectory(folder) ? folder : AppFolder() + L"Skin.zip";
    if (!skin_->LoadFromFileMan(::GetModuleHandleW(nullptr), hwnd(), source.c_str(), L"skin_setting_tab.xml",
                                nullptr, params))
        return false;
    skin_->OnHostSize();
    // dynamic_cast gives null when no STATIC_DLG_AREA control is found or it is not a static, and
    // that counts as failure.
    pageArea_ = dynamic_cast<XStatic*>(ids.FindControl(STATIC_DLG_AREA));
    if (!pageArea_) return false;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Only a dark button face that differs from the area's colour makes the area take the face
    // colour, redraw and invalidate; a light face keeps the skin's colour.
    if (IsDarkColour(face) && face != StaticColour(pageArea_)) {
        pageArea_->SetColour(static_cast<int32_t>(face));
        pageArea_->Render(0);
        skin_->Invalidate(pageArea_->Rect());
    }
    const COLORREF colour = StaticColour(pageArea_);
    // Every page paints with the area's final colour, so the pages blend into it.
    for (const auto& page : pages_) page->SetBackgroundColour(colour);
    return true;
}

void CSettingDlg::SelectPage(UINT key) {
    for (const auto& page : pages_) {
        // With no skin loaded there are no tabs to set, but pages are still shown or hidden.
        AControlBase* tab = skin_->IsLoaded() ? skin_->Ids().FindControl(page->tabCommandId()) : nullptr;
        const bool shown = page->dialogId() == key;
        if (page->hwnd()) ::ShowWindow(page->hwnd(), shown ? SW_SHOW : SW_HIDE);
        if (tab) tab->SetState(shown ? 1 : 0);
        // When no page has dialog id `key`, every page is hidden and shownPage_ keeps its old
        // value, while lastPage_ still becomes `key`.
        if (shown) shownPage_ = page->hwnd();
    }
    lastPage_ = key;
    ::SetFocus(hwnd());
}

void CSettingDlg::OnCommand(UINT id) {
    switch (id) {
    case IDOK:
        // Each page copies its controls into the record in page order; DoModal saves the record
        // after the dialog ends.
        for (const auto& page : pages_) page->SaveToSetting();
        ::EndDialog(hwnd(), IDOK);
        return;
    case IDCANCEL: ::EndDialog(hwnd(), IDCANCEL); return;
    case CMD_SETTING_INIT: {
        const wchar_t* text = GetLangTable().GetText(L"TEXT_ASK_INIT_SETTING", L"TEXT");
        // The caption is the product name in the current language, from MutexName.
        const std::wstring caption = MutexName(GetSetting().language);
        const int answer = AppSeams().messageBox(hwnd(), text, caption.c_str(), MB_YESNO);
        if (answer == IDYES) {
            // No page is saved on this path: DoModal sees the flag and replaces the whole record
            // with defaults.
            bResetRequested = 1;
            ::EndDialog(hwnd(), IDOK);
        }
        return;
    }
    default:
        // Any other command is matched against the pages' tab ids; a match shows that page, and
        // anything else is ignored.
        for (const auto& page : pages_)
            if (page->tabCommandId() == id) SelectPage(page->dialogId());
        return;
    }
}

INT_PTR CSettingDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: OnInitDialog(); return TRUE;
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return TRUE;
    case WM_DPICHANGED:
        // The skin is reloaded at the new DPI, SelectPage sets the tab states again and the page
        // texts are refreshed; the pages keep their size and position.
        InitSkin();
        SelectPage(lastPage_);
        for (const auto& page : pages_)
            if (page->hwnd()) page->RefreshTexts();
        return TRUE;
    case WM_SETTINGCHANGE:
        // lParam may be null or a string; only the theme-element notification reloads the skin.
        if (lParam && wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"WindowsThemeElement") == 0) {
            InitSkin();
            for (const auto& page : pages_)
                if (page->hwnd()) page->RefreshTexts();
        }
        return TRUE;
    default: return FALSE;
    }
}
