#pragma once
// Parser of small XML files (skins, the installer window) into a tree of
// XXmlNode. A practical subset: elements, attributes, text, comments, CDATA,
// processing instructions and the five predefined entities; no document type
// declarations, namespaces or character references. Every node keeps its line
// and column. The document is itself the root element. One thread at a time.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XErrorPair.h"
#include "foundation/XXmlNode.h"

// The exception the setup program's parser unwinds with (the main
// program's parser throws COMMERR).
struct XXML_ERR {
    uint32_t code;
};

class XXmlDoc : public XXmlNode {
public:
    static constexpr int kTabWidth = 4;
    // Elements nest at most this deep; deeper input fails with
    // kXmlErrGeneral instead of exhausting the stack.
    static constexpr int kMaxDepth = 256;

    XXmlDoc() = default;
    ~XXmlDoc();

    // Takes a copy of the file's bytes as the raw buffer, followed by zero
    // bytes (so any length, odd UTF-16 included, ends in a whole 0 unit).
    // False with kXmlErrNoMemory when the copy cannot be allocated.
    bool SetRawData(const void* bytes, size_t size);
    // Decodes the raw buffer (FF FE: UTF-16LE; EF BB BF: UTF-8; a leading
    // "<?xml" declaration naming UTF-8: UTF-8; else the ANSI code page) and
    // parses it. A failed conversion gives false with no error code.
    bool Parse();
    // Builds the tree from 0-terminated UTF-16 text into the document itself.
    // False on a syntax error: LastError() holds the code and CurrentLine() /
    // CurrentColumn() where reading stopped.
    bool ParseText(const wchar_t* text);

    const XErrorPair& LastError() const { return error_; }
    int32_t CurrentLine() const { return line_; }
    int32_t CurrentColumn() const { return column_; }

private:
    enum Token {
        kTokOpen = 1, kTokClose = 2, kTokEquals = 3, kTokSlash = 4, kTokName = 5, kTokValue = 6,
        kTokText = 7, kTokComment = 8, kTokCData = 9, kTokProcessing = 10, kTokEnd = 11,
    };
    enum Result { kResElement, kResText, kResCData, kResProcessing, kResEndTag, kResEmpty };
    struct Mark {
        const wchar_t* pos;
        bool pendingNewLine;
        int32_t line, column;
        bool endOfText;
    };

    [[noreturn]] void Fail(uint32_t code);
    wchar_t PeekChar() const;
    wchar_t GetChar();
    Mark Save() const { return {pos_, pendingNewLine_, line_, column_, endOfText_}; }
    void Restore(const Mark& m);
    bool Follows(const wchar_t* s);  // consumes s when it follows, else nothing
    void SkipWhiteSpace();
    int NextToken(bool tagMode);
    int ReadMarkup();
    Result ParseElement(XXmlNode* node, int depth);
    Result ParseAttributes(XXmlNode* node);
    void ResetState(const wchar_t* text);

    // Parse state.
    int32_t line_ = 0;
    int32_t column_ = 0;
    bool pendingNewLine_ = true;
    const wchar_t* pos_ = nullptr;
    XErrorPair error_;
    std::unique_ptr<uint8_t[]> raw_;
    size_t rawSize_ = 0;
    bool endOfText_ = false;
    std::wstring token_;   // text of the last name, value, text or CDATA token
    std::wstring piText_;  // content of the last processing instruction
};

// `MultiByteToWideChar` of 0-terminated bytes into a new block of
// (length + 1) units; null on failure.
std::unique_ptr<wchar_t[]> AnsiToWideAlloc(const char* bytes, UINT codePage);
