// Language files of the data zip and the first choice among them.
#include "setup/CLangFileList.h"
#include "foundation/XLanguageIdTable.h"
#include "foundation/XTrace.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"
#include "setup/XZipReader.h"

namespace {
// Two passes with the thread's ANSI code page: the first measures, the second converts. A failed
// measure (n <= 0) yields an empty string.
std::wstring AnsiToWide(const std::string& s) {
    if (s.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_THREAD_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_THREAD_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}
std::wstring Lower(std::wstring s) {
    // `CharLowerBuffW` lowers in place on the copy, so the caller's text is untouched.
    if (!s.empty()) ::CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}
// Each byte is widened by value, which only reads correctly for ASCII names.
std::wstring Widen(const char* s) { return std::wstring(s, s + strlen(s)); }
}  // namespace

void CLangFileList::AddFromZip(XZipReader& zip, const std::wstring& folder) {
    // Every field is reset, so a second call lists from scratch and `selected_` stays -1 when
    // nothing matches.
    files_.clear();
    selected_ = -1;
    hasKorean_ = hasEnglish_ = false;
    englishFile_.clear();
    std::wstring prefix = folder;
    AddEndBS(prefix);
    // Matching is case-insensitive: both the folder prefix, ended with a separator by `AddEndBS`,
    // and each entry name are lowered. `fileName` keeps the stored case.
    prefix = Lower(prefix);
    for (int i = 0; i < zip.GetEntryCount(); ++i) {
        const XZipEntry* e = zip.GetEntry(i);
        const std::wstring name = Lower(AnsiToWide(e->name));
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::wstring stored = AnsiToWide(e->name);
        // The cut falls at the last '/', '\\' or '|', so entries in deeper subfolders keep only
        // their final name.
        const size_t cut = stored.find_last_of(L"/\\|");
        SLangFile f;
        f.fileName = cut == std::wstring::npos ? stored : stored.substr(cut + 1);
        f.displayName = FileTitleOfPath(f.fileName);
        const std::wstring lowerFile = Lower(f.fileName);
        // A file titled "korean" in any case is shown under a fixed native display name instead of
        // its file title.
        if (Lower(f.displayName) == L"korean") f.displayName = L"\uD55C\uAD6D\uC5B4";
        if (lowerFile == L"korean.ini" || lowerFile == L"korean.lang") hasKorean_ = true;
        if (lowerFile == L"english.ini" || lowerFile == L"english.lang") {
            hasEnglish_ = true;
            englishFile_ = f.fileName;
        }
        files_.push_back(std::move(f));
    }
    // A default choice is made only when at least one file was found.
    if (!files_.empty()) SetLangFolderCommon();
}

void CLangFileList::SetLangFolderCommon() {
    // Tries, in order, the table name of the UI language, then its label, then English. If none
    // matches, it takes index 0, which exists because the caller checked `files_` is not empty.
    const XLanguageIdRow* row = FindLanguageId(SetupSeams().uiLanguage());
    const std::wstring name = row ? Widen(row->name) : std::wstring();
    const std::wstring label = row ? Widen(row->label) : std::wstring();
    XTrace(L"_SetLangFolderCommon - lang:%ls", name.c_str());
    if (!name.empty() && SelectByName(name)) return;
    if (!label.empty() && SelectByName(label)) return;
    if (SelectByName(L"English")) return;
    selected_ = 0;
}

bool CLangFileList::SelectByName(const std::wstring& name) {
    // The first file in list order wins, and `selected_` is left unchanged when nothing matches.
    const std::wstring ini = Lower(name + L".ini"), lang = Lower(name + L".lang");
    for (size_t i = 0; i < files_.size(); ++i) {
        const std::wstring f = Lower(files_[i].fileName);
        if (f == ini || f == lang) {
            selected_ = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::wstring CLangFileList::GetSelectedFile() const {
    // Returns empty while nothing is chosen (-1).
    const bool valid = selected_ >= 0 && selected_ < static_cast<int>(files_.size());
    return valid ? files_[static_cast<size_t>(selected_)].fileName : std::wstring();
}

std::wstring CLangFileList::GetSelectedTitle() const {
    const std::wstring f = GetSelectedFile();
    return f.empty() ? f : FileTitleOfPath(f);
}
