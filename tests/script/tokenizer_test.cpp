/*
 * Checks the script tokenizer, which turns wide source text into tokens ending in an end token and
 * stores identifier and string texts once in a caller-owned string pool. Each test builds a pool
 * and a tokenizer, calls Tokenize, then reads Tokens on success or ErrorCode, Line and Column on
 * failure. ParseNumber converts one numeric text on its own, while KindText and TypeName render a
 * kind or a token. A tokenizer can run again, restarting its position count, and can pass each
 * token to a trace callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/XScriptError.h"
#include "script/XScriptTokenizer.h"

namespace {

// The token texts (TypeName) of a successful run, joined by single spaces;
// the end token shows as "(eof)".
std::wstring Texts(const std::wstring& source, bool escapes = true)
{
    XScriptStringPool pool;
    XScriptTokenizer tokenizer(pool, escapes);
    // A failing run yields "error" and its code instead, so one string comparison covers both
    // outcomes.
    if (!tokenizer.Tokenize(source.c_str()))
        return L"error " + std::to_wstring(tokenizer.ErrorCode());
    std::wstring out;
    for (const XScriptToken& t : tokenizer.Tokens()) {
        if (!out.empty())
            out += L' ';
        out += XScriptToken::TypeName(t);
    }
    return out;
}

std::vector<int32_t> Kinds(const std::wstring& source)
{
    XScriptStringPool pool;
    XScriptTokenizer tokenizer(pool, true);
    EXPECT_TRUE(tokenizer.Tokenize(source.c_str())) << std::string(source.begin(), source.end());
    std::vector<int32_t> kinds;
    for (const XScriptToken& t : tokenizer.Tokens())
        kinds.push_back(t.kind);
    return kinds;
}

TEST(ScriptTokenizer, SplitsTextIntoTokensByTheFirstMatchRules)
{
    struct Case {
        const wchar_t* source;
        const wchar_t* texts;
    } cases[] = {
        {L"", L"(eof)"},
        {L" \t\r\n /* c */ // x", L"(eof)"},
        {L"a+++b", L"a ++ + b (eof)"},
        {L"<<= !== => >>", L"<< = != = = > >> (eof)"},
        {L"x%=1", L"x % = 1 (eof)"},
        {L"/* a /* b */ c */", L"c * / (eof)"},
        {L"a.b s.x1 .5", L"a . b s . x1 0.500000 (eof)"},
        {L"if(x)else{}", L"if ( x ) else { } (eof)"},
        {L"int Int int_ _int int1 if_x", L"int Int int_ _int int1 if_x (eof)"},
        {L"string double void while return break for struct", L"string double void while return break for struct (eof)"},
        {L"a[1]*=2/=3+=4-=5;", L"a [ 1 ] *= 2 /= 3 += 4 -= 5 ; (eof)"},
        {L"!a&b|c^~d,e", L"! a & b | c ^ ~ d , e (eof)"},
        {L"\uAC00\uAC01 = 1", L"\uAC00\uAC01 = 1 (eof)"}, // non-Latin letters form identifiers
        {L"x // tail without a line feed", L"x (eof)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(c.source), c.texts) << std::wstring(c.source).size();
}

TEST(ScriptTokenizer, KeywordsNeedAWordBoundary)
{
    // Int, int_ and _int stay identifiers because a keyword must end at a non-word character,
    // which the parenthesis after if provides.
    EXPECT_EQ(Kinds(L"int Int int_ _int if("),
              (std::vector<int32_t>{XTOK_INT, XTOK_IDENT, XTOK_IDENT, XTOK_IDENT, XTOK_IF, XTOK_LPAREN, XTOK_EOF}));
    EXPECT_EQ(Kinds(L"'x' \"y\" 1 1.0"),
              (std::vector<int32_t>{XTOK_STRING_LIT, XTOK_STRING_LIT, XTOK_INT_LIT, XTOK_REAL_LIT, XTOK_EOF}));
}

