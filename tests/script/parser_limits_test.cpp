// Inputs that nest or repeat without bound must end in a script error, not
// in a stack overflow or a hang. Each parse runs on a thread with a 512 KB
// stack, half the usual main-thread reserve, so the bound is shown to hold
// with room to spare.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "ParseFixture.h"

using scripttest::ParseHarness;
using scripttest::ParseOutcome;

namespace {

constexpr SIZE_T kStack = 512 * 1024;

void OnSmallStack(const std::function<void()>& work)
{
    auto entry = [](LPVOID p) -> DWORD {
        (*static_cast<const std::function<void()>*>(p))();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, kStack, entry, const_cast<std::function<void()>*>(&work),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    EXPECT_EQ(exitCode, 0u);
}

std::wstring Repeat(const std::wstring& s, int n)
{
    std::wstring out;
    out.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

ParseOutcome ParseOnSmallStack(const std::wstring& source)
{
    ParseOutcome r;
    OnSmallStack([&] {
        ParseHarness h;
        r = h.Parse(source);
    });
    return r;
}

TEST(ScriptParserLimits, DeepNestingIsASyntaxErrorNotACrash)
{
    const int n = 20000; // far beyond what a 512 KB stack could hold unbounded
    const std::wstring cases[] = {
        Repeat(L"{", n) + Repeat(L"}", n),
        L"x = " + Repeat(L"a + ", n) + L"a;",
        L"x = " + Repeat(L"a * ", n) + L"a;",
        L"x = " + Repeat(L"a || ", n) + L"a;",
        L"x = " + Repeat(L"f(", n) + L"1" + Repeat(L")", n) + L";",
        L"x = " + Repeat(L"- ", n) + L"a;",
        L"x = " + Repeat(L"++", n) + L"a;",
        L"x = " + Repeat(L"a[", n) + L"1" + Repeat(L"]", n) + L";",
        L"x = s" + Repeat(L".a", n) + L";",
        Repeat(L"a = ", n) + L"1;",
        Repeat(L"if (a) ", n) + L"x;",
        Repeat(L"if (a) x; else ", n) + L"x;",
        Repeat(L"for (;;) ", n) + L"x;",
        L"int a[" + Repeat(L"b[", n) + L"1" + Repeat(L"]", n) + L"];",
        L"int f() {" + Repeat(L"{", n) + Repeat(L"}", n) + L"}",
    };
    for (const std::wstring& source : cases) {
        ParseOutcome r = ParseOnSmallStack(source);
        EXPECT_FALSE(r.ok) << source.substr(0, 20).size();
        EXPECT_EQ(r.code, XSERR_SYNTAX) << std::string(source.begin(), source.begin() + 20);
        EXPECT_GE(r.line, 1);
        EXPECT_GE(r.column, 1);
    }
}

TEST(ScriptParserLimits, RealisticNestingAndLengthStillParse)
{
    const std::wstring cases[] = {
        Repeat(L"{", 200) + L"x = 1;" + Repeat(L"}", 200),
        L"x = " + Repeat(L"a + ", 300) + L"a;",
        L"x = " + Repeat(L"f(", 8) + L"1" + Repeat(L")", 8) + L";",
        L"f(" + Repeat(L"a, ", 300) + L"a);",
        L"x = s" + Repeat(L".a", 300) + L";",
        Repeat(L"if (a) x; else ", 150) + L"x;",
        Repeat(L"x = 1;\n", 200000), // long flat lists need no stack
    };
    for (const std::wstring& source : cases) {
        OnSmallStack([&] {
            ParseHarness h;
            ParseOutcome r = h.Parse(source);
            EXPECT_TRUE(r.ok) << std::hex << r.code << " " << std::string(source.begin(), source.begin() + 20);
            // Parse again: the previous run's list is released without recursion.
            EXPECT_TRUE(h.Parse(L"y = 2;").ok);
        });
    }
}

TEST(ScriptParserLimits, NestedCallsAreNotReadAgainPerLevel)
{
    // The assignment level reads a call as a possible target, then the
    // logical-or level reads the same range again; without keeping the first
    // result the work doubles per nesting level and 60 levels never finish.
    const std::wstring cases[] = {
        L"x = " + Repeat(L"f(", 60) + L"1" + Repeat(L")", 60) + L";",
        L"x = " + Repeat(L"f(a, ", 60) + L"1" + Repeat(L")", 60) + L";",
        L"x = " + Repeat(L"f(", 40) + L"1" + Repeat(L") + 1", 40) + L";",
    };
    for (const std::wstring& source : cases) {
        ParseOutcome r = ParseOnSmallStack(source);
        EXPECT_TRUE(r.ok) << std::hex << r.code;
    }
}

TEST(ScriptParserLimits, QuadraticScansEndInAnErrorAtTheItemWhereTheBoundRanOut)
{
    // Every argument's scan for "||" runs to the end of the argument list;
    // tens of thousands of arguments exceed the work bound.
    ParseOutcome r = ParseOnSmallStack(L"y = 1;\n  x = f(" + Repeat(L"a, ", 20000) + L"a);");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, XSERR_SYNTAX);
    EXPECT_EQ(std::make_pair(r.line, r.column), std::make_pair(2, 3));

    // The bound holds for the whole text: many items that are each just
    // affordable do not add up to a hang.
    std::wstring many;
    for (int i = 0; i < 40; ++i)
        many += L"x = f(" + Repeat(L"a, ", 3000) + L"a);\n";
    r = ParseOnSmallStack(many);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, XSERR_SYNTAX);
    EXPECT_GT(r.line, 1);
    EXPECT_LT(r.line, 40);
    EXPECT_EQ(r.column, 1);
}

} // namespace
