/*
 * Tests XLangTable, which merges a selected language text, an English fallback text and a
 * resource.h id table, then answers text lookups and rewrites dialogs and menus. The fixture loads
 * kGerman over kEnglish with the resource.h the test dialogs and menu were compiled with. Tests
 * needing other texts call LoadFromMemory again on the same table, replacing that state. Dialogs
 * are matched to sections through names from resource.h, so an unlisted dialog keeps its texts.
 * The font tests rely on LoadDialogFont running before HasDialogFont or CreateDialogFont. The
 * closing test covers the XStrTok splitter.
 */
#include "foundation/XLangTable.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/XDpiApi.h"
#include "foundation/XOwners.h"
#include "foundation/XStrTok.h"
#include "tests/support/TestSupport.h"

namespace {

// Resource ids of the test dialogs and menu; kUnlistedDialog has no name in resource.h.
constexpr UINT kDialog = 100;
constexpr UINT kUnlistedDialog = 101;
constexpr UINT kMenu = 200;

// A view over the string's bytes without copying, valid only while s lives.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

const std::string kEnglish =
    "[GENERAL]\n"
    "LANG_NAME=English\n"
    "[TEXT]\n"
    "TEXT_ONLY_ENGLISH=from English\n"
    "TEXT_EMPTY_IN_SELECTED=English fills in\n"
    "TEXT_COUNTDOWN=${num1} seconds, ${num1}!\n"
    "[MENU]\n"
    "CMD_EXIT=E&xit[tab]Alt+F4\n"
    "[DIALOG]\n"
    "IDOK=OK\n"
    "IDCANCEL=Cancel\n";

// Starts with a UTF-8 mark and a comment line, so both must be skipped before the first header.
// "\\n" in the source is a literal backslash-n that lookups expand. IDC_AFTER_STOP and _IDC_HIDDEN
// carry texts that must not reach their controls.
const std::string kGerman =
    "\xEF\xBB\xBF"
    "; comment\n"
    "[GENERAL]\n"
    "LANG_NAME=Deutsch\n"
    "[TEXT]\n"
    "TEXT_HELLO=Hallo\\nWelt\\r!\n"
    "TEXT_EMPTY_IN_SELECTED=\n"
    "TEXT_BR=a[br]b\n"
    "TEXT_SAVED=Gespeichert: ${str1} (${str1})\n"
    "TEXT_APP=${APPNAME} ${APPVERSION}\n"
    "[SKIN]\n"
    "$SKIN_KEY=Haut\n"
    "PLAIN_NAME=ohne Dollar\n"
    "[MENU]\n"
    "CMD_FILE=&Datei\n"
    "CMD_CAPTURE=&Aufnehmen\\tStrg+C\n"
    "CMD_MORE=Mehr\n"
    "[DIALOG]\n"
    "IDCANCEL=Abbrechen\n"
    "[IDD_TRANSLATE]\n"
    "IDD_TRANSLATE=\xC3\x9C" "bersetzt\n"
    "IDC_LABEL=Beschriftung\n"
    "IDC_CHECK=Pr\xC3\xBC" "fen\n"
    "IDC_ALIAS_B=Zweiter Name\n"
    "IDC_AFTER_STOP=should not apply\n"
    "IDC_MULTI=eins[br]zwei\n"
    "_IDC_HIDDEN=should not apply\n";

// The id table that windres compiled the test dialogs with.
std::string ResourceH() {
    // NF_TEST_DATA_DIR belongs to this executable; the support library's
    // TestDataPath is compiled without it.
    std::vector<uint8_t> b = nftest::ReadFileBytes(std::wstring(L"" NF_TEST_DATA_DIR) + L"\\lang\\resource.h");
    // An unreadable file would make every id lookup miss, so it is flagged here.
    EXPECT_FALSE(b.empty());
    return std::string(b.begin(), b.end());
}

std::wstring WindowText(HWND w) {
    // The zeroed buffer gives an empty string when the call fails; texts are cut at 255
    // characters.
    wchar_t buf[256] = {};
    ::GetWindowTextW(w, buf, 256);
    return buf;
}

std::wstring MenuText(HMENU m, int pos) {
    wchar_t buf[256] = {};
    ::GetMenuStringW(m, pos, buf, 256, MF_BYPOSITION);
    return buf;
}

// Converts the child's screen rectangle to dialog client coordinates, so positions can be compared
// before and after mirroring.
RECT ChildRect(HWND dialog, HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (r.left > r.right) std::swap(r.left, r.right);  // mapping into a mirrored window swaps
    return r;
}

// Returning FALSE leaves every message to default dialog handling, so the dialog shows its
// resource texts until translated.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

XWindowOwner OpenDialog(UINT id) {
    // Creates an ownerless modeless dialog from this executable's resources and wraps the handle.
    return XWindowOwner(::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, NoDialogProc, 0));
}

