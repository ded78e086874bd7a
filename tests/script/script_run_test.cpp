// End-to-end runs of the interpreter: small programs with their exact output,
// error code, position and hint.
#include <gtest/gtest.h>

#include <string>

#include "script/XScript.h"
#include "script/XScriptStruct.h"
#include "script_run_helper.h"

using scripttest::ScriptFixture;

namespace {

// name becomes the gtest parameter name; output is the expected prints joined by "|".
struct OkCase {
    const char* name;
    const wchar_t* source;
    const wchar_t* output;   // prints joined by "|"
};

class RunOutput : public ::testing::TestWithParam<OkCase> {};

// Each case gets a fresh fixture. It must run successfully, print exactly the expected text, and
// never call OnError.
TEST_P(RunOutput, PrintsExactly) {
    const OkCase& c = GetParam();
    ScriptFixture f;
    // On failure, the last error code is shown in hex.
    ASSERT_EQ(1, f.Run(c.source)) << "code 0x" << std::hex << f.script.GetLastError();
    EXPECT_EQ(std::wstring(c.output), f.host.Output());
    EXPECT_TRUE(f.host.errors.empty());
}

// Worked values from the table: -7 / 2 truncates to -3. 2147483647 * 2 = 4294967294, which wraps
// to -2, and 65536 * 65536 = 2^32 wraps to 0. The literal 4294967295 reads as -1. Strings
// concatenate numbers when the string is the left operand.
const OkCase kOkCases[] = {
    // Integer division truncates toward zero; doubles divide exactly.
    {"IntDivision", L"int x; x = 7 / 2; print(x); x = -7 / 2; print(x);", L"3|-3"},
    {"DoubleDivision", L"double d; d = 7.0 / 2; print(d); d = 2.5 + 1; print(d);", L"3.500000|3.500000"},
    {"DoubleDivisionByZeroIsNoError", L"double d; d = 1.0 / 0; print(1);", L"1"},
    // Wrap-around modulo 2^32.
    {"AddWraps", L"int x; x = 2147483647; x = x + 1; print(x); x = x - 1; print(x);", L"-2147483648|2147483647"},
    {"MulWraps", L"int x; x = 2147483647 * 2; print(x); x = 65536 * 65536; print(x);", L"-2|0"},
    {"NegationOfMinStays", L"int x; x = -2147483648; print(x); x = -x; print(x);", L"-2147483648|-2147483648"},
    {"MinDividedByMinusOneWraps", L"int x; x = -2147483648 / -1; print(x);", L"-2147483648"},
    {"IncrementWraps", L"int x; x = 2147483647; x++; print(x); x--; print(x);", L"-2147483648|2147483647"},
    {"CompoundAssignWraps", L"int x; x = 2147483647; x += 1; print(x); x *= 3; print(x);", L"-2147483648|-2147483648"},
    {"LiteralWraps", L"print(4294967295); print(2147483648);", L"-1|-2147483648"},
    // Increment forms.
    {"PrefixAndPostfix", L"int i; int j; i = 0; j = i++; print(j); print(i); j = ++i; print(j); print(i);", L"0|1|2|2"},
    // Unary operators.
    {"UnaryOps", L"int x; x = ~5; print(x); x = !0; print(x); x = !7; print(x); x = +4; print(x);", L"-6|1|0|4"},
    // Strings: concatenation and comparison.
    {"ConcatNumbers", L"string s; s = \"a\" + 5; print(s); s = s + 1.5; print(s);", L"a5|a51.500000"},
    {"ConcatStrings", L"string s; string t; s = \"ab\"; t = s + \"cd\"; print(t); t = \"<\" + s; print(t);", L"abcd|<ab"},
    {"CompareConstWithVariable", L"string s; s = \"ab\"; if (\"ab\" == s) print(1); if (s == \"ab\") print(2); if (s != \"x\") print(3);", L"1|2|3"},
    {"IntAssignedToString", L"string s; s = 42; print(s);", L"42"},
    {"DoubleAssignedToInt", L"int x; x = 2.9; print(x); x = 2.9 * -1; print(x);", L"2|-2"},
    {"HugeDoubleToIntIsMin", L"int x; x = 10000000000.0; print(x);", L"-2147483648"},
    // Logic without short-circuit, relations.
    {"Logic", L"print(1 && 0); print(1 || 0); print(0 || 0); print(2 | 5); print(3 <= 3); print(3 > 4);", L"0|1|0|7|1|0"},
    // Conditions.
    {"DoubleCondition", L"if (0.0) print(1); else print(2); if (0.5) print(3);", L"2|3"},
    // Loops.
    {"ForSum", L"int i; int s; s = 0; for (i = 0; i < 5; i++) { s += i; } print(s);", L"10"},
    {"ForBreak", L"int i; for (i = 0; ; i++) { if (i == 3) break; } print(i);", L"3"},
    {"NestedBreakOnlyLeavesInnerLoop",
     L"int i; int j; int n; n = 0; for (i = 0; i < 3; i++) { for (j = 0; ; j++) { if (j == 2) break; n++; } } print(n);", L"6"},
    // Functions.
    {"Call", L"int twice(int a) { return a * 2; } print(twice(21));", L"42"},
    {"RecursionUpToTheDepthLimit", L"int f(int n) { if (n == 0) return 0; return 1 + f(n - 1); } print(f(199));", L"199"},
    {"Recursion", L"int fact(int n) { if (n < 2) return 1; return n * fact(n - 1); } print(fact(10));", L"3628800"},
    {"Overloads", L"int f(int a) { return 1; } int f(string a) { return 2; } print(f(0)); print(f(\"x\"));", L"1|2"},
    {"VoidParameterKey", L"int f(void) { return 9; } print(f());", L"9"},
    {"BlockValueIsFunctionValue", L"int f() { int a = 5; } print(f());", L"5"},
    {"ReturnFromLoop", L"int f() { int i; for (i = 0; i < 10; i++) { if (i == 4) return i; } return 99; } print(f());", L"4"},
    {"DynamicScope", L"int g() { v = v + 1; return v; } { int v; v = 4; print(g()); print(v); }", L"5|5"},
    {"ArgumentsByValue", L"int f(int a) { a = 100; return a; } int x; x = 1; f(x); print(x);", L"1"},
    {"StringReturnedFromLocal", L"string f() { string s; s = \"loc\"; return s; } print(f());", L"loc"},
    // Built-ins.
    {"Builtins",
     L"print(1.5); print(abs(-3)); print(abs(-2147483648)); print(str2int(\"42x\")); print(str2int(\"  -99999999999\"));"
     L" print(str2int(\"abc\")); print(strlwr(\"AbC\")); print(sin(0)); print(cos(0.0));",
     L"1.500000|3|-2147483648|42|-2147483648|0|abc|0.000000|1.000000"},
    {"Constants", L"print(M_PI); { double M_PI; M_PI = 1.0; print(M_PI); }", L"3.141593|1.000000"},
    // Top-level break and return end the run successfully.
    {"TopLevelBreakEndsRun", L"int x; x = 1; break; print(2);", L""},
    {"BreakInTopLevelBlockEndsBlock", L"{ break; print(1); } print(2);", L"2"},
    // Arrays.
    {"Arrays", L"int a[3]; a[0] = 5; a[2] = a[0] + 1; print(a[2]); print(a[1]); string s[2]; s[1] = \"t\"; print(s[1]);",
     L"6|0|t"},
    {"ArrayInitialiser", L"int a[2] = { 4, 5 }; print(a[0] + a[1]);", L"9"},
    {"ArraySizeExpression", L"int n; n = 3; int a[n + 0]; a[2] = 1; print(a[2]);", L"1"},
    {"ArrayIndexFromPostfix", L"int a[3]; int i; i = 0; a[i++] = 7; print(a[0]); print(i);", L"7|1"},
    // Structs, including arrays of structs (each element has its own instance).
    {"StructMembers", L"struct P { int x; int y; }; P p; p.x = 1; p.y = p.x + 1; print(p.y); string s; s = \"\" + p; print(s);",
     L"2|struct{1,2}"},
    {"NestedStruct", L"struct A { int v; }; struct B { A a; string n; }; B b; b.a.v = 3; b.n = \"q\"; print(b.a.v); print(\"\" + b);",
     L"3|struct{struct{3},\"q\"}"},
    {"StructArrayElements",
     L"struct P { int x; int y; }; P ps[3]; P q; q.x = 5; ps[1] = q; q.x = 0; q = ps[1]; print(q.x);"
     L" print(\"\" + ps[0]); print(\"\" + ps[1]); ps[2] = ps[1]; print(\"\" + ps[2]);",
     L"5|struct{0,0}|struct{5,0}|struct{5,0}"},
    {"StructArrayElementAsArgument",
     L"struct P { int x; }; int gx(P p) { return p.x; } P ps[2]; P q; q.x = 8; ps[1] = q; print(gx(ps[1])); print(gx(ps[0]));",
     L"8|0"},
    {"StructArrayOfNestedStructs",
     L"struct A { int v; }; struct B { A a; }; B bs[2]; B b; b.a.v = 6; bs[0] = b; print(\"\" + bs[0]); print(\"\" + bs[1]);",
     L"struct{struct{6}}|struct{struct{0}}"},
    {"StructCopyIsIndependent", L"struct P { int x; }; P a; P b; a.x = 1; b = a; b.x = 2; print(a.x); print(b.x);", L"1|2"},
    {"StructReturnedFromFunction",
     L"struct P { int x; }; P mk(int v) { P p; p.x = v; return p; } P q; q = mk(7); print(q.x);", L"7"},
    {"ArrayAssignmentChangesNothing", L"int a[2]; int b[2]; b[0] = 3; a = b; print(a[0]);", L"0"},
};

// The name field becomes each test's name, so every name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Script, RunOutput, ::testing::ValuesIn(kOkCases),
                         [](const ::testing::TestParamInfo<OkCase>& i) { return std::string(i.param.name); });

