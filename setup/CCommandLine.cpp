// The setup program's command line.
#include "setup/CCommandLine.h"

#include "setup/SetupPath.h"

namespace {
// Only these four characters separate words, so other whitespace such as a form feed stays inside
// a word.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
}  // namespace

// Example: `a "b c" d""e` splits into `a`, `b c` and `d"e`. A lone `""` pair yields a literal
// quote, not an empty word.
std::vector<std::wstring> CCommandLine::SplitWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        std::wstring word;
        bool quoted = false;
        // The loop stops on the separating blank or at the end of the text; the outer loop then
        // skips the blanks.
        for (; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == L'"') {
                if (i + 1 < text.size() && text[i + 1] == L'"') {
                    word += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (IsBlank(c) && !quoted) {
                break;
            } else {
                word += c;
            }
        }
        words.push_back(word);
    }
    return words;
}

void CCommandLine::Init(const std::wstring& argumentText, const std::wstring& modulePath) {
    *this = CCommandLine();
    size_t start = 0;
    while (start < argumentText.size() && IsBlank(argumentText[start])) ++start;
    argumentText_ = argumentText.substr(start);
    words_ = SplitWords(argumentText_);
    // The module path is inserted as word 0, so user words start at index 1 and `ParseSwitches`
    // skips word 0.
    words_.insert(words_.begin(), modulePath.empty() ? ModulePath() : modulePath);
    ParseSwitches();
}

void CCommandLine::ParseSwitches() {
    // Switches must match exactly, including case. Unknown words starting with '/' are ignored,
    // and every other word, empty ones included, is kept as a parameter in order.
    for (size_t i = 1; i < words_.size(); ++i) {
        const std::wstring& w = words_[i];
        if (w == L"/32") force32_ = 1;
        else if (w == L"/arm") arm_ = 1;
        else if (w == L"/S") silent_ = 1;
        else if (w == L"/auto") automatic_ = 1;
        else if (w == L"/xp") oldWindows_ = 1;
        else if (w.compare(0, 3, L"/D:") == 0) {
            // The folder is the rest of the word after "/D:", passed through `RemoveEndBS`.
            installFolder_ = w.substr(3);
            RemoveEndBS(installFolder_);
        } else if (w.empty() || w[0] != L'/') {
            params_.push_back(w);
        }
    }
}

std::wstring CCommandLine::GetArg(int index) const {
    // Index 0 is the module path, so `GetArg(0)` always returns it after `Init`.
    return index >= 0 && index < ArgCount() ? words_[index] : std::wstring();
}

std::wstring CCommandLine::GetParam(int index) const {
    return index >= 0 && index < ParamCount() ? params_[index] : std::wstring();
}