class LangTable : public ::testing::Test {
protected:
    // Every fixture test starts from German over English with the real id table. ASSERT_TRUE
    // aborts the test if loading fails.
    void SetUp() override {
        ASSERT_TRUE(table.LoadFromMemory(Bytes(kGerman), Bytes(kEnglish), Bytes(ResourceH())));
    }
    XLangTable table;
};

TEST(LangTableNotLoaded, EveryLookupSaysSo) {
    XLangTable t;
    // Before any load, every lookup returns the kNotLoadedText sentinel, menu keys included.
    EXPECT_STREQ(t.GetText(L"TEXT_HELLO", L"TEXT"), XLangTable::kNotLoadedText);
    EXPECT_STREQ(t.GetText(L"CMD_X", L"MENU"), XLangTable::kNotLoadedText);
    EXPECT_FALSE(t.LoadFromMemory({}, Bytes("x"), {}));  // neither text gives a document
    EXPECT_FALSE(t.IsLoaded());
    EXPECT_STREQ(t.GetText(L"TEXT_HELLO", L"TEXT"), XLangTable::kNotLoadedText);
}

TEST_F(LangTable, TextsComeFromTheSelectedLanguageThenTheFallback) {
    // An empty selected value falls through to English, and the \n and \r escapes are expanded.
    const struct { const wchar_t* key; const wchar_t* section; const wchar_t* text; } cases[] = {
        {L"TEXT_HELLO", L"TEXT", L"Hallo\nWelt\r!"},
        {L"text_hello", L"text", L"Hallo\nWelt\r!"},  // names ignore case
        {L"TEXT_ONLY_ENGLISH", L"TEXT", L"from English"},
        {L"TEXT_EMPTY_IN_SELECTED", L"TEXT", L"English fills in"},
        {L"TEXT_BR", L"TEXT", L"a[br]b"},  // the main program leaves "[br]" alone
        {L"TEXT_APP", L"TEXT", L"${APPNAME} ${APPVERSION}"},
        {L"TEXT_NOWHERE", L"TEXT", L""},
        {L"SKIN|$SKIN_KEY", L"TEXT", L"Haut"},  // the key names its own section
        {L"$PLAIN_NAME", L"SKIN", L"ohne Dollar"},
        {L"|TEXT_HELLO", L"TEXT", L""},  // a leading "|" names no section
        {L"CMD_FILE", L"MENU", L"&Datei"},
    };
    for (const auto& c : cases) {
        const wchar_t* t = table.GetText(c.key, c.section);
        ASSERT_NE(t, nullptr) << c.key;
        EXPECT_STREQ(t, c.text) << c.key;
    }
    // A key found nowhere gives null for the MENU and CMD sections and for a MENU key named
    // through '|', but an empty string for TEXT.
    EXPECT_EQ(table.GetText(L"CMD_NOWHERE", L"MENU"), nullptr);
    EXPECT_EQ(table.GetText(L"CMD_NOWHERE", L"CMD"), nullptr);
    EXPECT_EQ(table.GetText(L"MENU|CMD_NOWHERE", L"TEXT"), nullptr);
    // Returned texts stay valid while more are looked up.
    const wchar_t* first = table.GetText(L"TEXT_HELLO", L"TEXT");
    // 200 lookups of keys that do not exist; they must neither move nor overwrite the earlier
    // result.
    for (int i = 0; i < 200; ++i) table.GetText(std::to_wstring(i).c_str(), L"TEXT");
    EXPECT_EQ(table.GetText(L"TEXT_HELLO", L"TEXT"), first);
    EXPECT_STREQ(first, L"Hallo\nWelt\r!");
}