// line and column are -1 when the error records no position. A null hint skips the hint check;
// every case here supplies one, so an empty string asserts an empty hint.
struct ErrCase {
    const char* name;
    const wchar_t* source;
    uint32_t code;
    int line;
    int column;
    const wchar_t* hint;
    const wchar_t* output;   // what was printed before the error
    bool onError;            // the host's OnError is called (run-time errors)
};

class RunError : public ::testing::TestWithParam<ErrCase> {};

// Run must fail with the exact code, error-token position, hint and output printed so far, and
// must call OnError exactly once or not at all, as onError says.
TEST_P(RunError, StopsWithCodeAndPosition) {
    const ErrCase& c = GetParam();
    ScriptFixture f;
    ASSERT_EQ(0, f.Run(c.source));
    EXPECT_EQ(c.code, f.script.GetLastError()) << std::hex << f.script.GetLastError();
    EXPECT_EQ(c.line, f.script.ErrorToken().line);
    EXPECT_EQ(c.column, f.script.ErrorToken().column);
    if (c.hint) {
        EXPECT_EQ(std::wstring(c.hint), f.script.Hint());
    }
    EXPECT_EQ(std::wstring(c.output), f.host.Output());
    EXPECT_EQ(c.onError ? 1u : 0u, f.host.errors.size());
}

