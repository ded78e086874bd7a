// Mutated scripts must end as a result (success or a recorded error code),
// never as a crash or a hang. Fixed seed: every run sees the same scripts.
#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

#include "script/XScript.h"
#include "script_run_helper.h"

namespace {

// Loops and growing strings end at the small step and memory budget the
// test sets; escapes meet the tokenizer with the escape flag on and off.
const wchar_t* const kCorpus[] = {
    L"int x; x = 7 / 2; print(x); x = -7 / 2; x++; --x; x = ~x; x = !x; print(x);",
    L"double d; d = 7.0 / 2; d = d * 2; print(d); int i; i = d; print(i);",
    L"string s; s = \"ab\" + 5; s = s + 1.5; s = s + \"c\"; if (s == \"ab51.500000c\") print(s); print(strlwr(\"AbC\"));",
    L"struct P { int x; int y; }; P p; p.x = 1; p.y = p.x + 1; P q; q = p; print(\"\" + q);",
    L"struct A { int v; }; struct B { A a; string n; }; B b; b.a.v = 3; b.n = \"q\"; B c[2]; c[1] = b; print(\"\" + c[1]);",
    L"int a[3]; a[0] = 5; a[2] = a[0] + 1; print(a[2]); string t[2]; t[1] = \"z\"; print(t[1]); int k[2] = { 1, 2 };",
    L"int twice(int a) { return a * 2; } print(twice(21)); int g(string s) { return str2int(s); } print(g(\"42\"));",
    L"int h() { v = v + 1; return v; } { int v; v = 4; print(h()); }",
    L"struct P { int x; }; P mk(int v) { P p; p.x = v; return p; } P r; r = mk(7); print(r.x);",
    L"{ struct Q { int a; string s; }; Q q; q.a = 3; } Q w; w.a = 1; print(w.a);",
    L"int x; x = 2147483647; x = x + 1; x = x * 3; x = -2147483648 / -1; print(abs(x)); print(sin(0)); print(cos(1));",
    L"int x; if (x == 0) { print(1); } else { print(2); } if (1 && 0 || 1) print(3); x = 1 | 6; print(M_PI);",
    L"int x; x = 1 / 0; x = 7 % 2; x = 1 << 2; print(Host(x)); nope(x, \"s\");",
    L"/* comment */ int x; // line\n x = 0x1f + 0b101; string s; s = 'it' + \"'s\"; print(s); Debug(x); Debug(\"d\"); Debug(1.5);",
    L"int f(void) { return 1; } int f(int a) { return a; } print(f()); print(f(2)); break; print(3);",
    L"string e; e = \"q\\\"x\\\\y\\\ty\\n\"; print(e); e = 'it\\'s'; for (;;) { e = e + e; }",
    L"int i; int n; for (i = 0; i < 1000; i = i + 1) { n = n + i; if (n > 50000) break; } print(n); for (;;) ;",
};

// Fragments that Mutate inserts or substitutes: punctuation, operators, quote and comment openers,
// keywords, integer-limit literals, corpus names, openers of calls to built-ins and the host,
// whitespace, and characters the tokenizer does not accept.
const wchar_t* const kPieces[] = {
    L"{", L"}", L"(", L")", L"[", L"]", L";", L",", L".", L"=", L"==", L"+", L"-", L"*", L"/", L"%", L"++", L"--",
    L"!", L"~", L"&", L"|", L"&&", L"||", L"<", L">", L"+=", L"/=", L"\"", L"'", L"\\", L"/*", L"*/", L"//",
    L"int ", L"double ", L"string ", L"struct ", L"void ", L"return ", L"break;", L"if ", L"else ",
    L"0", L"1", L"-1", L"2147483647", L"100000", L"1.5", L"0x", L"x", L"s", L"p", L"a", L"P", L"Q", L"M_PI",
    L"print(", L"Host(", L"abs(", L" ", L"\n", L"@", L"\x00e9",
};

// Same-class replacements keep most programs parseable, so that execution
// (not only the parser) meets odd values, names and operators.
const wchar_t* const kNumbers[] = {L"0", L"1", L"-1", L"2", L"7", L"2147483647", L"-2147483648", L"1.5", L"0.0", L"3"};
// Includes keywords, built-ins and a name defined nowhere ("nope"). A replacement can therefore
// turn a variable into a type, a function or an undeclared identifier, which exercises run-time
// error paths.
const wchar_t* const kNames[] = {L"x", L"s", L"p", L"a", L"b", L"q", L"v", L"P", L"Q", L"A", L"B", L"t", L"d", L"i",
                                 L"f", L"g", L"h", L"twice", L"mk", L"print", L"Host", L"M_PI", L"int", L"string",
                                 L"double", L"abs", L"str2int", L"strlwr", L"nope"};
const wchar_t* const kOperators[] = {L"+", L"-", L"*", L"/", L"%", L"==", L"!=", L"<", L">", L"<=", L">=", L"&&",
                                     L"||", L"|", L"&", L"^", L"=", L"+=", L"-=", L"*=", L"/="};

// iswalnum follows the current C locale, so whether a non-ASCII letter counts as a name character
// depends on that locale.
bool IsNameChar(wchar_t c) { return iswalnum(c) || c == L'_'; }
// wcschr also finds the string's terminating null, so without the c != 0 test, L'\0' would count
// as an operator character.
bool IsOpChar(wchar_t c) { return wcschr(L"+-*/%=!<>&|^", c) != nullptr && c != 0; }

// Picks a random position and widens it to the whole run of the same class (digits and dots, name
// characters, or operator characters), then replaces that run with a random entry of the class.
// Example: landing on the "2" in "str2int" replaces only "2", giving for instance "str-1int". A
// position on whitespace or other punctuation leaves the text unchanged.
std::wstring ReplaceToken(std::wstring text, std::mt19937& rng) {
    // uniform_int_distribution(0, n - 1) with n == 0 would wrap to the largest size_t, so an empty
    // range returns 0 instead.
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    // An empty text has no position to pick.
    if (text.empty()) return text;
    size_t pos = pick(text.size());
    wchar_t c = text[pos];
    size_t b = pos, e = pos + 1;
    if (iswdigit(c)) {
        while (b > 0 && (iswdigit(text[b - 1]) || text[b - 1] == L'.')) --b;
        while (e < text.size() && (iswdigit(text[e]) || text[e] == L'.')) ++e;
        return text.replace(b, e - b, kNumbers[pick(std::size(kNumbers))]);
    }
    if (IsNameChar(c)) {
        while (b > 0 && IsNameChar(text[b - 1])) --b;
        while (e < text.size() && IsNameChar(text[e])) ++e;
        return text.replace(b, e - b, kNames[pick(std::size(kNames))]);
    }
    if (IsOpChar(c)) {
        while (b > 0 && IsOpChar(text[b - 1])) --b;
        while (e < text.size() && IsOpChar(text[e])) ++e;
        return text.replace(b, e - b, kOperators[pick(std::size(kOperators))]);
    }
    return text;
}

// Applies one to four random edits. Each one deletes, duplicates, inserts or replaces text, so the
// result may not be a valid script at all.
std::wstring Mutate(std::wstring text, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    int steps = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < steps; ++i) {
        // pos may equal size(), which lets an insert append at the end.
        size_t pos = pick(text.size() + 1);
        switch (pick(4)) {
        case 0:   // delete a short range
            // erase clamps the count to the characters left, so deleting near the end never goes
            // past it.
            text.erase(pos, 1 + pick(8));
            break;
        case 1: {  // copy a range elsewhere
            size_t from = pick(text.size() + 1);
            // substr also clamps the length; from == size() gives an empty part, and inserting it
            // changes nothing.
            std::wstring part = text.substr(from, 1 + pick(40));
            text.insert(pick(text.size() + 1), part);
            break;
        }
        case 2:   // insert a token-like piece
            text.insert(pos, kPieces[pick(std::size(kPieces))]);
            break;
        default:  // replace one character
            // At pos == size() there is no character to replace, so this step does nothing.
            if (pos < text.size()) text.replace(pos, 1, kPieces[pick(std::size(kPieces))]);
            break;
        }
    }
    return text;
}