TEST_F(LangTable, PlaceholderHelpersAndRightToLeftFlag) {
    // Every ${str1} is replaced, not just the first.
    EXPECT_EQ(table.GetTextWithArg(L"TEXT_SAVED", L"C:\\a.png"), L"Gespeichert: C:\\a.png (C:\\a.png)");
    // TEXT_COUNTDOWN exists only in the English fallback, and both ${num1} get the number.
    EXPECT_EQ(table.GetCountdownText(3), L"3 seconds, 3!");
    EXPECT_FALSE(table.IsRightToLeft());
    XLangTable rtl;
    // An empty fallback and an empty id table are accepted when the selected text alone parses.
    ASSERT_TRUE(rtl.LoadFromMemory(Bytes("[GENERAL]\nIS_RIGHT_TO_LEFT_TEXT=1\n"), {}, {}));
    EXPECT_TRUE(rtl.IsRightToLeft());
}

TEST_F(LangTable, IdTableFollowsResourceH) {
    // Ids map back to names by value; two names sharing 1005 are joined with a comma.
    EXPECT_EQ(table.IdNames(L"1001"), L"IDC_LABEL");
    EXPECT_EQ(table.IdNames(L"1005"), L"IDC_ALIAS_A,IDC_ALIAS_B");
    EXPECT_EQ(table.IdNames(L"1006"), L"");  // after the stop line
    EXPECT_EQ(table.IdNames(L"1008"), L"");  // a name beginning "_"
    // The standard IDOK and IDCANCEL values resolve as well.
    EXPECT_EQ(table.IdNames(L"1"), L"IDOK");
    EXPECT_EQ(table.IdNames(L"2"), L"IDCANCEL");
    // UTF-16 text with a mark and no terminator reads alike.
    std::wstring wide = L"\xFEFF#define IDC_W 77\r\n#define IDC_V 78";
    // wide.size() * 2 again relies on 2-byte wchar_t.
    std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    XLangTable t;
    ASSERT_TRUE(t.LoadFromMemory(Bytes(kEnglish), {}, Bytes(bytes)));
    EXPECT_EQ(t.IdNames(L"77"), L"IDC_W");
    EXPECT_EQ(t.IdNames(L"78"), L"IDC_V");
}