// Arithmetic errors point at the operator: in "int x; x = 1 / 0;" column 14 is "/". Assignment
// errors point at the assignment's first token. Mixed kinds are not converted: "5 + \"a\"" fails
// although "\"a\" + 5" concatenates, and "1 + 2.5" fails as well.
const ErrCase kErrCases[] = {
    // Faults that must end as script errors, never as crashes.
    {"IntDivisionByZero", L"int x; x = 1 / 0; print(1);", XSERR_NOT_IMPLEMNTED, 1, 14, L"integer division by zero", L"", true},
    {"IntDivisionByZeroVariable", L"int x; int y;\nx = 0;\ny = 5 / x;", XSERR_NOT_IMPLEMNTED, 3, 7, L"integer division by zero", L"", true},
    {"CompoundDivisionByZero", L"int x; x = 4; x /= 0;", XSERR_NOT_IMPLEMNTED, 1, 15, L"integer division by zero", L"", true},
    {"RemainderByZero", L"int x; x = 7 % 0;", XSERR_NOT_IMPLEMNTED, 1, 14, L"", L"", true},
    {"Remainder", L"int x; x = 7 % 2;", XSERR_NOT_IMPLEMNTED, 1, 14, L"", L"", true},
    {"HugeArray", L"int a[200000000];", XSERR_ALLOC_FAILED, 1, 7, L"array too large: 200000000", L"", true},
    {"HugeStructArray", L"struct P { int a; int b; int c; int d; }; P ps[1000000];", XSERR_ALLOC_FAILED, 1, 48,
     L"array too large: 1000000", L"", true},
    {"HugeNestedStruct",
     L"struct A { int a; int b; int c; int d; int e; int f; int g; int h; };\n"
     L"struct B { A a; A b; A c; A d; A e; A f; A g; A h; };\nstruct C { B a; B b; B c; B d; B e; B f; B g; B h; };\n"
     L"struct D { C a; C b; C c; C d; C e; C f; C g; C h; };\nstruct E { D a; D b; D c; D d; D e; D f; D g; D h; };\n"
     L"struct F { E a; E b; E c; E d; E e; E f; E g; E h; };\nstruct G { F a; F b; F c; F d; F e; F f; F g; F h; };\n"
     L"struct H { G a; G b; G c; G d; G e; G f; G g; G h; };\nprint(1); H big;",
     XSERR_ALLOC_FAILED, 9, 13, L"struct too large or nested too deep", L"1", true},
    {"DeepRecursion", L"int f(int n) { return f(n + 1); }\nf(0);", XSERR_INTERNAL, 1, 23, L"call depth over 200", L"", true},
    // Run-time errors of the language.
    {"UndeclaredVariable", L"x = 1;", XSERR_UNDECLARED_ID, 1, 1, L"Err@FindVar:x, varsMapCnt:0", L"", true},
    {"UndeclaredInBlock", L"int a; int b; { int c; c = y; }", XSERR_UNDECLARED_ID, 1, 28, L"Err@FindVar:y, varsMapCnt:1", L"", true},
    {"IndexEqualToCount", L"int a[3]; print(1); a[3] = 1;", XSERR_ARRAY_INDEX_OUT_OF_RANGE, 1, 21, L"", L"1", true},
    {"NegativeIndex", L"int a[3]; a[-1] = 1;", XSERR_ARRAY_INDEX_OUT_OF_RANGE, 1, 11, L"", L"", true},
    {"DoubleIndex", L"int a[3]; a[1.0] = 2;", XSERR_EXPECTED_INT_EXPRESSION, 1, 11, L"", L"", true},
    {"IndexNonArray", L"int x; x[0] = 1;", XSERR_ARRAY_TYPE_REQUIRED, 1, 8, L"", L"", true},
    {"UndeclaredArray", L"q[0] = 1;", XSERR_UNDECLARED_ID, 1, 1, L"", L"", true},
    {"ZeroArraySize", L"int a[0];", XSERR_INVALID_ARRAY_SIZE, 1, 7, L"", L"", true},
    {"VariableArraySize", L"int n; n = 2; int a[n];", XSERR_EXPECTED_INT_EXPRESSION, 1, 21, L"", L"", true},
    {"IntPlusString", L"string s; s = 5 + \"a\";", XSERR_NOT_IMPLEMNTED, 1, 17, L"", L"", true},
    {"IntPlusDouble", L"double d; d = 1 + 2.5;", XSERR_NOT_IMPLEMNTED, 1, 17, L"", L"", true},
    {"DoubleMinus", L"double d; d = 2.5 - 1.0;", XSERR_NOT_IMPLEMNTED, 1, 19, L"", L"", true},
    {"IntEqualsDouble", L"int x; x = 1 == 1.0;", XSERR_NOT_IMPLEMNTED, 1, 14, L"", L"", true},
    {"DoubleCompare", L"double a; if (a < 1.5) print(1);", XSERR_NOT_IMPLEMNTED, 1, 17, L"", L"", true},
    {"Shift", L"int x; x = 1 << 3;", XSERR_NOT_IMPLEMNTED, 1, 14, L"", L"", true},
    {"StringCondition", L"int x; if (\"a\") x = 1;", XSERR_NOT_IMPLEMNTED, 1, 8, L"", L"", true},
    {"StringToInt", L"int x; x = \"a\";", XSERR_CANNOT_ASSIGN, 1, 8, L"", L"", true},
    {"IntToDouble", L"double d; d = 1;", XSERR_CANNOT_ASSIGN, 1, 11, L"", L"", true},
    {"StructTypesDiffer", L"struct A { int v; }; struct B { int v; }; A a; B b; a = b;", XSERR_CANNOT_ASSIGN, 1, 53, L"", L"", true},
    {"UnknownMember", L"struct A { int v; }; A a; a.w = 1;", XSERR_INTERNAL, 1, 29, L"", L"", true},
    {"MemberOfNonStruct", L"int a; a.w = 1;", XSERR_INTERNAL, 1, 10, L"", L"", true},
    {"UnknownFunction", L"print(1); nope(2, 3);", XSERR_CANT_FIND_FUNC, 1, 16, L"", L"1", true},
    {"UnknownFunctionNoArgs", L"nope();", XSERR_CANT_FIND_FUNC, 1, 1, L"", L"", true},
    {"NoConversionAtCalls", L"int f(double x) { return 1; } f(1);", XSERR_CANT_FIND_FUNC, 1, 33, L"", L"", true},
    {"IncrementOfString", L"string s; s++;", XSERR_INTERNAL, 1, 12, L"", L"", true},
    {"NegateDouble", L"double d; d = -1.5;", XSERR_INTERNAL, 1, 15, L"", L"", true},
    {"Dereference", L"int x; int y; y = *x;", XSERR_NOT_IMPLEMNTED, 1, 19, L"", L"", true},
    // Declaration errors are thrown without OnError and keep the old position.
    {"Redefinition", L"int a; int a;", XSERR_VARIABLE_REDEFINITION, -1, -1, L"", L"", false},
    // Lexical and syntax errors: recorded by the run, no OnError.
    {"LexicalError", L"int x;\nx = @;", XSERR_TOK_UNDECLARED_IDENTIFIER, 2, 6, L"", L"", false},
    {"MissingSemicolon", L"int x; x = 1", XSERR_MISSING_SEMICOLON, 1, 8, L"", L"", false},
    {"While", L"while (x) { }", XSERR_NOT_IMPLEMNTED, 1, 1, L"", L"", false},
};

