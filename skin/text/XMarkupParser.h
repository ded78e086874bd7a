#pragma once
// XMarkupParser: reads the HTML-like text of skin markup into a tree of
// element and text nodes. It never fails on bad markup: a tag that cannot be
// read becomes a literal "<" followed by text. Its entity rule (replacements
// applied one after another, so "&amp;lt;" ends as "<") differs on purpose
// from the XML parser's.
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct XMarkupNode {
    enum Kind { Element, Text };
    Kind kind = Text;
    std::wstring name;  // element name, or the text of a text node
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<std::unique_ptr<XMarkupNode>> children;
    int line = 0;
    int column = 0;

    // The first attribute of that name (ASCII case-insensitive), or null.
    const std::wstring* FindAttribute(const wchar_t* attributeName) const;
};

class XMarkupParser {
public:
    // Open elements deeper than this are not opened: a further start tag is
    // dropped (its text stays with the element it sits in), so nesting can
    // neither exhaust the stack nor turn every tag into runs of its own.
    static constexpr int kMaxDepth = 256;

    // Parses the whole text into the top nodes; true when it gave any node.
    bool Parse(const std::wstring& text);

    std::vector<std::unique_ptr<XMarkupNode>> topNodes;
    int tabWidth = 4;
    bool preserveWhiteSpace = false;

private:
    enum TokenKind { TokEnd, TokText, TokTagOpen, TokTagClose, TokSlash, TokEquals, TokQuestion, TokName, TokValue };
    struct Token {
        TokenKind kind = TokEnd;
        std::wstring text;
    };
    struct Position {
        size_t index;
        int line;
        int column;
        bool pendingNewline;
    };
    // The result of reading one node: a node, an end tag (its name) or nothing.
    struct NodeResult {
        std::unique_ptr<XMarkupNode> node;
        bool endTag = false;
        std::wstring endName;
        bool end = false;  // end of the text
    };

    Position Save() const { return Position{pos_, line_, column_, pendingNewline_}; }
    void Restore(const Position& p);
    bool AtEnd() const { return pos_ >= text_.size(); }
    wchar_t Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : 0; }
    void Advance();
    bool SkipPast(const wchar_t* marker);  // false (and at the end) when the marker is missing
    Token NextToken(bool insideTag);
    NodeResult ParseNode(int depth);
    // After "<": the tag, or a literal "<" text node when it cannot be read.
    NodeResult ParseTag(const Position& lessThan, int depth);
    void ReadChildren(XMarkupNode& element, int depth);
    static void ReplaceEntities(std::wstring& text);

    std::wstring text_;
    size_t pos_ = 0;
    int line_ = 0;
    int column_ = 0;
    bool pendingNewline_ = false;
};

// ASCII case-insensitive comparison (markup tags and attributes).
bool MarkupNameEquals(const std::wstring& a, const wchar_t* b);

// The text without leading and trailing blanks, tabs, CRs and LFs.
std::wstring TrimWhiteSpace(const std::wstring& text);