TEST_F(LangTable, TranslatesADialogFromItsSection) {
    XWindowOwner dlg = OpenDialog(kDialog);
    ASSERT_TRUE(dlg);
    table.TranslateDialog(dlg, kDialog);
    // The caption comes from the key that repeats the section's own name.
    EXPECT_EQ(WindowText(dlg), L"\u00DCbersetzt");
    const struct { int id; const wchar_t* text; } cases[] = {
        {1001, L"Beschriftung"},
        {1002, L"Pr\u00FCfen"},
        {1004, L"keep me"},          // no text: kept
        {1005, L"Zweiter Name"},     // the first of its names that has a text
        {1006, L"after stop"},
        {1007, L"eins\r\nzwei"},     // "[br]" breaks lines in dialogs
        {1008, L"hidden"},
        {IDOK, L"OK"},               // from [DIALOG] of the fallback
        {IDCANCEL, L"Abbrechen"},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowText(::GetDlgItem(dlg, c.id)), c.text) << c.id;
    // A left-to-right language leaves the dialog unmirrored.
    EXPECT_FALSE(::GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
}

TEST_F(LangTable, DialogMissingFromResourceHKeepsItsTexts) {
    XWindowOwner dlg = OpenDialog(kUnlistedDialog);
    ASSERT_TRUE(dlg);
    table.TranslateDialog(dlg, kUnlistedDialog);
    EXPECT_EQ(WindowText(dlg), L"unlisted caption");
    EXPECT_EQ(WindowText(::GetDlgItem(dlg, 1001)), L"label");
    EXPECT_EQ(WindowText(::GetDlgItem(dlg, IDOK)), L"OK");
}

TEST_F(LangTable, RightToLeftLanguageMirrorsTheDialogInPlace) {
    std::string rtlText = "[GENERAL]\nIS_RIGHT_TO_LEFT_TEXT=1\n[IDD_TRANSLATE]\nIDC_LABEL=\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n";
    // Reloads the fixture's table with a selected text that sets IS_RIGHT_TO_LEFT_TEXT.
    ASSERT_TRUE(table.LoadFromMemory(Bytes(rtlText), Bytes(kEnglish), Bytes(ResourceH())));
    XWindowOwner dlg = OpenDialog(kDialog);
    ASSERT_TRUE(dlg);
    std::vector<std::pair<HWND, RECT>> before;
    // Child positions are recorded in dialog coordinates before translation, to prove that
    // mirroring does not move them.
    for (HWND c = ::GetWindow(dlg, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) before.push_back({c, ChildRect(dlg, c)});

    table.TranslateDialog(dlg, kDialog);
    EXPECT_TRUE(::GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    for (const auto& [child, rect] : before) {
        RECT now = ChildRect(dlg, child);
        EXPECT_TRUE(EqualRect(&now, &rect)) << ::GetDlgCtrlID(child);
    }
    // Each control class gets its own right-to-left bits: statics get the mirrored layout, and
    // buttons get that plus a left scroll bar. The combo box gets a left scroll bar, and its inner
    // edit gets right alignment with right-to-left reading.
    auto ex = [&](int id) { return ::GetWindowLongPtrW(::GetDlgItem(dlg, id), GWL_EXSTYLE); };
    EXPECT_TRUE(ex(1001) & WS_EX_LAYOUTRTL);                                    // Static
    EXPECT_EQ(ex(1002) & (WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR), WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR);  // Button
    EXPECT_TRUE(ex(1003) & WS_EX_LEFTSCROLLBAR);                                // ComboBox
    HWND edit = ::FindWindowExW(::GetDlgItem(dlg, 1003), nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_RIGHT);
    EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_RTLREADING);
    EXPECT_EQ(WindowText(::GetDlgItem(dlg, 1001)), L"\u05E9\u05DC\u05D5\u05DD");
}

TEST_F(LangTable, MenuItemsAreTranslatedByCommandName) {
    // XMenu takes ownership of the loaded menu handle for the test's lifetime.
    XMenu menu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMenu)));
    ASSERT_TRUE(menu);
    table.TranslateMenu(menu);
    EXPECT_EQ(MenuText(menu, 0), L"&Datei");
    HMENU file = ::GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MenuText(file, 0), L"&Aufnehmen\tStrg+C");
    // Replacing the text keeps the item's command id.
    EXPECT_EQ(::GetMenuItemID(file, 0), 32001u);
    EXPECT_EQ(MenuText(file, 2), L"CMD_UNKNOWN");  // no key: kept
    EXPECT_EQ(MenuText(file, 3), L"Mehr");
    HMENU more = ::GetSubMenu(file, 3);
    ASSERT_NE(more, nullptr);  // the submenu survives the new text
    // CMD_EXIT exists only in the English fallback; its [tab] marker becomes a real tab.
    EXPECT_EQ(MenuText(more, 0), L"E&xit\tAlt+F4");
    EXPECT_EQ(::GetMenuItemID(more, 0), 32003u);
}

TEST_F(LangTable, DialogFontFromTheLanguageIsMadeOncePerDpi) {
    EXPECT_FALSE(table.HasDialogFont());
    // Reloads with a text that holds only the font keys and has no fallback.
    ASSERT_TRUE(table.LoadFromMemory(Bytes("[GENERAL]\nDLG_FONT_NAME=Tahoma\nDLG_FONT_SIZE=9\n"), {}, Bytes(ResourceH())));
    table.LoadDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"DLG_FONT_SIZE");
    ASSERT_TRUE(table.HasDialogFont());
    EXPECT_EQ(table.DialogFontName(), L"Tahoma");
    table.SetFixedDpi(144);
    const XDialogFont* f = table.CreateDialogFont(nullptr);
    ASSERT_NE(f, nullptr);
    // At 144 DPI, 9 points give 9 × 144 / 72 = 18 pixels of character height, stored negative in
    // LOGFONT.
    EXPECT_EQ(f->pixels, 14);
    LOGFONTW lf = {};
    ASSERT_TRUE(::GetObjectW(f->font, sizeof(lf), &lf));
    EXPECT_EQ(lf.lfHeight, -18);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    // A second call at the same DPI returns the same object.
    EXPECT_EQ(table.CreateDialogFont(nullptr), f);

    // Translation hands the font to the controls.
    table.SetFixedDpi(0);
    XWindowOwner dlg = OpenDialog(kDialog);
    table.TranslateDialog(dlg, kDialog);
    const XDialogFont* own = table.CreateDialogFont(dlg);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendDlgItemMessageW(dlg, 1001, WM_GETFONT, 0, 0)), own->font);
}

