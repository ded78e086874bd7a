/*
 * Shortens a too-wide line around a middle ellipsis, finding the longest kept length by a binary
 * search over measured widths.
 */
#include "foundation/XTextFit.h"

int TextLineWidth(HDC dc, const std::wstring& line) {
    SIZE sz{};
    if (line.empty() || !::GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &sz)) return 0;
    return sz.cx;
}

std::wstring ShortenInTheMiddle(HDC dc, const std::wstring& line, int maxWidth) {
    if (TextLineWidth(dc, line) <= maxWidth) return line;
    auto shortened = [&line](size_t kept) {
        // The odd unit goes to the head: 5 kept gives head 3 and tail 2; a surrogate half at
        // either cut is dropped, so the result can hold one unit fewer.
        size_t head = (kept + 1) / 2, tail = kept / 2;
        if (head > 0 && IS_HIGH_SURROGATE(line[head - 1])) --head;
        if (tail > 0 && IS_LOW_SURROGATE(line[line.size() - tail])) --tail;
        return line.substr(0, head) + L"\u2026" + line.substr(line.size() - tail);
    };
    size_t low = 0, high = line.size();  // the most characters that still fit
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (TextLineWidth(dc, shortened(mid)) <= maxWidth) low = mid;
        else high = mid - 1;
    }
    // When low ends at 0, only the ellipsis is left, even if it is wider than maxWidth too.
    return shortened(low);
}
