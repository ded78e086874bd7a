/*
 * Holds the program's translated texts: a selected-language document, a fallback document, and a
 * map from numeric ids to the #define names read from resource-header text. GetText resolves
 * section and key through the selected document, then the fallback. It finishes the text (escapes,
 * [br], app name and version) and caches it under section|key. TranslateDialog and TranslateMenu
 * use these lookups to retitle controls, captions and menu items and to mirror layouts for
 * right-to-left languages. They also apply a per-DPI dialog font that LoadDialogFont configures
 * and CreateDialogFont builds. GetLangTable returns one shared instance.
 */
#include "foundation/XLangTable.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "foundation/XDpiApi.h"
#include "foundation/XStrTok.h"
#include "foundation/BuildTraits.h"

namespace {

// Longer words in ParseResourceText are cut to this many units.
constexpr size_t kMaxWord = 1023;

void ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to) {
    if (from.empty()) return;
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not expanded again: replacing "a" with "aa" in "a" gives "aa".
    for (size_t p = s.find(from); p != std::wstring::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

bool SameAscii(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// 8-bit or UTF-16 text of a block, bounded by the block and its first 0.
std::wstring DecodeResourceText(std::span<const uint8_t> b) {
    // An odd trailing byte is dropped, and wcsnlen cuts the text at its first 0 unit.
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        size_t units = (b.size() - 2) / 2;
        std::wstring text(units, L'\0');
        if (units) std::memcpy(text.data(), b.data() + 2, units * 2);
        text.resize(wcsnlen(text.c_str(), units));
        return text;
    }
    // Without a mark the system ANSI code page is used, not a caller's code page.
    UINT cp = CP_ACP;
    size_t skip = 0;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        cp = CP_UTF8;
        skip = 3;
    }
    const char* start = reinterpret_cast<const char*>(b.data()) + skip;
    size_t n = strnlen(start, b.size() - skip);
    // Empty text, or text too long for the int length, returns empty, and nothing is parsed.
    if (n == 0 || n > 0x7FFFFFFF) return {};
    int units = ::MultiByteToWideChar(cp, 0, start, static_cast<int>(n), nullptr, 0);
    if (units <= 0) return {};
    std::wstring text(static_cast<size_t>(units), L'\0');
    ::MultiByteToWideChar(cp, 0, start, static_cast<int>(n), text.data(), units);
    return text;
}

std::wstring ClassName(HWND w) {
    // The zeroed buffer makes a failed call yield an empty name, which matches no class in
    // MirrorChild.
    wchar_t buf[256] = {};
    ::GetClassNameW(w, buf, 256);
    return buf;
}

void AddExStyle(HWND w, LONG_PTR bits) {
    ::SetWindowLongPtrW(w, GWL_EXSTYLE, ::GetWindowLongPtrW(w, GWL_EXSTYLE) | bits);
}

}  // namespace

XLangTable& GetLangTable() {
    // Built on the first call and destroyed at program exit, which deletes its fonts.
    static XLangTable table;
    return table;
}

XLangTable::XLangTable() = default;

XLangTable::~XLangTable() { ReleaseFonts(); }

// Deletes both the current per-DPI fonts and the ones CreateDialogFont retired.
void XLangTable::ReleaseFonts() {
    for (auto& [dpi, rec] : fonts_)
        if (rec.font.font) ::DeleteObject(rec.font.font);
    fonts_.clear();
    for (HFONT f : retiredFonts_) ::DeleteObject(f);
    retiredFonts_.clear();
}

// Keeps settings_, fonts and dialog state. loaded_ = false makes GetText answer kNotLoadedText.
void XLangTable::Clear() {
    textCache_.clear();
    selected_.Clear();
    fallback_.Clear();
    ids_.clear();
    loaded_ = false;
}

// Gives the comma-joined names for a numeric id text, or empty.
std::wstring XLangTable::IdNames(const std::wstring& value) const {
    auto it = ids_.find(value);
    return it == ids_.end() ? std::wstring() : it->second;
}

// ---------------------------------------------------------------------------
// Loading

bool XLangTable::Load(std::span<const uint8_t> lang, std::span<const uint8_t> fallback,
                      std::span<const uint8_t> resource) {
    try {
        return LoadFromMemory(lang, fallback, resource);
    } catch (const std::bad_alloc&) {
        // Any allocation failure during loading leaves an empty, unloaded table with the error
        // recorded.
        Clear();
        error_.set(kLangErrNoMemory, 0);
        return false;
    }
}

