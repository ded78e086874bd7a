#pragma once
// The language table: the user's language file and an English fallback (INI
// documents), with the id table of "resource.h" that maps numeric dialog and
// control ids to their symbolic names. Answers texts by key and section,
// translates dialogs (texts, font, right-to-left layout) and menus, and hands
// out the dialog font. One table per process (GetLangTable); used on the UI
// thread only.
#include <windows.h>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/BuildTraits.h"
#include "foundation/XErrorPair.h"
#include "foundation/XIniFile.h"

// Error codes of the language table.
constexpr uint32_t kLangErrOpen = 0xBAD10000;        // cannot open; system error attached
constexpr uint32_t kLangErrReadLang = 0xBADA0001;    // language file not read whole
constexpr uint32_t kLangErrReadResource = 0xBADA0002;  // resource.h not read whole
constexpr uint32_t kLangErrNoMemory = 0xBADA0003;    // out of memory while parsing

// What the table does to texts besides the "\n" and "\r" escapes. The main
// program keeps the defaults; the setup program sets them before loading.
struct XLangSettings {
    int32_t rightToLeft = 0;        // replaced by the file's IS_RIGHT_TO_LEFT_TEXT on load
    int32_t lineBreakTag = 0;       // "[br]" becomes a line feed
    std::wstring appName;           // replaces "${APPNAME}" when not empty
    std::wstring appVersion;        // replaces "${APPVERSION}" when not empty
    std::wstring fontName = xbuild::kLangDefaultFontName;
    int32_t fontSize = 8;           // points
};

// A dialog font made for one DPI; owned by the table.
struct XDialogFont {
    HFONT font = nullptr;
    int32_t pixels = 0;
};

class XLangTable {
public:
    // The text every lookup gives before a successful load.
    static constexpr const wchar_t* kNotLoadedText = L"Unable to load the language file.";

    XLangTable();
    ~XLangTable();
    XLangTable(const XLangTable&) = delete;
    XLangTable& operator=(const XLangTable&) = delete;

#ifndef NF_SETUP_BUILD
    // Reads the three files (an empty path is skipped) and loads them
    // (XLangTableFiles.cpp). False with LastError() set when a file cannot be
    // opened or read, or when the load fails.
    bool LoadFiles(const wchar_t* langPath, const wchar_t* fallbackPath, const wchar_t* resourcePath);
#else
    // Replaces the settings record as a whole (XLangTableSetup.cpp).
    void SetSettings(const XLangSettings& settings);
    // SetSettings, then LoadFromMemory of the two texts without an id table.
    bool LoadFromMemory(std::span<const uint8_t> lang, std::span<const uint8_t> fallback, const XLangSettings& settings);
#endif
    // LoadFromMemory, turning a lack of memory into kLangErrNoMemory.
    bool Load(std::span<const uint8_t> lang, std::span<const uint8_t> fallback, std::span<const uint8_t> resource);
    // Parses the language and fallback texts and the resource.h text (each
    // bounded by its span; no terminator needed). False when neither language
    // text gives a document.
    bool LoadFromMemory(std::span<const uint8_t> lang, std::span<const uint8_t> fallback, std::span<const uint8_t> resource);
    // Frees the cached texts, empties both documents and the id table.
    void Clear();

    // The finished text of the key in the section (a key "SECTION|KEY" names
    // its own section). A missing key gives an empty text, but null in
    // "MENU" (and, in the main program, "CMD"). Valid until the next load or
    // Clear.
    const wchar_t* GetText(const wchar_t* key, const wchar_t* section);
    // The message text of the key with every "${str1}" replaced by `arg`.
    std::wstring GetTextWithArg(const wchar_t* key, const wchar_t* arg);
    // "TEXT_COUNTDOWN" with every "${num1}" replaced by the number.
    std::wstring GetCountdownText(int number);
    // The text of a control of the dialog being translated, by its id's
    // names in resource.h; empty when there is none.
    std::wstring GetControlText(int controlId);

    // Sets the caption and the direct children's texts from the dialog's
    // section, the dialog font for the window's DPI, and mirrors the dialog
    // for a right-to-left language (children keep their places). Controls
    // without a text keep theirs.
    void TranslateDialog(HWND dialog, UINT dialogId);
    // Replaces every item text that is a key of "MENU" by its text
    // ("\t" and "[tab]" become tabs), recursively into submenus.
    void TranslateMenu(HMENU menu);

    // Takes the dialog font from the selected language's section when the
    // face is not empty and the size not 0; "ICONTITLELOGFONT" stands for the
    // system's icon-title font.
    void LoadDialogFont(const wchar_t* section, const wchar_t* faceKey, const wchar_t* sizeKey);
    // The dialog font for the window's DPI (or the fixed DPI), made once per
    // DPI and kept until exit; null when it cannot be made or no font was set.
    const XDialogFont* CreateDialogFont(HWND window);
    // Deletes every dialog font the table made (shut-down).
    void ReleaseFonts();

    bool IsLoaded() const { return loaded_; }
    bool IsRightToLeft() const { return settings_.rightToLeft != 0; }
    const XErrorPair& LastError() const { return error_; }
    const std::wstring& DialogFontName() const { return settings_.fontName; }
    int32_t DialogFontSize() const { return settings_.fontSize; }
    bool HasDialogFont() const { return fontSet_; }
    // 0 = each window's own DPI.
    void SetFixedDpi(int32_t dpi) { fixedDpi_ = dpi; }
    // The names resource.h gives the value ("A,B" when several), or empty.
    std::wstring IdNames(const std::wstring& value) const;
    const XIniFile& Selected() const { return selected_; }
    const XIniFile& Fallback() const { return fallback_; }

private:
    struct FontRecord {
        XDialogFont font;
        std::wstring face;
        int32_t points = 0;
    };

    std::wstring Finish(std::wstring text, bool dialogBreaks) const;
    std::wstring LookUp(const std::wstring& section, const std::wstring& key) const;
    void ParseResourceText(const std::wstring& text);
    void MirrorChild(HWND child);

    std::unordered_map<std::wstring, std::wstring> ids_;        // value -> "NAME1,NAME2"
    std::unordered_map<std::wstring, std::wstring> textCache_;  // "SECTION|KEY" -> text
    XIniFile selected_{CP_UTF8};
    XIniFile fallback_{CP_UTF8};
    bool loaded_ = false;
    std::wstring dialogSections_;  // names of the dialog being translated
    XLangSettings settings_;
    bool fontSet_ = false;
    int32_t fixedDpi_ = 0;
    std::unordered_map<int32_t, FontRecord> fonts_;  // by DPI
    std::vector<HFONT> retiredFonts_;  // made for an earlier face; may still be in use
    HWND dialog_ = nullptr;
    XErrorPair error_;
};

// The process-wide table, created on first use, destroyed at exit.
XLangTable& GetLangTable();
