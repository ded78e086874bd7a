#pragma once
// The four pages of the settings dialog.
#include "app/CSettingDlg.h"


class CSettingGeneralDlg : public CSettingSubDlg {
public:
    CSettingGeneralDlg();
    void RefreshTexts() override;
    void SaveToSetting() override;
    void BrowseTargetFolder();
    // The folder the browser starts at: the text, replaced by its parent up
    // to three times while it is no existing folder.
    static std::wstring BrowseStartFolder(const std::wstring& text);

protected:
    void OnInit() override;
    void OnCommand(UINT id, UINT code) override;

private:
    void ChooseExecutable();
    void ShowPresetMenu();
};

class CSettingShortcutDlg : public CSettingSubDlg {
public:
    CSettingShortcutDlg();
    void RefreshTexts() override;
    void SaveToSetting() override;
    void EnableHotkeyControls(bool enable);

protected:
    void OnInit() override;
    void OnCommand(UINT id, UINT code) override;
};

class CSettingETCDlg : public CSettingSubDlg {
public:
    CSettingETCDlg();
    void RefreshTexts() override;
    void SaveToSetting() override;
    // The stored JPEG quality of the field's text: 1..100.
    static int ClampQuality(const std::wstring& text);

protected:
    void OnInit() override;
    void OnCommand(UINT id, UINT code) override;

private:
    void UpdateHdrEnabling();
};

struct LangListItem {
    std::wstring sName;        // file title: what `language` stores
    std::wstring sLangName;    // LANG_NAME, shown in the list
    std::wstring sTranslators;
};

class CSettingLanguageDlg : public CSettingSubDlg {
public:
    CSettingLanguageDlg();
    void RefreshTexts() override;
    void SaveToSetting() override;
    void LoadLanguageList();
    void ShowTranslators();
    const std::vector<LangListItem>& languages() const { return languages_; }
    const std::wstring& translatorsText() const { return translators_; }

    // Appends padding to `head` (or puts it in front when `front`) until the
    // measured width reaches `width`; stops when a character adds no width and
    // after at most `maxChars` characters.
    static void PadToWidth(std::wstring& text, wchar_t pad, bool front, int width,
                           const std::function<int(const wchar_t*)>& measure, int maxChars = 512);

protected:
    void OnInit() override;

private:
    std::vector<LangListItem> languages_;
    std::wstring translators_;
};
