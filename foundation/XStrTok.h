#pragma once
// Splits its own copy of a text at one delimiter character. Runs of the
// delimiter count as one separator (no empty pieces in the middle or at the
// end); a delimiter at the very start yields an empty first piece.
//
//     XStrTok tok;
//     tok.Init(L"a,b", L',');
//     for (const wchar_t* t = tok.Current(); t; t = tok.Next()) ...
#include <string>

class XStrTok {
public:
    XStrTok() = default;
    XStrTok(const wchar_t* text, wchar_t delimiter) { Init(text, delimiter); }

    // Copies the text and positions on the first piece (none for an empty or
    // null text).
    void Init(const wchar_t* text, wchar_t delimiter);
    // The current piece, or null when none is left. Valid until the next
    // Init or Next.
    const wchar_t* Current() const { return current_; }
    // Moves to the next piece and returns it, or null when none is left.
    const wchar_t* Next();

private:
    void Take(size_t start);

    std::wstring buffer_;
    wchar_t delimiter_ = 0;
    size_t next_ = 0;  // where the piece after the current one starts looking
    const wchar_t* current_ = nullptr;
};
