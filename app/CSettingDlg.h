#pragma once
// The settings dialog: a borderless frame drawn by the tab skin
// "skin_setting_tab.xml" with four pages (general, hotkeys, miscellaneous,
// language) placed in the skin's page area, one shown at a time. It edits
// the one Setting record in place: OK stores what the pages show, Cancel
// stores nothing. Only one dialog is open across all running instances (a
// named mutex), and while it is open no instance holds its global hotkeys.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CWebViewHost.h"
#include "foundation/XWndBase.h"

class XXSkin;
class XStatic;

// Set when the user confirms Reset, and when the language changed or the
// settings were reset; never stored. The tray window clears both after it
// handled the dialog's result.
extern int bResetRequested;
extern int bRecreateMainWnd;

// The page base: a modeless child dialog from its own resource.
class CSettingSubDlg {
public:
    CSettingSubDlg(UINT dialogId, UINT tabCommandId, const wchar_t* tabCommandName);
    virtual ~CSettingSubDlg();
    CSettingSubDlg(const CSettingSubDlg&) = delete;
    CSettingSubDlg& operator=(const CSettingSubDlg&) = delete;

    HWND Create(HWND parent);
    HWND hwnd() const { return hwnd_; }
    UINT dialogId() const { return dialogId_; }
    UINT tabCommandId() const { return tabCommandId_; }
    const wchar_t* tabCommandName() const { return tabCommandName_; }
    HBRUSH background() const { return brush_; }
    // Replaces the background brush by a solid one of the colour.
    void SetBackgroundColour(COLORREF colour);

    // Re-applies the language, bolds the headings, refreshes own texts.
    virtual void RefreshTexts() = 0;
    // Copies the controls into the settings record.
    virtual void SaveToSetting() = 0;

protected:
    // Fills the controls from the record (after RefreshTexts).
    virtual void OnInit() {}
    // BN_CLICKED and other commands of the page's controls.
    virtual void OnCommand(UINT id, UINT code) {}
    virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return FALSE; }
    // The common part: translate, bold the headings; then invalidate.
    void TranslateAndBold(std::initializer_list<int> headings);
    bool IsChecked(int id) const { return ::IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }
    void Check(int id, bool on) { ::CheckDlgButton(hwnd_, id, on ? BST_CHECKED : BST_UNCHECKED); }
    std::wstring ItemText(int id, size_t max = 4096) const;

    DialogLook look_;

private:
    static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    UINT dialogId_;
    UINT tabCommandId_;
    const wchar_t* tabCommandName_;
    HBRUSH brush_ = nullptr;
};

class CSettingDlg : public XModalDialog {
public:
    explicit CSettingDlg(HWND* ownerSlot);
    ~CSettingDlg() override;

    // True when the main window must be rebuilt (reset or new language).
    bool DoModal(HWND trayWindow);

    // The dialog id of the page shown last (the general page at start); the
    // next dialog opens on it.
    static UINT LastPage() { return lastPage_; }
    // The mutex name for a language: the product name in that language.
    static std::wstring MutexName(const std::wstring& language);

    const std::vector<std::shared_ptr<CSettingSubDlg>>& pages() const { return pages_; }
    XXSkin* skin() const { return skin_.get(); }
    XStatic* pageArea() const { return pageArea_; }
    HWND shownPage() const { return shownPage_; }

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CSettingDlgTestPeer;

    void OnInitDialog();
    bool InitSkin();
    void SelectPage(UINT key);
    void OnCommand(UINT id);
    void PlacePages();

    HWND* ownerSlot_;
    std::vector<std::shared_ptr<CSettingSubDlg>> pages_;
    XStatic* pageArea_ = nullptr;
    HWND shownPage_ = nullptr;
    std::unique_ptr<XXSkin> skin_;
    HANDLE mutex_ = nullptr;
    static UINT lastPage_;
};

// EnumWindows callback: asks every instance's tray window to release its
// global hotkeys. Always continues.
BOOL CALLBACK ReleaseAllHotkeysProc(HWND window, LPARAM);
