// The setup program's build: the same names with plain decimal codes, and the
// error text shows the code in decimal.
#include <gtest/gtest.h>

#include "script/XScript.h"
#include "script_run_helper.h"

using scripttest::ScriptFixture;

namespace {

// Each error constant must equal its decimal number, and XScriptErrorName must return the
// constant's own identifier.
TEST(SetupScriptErrors, CodesAreDecimal) {
    const struct {
        uint32_t code;
        uint32_t value;
        const wchar_t* name;
    } table[] = {
        {XSERR_INTERNAL, 1, L"XSERR_INTERNAL"},
        {XSERR_FILE_OPEN, 11, L"XSERR_FILE_OPEN"},
        {XSERR_PROGRAM_NOT_LOADED, 16, L"XSERR_PROGRAM_NOT_LOADED"},
        {XSERR_TOK_UNEXPECTED_EOF_FOUND_IN_COMMENT, 100, L"XSERR_TOK_UNEXPECTED_EOF_FOUND_IN_COMMENT"},
        {XSERR_TOK_UNRECOG_CHAR_ESCAPCE_SEQUENCE, 107, L"XSERR_TOK_UNRECOG_CHAR_ESCAPCE_SEQUENCE"},
        {XSERR_NOT_IMPLEMNTED, 200, L"XSERR_NOT_IMPLEMNTED"},
        {XSERR_STRUCT_TYPE_REDEFINITION, 205, L"XSERR_STRUCT_TYPE_REDEFINITION"},
        {XSERR_VARIABLE_REDEFINITION, 300, L"XSERR_VARIABLE_REDEFINITION"},
        {XSERR_INVALID_CONDITION_TYPE, 308, L"XSERR_INVALID_CONDITION_TYPE"},
        {XSERR_CANT_FIND_FUNC, 400, L"XSERR_CANT_FIND_FUNC"},
    };
    for (const auto& e : table) {
        EXPECT_EQ(e.value, e.code);
        EXPECT_STREQ(e.name, XScriptErrorName(e.code));
    }
    // A code outside the table falls back to "unknown err".
    EXPECT_STREQ(L"unknown err", XScriptErrorName(0xBADD0302u));
}

TEST(SetupScriptErrors, ErrorTextShowsDecimalCode) {
    ScriptFixture f;
    // Run returns 0 even when the script fails; the failure shows in GetLastError and in one
    // message sent to the host.
    ASSERT_EQ(0, f.Run(L"x = 1;"));
    EXPECT_EQ(302u, f.script.GetLastError());
    ASSERT_EQ(1u, f.host.errors.size());
    // The message holds the offending token, the error name with its decimal code, the position
    // and the scope's hint; varsMapCnt is 0 because nothing was declared.
    EXPECT_EQ(L"Script Error: x (code:XSERR_UNDECLARED_ID(302), line:1, col:1, hint:'Err@FindVar:x, varsMapCnt:0')",
              f.host.errors[0]);

    ScriptFixture g;
    ASSERT_EQ(0, g.Run(L"int x;\nx = 5 / 0;"));
    ASSERT_EQ(1u, g.host.errors.size());
    EXPECT_EQ(L"Script Error: / (code:XSERR_NOT_IMPLEMNTED(200), line:2, col:7, hint:'integer division by zero')",
              g.host.errors[0]);
}

// Tokenizer, parser and runtime limits all report through GetLastError: 106 lexical, 201 syntax,
// 300 redefinition, 305 for the oversized array, 1 for unbounded recursion and 400 for an unknown
// function.
TEST(SetupScriptErrors, LexicalSyntaxAndLimitErrorsUseDecimalCodes) {
    const struct {
        const wchar_t* source;
        uint32_t code;
    } table[] = {
        {L"x = #;", 106},
        {L"int x; x = 1", 201},
        {L"int a; int a;", 300},
        {L"int a[200000000];", 305},
        {L"int f(int n) { return f(n + 1); } f(0);", 1},
        {L"nope();", 400},
    };
    for (const auto& c : table) {
        ScriptFixture f;
        EXPECT_EQ(0, f.Run(c.source));
        EXPECT_EQ(c.code, f.script.GetLastError()) << c.code;
    }
}

}  // namespace
