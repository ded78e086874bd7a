/*
 * Splits a private copy of the text by writing a 0 over each delimiter in place, so every returned
 * piece points into buffer_; Take marks one piece and Next skips delimiter runs first.
 */
#include "foundation/XStrTok.h"

void XStrTok::Init(const wchar_t* text, wchar_t delimiter) {
    buffer_.assign(text ? text : L"");
    delimiter_ = delimiter;
    current_ = nullptr;
    next_ = 0;
    if (!buffer_.empty()) Take(0);
}

void XStrTok::Take(size_t start) {
    size_t end = buffer_.find(delimiter_, start);
    if (end == std::wstring::npos) {
        end = buffer_.size();
        next_ = end;
    } else {
        buffer_[end] = 0;  // in place: the piece ends here
        next_ = end + 1;
    }
    current_ = buffer_.c_str() + start;
}

const wchar_t* XStrTok::Next() {
    if (!current_) return nullptr;
    size_t p = next_;
    while (p < buffer_.size() && buffer_[p] == delimiter_) ++p;
    // Only delimiters were left, so nothing follows: for "a,," the call after "a" returns null.
    if (p >= buffer_.size()) {
        current_ = nullptr;
        return nullptr;
    }
    Take(p);
    return current_;
}
