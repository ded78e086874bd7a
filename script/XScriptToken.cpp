/*
 * Maps token kinds to fixed display texts and builds the display text of a single token.
 */
#include "script/XScriptToken.h"

#include <cstdio>

const wchar_t* XScriptToken::KindText(int32_t kind)
{
    // Indexed by kind, so entry 55 is the member operator; the backslashed question marks keep the
    // text from forming a trigraph.
    static const wchar_t* const kTexts[] = {
        L"(none)", L"(eof)", L"(remark)", L"(?\?\?)",
        L"string", L"int", L"double", L"void", L"if", L"else", L"while", L"return", L"break", L"for", L"struct",
        L"(?\?\?)", L"(?\?\?)", L"(?\?\?)", L"(?\?\?)", L"(?\?\?)",
        L"==", L"!=", L"<=", L">=", L"&&", L"||", L"<<", L">>", L"++", L"--", L"<", L">",
        L"(", L")", L"{", L"}", L"[", L"]",
        L"*=", L"/=", L"+=", L"-=", L"=", L"+", L"-", L"*", L"/", L"%", L",", L";",
        L"!", L"&", L"|", L"^", L"~", L".",
    };
    // Keeps the table at XTOK_DOT + 1 entries so that no kind indexes past its end.
    static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 56);
    if (kind < 0 || kind > XTOK_DOT)
        return L"(?\?\?)";
    return kTexts[kind];
}

std::wstring XScriptToken::TypeName(const XScriptToken& token)
{
    wchar_t buf[64];
    switch (token.kind) {
    case XTOK_IDENT:
    case XTOK_STRING_LIT:
        return token.text ? token.text : L"";
    case XTOK_INT_LIT:
        std::swprintf(buf, 64, L"%d", token.intValue);
        return buf;
    case XTOK_REAL_LIT: {
        // "%f" of the largest double has 309 integer digits.
        wchar_t big[400];
        // A negative count from swprintf yields an empty text; 1.5, for example, gives "1.500000".
        int n = std::swprintf(big, 400, L"%f", token.realValue);
        return n > 0 ? std::wstring(big, static_cast<size_t>(n)) : std::wstring();
    }
    default:
        return KindText(token.kind);
    }
}