// 400 rounds of 10 runs each, 4000 runs in all. Each run must return 0 or 1, and a failure must
// leave an error code.
TEST(ScriptFuzz, MutatedScriptsEndWithAResult) {
    std::mt19937 rng(20261212);
    int runs = 0, failures = 0;
    for (int round = 0; round < 400; ++round) {
        // Ten runs share one object; it is unloaded before every other run,
        // so that definitions and globals of one run meet the next one.
        scripttest::ScriptFixture f;
        // Only the key "Host@i" is answered, by echoing its int argument; every other host call
        // goes unanswered.
        f.host.functions[L"Host@i"] = [](XScriptValue** a, int, XScriptValue* r) {
            r->SetInt(a[0]->Int());
            return 1;
        };
        // The flags repeat with different periods (5, 7, 3, 11, 13), so rounds see varied
        // combinations: for example, round 0 sets only the escape flag and round 1 only ignores
        // errors.
        f.script.ignoreErrorsFlag = round % 5 == 1;
        f.script.unknownCallsFlag = round % 7 == 2;
        f.script.escapeFlag = round % 3 == 0;
        f.script.traceFlag = round % 11 == 3;
        f.script.debugTreeFlag = round % 13 == 4;
        // The step and memory limits end the endless and doubling loops the corpus contains, as
        // well as any that mutation creates.
        f.script.budget.maxSteps = 20000;
        f.script.budget.maxMemory = 1 << 20;
        for (int i = 0; i < 10; ++i) {
            // The offset by round makes consecutive rounds start from different corpus entries.
            const wchar_t* base = kCorpus[(round + i) % std::size(kCorpus)];
            // Runs 0, 3, 6 and 9 use the structural Mutate; the other six apply two same-class
            // replacements, which tends to keep the script parseable.
            std::wstring src = i % 3 ? ReplaceToken(ReplaceToken(base, rng), rng) : Mutate(base, rng);
            if (i % 2 == 0) f.script.Unload();
            int ok = f.Run(src.c_str());
            ++runs;
            // Run must report exactly success (1) or failure (0).
            ASSERT_TRUE(ok == 0 || ok == 1);
            if (!ok) {
                ++failures;
                // A failed run must have set a nonzero last error code.
                EXPECT_NE(0u, f.script.GetLastError()) << "failed without a code";
            }
        }
    }
    // The corpus and mutations must reach both outcomes.
    EXPECT_GT(failures, runs / 10);
    // Not every run may fail, so some mutated scripts must still run to the end.
    EXPECT_LT(failures, runs);
}

}  // namespace