TEST_F(LangTable, DialogFontNeedsFaceAndSizeAndKnowsTheIconTitleFont) {
    ASSERT_TRUE(table.LoadFromMemory(
        Bytes("[GENERAL]\nNO_SIZE=Arial\nZERO=0\nICON=ICONTITLELOGFONT\nSIZE=10\n"), {}, {}));
    // A face without a size, or a size without a face, leaves the defaults: MS Shell Dlg 2 at 8.
    table.LoadDialogFont(L"GENERAL", L"NO_SIZE", L"MISSING");
    table.LoadDialogFont(L"GENERAL", L"MISSING", L"SIZE");
    EXPECT_FALSE(table.HasDialogFont());
    EXPECT_EQ(table.DialogFontName(), L"MS Shell Dlg 2");
    EXPECT_EQ(table.DialogFontSize(), 8);
    // The value ICONTITLELOGFONT takes its face from the system icon title font at the system DPI,
    // while the size still comes from SIZE.
    table.LoadDialogFont(L"GENERAL", L"ICON", L"SIZE");
    std::wstring face;
    int height = 0;
    GetIconTitleFontForDpi(&face, &height, GetSystemDpi());
    EXPECT_EQ(table.DialogFontName(), face);
    EXPECT_EQ(table.DialogFontSize(), 10);
}

TEST(LangTableFiles, LoadFilesReportsWhatFailed) {
    nftest::TempDir dir;
    const std::wstring lang = dir.file(L"German.lang"), english = dir.file(L"English.lang"),
                       res = dir.file(L"resource.h");
    ASSERT_TRUE(nftest::WriteFileBytes(lang, kGerman));
    ASSERT_TRUE(nftest::WriteFileBytes(english, kEnglish));
    ASSERT_TRUE(nftest::WriteFileBytes(res, ResourceH()));
    const std::wstring missing = dir.file(L"missing.lang");

    XLangTable t;
    // A missing selected file and a missing resource.h both report kLangErrOpen with the system's
    // file-not-found code.
    EXPECT_FALSE(t.LoadFiles(missing.c_str(), english.c_str(), res.c_str()));
    EXPECT_EQ(t.LastError(), XErrorPair(kLangErrOpen, ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(t.LoadFiles(lang.c_str(), english.c_str(), missing.c_str()));
    EXPECT_EQ(t.LastError(), XErrorPair(kLangErrOpen, ERROR_FILE_NOT_FOUND));
    // A missing fallback file also fails, and the table stays unloaded.
    EXPECT_FALSE(t.LoadFiles(lang.c_str(), missing.c_str(), res.c_str()));
    EXPECT_FALSE(t.IsLoaded());

    ASSERT_TRUE(t.LoadFiles(lang.c_str(), english.c_str(), res.c_str()));
    // Success resets LastError to the default pair.
    EXPECT_EQ(t.LastError(), XErrorPair());
    EXPECT_STREQ(t.GetText(L"TEXT_ONLY_ENGLISH", L"TEXT"), L"from English");
    EXPECT_EQ(t.IdNames(L"1002"), L"IDC_CHECK");
    // Without a resource.h the texts still load.
    ASSERT_TRUE(t.LoadFiles(lang.c_str(), english.c_str(), L""));
    EXPECT_STREQ(t.GetText(L"TEXT_HELLO", L"TEXT"), L"Hallo\nWelt\r!");
    // GetLangTable hands out one shared instance.
    EXPECT_EQ(&GetLangTable(), &GetLangTable());
}

TEST(StrTok, PiecesSkipRunsButKeepALeadingEmptyPiece) {
    // Runs of separators collapse and a trailing separator adds nothing, but a separator at the
    // start yields one empty piece. Empty and null text give no pieces.
    const struct { const wchar_t* text; std::vector<std::wstring> pieces; } cases[] = {
        {L"a,b", {L"a", L"b"}},
        {L"a,,b,", {L"a", L"b"}},
        {L",a", {L"", L"a"}},
        {L"single", {L"single"}},
        {L"", {}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        XStrTok tok;
        tok.Init(c.text, L',');
        std::vector<std::wstring> got;
        for (const wchar_t* t = tok.Current(); t; t = tok.Next()) got.push_back(t);
        EXPECT_EQ(got, c.pieces) << (c.text ? c.text : L"(null)");
        // Next keeps returning null once the pieces run out.
        EXPECT_EQ(tok.Next(), nullptr);
    }
}

}  // namespace
