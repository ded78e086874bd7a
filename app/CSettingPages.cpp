/*
 * Implements the four settings pages on the CSettingSubDlg base. Each page fills its controls from
 * the Setting record in OnInit, translates its texts again in RefreshTexts (also on DPI and theme
 * changes) and copies its controls back into the record in SaveToSetting, which the dialog calls
 * only on OK, so nothing is written while the user edits. The general page opens folder, file and
 * editor pickers through AppSeams. The hotkey page is driven by one table that pairs controls with
 * record members. The language page lists the .lang files and builds a padded list of translators
 * once, then reuses it.
 */
#include "app/CSettingPages.h"

#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/EditorList.h"
#include "app/Setting.h"
#include "app/resource.h"
#include "foundation/XFileUtil.h"
#include "foundation/XIniFile.h"
#include "foundation/XLangTable.h"
#include "foundation/XPathUtil.h"
#include "foundation/XShellUtil.h"
#include "foundation/XStrTok.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cwchar>

// ---- General page ----

CSettingGeneralDlg::CSettingGeneralDlg()
    : CSettingSubDlg(IDD_SETTING_GENERAL, CMD_SETTINGTAB_GENERAL, L"CMD_SETTINGTAB_GENERAL") {}

void CSettingGeneralDlg::RefreshTexts() {
    // Besides translating, this refills the two path edits from the record every time it runs,
    // which includes DPI and theme changes.
    TranslateAndBold({IDC_STATIC_FORMAT, IDC_STATIC_TARGET_PATH, IDC_STATIC_EDITOR, IDC_STATIC_GENERAL});
    const Setting& s = GetSetting();
    ::SetDlgItemTextW(hwnd(), IDC_EDIT_TARGET_PATH, s.sTargetPath.c_str());
    ::SetDlgItemTextW(hwnd(), IDC_EDIT_EDITOR, s.sEditorPathName.c_str());
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void CSettingGeneralDlg::OnInit() {
    const Setting& s = GetSetting();
    // Format 2 is PNG, 1 is JPG and any other value is Auto; Auto saves back as 0, so a stored 5
    // becomes 0 after OK.
    Check(IDC_RADIO_FORMAT_PNG, s.format == 2);
    Check(IDC_RADIO_FORMAT_JPG, s.format == 1);
    Check(IDC_RADIO_FORMAT_AUTO, s.format != 1 && s.format != 2);
    Check(IDC_CHK_QUANT_PNG, s.bPngQuant);
    Check(IDC_CHK_ALWAYS_ON_TOP, s.bAlwaysOnTop);
    Check(IDC_CHK_DO_UPDATE_CHECK, s.bCheckUpdate);
    Check(IDC_CHK_CAPTURE_CURSOR, s.bCaptureCursor);
    Check(IDC_CHK_ESC_EXIT, s.bEscExit);
    Check(IDC_CHK_MOVE_TO_TRAY_WHEN_EXIT, s.bMoveToTrayWhenExit);
    Check(IDC_CHK_STARTUP_PROGRAM, s.bAutoStart);
}

void CSettingGeneralDlg::SaveToSetting() {
    Setting& s = GetSetting();
    s.format = IsChecked(IDC_RADIO_FORMAT_PNG) ? 2 : IsChecked(IDC_RADIO_FORMAT_JPG) ? 1 : 0;
    s.bPngQuant = IsChecked(IDC_CHK_QUANT_PNG);
    // The buffer is the text length plus one for the terminator, so a path of any length is read
    // whole.
    const int targetLength = ::GetWindowTextLengthW(::GetDlgItem(hwnd(), IDC_EDIT_TARGET_PATH));
    s.sTargetPath = ItemText(IDC_EDIT_TARGET_PATH, static_cast<size_t>(targetLength) + 1);
    const int editorLength = ::GetWindowTextLengthW(::GetDlgItem(hwnd(), IDC_EDIT_EDITOR));
    s.sEditorPathName = ItemText(IDC_EDIT_EDITOR, static_cast<size_t>(editorLength) + 1);
    s.bAlwaysOnTop = IsChecked(IDC_CHK_ALWAYS_ON_TOP);
    s.bCheckUpdate = IsChecked(IDC_CHK_DO_UPDATE_CHECK);
    s.bCaptureCursor = IsChecked(IDC_CHK_CAPTURE_CURSOR);
    s.bEscExit = IsChecked(IDC_CHK_ESC_EXIT);
    s.bMoveToTrayWhenExit = IsChecked(IDC_CHK_MOVE_TO_TRAY_WHEN_EXIT);
    s.bAutoStart = IsChecked(IDC_CHK_STARTUP_PROGRAM);
}

void CSettingGeneralDlg::OnCommand(UINT id, UINT code) {
    // Only button clicks matter; edit notifications such as EN_CHANGE are ignored.
    if (code != BN_CLICKED) return;
    if (id == IDC_BTN_SET_TARGET_PATH) BrowseTargetFolder();
    else if (id == IDC_BTN_SET_EDITOR) ChooseExecutable();
    else if (id == IDC_BTN_SET_EDITOR_FAST) ShowPresetMenu();
}

std::wstring CSettingGeneralDlg::BrowseStartFolder(const std::wstring& text) {
    // Takes at most three GetParentFolder steps until the text names an existing folder; if none
    // does, the last result is still returned.
    std::wstring folder = text;
    for (int i = 0; i < 3 && !IsDirectory(folder); ++i) folder = GetParentFolder(folder);
    return folder;
}

void CSettingGeneralDlg::BrowseTargetFolder() {
    // At most 1023 characters of the edit are read as the start folder.
    const std::wstring start = BrowseStartFolder(ItemText(IDC_EDIT_TARGET_PATH, 1024));
    const wchar_t* title = GetLangTable().GetText(L"TEXT_SELECT_TARGET_PATH", L"TEXT");
    // An empty result, as when the user cancels, leaves the edit unchanged.
    const std::wstring chosen = AppSeams().browseForFolder(hwnd(), start, title ? title : L"");
    if (!chosen.empty()) ::SetDlgItemTextW(hwnd(), IDC_EDIT_TARGET_PATH, chosen.c_str());
}

void CSettingGeneralDlg::ChooseExecutable() {
    const std::wstring path = AppSeams().chooseExecutable(hwnd());
    if (!path.empty()) ::SetDlgItemTextW(hwnd(), IDC_EDIT_EDITOR, path.c_str());
}

void CSettingGeneralDlg::ShowPresetMenu() {
    const EditorList editors = FindInstalledEditors();
    // No menu appears when no editor is found.
    if (editors.empty()) return;
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    for (size_t i = 0; i < editors.size(); ++i)
        ::AppendMenuW(menu, MF_STRING, 100 + i, editors[i].name.c_str());
    RECT r{};
    ::GetWindowRect(::GetDlgItem(hwnd(), IDC_BTN_SET_EDITOR_FAST), &r);
    const UINT id = AppSeams().trackMenu(menu, r.left, r.bottom, hwnd());
    // id >= 100 is tested first so the unsigned id - 100 cannot wrap. Example: with three editors
    // the items are 100 to 102, and id 101 puts editors[1].target into the edit.
    if (id >= 100 && id - 100 < editors.size())
        ::SetDlgItemTextW(hwnd(), IDC_EDIT_EDITOR, editors[id - 100].target.c_str());
    ::DestroyMenu(menu);
}

// ---- Hotkey page ----

namespace {

// Each row ties a hotkey control to the Setting member it is loaded from and saved to, so loading,
// enabling and saving all walk the same seven rows.
struct HotkeyRow {
    int control;
    int32_t Setting::*member;
};
constexpr HotkeyRow kHotkeyRows[] = {
    {IDC_HK_CAPTURE, &Setting::shortcutScreenShot}, {IDC_HK_CLIPBOARD, &Setting::shortcutClipboard},
    {IDC_HK_EDITOR, &Setting::shortcutEditor},      {IDC_HK_FIND, &Setting::shortcutFind},
    {IDC_HK_SEL_CAP, &Setting::shortcutRectangle},  {IDC_HK_PRINT, &Setting::shortcutPrint},
    {IDC_HK_SHOW, &Setting::shortcutShow},
};

}  // namespace

CSettingShortcutDlg::CSettingShortcutDlg()
    : CSettingSubDlg(IDD_SETTING_SHORTCUT, CMD_SETTINGTAB_SHORTCUT, L"CMD_SETTINGTAB_SHORTCUT") {}

void CSettingShortcutDlg::RefreshTexts() {
    TranslateAndBold({IDC_STATIC_SHORTCUT});
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void CSettingShortcutDlg::OnInit() {
    const Setting& s = GetSetting();
    Check(IDC_CHK_ENABLE_SHORTCUT, s.bEnableShortcut);
    for (const HotkeyRow& row : kHotkeyRows)
        ::SendDlgItemMessageW(hwnd(), row.control, HKM_SETHOTKEY, static_cast<WPARAM>(s.*row.member), 0);
    Check(IDC_CHK_ALARM_REG_SHORTCUT_FAIL, s.bAlarmRegShortcutFail);
    // The hotkey controls start disabled when shortcuts are off; the checkbox stays enabled so
    // they can be turned on again.
    EnableHotkeyControls(s.bEnableShortcut != 0);
}

void CSettingShortcutDlg::EnableHotkeyControls(bool enable) {
    for (const HotkeyRow& row : kHotkeyRows) ::EnableWindow(::GetDlgItem(hwnd(), row.control), enable);
}

void CSettingShortcutDlg::OnCommand(UINT id, UINT code) {
    if (code == BN_CLICKED && id == IDC_CHK_ENABLE_SHORTCUT) EnableHotkeyControls(IsChecked(IDC_CHK_ENABLE_SHORTCUT));
}

void CSettingShortcutDlg::SaveToSetting() {
    Setting& s = GetSetting();
    s.bEnableShortcut = IsChecked(IDC_CHK_ENABLE_SHORTCUT);
    // Values are saved even while the controls are disabled. HKM_GETHOTKEY gives the key in the
    // low byte and the modifiers in the next byte, and the mask keeps only that word.
    for (const HotkeyRow& row : kHotkeyRows)
        s.*row.member =
            static_cast<int32_t>(::SendDlgItemMessageW(hwnd(), row.control, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
    s.bAlarmRegShortcutFail = IsChecked(IDC_CHK_ALARM_REG_SHORTCUT_FAIL);
}

// ---- Miscellaneous page ----

CSettingETCDlg::CSettingETCDlg() : CSettingSubDlg(IDD_SETTING_ETC, CMD_SETTINGTAB_ETC, L"CMD_SETTINGTAB_ETC") {}

void CSettingETCDlg::RefreshTexts() {
    TranslateAndBold({IDC_STATIC_ETC, IDC_STATIC_SEL_CAP_OPERATION, IDC_STATIC_HDR_MODE});
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void CSettingETCDlg::OnInit() {
    const Setting& s = GetSetting();
    ::SetDlgItemTextW(hwnd(), IDC_EDIT_JPEG_QUALITY, std::to_wstring(s.jpegQuality).c_str());
    Check(IDC_CHK_COPY2CLIPBOARD_WHEN_CAPTURE, s.bCap2ClipboardAlways);
    Check(IDC_CHK_CAPTURE_WHEN_FIND, s.bCaptureWhenFind);
    // The three radios need consecutive ids from IDC_RADIO_SELCAP_0. An action outside 0..2 checks
    // none, and SaveToSetting then keeps the stored action.
    if (s.selCapAction >= 0 && s.selCapAction <= 2) Check(IDC_RADIO_SELCAP_0 + s.selCapAction, true);
    Check(IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON, s.dxgiCaptureWhenHDROn);
    Check(IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON, s.saveHDRImageWhenHDROn);
    // Format 3 checks JXR and 4 checks AVIF; any other value checks neither and is kept on save.
    if (s.hdrCaptureFormat == 3) Check(IDC_RADIO_HDR_FORMAT_JXR, true);
    if (s.hdrCaptureFormat == 4) Check(IDC_RADIO_HDR_FORMAT_AVIF, true);
    // The save box is enabled only when the stored DXGI option is 1, and the format radios only
    // when the save box is checked as well.
    const bool saveEnabled = s.dxgiCaptureWhenHDROn == 1;
    const bool formatsEnabled = saveEnabled && IsChecked(IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON);
    ::EnableWindow(::GetDlgItem(hwnd(), IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON), saveEnabled);
    ::EnableWindow(::GetDlgItem(hwnd(), IDC_RADIO_HDR_FORMAT_AVIF), formatsEnabled);
    ::EnableWindow(::GetDlgItem(hwnd(), IDC_RADIO_HDR_FORMAT_JXR), formatsEnabled);
}

// Same rule as in OnInit, but read from the boxes as they stand now.
void CSettingETCDlg::UpdateHdrEnabling() {
    const bool dxgi = IsChecked(IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON);
    const bool save = IsChecked(IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON);
    ::EnableWindow(::GetDlgItem(hwnd(), IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON), dxgi);
    ::EnableWindow(::GetDlgItem(hwnd(), IDC_RADIO_HDR_FORMAT_AVIF), dxgi && save);
    ::EnableWindow(::GetDlgItem(hwnd(), IDC_RADIO_HDR_FORMAT_JXR), dxgi && save);
}

void CSettingETCDlg::OnCommand(UINT id, UINT code) {
    if (code != BN_CLICKED) return;
    if (id == IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON) {
        UpdateHdrEnabling();
    } else if (id == IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON) {
        // The save box can be clicked only while it is enabled, and only a checked DXGI box
        // enables it, so here the radios follow the save box alone.
        const bool save = IsChecked(IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON);
        ::EnableWindow(::GetDlgItem(hwnd(), IDC_RADIO_HDR_FORMAT_AVIF), save);
        ::EnableWindow(::GetDlgItem(hwnd(), IDC_RADIO_HDR_FORMAT_JXR), save);
    }
}

int CSettingETCDlg::ClampQuality(const std::wstring& text) {
    long long q = 0;
    const wchar_t* p = text.c_str();
    wchar_t* end = nullptr;
    // wcstoll skips leading spaces and stops at the first non-digit, so "75%" gives 75; for "abc"
    // end stays at p and the value becomes 0.
    q = std::wcstoll(p, &end, 10);
    if (end == p) q = 0;
    // Values of 0 or less become 1 and values above 100 become 100; a number too large for wcstoll
    // comes back as LLONG_MAX or LLONG_MIN and is clamped the same way.
    if (q <= 0) return 1;
    return q > 100 ? 100 : static_cast<int>(q);
}

void CSettingETCDlg::SaveToSetting() {
    Setting& s = GetSetting();
    // At most 63 characters are read, enough for any number in range.
    s.jpegQuality = ClampQuality(ItemText(IDC_EDIT_JPEG_QUALITY, 64));
    s.bCap2ClipboardAlways = IsChecked(IDC_CHK_COPY2CLIPBOARD_WHEN_CAPTURE);
    s.bCaptureWhenFind = IsChecked(IDC_CHK_CAPTURE_WHEN_FIND);
    // When none of the three is checked, selCapAction keeps its stored value.
    for (int i = 0; i < 3; ++i)
        if (IsChecked(IDC_RADIO_SELCAP_0 + i)) s.selCapAction = i;
    s.dxgiCaptureWhenHDROn = IsChecked(IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON);
    s.saveHDRImageWhenHDROn = IsChecked(IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON);
    // When neither radio is checked, hdrCaptureFormat stays as stored.
    if (IsChecked(IDC_RADIO_HDR_FORMAT_JXR)) s.hdrCaptureFormat = 3;
    else if (IsChecked(IDC_RADIO_HDR_FORMAT_AVIF)) s.hdrCaptureFormat = 4;
}

// ---- Language page ----

namespace {

LRESULT CALLBACK TranslatorsEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    // Esc and Enter typed in the translator edit are also posted to the page as WM_KEYDOWN, and
    // still go on to the edit's own handling.
    if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN))
        ::PostMessageW(::GetParent(edit), WM_KEYDOWN, wParam, 0);
    // The subclass removes itself at WM_NCDESTROY, using the id it was installed with.
    if (msg == WM_NCDESTROY) ::RemoveWindowSubclass(edit, TranslatorsEditProc, id);
    return ::DefSubclassProc(edit, msg, wParam, lParam);
}

}  // namespace

CSettingLanguageDlg::CSettingLanguageDlg()
    : CSettingSubDlg(IDD_SETTING_LANGUAGE, CMD_SETTINGTAB_LANGUAGE, L"CMD_SETTINGTAB_LANGUAGE") {}

void CSettingLanguageDlg::OnInit() {
    // The list is loaded first because ShowTranslators builds its text from languages_; the
    // RefreshTexts that ran before OnInit found the list empty and only set an empty text.
    LoadLanguageList();
    ShowTranslators();
    // Id 1 is the id that TranslatorsEditProc removes itself with.
    if (HWND edit = ::GetDlgItem(hwnd(), IDC_EDIT_LANGUAGE)) ::SetWindowSubclass(edit, TranslatorsEditProc, 1, 0);
}

void CSettingLanguageDlg::RefreshTexts() {
    TranslateAndBold({IDC_STATIC_LANGUAGE});
    ShowTranslators();
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

void CSettingLanguageDlg::LoadLanguageList() {
    HWND combo = ::GetDlgItem(hwnd(), IDC_COMBO_LANGUAGE);
    std::vector<std::wstring> files;
    FindFiles(AppFolder() + L"langs\\*.lang", files);
    const std::wstring& current = GetSetting().language;
    bool selected = false;
    for (const std::wstring& path : files) {
        XIniFile ini;
        // Language files are read as UTF-8.
        ini.SetCodePage(CP_UTF8);
        if (!ini.LoadFile(path.c_str())) continue;
        LangListItem item;
        item.sName = GetFileTitleOf(path.c_str());
        item.sLangName = ini.GetString(L"GENERAL", L"LANG_NAME");
        item.sTranslators = ini.GetString(L"GENERAL", L"TRANSLATORS");
        // A file that cannot be read or has no LANG_NAME is left out of both the combo box and
        // languages_.
        if (item.sLangName.empty()) continue;
        // Items go into the combo box and into languages_ together, one for one; SaveToSetting
        // takes the combo selection as an index into languages_.
        const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.sLangName.c_str()));
        // The current language is matched against the file title, ignoring case.
        if (_wcsicmp(item.sName.c_str(), current.c_str()) == 0) {
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            selected = true;
        }
        languages_.push_back(std::move(item));
    }
    // Without a match, "English" is selected (CB_SELECTSTRING matches a prefix and ignores case);
    // failing that, the first item.
    if (!selected && ::SendMessageW(combo, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(L"English")) == CB_ERR)
        ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void CSettingLanguageDlg::PadToWidth(std::wstring& text, wchar_t pad, bool front, int width,
                                     const std::function<int(const wchar_t*)>& measure, int maxChars) {
    // Adds one pad character at a time until the measured width reaches `width` or maxChars were
    // added. Example: text 240 pixels wide, width 300 and dots 4 pixels wide give 15 dots,
    // reaching 300.
    int current = measure(text.c_str());
    for (int added = 0; current < width && added < maxChars; ++added) {
        if (front) text.insert(text.begin(), pad);
        else text.push_back(pad);
        const int next = measure(text.c_str());
        if (next <= current) break;  // the padding adds no width: it never would
        current = next;
    }
}

void CSettingLanguageDlg::ShowTranslators() {
    HWND edit = ::GetDlgItem(hwnd(), IDC_EDIT_LANGUAGE);
    // Built once: translators_ is filled only while it is empty and languages_ is not, and later
    // calls just show the cached text.
    if (translators_.empty() && !languages_.empty()) {
        // A memory DC compatible with the screen, with the edit's font selected, measures text as
        // the edit will draw it; the screen DC is released at once because only the compatible DC
        // is used.
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0)));
        auto measure = [dc](const wchar_t* t) { return AppSeams().measureText(dc, t); };
        const bool rtl = GetLangTable().IsRightToLeft();
        for (const LangListItem& item : languages_) {
            if (item.sTranslators.empty()) continue;
            std::wstring list = item.sTranslators;
            // "[br]" in TRANSLATORS marks a line break; the list is then split at each newline.
            for (size_t pos = 0; (pos = list.find(L"[br]", pos)) != std::wstring::npos;) list.replace(pos, 4, L"\n");
            XStrTok tok(list.c_str(), L'\n');
            bool first = true;
            for (const wchar_t* piece = tok.Current(); piece; piece = tok.Next(), first = false) {
                if (!rtl) {
                    // Left to right: a language's first line starts with its name and file title,
                    // padded with dots to 300 pixels; later lines are padded with spaces to the
                    // same width, so the translators' names line up in one column.
                    std::wstring head = first ? L"\r\n  " + item.sLangName + L" (" + item.sName + L") ..." : L"\r\n";
                    PadToWidth(head, first ? L'.' : L' ', false, 300, measure);
                    translators_ += head + L" " + piece;
                } else {
                    // Right to left: the padding goes in front of the translator's name, and the
                    // language heading is added only after padding, so just the name part is
                    // measured against 300.
                    std::wstring body = std::wstring(L" ") + piece;
                    PadToWidth(body, first ? L'.' : L' ', true, 300, measure);
                    if (first) body = item.sLangName + L" (" + item.sName + L") ..." + body;
                    translators_ += L"\r\n" + body;
                }
            }
        }
        ::SelectObject(dc, oldFont);
        ::DeleteDC(dc);
    }
    ::SetWindowTextW(edit, translators_.c_str());
}

void CSettingLanguageDlg::SaveToSetting() {
    HWND combo = ::GetDlgItem(hwnd(), IDC_COMBO_LANGUAGE);
    if (!combo) return;
    const LRESULT sel = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // No selection, or an index past the loaded languages, changes nothing.
    if (sel == CB_ERR || sel < 0 || static_cast<size_t>(sel) >= languages_.size()) return;
    const LangListItem& item = languages_[static_cast<size_t>(sel)];
    Setting& s = GetSetting();
    // The language changes only when the name differs, ignoring case, and its file loads; the main
    // window must then be rebuilt. A file that fails to load keeps the old language.
    if (_wcsicmp(item.sName.c_str(), s.language.c_str()) != 0 && LoadLanguageFile(item.sName + L".lang")) {
        s.language = item.sName;
        bRecreateMainWnd = 1;
    }
}