// Same naming rule as the success cases: unique names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Script, RunError, ::testing::ValuesIn(kErrCases),
                         [](const ::testing::TestParamInfo<ErrCase>& i) { return std::string(i.param.name); });

// The OnError text is the error token's text, then the code's name and hex value, the line, the
// column and the hint in quotes. In "  a = 10 / 0;" the "/" is at column 10 after two leading
// spaces.
TEST(ScriptRun, ErrorTextIsExact) {
    ScriptFixture f;
    ASSERT_EQ(0, f.Run(L"x = 1;"));
    ASSERT_EQ(1u, f.host.errors.size());
    EXPECT_EQ(L"Script Error: x (code:XSERR_UNDECLARED_ID(0xbadd0302), line:1, col:1, hint:'Err@FindVar:x, varsMapCnt:0')",
              f.host.errors[0]);

    ScriptFixture g;
    ASSERT_EQ(0, g.Run(L"int a;\n  print(1);\n  a = 10 / 0;"));
    ASSERT_EQ(1u, g.host.errors.size());
    EXPECT_EQ(L"Script Error: / (code:XSERR_NOT_IMPLEMNTED(0xbadd0200), line:3, col:10, hint:'integer division by zero')",
              g.host.errors[0]);
}

// The call-depth limit still ends the run with ignoreErrorsFlag set: Run returns 0 and print(1)
// never executes.
TEST(ScriptRun, RecursionLimitHoldsWhenErrorsAreIgnored) {
    ScriptFixture f;
    f.script.ignoreErrorsFlag = true;
    EXPECT_EQ(0, f.Run(L"int f(int n) { return f(n + 1); } f(0); print(1);"));
    EXPECT_EQ(XSERR_INTERNAL, f.script.GetLastError());
    EXPECT_EQ(L"", f.host.Output());
}

