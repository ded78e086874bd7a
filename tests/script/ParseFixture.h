#pragma once
// Tokenizes and parses script texts the way a run does, and reads back the
// developer dump, for the tokenizer and parser tests.
#include <string>
#include <vector>

#include "script/XScriptError.h"
#include "script/XScriptParser.h"
#include "script/XScriptTokenizer.h"

namespace scripttest {

struct ParseOutcome {
    bool ok = false;
    uint32_t code = 0;
    int line = -1;
    int column = -1;
};

class ParseHarness {
public:
    XScriptStringPool pool;
    XScriptParser parser;
    bool escapes = true;

    ParseOutcome Parse(const std::wstring& source)
    {
        XScriptTokenizer tokenizer(pool, escapes);
        ParseOutcome r;
        if (!tokenizer.Tokenize(source.c_str())) {
            r.code = tokenizer.ErrorCode();
            r.line = tokenizer.Line();
            r.column = tokenizer.Column();
            return r;
        }
        r.ok = parser.Parse(tokenizer.Tokens());
        r.code = parser.ErrorCode();
        r.line = parser.ErrorLine();
        r.column = parser.ErrorColumn();
        return r;
    }

    // The dump lines of the current run's statements, or with `definitions`
    // those of the function and struct definitions.
    std::vector<std::wstring> Dump(bool definitions = false) const
    {
        std::vector<std::wstring> all;
        parser.DumpAst([&](const wchar_t* line) { all.emplace_back(line); });
        std::vector<std::wstring> part;
        bool inside = false;
        for (const std::wstring& line : all) {
            if (line == L"@@rFUNC DEF") {
                inside = definitions;
            } else if (line == L"@@rCODE DEF") {
                inside = !definitions;
            } else if (line.rfind(L"@@rDebug AST Tree", 0) == 0) {
                inside = false;
            } else if (inside) {
                part.push_back(line);
            }
        }
        return part;
    }
};

} // namespace scripttest
