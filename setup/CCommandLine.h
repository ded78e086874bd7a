#pragma once
// The setup program's command line: its words (quotes and doubled quotes as
// the Parts describe), its switches and the parameters kept for the scripts.
#include <cstdint>
#include <string>
#include <vector>

class CCommandLine {
public:
    // Parses the argument text; word 0 becomes `modulePath` (the program's
    // own path when empty).
    void Init(const std::wstring& argumentText, const std::wstring& modulePath = std::wstring());
    void ParseSwitches();

    // Empty when the index is out of range.
    std::wstring GetArg(int index) const;
    std::wstring GetParam(int index) const;
    int ArgCount() const { return static_cast<int>(words_.size()); }
    int ParamCount() const { return static_cast<int>(params_.size()); }

    bool Force32() const { return force32_ != 0; }
    bool Arm() const { return arm_ != 0; }
    bool Silent() const { return silent_ != 0; }
    bool Automatic() const { return automatic_ != 0; }
    bool OldWindows() const { return oldWindows_ != 0; }
    const std::wstring& InstallFolder() const { return installFolder_; }
    const std::wstring& ArgumentText() const { return argumentText_; }

    // The words of a text: blanks (space, tab, CR, LF) separate them outside
    // quotes; a quote toggles quoting and is dropped; two quotes in a row
    // give one literal quote.
    static std::vector<std::wstring> SplitWords(const std::wstring& text);

private:
    uint8_t force32_ = 0;
    uint8_t arm_ = 0;
    uint8_t silent_ = 0;
    uint8_t automatic_ = 0;
    uint8_t oldWindows_ = 0;
    std::wstring installFolder_;
    std::wstring argumentText_;
    std::vector<std::wstring> words_;
    std::vector<std::wstring> params_;
};