TEST(ScriptRun, NestingThatWouldExhaustTheStackStopsWithError) {
    // Each call level nests many blocks and ifs, so the stack runs short long
    // before the call-depth limit does.
    std::wstring body;
    // Each call level adds 150 nested blocks, each holding an if, around the recursive call.
    for (int i = 0; i < 150; ++i) body += L"{ if (1) ";
    body += L"r = g(n + 1);";
    for (int i = 0; i < 150; ++i) body += L" }";
    // g recurses with no base case. The expected hint shows the nesting check stops it before the
    // call-depth limit is reached.
    std::wstring src = L"int r; int g(int n) { " + body + L" } g(0);";
    ScriptFixture f;
    EXPECT_EQ(0, f.Run(src.c_str()));
    EXPECT_EQ(XSERR_INTERNAL, f.script.GetLastError());
    EXPECT_EQ(L"nesting too deep", f.script.Hint());
    // The object stays usable.
    EXPECT_EQ(1, f.Run(L"print(r);"));
}

TEST(ScriptRun, StepBudgetEndsEndlessLoops) {
    const wchar_t* loops[] = {
        L"for (;;) { }",
        L"int i; for (i = 0; 1; i = i + 1) ;",
        L"int f(int n) { return n; } for (;;) f(1);",
    };
    // Each loop gets a fresh fixture with a 10000-step budget and ignoreErrorsFlag set.
    for (const wchar_t* loop : loops) {
        ScriptFixture f;
        f.script.budget.maxSteps = 10000;
        f.script.ignoreErrorsFlag = true;   // a budget cannot be ignored
        EXPECT_EQ(0, f.Run(loop)) << loop;
        EXPECT_EQ(XSERR_INTERNAL, f.script.GetLastError()) << loop;
        EXPECT_EQ(L"too many steps", f.script.Hint()) << loop;
        EXPECT_EQ(1u, f.host.errors.size()) << loop;
        // With maxSteps 10000 the count stops at 10001: the step that passes the budget is
        // counted, and the run ends there.
        EXPECT_EQ(10001u, f.script.StepsTaken()) << loop;
        // Every run starts with the whole budget.
        EXPECT_EQ(1, f.Run(L"print(1);")) << loop;
    }
}

// Each case's position is the statement that asked for memory. In "for (;;) s = s + s;" column 10
// is the "s" that starts the assignment, and in "int a[100000];" column 5 is the array name.
TEST(ScriptRun, MemoryBudgetEndsGrowingValues) {
    struct Case {
        const wchar_t* source;
        int64_t limit;
        int line, column;   // of the statement that asked
    } cases[] = {
        // A string doubled in a loop: refused before the text that passes the limit is built.
        {L"string s; s = \"abcdefgh\";\nfor (;;) s = s + s;", 1 << 20, 2, 10},
        {L"string s; s = \"x\"; int i; for (i = 0; i < 100000; i = i + 1) { s = s + i; }", 64 << 10, 1, 64},
        {L"int a[100000];", 1 << 20, 1, 5},
    };
    for (const Case& c : cases) {
        ScriptFixture f;
        f.script.budget.maxMemory = c.limit;
        EXPECT_EQ(0, f.Run(c.source)) << c.source;
        EXPECT_EQ(XSERR_ALLOC_FAILED, f.script.GetLastError()) << c.source;
        EXPECT_EQ(L"memory limit", f.script.Hint()) << c.source;
        EXPECT_EQ(c.line, f.script.ErrorToken().line) << c.source;
        EXPECT_EQ(c.column, f.script.ErrorToken().column) << c.source;
        EXPECT_EQ(1u, f.host.errors.size()) << c.source;
        // After the refusal, usage is still within the limit.
        EXPECT_LE(f.script.MemoryInUse(), c.limit) << c.source;
        EXPECT_EQ(1, f.Run(L"print(2);")) << c.source;
        f.script.Unload();
        // Unload frees everything the runs allocated, bringing usage to zero.
        EXPECT_EQ(0, f.script.MemoryInUse());
    }
    // Values kept from run to run count, and freeing them gives room back.
    ScriptFixture g;
    // The first array stays allocated after its run, so the second array of the same size no
    // longer fits in 64 KiB until Unload frees the first.
    g.script.budget.maxMemory = 64 * 1024;
    ASSERT_EQ(1, g.Run(L"int a[2000];"));
    EXPECT_GE(g.script.MemoryInUse(), 2000 * int64_t(sizeof(XScriptValue)));
    EXPECT_EQ(0, g.Run(L"int b[2000];"));
    EXPECT_EQ(XSERR_ALLOC_FAILED, g.script.GetLastError());
    g.script.Unload();
    EXPECT_EQ(1, g.Run(L"int b[2000];"));
}

