/*
 * Turns a NUL-terminated wide text into tokens. Tokenize resets position, line and column, then
 * calls NextToken until it reports the end, dropping comments and keeping the final XTOK_EOF.
 * NextToken tries, in order, whitespace, end of text, keywords, operators, comments, single
 * characters, numbers, strings and identifiers. Consume alone advances the position and keeps line
 * and column current. Lexical errors are thrown as COMMERR and caught in Tokenize.
 */
#include "script/XScriptTokenizer.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>

#include "script/XScriptError.h"

void XScriptTraceLine(const XScriptDebugSink& sink, const wchar_t* format, ...)
{
    if (!sink)
        return;
    std::vector<wchar_t> buf(512);
    for (;;) {
        // A text that does not fit makes vswprintf return a negative value, so the buffer grows
        // fourfold and the arguments restart, since a va_list cannot be read twice.
        va_list args;
        va_start(args, format);
        int n = std::vswprintf(buf.data(), buf.size(), format, args);
        va_end(args);
        if (n >= 0 && static_cast<size_t>(n) < buf.size())
            break;
        // Sizes go 512, 2048 and so on up to 33554432; a failure at that size sends whatever the
        // buffer holds, with its last character forced to NUL.
        if (buf.size() >= (1u << 24)) { // a runaway format: send what fits
            buf.back() = 0;
            break;
        }
        buf.resize(buf.size() * 4);
    }
    sink(buf.data());
}

namespace {

struct KeywordEntry {
    const wchar_t* text;
    int32_t kind;
};

// Order matters: the first match wins.
const KeywordEntry kKeywords[] = {
    {L"string", XTOK_STRING}, {L"int", XTOK_INT},       {L"double", XTOK_DOUBLE},
    {L"if", XTOK_IF},         {L"else", XTOK_ELSE},     {L"while", XTOK_WHILE},
    {L"return", XTOK_RETURN}, {L"break", XTOK_BREAK},   {L"void", XTOK_VOID},
    {L"for", XTOK_FOR},       {L"struct", XTOK_STRUCT},
};

// Taken without looking at the following character: "<<=" is "<<", "=".
const KeywordEntry kOperators[] = {
    {L"==", XTOK_EQ},         {L"!=", XTOK_NE},         {L"<=", XTOK_LE},         {L">=", XTOK_GE},
    {L"&&", XTOK_ANDAND},     {L"||", XTOK_OROR},       {L"<<", XTOK_SHL},        {L">>", XTOK_SHR},
    {L"++", XTOK_INC},        {L"--", XTOK_DEC},        {L"*=", XTOK_MUL_ASSIGN}, {L"/=", XTOK_DIV_ASSIGN},
    {L"+=", XTOK_ADD_ASSIGN}, {L"-=", XTOK_SUB_ASSIGN}, {L"=", XTOK_ASSIGN},      {L"<", XTOK_LT},
    {L">", XTOK_GT},
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c)
{
    if (c < 0x80) // ASCII without a library call
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    // Non-ASCII letters follow iswalpha, which depends on the current C locale.
    return std::iswalpha(c) != 0;
}

// Characters that can begin a keyword or a multi-character operator; the
// tables are tried only for them.
bool MayStartKeyword(wchar_t c) { return c >= L'b' && c <= L'w'; }
bool MayStartOperator(wchar_t c)
{
    switch (c) {
    case L'=': case L'!': case L'<': case L'>': case L'&': case L'|': case L'+': case L'-': case L'*': case L'/':
        return true;
    default:
        return false;
    }
}
bool IsWordChar(wchar_t c) { return IsLetter(c) || c == L'_' || IsDigit(c); }

// '=', '<' and '>' are absent here because the operator table always matches them first; '.' is
// handled separately.
int32_t SingleCharKind(wchar_t c)
{
    switch (c) {
    case L'!': return XTOK_NOT;
    case L'%': return XTOK_PERCENT;
    case L'&': return XTOK_AMP;
    case L'(': return XTOK_LPAREN;
    case L')': return XTOK_RPAREN;
    case L'*': return XTOK_STAR;
    case L'+': return XTOK_PLUS;
    case L',': return XTOK_COMMA;
    case L'-': return XTOK_MINUS;
    case L'/': return XTOK_SLASH;
    case L';': return XTOK_SEMICOLON;
    case L'[': return XTOK_LBRACKET;
    case L']': return XTOK_RBRACKET;
    case L'^': return XTOK_CARET;
    case L'{': return XTOK_LBRACE;
    case L'|': return XTOK_BAR;
    case L'}': return XTOK_RBRACE;
    case L'~': return XTOK_TILDE;
    default: return XTOK_NONE;
    }
}

// Every lexical error leaves NextToken through this throw.
[[noreturn]] void Raise(uint32_t code) { throw COMMERR{code}; }

} // namespace