bool XLangTable::LoadFromMemory(std::span<const uint8_t> lang, std::span<const uint8_t> fallback,
                                std::span<const uint8_t> resource) {
    Clear();
    // An empty span fails its LoadMemory, so either document alone is enough to load.
    bool haveLang = selected_.LoadMemory(lang.data(), lang.size());
    bool haveFallback = fallback_.LoadMemory(fallback.data(), fallback.size());
    if (!haveLang && !haveFallback) return false;
    if (!resource.empty()) ParseResourceText(DecodeResourceText(resource));
    // Set after parsing, so these assignments replace any names the resource text gave for 1 and
    // 2.
    ids_[L"1"] = L"IDOK";
    ids_[L"2"] = L"IDCANCEL";
    // Read only from the selected document; a missing key gives 0, which means left-to-right.
    settings_.rightToLeft = selected_.GetInt(L"GENERAL", L"IS_RIGHT_TO_LEFT_TEXT") != 0 ? 1 : 0;
    loaded_ = true;
    return true;
}

void XLangTable::ParseResourceText(const std::wstring& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Splits on '\r' and '\n' separately, so "\r\n" yields an empty line that is skipped.
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        if (xbuild::kLangIdsEndAtDefaults && line.starts_with(L"// Next default values for new objects")) break;
        std::wstring words[3];
        size_t count = 0, i = 0;
        // Takes at most three whitespace-separated words; the rest of the line is ignored.
        while (count < 3) {
            while (i < line.size() && iswspace(line[i])) ++i;
            if (i >= line.size()) break;
            size_t b = i;
            while (i < line.size() && !iswspace(line[i])) ++i;
            words[count++].assign(line.substr(b, std::min(i - b, kMaxWord)));
        }
        // Keeps "#define NAME VALUE" lines whose name does not start with '_'. For example,
        // "#define IDC_OK_BTN 1001" maps "1001" to "IDC_OK_BTN".
        if (count < 3 || !words[0].starts_with(L"#define") || words[1].starts_with(L"_")) continue;
        auto [it, added] = ids_.try_emplace(words[2], words[1]);
        // A second "#define IDC_B 1001" makes the entry "IDC_OK_BTN,IDC_B", which GetControlText
        // splits again.
        if (!added) it->second += L"," + words[1];
    }
}

// ---------------------------------------------------------------------------
// Texts

std::wstring XLangTable::Finish(std::wstring text, bool dialogBreaks) const {
    // The two-character sequences backslash-n and backslash-r become real line breaks; the search
    // for a backslash skips both passes when there is none.
    if (text.find(L'\\') != std::wstring::npos) {
        ReplaceAll(text, L"\\n", L"\n");
        ReplaceAll(text, L"\\r", L"\r");
    }
    // Dialog texts get "\r\n", which edit controls need. Other texts get "\n" only with
    // lineBreakTag set; otherwise "[br]" stays literal.
    if (dialogBreaks) ReplaceAll(text, L"[br]", L"\r\n");
    else if (settings_.lineBreakTag) ReplaceAll(text, L"[br]", L"\n");
    // A placeholder stays in the text while its setting is empty.
    if (!settings_.appName.empty()) ReplaceAll(text, L"${APPNAME}", settings_.appName);
    if (!settings_.appVersion.empty()) ReplaceAll(text, L"${APPVERSION}", settings_.appVersion);
    return text;
}

// The selected language's text, else the fallback's; empty when neither has one.
std::wstring XLangTable::LookUp(const std::wstring& section, const std::wstring& key) const {
    std::wstring v;
    // An empty value in the selected language counts as missing, so the fallback answers.
    // TryGetString clears v when the key is missing.
    if (selected_.TryGetString(section.c_str(), key.c_str(), &v) && !v.empty()) return v;
    fallback_.TryGetString(section.c_str(), key.c_str(), &v);
    return v;
}