// Repeating the same call text 5000 times must not grow the text pool or memory use. ticks ends at
// 1 + 5000 = 5001.
TEST(ScriptRun, RunningTheSameTextAgainKeepsMemoryFlat) {
    ScriptFixture f;
    ASSERT_EQ(1, f.Run(L"int ticks; string last; int OnTimer(int n) { ticks = ticks + n; last = \"tick\"; return ticks; }"));
    ASSERT_EQ(1, f.Run(L"OnTimer(1);"));
    const size_t texts = f.script.PooledTexts();
    const int64_t memory = f.script.MemoryInUse();
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(1, f.Run(L"OnTimer(1);"));
    EXPECT_EQ(texts, f.script.PooledTexts());
    EXPECT_EQ(memory, f.script.MemoryInUse());
    EXPECT_EQ(1, f.Run(L"print(ticks);"));
    EXPECT_EQ(L"5001", f.host.Output());
}

// Struct types chained inside one another: instances are built and freed
// recursively, so the nesting a declaration may use is bounded.
std::wstring StructChain(int levels) {
    // S0 holds an int v; each Si holds an S(i-1) named m plus an int w. StructChain(3) defines S0,
    // S1 and S2, so levels structs nest levels deep.
    std::wstring src = L"struct S0 { int v; };";
    for (int i = 1; i < levels; ++i)
        src += L" struct S" + std::to_wstring(i) + L" { S" + std::to_wstring(i - 1) + L" m; int w; };";
    return src;
}

TEST(ScriptRun, StructNestingIsBounded) {
    ScriptFixture ok;
    // other is an S59, so other.m.m.m is an S56. Its w was never set and prints 0.
    std::wstring allowed = StructChain(60) + L" S59 top; top.w = 2; S59 other; other = top; print(other.w); print(other.m.m.m.w);";
    ASSERT_EQ(1, ok.Run(allowed.c_str())) << std::hex << ok.script.GetLastError();
    EXPECT_EQ(L"2|0", ok.host.Output());

    ScriptFixture deep;
    // A chain of 5000 levels exceeds the nesting bound, so the declaration fails with an
    // allocation error.
    std::wstring tooDeep = StructChain(5000) + L" S4999 top;";
    EXPECT_EQ(0, deep.Run(tooDeep.c_str()));
    EXPECT_EQ(XSERR_ALLOC_FAILED, deep.script.GetLastError());
    EXPECT_EQ(L"struct too large or nested too deep", deep.script.Hint());

    // Many struct members side by side are no nesting.
    ScriptFixture wide;
    // W holds 200 S2 members side by side. w.m199.m.m reaches an S0, whose v is set and read back.
    std::wstring src = StructChain(3) + L" struct W {";
    for (int i = 0; i < 200; ++i) src += L" S2 m" + std::to_wstring(i) + L";";
    src += L" }; W w; w.m199.m.m.v = 4; print(w.m199.m.m.v);";
    ASSERT_EQ(1, wide.Run(src.c_str())) << std::hex << wide.script.GetLastError();
    EXPECT_EQ(L"4", wide.host.Output());
}