TEST(ScriptTokenizer, ConvertsNumbersWithWrapAroundAndBaseFractions)
{
    // Decimal overflow wraps modulo 2^32: 4294967295 reads as -1, 4294967296 as 0 and 2147483648
    // as INT32_MIN; leading zeros stay decimal, so 007 is 7. Fractions use the number's own base:
    // 0x1.8 is 1 + 8/16 = 1.5 and 0b0.1 is 1/2.
    struct Case {
        const wchar_t* text;
        int32_t kind;
        int32_t intValue;
        double realValue;
    } cases[] = {
        {L"0x1f", XTOK_INT_LIT, 31, 0},
        {L"0X1f", XTOK_INT_LIT, 31, 0},
        {L"0b101", XTOK_INT_LIT, 5, 0},
        {L"0B11", XTOK_INT_LIT, 3, 0},
        {L"4294967295", XTOK_INT_LIT, -1, 0},
        {L"4294967296", XTOK_INT_LIT, 0, 0},
        {L"2147483648", XTOK_INT_LIT, INT32_MIN, 0},
        {L"007", XTOK_INT_LIT, 7, 0},
        {L"1.5", XTOK_REAL_LIT, 0, 1.5},
        {L"0x1.8", XTOK_REAL_LIT, 0, 1.5},
        {L"0b0.1", XTOK_REAL_LIT, 0, 0.5},
        {L"5.", XTOK_REAL_LIT, 0, 5.0},
        {L".5", XTOK_REAL_LIT, 0, 0.5},
    };
    for (const Case& c : cases) {
        XScriptToken token;
        // ParseNumber needs no tokenizer or pool; only the value field matching the kind is
        // compared.
        XScriptTokenizer::ParseNumber(c.text, token);
        EXPECT_EQ(token.kind, c.kind) << std::wstring(c.text).size();
        if (c.kind == XTOK_INT_LIT)
            EXPECT_EQ(token.intValue, c.intValue);
        else
            EXPECT_DOUBLE_EQ(token.realValue, c.realValue);
    }
    // A number has no sign.
    EXPECT_EQ(Texts(L"-3"), L"- 3 (eof)");
}

TEST(ScriptTokenizer, ReportsLexicalErrorsWithThePositionAfterTheConsumedText)
{
    struct Case {
        const wchar_t* source;
        uint32_t code;
        int line;
        int column;
    } cases[] = {
        {L"a /* open", XSERR_TOK_UNEXPECTED_EOF_FOUND_IN_COMMENT, 1, 10},
        {L"x = \"abc\ndef", XSERR_TOK_NEWLINE_IN_CONSTANT, 2, 4},
        {L"'ab\\", XSERR_TOK_NEWLINE_IN_CONSTANT, 1, 5},
        {L"0x", XSERR_TOK_HEX_CONSTANT_MUST_HAVE_AT_LEAST_ONE_HEX_DIGHT, 1, 3},
        {L"0b;", XSERR_TOK_BIN_CONSTANT_MUST_HAVE_AT_LEAST_ONE_BIN_DIGHT, 1, 3},
        {L"1.5.2", XSERR_TOK_INVALID_REAL_NUM_FORMAT, 1, 6},
        {L"0x1F", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 5},
        {L"0XFF", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 5},
        {L"0b102", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 6},
        {L"1e5", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 4},
        {L"10u", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 4},
        {L"1_000", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 6},
        {L"12abc", XSERR_TOK_BAD_SUFFIX_ON_NUMBER, 1, 6},
        {L"a @ b", XSERR_TOK_UNDECLARED_IDENTIFIER, 1, 4},
        {L"\n  #", XSERR_TOK_UNDECLARED_IDENTIFIER, 2, 4},
        {L"a ? b : c", XSERR_TOK_UNDECLARED_IDENTIFIER, 1, 4},
        {L"\x01", XSERR_TOK_UNDECLARED_IDENTIFIER, 1, 2},
        {L"\"a\\nb\"", XSERR_TOK_UNRECOG_CHAR_ESCAPCE_SEQUENCE, 1, 5},  // just after the bad character
    };
    // In the last case the escape is a backslash and the letter n, not a line feed, and that
    // letter is not a recognized escape.
    for (const Case& c : cases) {
        XScriptStringPool pool;
        XScriptTokenizer tokenizer(pool, true);
        EXPECT_FALSE(tokenizer.Tokenize(c.source));
        EXPECT_EQ(tokenizer.ErrorCode(), c.code) << std::wstring(c.source).size();
        EXPECT_EQ(tokenizer.Line(), c.line);
        EXPECT_EQ(tokenizer.Column(), c.column);
    }
}