XScriptTokenizer::XScriptTokenizer(XScriptStringPool& pool, bool escapes, bool trace, XScriptDebugSink sink)
    : pool_(pool), escapes_(escapes), trace_(trace), sink_(std::move(sink))
{
}

bool XScriptTokenizer::Tokenize(const wchar_t* source)
{
    static const wchar_t kEmpty[] = L"";
    // A null source reads as empty text and yields just the XTOK_EOF token.
    pos_ = source ? source : kEmpty;
    line_ = 1;
    column_ = 1;
    error_ = 0;
    atEnd_ = (*pos_ == 0);
    tokens_.clear();
    if (trace_)
        XScriptTraceLine(sink_, L"@@b토큰 파싱 시작");
    try {
        for (;;) {
            XScriptToken token;
            bool more = NextToken(token);
            // Comments are read as tokens but never stored.
            if (more && token.kind == XTOK_REMARK)
                continue;
            // XTOK_EOF is pushed before the loop ends, so a successful list is never empty.
            tokens_.push_back(token);
            if (trace_) {
                XScriptTraceLine(sink_, L" @@<%d@@> (%d,%d) @@r@@<%ls", static_cast<int>(tokens_.size() - 1),
                                 token.line, token.column, XScriptToken::TypeName(token).c_str());
            }
            if (!more)
                break;
        }
    } catch (const COMMERR& e) {
        // Tokens read before the error stay in the list.
        error_ = e.code;
        return false;
    }
    if (trace_)
        XScriptTraceLine(sink_, L"@@b토큰 파싱 완료");
    return true;
}

// Stops at the NUL; with "in" left, Peek(5) returns 0 without reading beyond the text.
wchar_t XScriptTokenizer::Peek(size_t ahead) const
{
    // Never look past the terminating NUL.
    for (size_t i = 0; i < ahead; ++i)
        if (pos_[i] == 0)
            return 0;
    return pos_[ahead];
}

bool XScriptTokenizer::StartsWith(const wchar_t* text) const
{
    const wchar_t* p = pos_;
    for (; *text; ++text, ++p)
        if (*p != *text) // also stops at the NUL of the source
            return false;
    return true;
}