// With errors ignored, the run returns 1 and OnError reports five errors in order. Execution
// continues after each, and the output shows print(1) still ran after the string-condition error.
TEST(ScriptRun, IgnoredErrorsAreReportedAndExecutionGoesOn) {
    ScriptFixture f;
    f.script.ignoreErrorsFlag = true;
    EXPECT_EQ(1, f.Run(L"x = 1; int y; y = nope(); if (\"s\") print(1); y = 1 / 0; print(2);"));
    EXPECT_EQ(L"1|2", f.host.Output());
    ASSERT_EQ(5u, f.host.errors.size());
    EXPECT_NE(std::wstring::npos, f.host.errors[0].find(L"XSERR_UNDECLARED_ID"));
    EXPECT_NE(std::wstring::npos, f.host.errors[1].find(L"XSERR_CANT_FIND_FUNC"));
    EXPECT_NE(std::wstring::npos, f.host.errors[2].find(L"XSERR_CANNOT_ASSIGN"));
    EXPECT_NE(std::wstring::npos, f.host.errors[3].find(L"XSERR_NOT_IMPLEMNTED"));
    EXPECT_NE(std::wstring::npos, f.host.errors[4].find(L"integer division by zero"));
}

// With the flag set, an unknown call is forwarded to the host under key "nope@i". It goes
// unanswered, yet the run raises no error and continues.
TEST(ScriptRun, UnknownCallsFlagLetsTheStatementGoOn) {
    ScriptFixture f;
    f.script.unknownCallsFlag = true;
    EXPECT_EQ(1, f.Run(L"int x; x = 1; nope(1); x = 2; print(x);"));
    EXPECT_EQ(L"2", f.host.Output());
    EXPECT_TRUE(f.host.errors.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"nope@i"}, f.host.hostCalls);
}

// Keys are the name, "@", and one letter per argument kind: (string, int, double) gives "Join@sid"
// and no arguments give "@v". Join turns 2.5 into 2. The unanswered Sink call stops the run before
// print(9).
TEST(ScriptRun, HostFunctionsGetKeyArgumentsAndResult) {
    ScriptFixture f;
    f.host.functions[L"Join@sid"] = [](XScriptValue** a, int n, XScriptValue* r) {
        if (n != 3) return 0;
        r->SetString(a[0]->ToString() + L":" + std::to_wstring(a[1]->Int()) + L":" + std::to_wstring(int(a[2]->Double())));
        return 1;
    };
    f.host.functions[L"Zero@v"] = [](XScriptValue**, int n, XScriptValue* r) {
        r->SetInt(n);
        return 1;
    };
    // Sink is not answered by the host: the run stops there.
    EXPECT_EQ(0, f.Run(L"string s; s = \"k\"; int i; i = 4; print(Join(s, i, 2.5)); print(Zero()); Sink(i, \"a\");"
                       L" print(9);"));
    EXPECT_EQ(XSERR_CANT_FIND_FUNC, f.script.GetLastError());
    EXPECT_EQ(L"k:4:2|0", f.host.Output());
    EXPECT_EQ((std::vector<std::wstring>{L"Join@sid", L"Zero@v", L"Sink@is"}), f.host.hostCalls);
}

// Result() holds the value of the last statement run, here f()'s return value 7.
TEST(ScriptRun, StateSurvivesRunsAndResultHoldsLastValue) {
    ScriptFixture f;
    ASSERT_EQ(1, f.Run(L"int g = 1; int f() { return 7; }"));
    ASSERT_EQ(1, f.Run(L"f();"));
    const XScriptValue* r = f.script.Result().Deref();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(XSV_INT, r->kind);
    EXPECT_EQ(7, r->Int());

    // The same declaration again fails without OnError.
    EXPECT_EQ(0, f.Run(L"int g = 1;"));
    EXPECT_EQ(XSERR_VARIABLE_REDEFINITION, f.script.GetLastError());
    EXPECT_TRUE(f.host.errors.empty());

    // A later definition of the same signature replaces the first.
    ASSERT_EQ(1, f.Run(L"int f() { return 8; } print(f()); print(g);"));
    EXPECT_EQ(L"8|1", f.host.Output());

    // A successful run keeps the last error code.
    EXPECT_EQ(XSERR_VARIABLE_REDEFINITION, f.script.GetLastError());
}

// The second SetGlobalInt still returns 1 but leaves the first value, 1001, in place.
TEST(ScriptRun, SetGlobalIntKeepsExistingValue) {
    ScriptFixture f;
    EXPECT_EQ(1, f.script.SetGlobalInt(L"IDC_OK", 1001));
    EXPECT_EQ(1, f.script.SetGlobalInt(L"IDC_OK", 5));
    ASSERT_EQ(1, f.Run(L"print(IDC_OK);"));
    EXPECT_EQ(L"1001", f.host.Output());
}

