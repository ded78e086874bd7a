// The setup program's build raises the same errors with their decimal numbers.
#include <gtest/gtest.h>

#include "ParseFixture.h"

namespace {

// Each source must fail to parse with a decimal code: lexical errors fall in the 100s, syntax
// errors in the 200s, and the void declaration gives 1.
TEST(SetupScriptParser, ErrorsCarryDecimalCodes)
{
    struct Case {
        const wchar_t* source;
        uint32_t code;
    } cases[] = {
        {L"x = 1", 201},
        {L"struct E { };", 203},
        {L"while (x) { }", 200},
        {L"a[1;", 204},
        {L"void v;", 1},
        {L"struct P { int x; }; struct P { int y; };", 205},
        {L"/* open", 100},
        {L"'open", 101},
        {L"0x", 102},
        {L"0b", 103},
        {L"1.2.3", 104},
        {L"1e5", 105},
        {L"#", 106},
        {L"'\\n'", 107},
    };
    for (const auto& c : cases) {
        scripttest::ParseHarness h;
        auto r = h.Parse(c.source);
        EXPECT_FALSE(r.ok);
        // The streamed source length tells which case failed without printing wide text.
        EXPECT_EQ(r.code, c.code) << std::wstring(c.source).size();
    }
}

} // namespace