void XScriptTokenizer::Consume(size_t count)
{
    // Asking for more characters than remain is harmless, and a carriage return counts as one
    // column.
    for (size_t i = 0; i < count && *pos_; ++i) {
        if (*pos_ == L'\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
    if (*pos_ == 0)
        atEnd_ = true;
}

bool XScriptTokenizer::NextToken(XScriptToken& token)
{
    while (*pos_ == L' ' || *pos_ == L'\t' || *pos_ == L'\n' || *pos_ == L'\r')
        Consume();

    // The position is taken after the whitespace, so it marks the token's first character.
    token = XScriptToken();
    token.line = line_;
    token.column = column_;
    if (*pos_ == 0) {
        atEnd_ = true;
        token.kind = XTOK_EOF;
        return false;
    }

    for (const KeywordEntry& kw : kKeywords) {
        if (!MayStartKeyword(*pos_))
            break;
        if (StartsWith(kw.text)) {
            size_t len = std::wcslen(kw.text);
            // In "integer" the character after "int" is 'e', so the loop moves on and the word
            // ends up an identifier.
            if (!IsWordChar(Peek(len))) {
                token.kind = kw.kind;
                Consume(len);
                return true;
            }
        }
    }
    // "<=" is listed before "<", and a '!' without '=' matches nothing here and becomes XTOK_NOT
    // below.
    for (const KeywordEntry& op : kOperators) {
        if (!MayStartOperator(*pos_))
            break;
        if (StartsWith(op.text)) {
            token.kind = op.kind;
            Consume(std::wcslen(op.text));
            return true;
        }
    }
    if (StartsWith(L"/*")) {
        token.kind = XTOK_REMARK;
        Consume(2);
        for (;;) {
            if (StartsWith(L"*/")) {
                Consume(2);
                return true;
            }
            // An unclosed block comment is an error, whereas a line comment may end at the end of
            // the text.
            if (*pos_ == 0)
                Raise(XSERR_TOK_UNEXPECTED_EOF_FOUND_IN_COMMENT);
            Consume();
        }
    }
    if (StartsWith(L"//")) {
        token.kind = XTOK_REMARK;
        while (*pos_ && *pos_ != L'\n')
            Consume();
        return true;
    }

    wchar_t c = *pos_;
    if (int32_t kind = SingleCharKind(c)) {
        token.kind = kind;
        Consume();
        return true;
    }
    // A dot followed by a digit starts a number, so ".5" reads as 0.5.
    if (c == L'.' && !IsDigit(Peek(1))) {
        token.kind = XTOK_DOT;
        Consume();
        return true;
    }
    if (c == L'.' || IsDigit(c)) {
        ReadNumber(token);
        return true;
    }
    if (c == L'"' || c == L'\'') {
        Consume();
        ReadString(token, c);
        return true;
    }
    if (IsLetter(c) || c == L'_') {
        ReadIdentifier(token);
        return true;
    }
    // The bad character is consumed first so the reported position lies just after it.
    Consume();
    Raise(XSERR_TOK_UNDECLARED_IDENTIFIER);
}

void XScriptTokenizer::ReadNumber(XScriptToken& token)
{
    const wchar_t* start = pos_;
    Consume();
    // Letters are collected too, so "12abc" is rejected whole by ParseNumber instead of being
    // split into a number and an identifier.
    while (IsWordChar(*pos_) || *pos_ == L'.')
        Consume();
    ParseNumber(std::wstring_view(start, static_cast<size_t>(pos_ - start)), token);
}

void XScriptTokenizer::ParseNumber(std::wstring_view text, XScriptToken& token)
{
    uint32_t base = 10;
    size_t i = 0;
    if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        i = 2;
        if (text.size() == 2)
            Raise(XSERR_TOK_HEX_CONSTANT_MUST_HAVE_AT_LEAST_ONE_HEX_DIGHT);
    } else if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'b' || text[1] == L'B')) {
        base = 2;
        i = 2;
        if (text.size() == 2)
            Raise(XSERR_TOK_BIN_CONSTANT_MUST_HAVE_AT_LEAST_ONE_BIN_DIGHT);
    }

    uint32_t intValue = 0; // wraps modulo 2^32 like the 32-bit value it becomes
    double realValue = 0.0;
    double scale = 1.0;
    bool fraction = false;
    // One dot is allowed in any base: "0x1.8" gives 1 + 8/16 = 1.5, "5." gives the real 5.0, and a
    // second dot raises.
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'.') {
            if (fraction)
                Raise(XSERR_TOK_INVALID_REAL_NUM_FORMAT);
            fraction = true;
            continue;
        }
        // '2' in "0b12" fails the base check, and 'e' in "1e5" is rejected outright, so exponents
        // are not read.
        uint32_t digit;
        if (IsDigit(c))
            digit = static_cast<uint32_t>(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f') // upper-case hex digits are not accepted
            digit = static_cast<uint32_t>(c - L'a' + 10);
        else
            Raise(XSERR_TOK_BAD_SUFFIX_ON_NUMBER);
        if (digit >= base)
            Raise(XSERR_TOK_BAD_SUFFIX_ON_NUMBER);
        if (!fraction) {
            // The product wraps: "4294967296" gives 0, and "4294967295" becomes -1 after the cast
            // below.
            intValue = intValue * base + digit;
            realValue = realValue * base + digit;
        } else {
            scale /= base;
            realValue += digit * scale;
        }
    }
    if (fraction) {
        token.kind = XTOK_REAL_LIT;
        token.realValue = realValue;
    } else {
        token.kind = XTOK_INT_LIT;
        token.intValue = static_cast<int32_t>(intValue);
    }
}

void XScriptTokenizer::ReadString(XScriptToken& token, wchar_t quote)
{
    std::wstring text;
    for (;;) {
        // The caller consumed the opening quote, and only that same quote closes the literal, so
        // 'a"b' keeps its double quote; a raw line break is kept.
        wchar_t c = *pos_;
        if (c == 0)
            Raise(XSERR_TOK_NEWLINE_IN_CONSTANT);
        if (c == quote) {
            Consume();
            break;
        }
        if (escapes_ && c == L'\\') {
            Consume();
            wchar_t e = *pos_;
            if (e == 0)
                Raise(XSERR_TOK_NEWLINE_IN_CONSTANT);
            // The escaped character is consumed before it is judged, so an
            // error reports the position after it, as every lexical error does.
            Consume();
            if (e != 8 && e != 9 && e != 10 && e != 13 && e != L'"' && e != L'\'' && e != L'\\')
                Raise(XSERR_TOK_UNRECOG_CHAR_ESCAPCE_SEQUENCE);
            // The escaped character itself is stored unchanged.
            text.push_back(e);
            continue;
        }
        text.push_back(c);
        Consume();
    }
    token.kind = XTOK_STRING_LIT;
    // Equal texts share one pooled copy, so the token only borrows its text.
    token.text = PoolString(text);
}

void XScriptTokenizer::ReadIdentifier(XScriptToken& token)
{
    const wchar_t* start = pos_;
    Consume();
    while (IsWordChar(*pos_))
        Consume();
    token.kind = XTOK_IDENT;
    token.text = PoolString(std::wstring_view(start, static_cast<size_t>(pos_ - start)));
}
