#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script/XScriptStringPool.h"
#include "script/XScriptToken.h"

// Where trace and dump lines go: the owning script hands in a sink that calls
// its host's debug output when a host callback is set. An empty sink drops them.
using XScriptDebugSink = std::function<void(const wchar_t*)>;

// Formats a wide printf-style line (wide strings as %ls) and hands it to the
// sink; nothing is formatted when the sink is empty.
void XScriptTraceLine(const XScriptDebugSink& sink, const wchar_t* format, ...);

// Cuts one script text into tokens. One tokenizer serves one run: it is built
// by the run, fills its token list, and is dropped with the list at the end of
// the run. Identifier and string texts go into the script's string pool.
class XScriptTokenizer {
public:
    // escapes: backslash escapes are recognised in string literals.
    // trace: send one trace line per token through the sink.
    XScriptTokenizer(XScriptStringPool& pool, bool escapes, bool trace = false,
                     XScriptDebugSink sink = {});

    // Tokenizes a NUL-terminated text. True: the list ends with the XTOK_EOF
    // token. False: ErrorCode() holds the XSERR code and Line()/Column() the
    // position just after the characters consumed when the error was found.
    bool Tokenize(const wchar_t* source);

    const std::vector<XScriptToken>& Tokens() const { return tokens_; }
    uint32_t ErrorCode() const { return error_; }
    int32_t Line() const { return line_; }
    int32_t Column() const { return column_; }

    // Reads the next token into the record. True when a token or a comment
    // (kind XTOK_REMARK) was read, false at the end (kind XTOK_EOF).
    // Throws COMMERR on a lexical error.
    bool NextToken(XScriptToken& token);
    // Converts a collected number text into kind 18 (int) or 19 (real).
    // Throws COMMERR on a malformed number.
    static void ParseNumber(std::wstring_view text, XScriptToken& token);
    const wchar_t* PoolString(std::wstring_view text) { return pool_.Add(text); }

private:
    wchar_t Peek(size_t ahead = 0) const;
    bool StartsWith(const wchar_t* text) const;
    void Consume(size_t count = 1);
    void ReadNumber(XScriptToken& token);
    void ReadString(XScriptToken& token, wchar_t quote);
    void ReadIdentifier(XScriptToken& token);

    XScriptStringPool& pool_;
    bool escapes_;
    bool trace_;
    XScriptDebugSink sink_;
    std::vector<XScriptToken> tokens_;
    const wchar_t* pos_ = nullptr;
    int32_t line_ = 1;
    int32_t column_ = 1;
    uint32_t error_ = 0;
    bool atEnd_ = false;
};