const wchar_t* XLangTable::GetText(const wchar_t* key, const wchar_t* section) {
    if (!loaded_) return kNotLoadedText;
    std::wstring k = key ? key : L"";
    std::wstring sec = section ? section : L"";
    size_t bar = k.find(L'|');
    // A '|' after the first character overrides the section: "TEXT|OK" reads key OK in section
    // TEXT. A leading '|' keeps the whole key.
    if (bar != std::wstring::npos && bar >= 1) {
        sec = k.substr(0, bar);
        k = k.substr(bar + 1);
    }
    std::wstring cacheKey = sec + L"|" + k;
    // Cached by the resolved section and key, so the two call forms share one entry.
    if (auto it = textCache_.find(cacheKey); it != textCache_.end()) return it->second.c_str();

    std::wstring text = LookUp(sec, k);
    // Skins write "$" names; a file may hold the key without its "$".
    if (xbuild::kLangSkinKeys && text.empty() && k.size() > 1 && k[0] == L'$') text = LookUp(sec, k.substr(1));
    // A miss in MENU (or CMD with skin keys) returns null and is not cached, so TranslateMenu
    // leaves the item as it is.
    if (text.empty() && (SameAscii(sec, L"MENU") || (xbuild::kLangSkinKeys && SameAscii(sec, L"CMD")))) return nullptr;
    // Other misses cache an empty string, so later calls skip both lookups.
    auto [it, added] = textCache_.emplace(std::move(cacheKey), Finish(std::move(text), false));
    return it->second.c_str();
}

std::wstring XLangTable::GetTextWithArg(const wchar_t* key, const wchar_t* arg) {
    const wchar_t* t = GetText(key, xbuild::kLangMessageSection);
    std::wstring s = t ? t : L"";
    // A null arg removes the placeholder.
    ReplaceAll(s, L"${str1}", arg ? arg : L"");
    return s;
}

std::wstring XLangTable::GetCountdownText(int number) {
    const wchar_t* t = GetText(L"TEXT_COUNTDOWN", L"TEXT");
    std::wstring s = t ? t : L"";
    ReplaceAll(s, L"${num1}", std::to_wstring(number));
    return s;
}

// Tries each name of the id in order. For each name it searches the dialog's own sections, then
// "DIALOG" only if the dialog id had names. The first non-empty text wins and is finished with
// dialog line breaks.
std::wstring XLangTable::GetControlText(int controlId) {
    std::wstring names = IdNames(std::to_wstring(controlId));
    if (names.empty()) return {};
    XStrTok nameTok(names.c_str(), L',');
    for (const wchar_t* name = nameTok.Current(); name; name = nameTok.Next()) {
        // Skips empty tokens, such as those from ",,".
        if (!*name) continue;
        std::wstring text;
        XStrTok secTok(dialogSections_.c_str(), L',');
        for (const wchar_t* sec = secTok.Current(); sec && text.empty(); sec = secTok.Next())
            if (*sec) text = LookUp(sec, name);
        if (text.empty() && !dialogSections_.empty()) text = LookUp(L"DIALOG", name);
        if (!text.empty()) return Finish(std::move(text), true);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Dialogs and menus

void XLangTable::MirrorChild(HWND child) {
    std::wstring cls = ClassName(child);
    // A combo box keeps the list on its own layout, but its edit child is right-aligned and gets
    // right-to-left reading.
    if (SameAscii(cls, L"ComboBox")) {
        AddExStyle(child, WS_EX_LEFTSCROLLBAR);
        if (HWND edit = ::FindWindowExW(child, nullptr, L"Edit", nullptr)) {
            ::SetWindowLongPtrW(edit, GWL_STYLE, ::GetWindowLongPtrW(edit, GWL_STYLE) | ES_RIGHT);
            AddExStyle(edit, WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR | WS_EX_RTLREADING | WS_EX_RIGHT);
        }
    } else if (SameAscii(cls, L"SysTreeView32") || SameAscii(cls, L"SysTabControl32") || SameAscii(cls, L"Button")) {
        AddExStyle(child, WS_EX_LAYOUTRTL);
        AddExStyle(child, WS_EX_LEFTSCROLLBAR);
    } else if (SameAscii(cls, L"SysListView32")) {
        AddExStyle(child, WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR);
        // The list view's header needs its own flag to follow the mirrored columns.
        if (HWND header = ::FindWindowExW(child, nullptr, L"SysHeader32", nullptr)) AddExStyle(header, WS_EX_LAYOUTRTL);
    } else if (SameAscii(cls, L"Static")) {
        AddExStyle(child, WS_EX_LAYOUTRTL);
    }
}

void XLangTable::TranslateDialog(HWND dialog, UINT dialogId) {
    if (!dialog) return;
    dialog_ = dialog;
    // GetControlText uses these names as the sections for every child of this dialog.
    dialogSections_ = IdNames(std::to_wstring(dialogId));
    const bool rtl = IsRightToLeft();

    struct Placed {
        HWND window;
        RECT rect;
    };
    std::vector<Placed> placed;  // rectangles of the children while mirroring
    std::vector<HWND> children;
    // Takes a snapshot of the direct children only; grandchildren are neither translated nor
    // mirrored.
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);

    for (HWND child : children) {
        std::wstring text = GetControlText(::GetDlgCtrlID(child));
        if (!text.empty()) ::SetWindowTextW(child, text.c_str());
        if (rtl) {
            RECT r;
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            placed.push_back({child, r});
            MirrorChild(child);
        }
    }
    // Applies only after a LoadDialogFont call succeeded. Children redraw at once; the dialog
    // repaints later.
    if (fontSet_) {
        if (const XDialogFont* f = CreateDialogFont(dialog)) {
            for (HWND child : children) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(f->font), TRUE);
            ::SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(f->font), FALSE);
        }
    }
    if (rtl) {
        // After the flip, the recorded numbers count from the right edge, so the moves mirror each
        // child's place.
        AddExStyle(dialog, WS_EX_LAYOUTRTL);
        for (const Placed& p : placed)
            ::MoveWindow(p.window, p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top, TRUE);
    }
    // The caption is looked up with the dialog id, the same way as a control.
    std::wstring caption = GetControlText(static_cast<int>(dialogId));
    if (!caption.empty()) ::SetWindowTextW(dialog, caption.c_str());
}

