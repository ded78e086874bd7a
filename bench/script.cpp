// Tokenizer and parser throughput on a skin-like script: prints MB/s of
// script text (UTF-16 bytes) for tokenizing alone and for tokenizing plus
// parsing, best of several passes.
#include <chrono>
#include <cstdio>
#include <string>

#include "script/XScriptParser.h"
#include "script/XScriptTokenizer.h"

namespace {

// Appends numbered chunks until the text reaches targetChars, so it can overshoot by up to one
// chunk; the number keeps each generated function name distinct.
std::wstring MakeScript(size_t targetChars)
{
    std::wstring s = L"struct RECT { int left; int top; int right; int bottom; };\n";
    for (int i = 0; s.size() < targetChars; ++i) {
        std::wstring n = std::to_wstring(i);
        // Each chunk covers comments, hex and binary literals, floats, strings in single and
        // double quotes, arrays, struct members, loops, conditions and calls.
        s += L"int Width" + n + L"(RECT r) { return r.right - r.left; }\n"
             L"/* layout helper " + n + L" */\n"
             L"int OnTimer" + n + L"(int id, string name) {\n"
             L"    int i, total = 0;\n"
             L"    int steps[4] = { 1, 2, 3, 4 };\n"
             L"    for (i = 0; i < 4; i++) total += steps[i] * 2 + id;\n"
             L"    if (total >= 10 && id != 0) { SetText(id, 'Count: ' + total); } else total = -total;\n"
             L"    RECT rc; rc.left = 0x10; rc.right = 0b1010 + 3;\n"
             L"    return Width" + n + L"(rc) + str2int(\"42\") - 1.5 * 2.0; // mixed\n"
             L"}\n"
             L"g" + n + L" = OnTimer" + n + L"(" + n + L", \"timer\");\n";
    }
    return s;
}

// Returns the shortest of the timed passes; the 1e30 start ensures the first pass always replaces
// it, and zero passes return 1e30.
template <typename F>
double BestSeconds(int passes, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

} // namespace

int main()
{
    // 4u << 20 is 4,194,304 characters; at two bytes per wchar_t on Windows that is about 8 MB of
    // UTF-16.
    const std::wstring text = MakeScript(4u << 20);
    const double mb = static_cast<double>(text.size() * sizeof(wchar_t)) / (1024.0 * 1024.0);
    size_t tokens = 0;

    double tokenize = BestSeconds(5, [&] {
        // A fresh pool and tokenizer in each pass put their setup inside the timing; tokens keeps
        // the count from the last pass.
        XScriptStringPool pool;
        XScriptTokenizer tokenizer(pool, true);
        if (!tokenizer.Tokenize(text.c_str()))
            std::printf("tokenize failed: 0x%x\n", tokenizer.ErrorCode());
        tokens = tokenizer.Tokens().size();
    });
    double both = BestSeconds(5, [&] {
        XScriptStringPool pool;
        XScriptParser parser;
        XScriptTokenizer tokenizer(pool, true);
        // Parsing runs only when tokenizing succeeded, because of the short-circuit.
        if (!tokenizer.Tokenize(text.c_str()) || !parser.Parse(tokenizer.Tokens()))
            std::printf("parse failed: 0x%x at %d:%d\n", parser.ErrorCode(), parser.ErrorLine(), parser.ErrorColumn());
    });
    std::printf("script text: %.1f MB (UTF-16), %zu tokens\n", mb, tokens);
    std::printf("tokenize:         %8.1f MB/s (%.1f M tokens/s)\n", mb / tokenize, tokens / tokenize / 1e6);
    // This figure includes tokenizing, so the parser's own cost is the difference between the two
    // rates.
    std::printf("tokenize + parse: %8.1f MB/s\n", mb / both);
    return 0;
}