TEST(ScriptTokenizer, StringLiteralsFollowTheEscapeFlag)
{
    // With escapes on, a backslash before a quote, backslash, tab or line feed yields that
    // character itself; with them off the backslash stays and the next quote closes. Each quote
    // style holds the other unescaped, and CR LF inside a literal is kept.
    struct Case {
        const wchar_t* source;
        bool escapes;
        std::vector<std::wstring> texts; // string literal texts in order
    } cases[] = {
        {L"\"\\\"\"", true, {L"\""}},
        {L"\"a\\\\b\"", true, {L"a\\b"}},
        {L"'\\'x'", true, {L"'x"}},
        {L"\"\\\t\"", true, {L"\t"}},
        {L"\"\\\n\"", true, {L"\n"}},
        {L"\"a\\\" \"b\"", false, {L"a\\", L"b"}}, // no escapes: the quote closes
        {L"'\"' \"'\"", true, {L"\"", L"'"}},
        {L"\"line1\r\nline2\"", true, {L"line1\r\nline2"}},
        {L"''", true, {L""}},
    };
    for (const Case& c : cases) {
        XScriptStringPool pool;
        XScriptTokenizer tokenizer(pool, c.escapes);
        ASSERT_TRUE(tokenizer.Tokenize(c.source)) << std::wstring(c.source).size();
        std::vector<std::wstring> texts;
        for (const XScriptToken& t : tokenizer.Tokens())
            if (t.kind == XTOK_STRING_LIT)
                texts.emplace_back(t.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(ScriptTokenizer, CountsLinesAndColumnsFromOneForEveryRun)
{
    XScriptStringPool pool;
    XScriptTokenizer tokenizer(pool, true);
    ASSERT_TRUE(tokenizer.Tokenize(L"a\r\n\tbb 'x\ny' c\n"));
    const auto& t = tokenizer.Tokens();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(std::make_pair(t[0].line, t[0].column), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(t[1].line, t[1].column), std::make_pair(2, 2)); // CR and tab count as columns
    EXPECT_EQ(std::make_pair(t[2].line, t[2].column), std::make_pair(2, 5));
    EXPECT_EQ(std::make_pair(t[3].line, t[3].column), std::make_pair(3, 4)); // after the two-line literal
    EXPECT_EQ(t[4].kind, XTOK_EOF);
    EXPECT_EQ(std::make_pair(t[4].line, t[4].column), std::make_pair(4, 1));

    ASSERT_TRUE(tokenizer.Tokenize(L"  z"));
    EXPECT_EQ(std::make_pair(tokenizer.Tokens()[0].line, tokenizer.Tokens()[0].column), std::make_pair(1, 3));
}

TEST(ScriptTokenizer, PoolsOneCopyPerDistinctText)
{
    // The pool outlives the tokenizer and is counted after the tokenizer is destroyed.
    XScriptStringPool pool;
    {
        XScriptTokenizer tokenizer(pool, true);
        ASSERT_TRUE(tokenizer.Tokenize(L"abc abc 'abc' 'ab' 12 int"));
        const auto& t = tokenizer.Tokens();
        EXPECT_EQ(t[0].text, t[1].text);   // equal texts share their copy, identifiers and literals alike
        EXPECT_EQ(t[0].text, t[2].text);
        EXPECT_STREQ(t[3].text, L"ab");    // a prefix is a text of its own
        // Tokenizing the same text again adds nothing.
        ASSERT_TRUE(tokenizer.Tokenize(L"abc 'ab'"));
    }
    // Only abc and ab are stored; the number and the keyword add no entry, and the second run
    // reused both.
    EXPECT_EQ(pool.Count(), 2u);
}

TEST(ScriptTokenizer, TypeNamesOfEveryKind)
{
    EXPECT_STREQ(XScriptToken::KindText(XTOK_NONE), L"(none)");
    EXPECT_STREQ(XScriptToken::KindText(XTOK_EOF), L"(eof)");
    EXPECT_STREQ(XScriptToken::KindText(XTOK_REMARK), L"(remark)");
    for (int32_t k : {3, 15, -1, 56, 1000})
        EXPECT_STREQ(XScriptToken::KindText(k), L"(?\?\?)") << k;
    EXPECT_STREQ(XScriptToken::KindText(XTOK_OROR), L"||");
    EXPECT_STREQ(XScriptToken::KindText(XTOK_DOT), L".");
    XScriptToken number;
    number.kind = XTOK_REAL_LIT;
    number.realValue = 1e300; // "%f" of a huge value does not overflow a buffer
    // A real prints with %f: 1e300 has 301 integer digits, plus the point and six decimals, 308
    // characters.
    EXPECT_EQ(XScriptToken::TypeName(number).size(), 301u + 7u);
}

TEST(ScriptTokenizer, TracesEveryTokenWhenAsked)
{
    XScriptStringPool pool;
    std::vector<std::wstring> lines;
    // With the third flag set and a callback, the tokenizer sends a start line, one line per token
    // with its index, (line,column) and text, and a finish line.
    XScriptTokenizer tokenizer(pool, true, true, [&](const wchar_t* s) { lines.emplace_back(s); });
    ASSERT_TRUE(tokenizer.Tokenize(L"x =\n 5;"));
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"@@b토큰 파싱 시작",
                         L" @@<0@@> (1,1) @@r@@<x",
                         L" @@<1@@> (1,3) @@r@@<=",
                         L" @@<2@@> (2,2) @@r@@<5",
                         L" @@<3@@> (2,3) @@r@@<;",
                         L" @@<4@@> (2,4) @@r@@<(eof)",
                         L"@@b토큰 파싱 완료",
                     }));
}

} // namespace