// A struct type defined inside a block stays known to later runs until Unload: new variables,
// parameters and host-made instances of it all work.
TEST(ScriptRun, StructTypeFromBlockOutlivesLaterParses) {
    ScriptFixture f;
    ASSERT_EQ(1, f.Run(L"{ struct Q { int a; string s; }; Q q; q.a = 3; print(q.a); }"));
    // Later runs still know the type and make instances of it.
    ASSERT_EQ(1, f.Run(L"Q g; g.a = 9; g.s = \"k\";"));
    ASSERT_EQ(1, f.Run(L"Q h; h = g; print(\"\" + h);"));
    ASSERT_EQ(1, f.Run(L"int useQ(Q v) { return v.a; } print(useQ(g));"));
    XScriptValue made;
    // NewStruct fills members with default values: 0 for int, an empty string for string.
    ASSERT_EQ(1, f.script.NewStruct(made, L"Q"));
    ASSERT_NE(nullptr, made.Struct());
    EXPECT_EQ(2, made.Struct()->count);
    EXPECT_EQ(L"struct{0,\"\"}", made.Describe());
    EXPECT_EQ(L"3|struct{9,\"k\"}|9", f.host.Output());
    // Defining it again is still a redefinition.
    EXPECT_EQ(0, f.Run(L"struct Q { int a; };"));
    EXPECT_EQ(XSERR_STRUCT_TYPE_REDEFINITION, f.script.GetLastError());

    // After an unload the name is free again; the instance made before stays valid.
    f.script.Unload();
    // The instance made earlier still describes itself after Unload.
    EXPECT_EQ(L"struct{0,\"\"}", made.Describe());
    ASSERT_EQ(1, f.Run(L"struct Q { int z; }; Q q; q.z = 4; print(q.z);"));
    EXPECT_EQ(L"3|struct{9,\"k\"}|9|4", f.host.Output());
}

// The parse of "x = ;" fails after the block's struct definition is complete, so R is still
// defined. The global r from the second run is read by the third.
TEST(ScriptRun, StructTypeFromFailedRunStaysUsable) {
    ScriptFixture f;
    EXPECT_EQ(0, f.Run(L"{ struct R { int a; }; } x = ;"));
    ASSERT_EQ(1, f.Run(L"R r; r.a = 2; print(r.a);"));
    ASSERT_EQ(1, f.Run(L"print(r.a + 1);"));
    EXPECT_EQ(L"2|3", f.host.Output());
}

// HasProgram is false before any run and again after Unload, which also resets Result to
// XSV_UNDEF.
TEST(ScriptRun, UnloadEmptiesTheObject) {
    ScriptFixture f;
    EXPECT_FALSE(f.script.HasProgram());
    ASSERT_EQ(1, f.Run(L"struct P { int x; }; int g; int f() { return 1; } g = 3; g;"));
    EXPECT_TRUE(f.script.HasProgram());
    f.script.Unload();
    EXPECT_FALSE(f.script.HasProgram());
    EXPECT_EQ(XSV_UNDEF, f.script.Result().kind);
    // Everything can be defined again; the old function is gone.
    ASSERT_EQ(1, f.Run(L"struct P { int y; }; int g; g = 1; print(g);"));
    EXPECT_EQ(0, f.Run(L"f();"));
    EXPECT_EQ(XSERR_CANT_FIND_FUNC, f.script.GetLastError());
}

// A Run started from inside a host call returns 0, and the outer run goes on and completes.
TEST(ScriptRun, RunFromInsideAHostCallIsRefused) {
    struct Reentrant : scripttest::RecordingHost {
        XScript* script = nullptr;
        int inner = -1;
        int CallFunc(const wchar_t* key, XScriptValue** a, int n, XScriptValue* r) override {
            // Runs before the host lookup, so the refusal is seen on every call, answered or not.
            inner = script->Run(L"int z;");
            return RecordingHost::CallFunc(key, a, n, r);
        }
    } host;
    XScript script;
    host.script = &script;
    host.functions[L"Again@v"] = [](XScriptValue**, int, XScriptValue*) { return 1; };
    script.callback = &host;
    EXPECT_EQ(1, script.Run(L"Again(); print(1);"));
    EXPECT_EQ(0, host.inner);
    EXPECT_EQ(L"1", host.Output());
}

// With both flags set, trace lines and the tree dump go to the host's Debug alongside the script's
// own Debug("d") output. Print output is unaffected.
TEST(ScriptRun, TraceAndTreeDumpGoToDebug) {
    ScriptFixture f;
    f.script.traceFlag = 1;
    f.script.debugTreeFlag = 1;
    ASSERT_EQ(1, f.Run(L"int a[2]; int x; x = 1 + 2; x++; x = -x; print(x); Debug(\"d\");"));
    EXPECT_EQ(L"-4", f.host.Output());
    // A substring search across every Debug line, because trace lines carry extra text around the
    // parts checked.
    auto has = [&](const std::wstring& part) {
        for (const auto& d : f.host.debugs)
            if (d.find(part) != std::wstring::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(L"배열 선언 : int a[2]; "));
    EXPECT_TRUE(has(L"연산: 3 = 1 + 2  "));
    EXPECT_TRUE(has(L"대입: x = 3  ; "));
    EXPECT_TRUE(has(L"함수호출: print(x); "));
    EXPECT_TRUE(has(L"d"));
}

}  // namespace