void XLangTable::TranslateMenu(HMENU menu) {
    if (!menu) return;
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t buf[512] = {};
        MENUITEMINFOW mii = {sizeof(mii)};
        mii.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE;
        mii.dwTypeData = buf;
        mii.cch = static_cast<UINT>(std::size(buf));
        if (!::GetMenuItemInfoW(menu, i, TRUE, &mii)) continue;
        // Separators, bitmaps, owner-drawn items and items without text are skipped, but their
        // submenus are still walked.
        if (!(mii.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) && buf[0]) {
            // The item's current text is the key in MENU, for example "&File".
            if (const wchar_t* found = GetText(buf, L"MENU")) {
                std::wstring text = found;
                // Both forms become a tab, which separates the accelerator column; Finish does not
                // convert "\t".
                ReplaceAll(text, L"\\t", L"\t");
                ReplaceAll(text, L"[tab]", L"\t");
                if (!text.empty()) {
                    MENUITEMINFOW set = {sizeof(set)};
                    set.fMask = MIIM_STRING;
                    set.dwTypeData = text.data();
                    ::SetMenuItemInfoW(menu, i, TRUE, &set);
                }
            }
        }
        if (mii.hSubMenu) TranslateMenu(mii.hSubMenu);
    }
}

// ---------------------------------------------------------------------------
// Dialog font

void XLangTable::LoadDialogFont(const wchar_t* section, const wchar_t* faceKey, const wchar_t* sizeKey) {
    // Face and size come only from the selected language, not the fallback; a missing face or size
    // leaves the font settings unchanged.
    std::wstring face = selected_.GetString(section, faceKey);
    int32_t size = selected_.GetInt(section, sizeKey);
    if (face.empty() || size == 0) return;
    // This name means the system icon-title font at the system DPI; only its face is used, not its
    // height.
    if (face == L"ICONTITLELOGFONT") {
        int height = 0;
        GetIconTitleFontForDpi(&face, &height, GetSystemDpi());
    }
    settings_.fontName = face;
    settings_.fontSize = size;
    fontSet_ = true;
    // Clearing fixedDpi_ makes fonts follow each window's DPI.
    fixedDpi_ = 0;
}

const XDialogFont* XLangTable::CreateDialogFont(HWND window) {
    int32_t dpi = fixedDpi_ ? fixedDpi_ : GetWindowDpi(window);
    if (auto it = fonts_.find(dpi); it != fonts_.end()) {
        // A cached font is reused only while face and size still match the settings.
        if (it->second.face == settings_.fontName && it->second.points == settings_.fontSize) return &it->second.font;
        // Made for an earlier face or size: dialogs may still use it.
        retiredFonts_.push_back(it->second.font.font);
        fonts_.erase(it);
    }
    // MulDiv scales and rounds: 9 points at 144 DPI gives 9*144/96 = 13.5, rounded to 14.
    int pixels = ::MulDiv(settings_.fontSize, dpi, 96);
    int height = -static_cast<int>(pixels * 96 / 72 + 0.5);
    HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, settings_.fontName.c_str());
    if (!font) return nullptr;
    FontRecord& rec = fonts_[dpi];
    rec.font = {font, pixels};
    rec.face = settings_.fontName;
    rec.points = settings_.fontSize;
    return &rec.font;
}
