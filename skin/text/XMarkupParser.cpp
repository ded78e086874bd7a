// XMarkupParser: reads skin markup into element and text nodes.
#include "skin/text/XMarkupParser.h"
#include <cwchar>

namespace {

// The four characters treated as white space, both between tokens and inside text; other Unicode
// spaces count as ordinary characters.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// Only A to Z are folded, so non-ASCII letters must match exactly.
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

// Searching resumes after the inserted text, so one pattern never rescans its own output:
// replacing "&amp;" with "&" turns "&amp;amp;" into "&amp;" in one call, not into "&".
void ReplaceAll(std::wstring& text, const wchar_t* from, const wchar_t* to) {
    const size_t fromLength = wcslen(from);
    const size_t toLength = wcslen(to);
    size_t at = 0;
    while ((at = text.find(from, at)) != std::wstring::npos) {
        text.replace(at, fromLength, to);
        at += toLength;
    }
}

}  // namespace

// Walks both strings together; they are equal only when both end at the same index, so "b" does
// not match "br".
bool MarkupNameEquals(const std::wstring& a, const wchar_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return i == a.size() && !b[i];
}

// Text made only of white space gives an empty string.
std::wstring TrimWhiteSpace(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

const std::wstring* XMarkupNode::FindAttribute(const wchar_t* attributeName) const {
    for (const auto& attribute : attributes) {
        // The first match wins; later attributes of the same name are never returned.
        if (MarkupNameEquals(attribute.first, attributeName)) return &attribute.second;
    }
    return nullptr;
}

// Line, column and the pending-newline flag go back together with the index, so positions stay
// right after ParseTag backtracks.
void XMarkupParser::Restore(const Position& p) {
    pos_ = p.index;
    line_ = p.line;
    column_ = p.column;
    pendingNewline_ = p.pendingNewline;
}

void XMarkupParser::Advance() {
    if (AtEnd()) return;
    const wchar_t c = text_[pos_++];
    // The line count rises on the character after a newline, so the newline itself still belongs
    // to the line it ends; lines and columns count from zero.
    if (pendingNewline_) {
        ++line_;
        column_ = 0;
        pendingNewline_ = false;
    }
    if (c == L'\n') {
        pendingNewline_ = true;
    } else if (c == L'\t') {
        column_ += tabWidth;
    } else if (c != L'\r') {
        ++column_;
    }
}

bool XMarkupParser::SkipPast(const wchar_t* marker) {
    // Advance runs one character at a time instead of jumping, so line and column also count the
    // skipped text; when found, the position ends just after the marker.
    const size_t at = text_.find(marker, pos_);
    const size_t stop = at == std::wstring::npos ? text_.size() : at + wcslen(marker);
    while (pos_ < stop) Advance();
    return at != std::wstring::npos;
}

// Replacements run one after another, each over the whole text: "&amp;" goes
// first, so "&amp;lt;" ends as "<".
void XMarkupParser::ReplaceEntities(std::wstring& text) {
    // Entities not listed below, numeric ones included, stay as written; text with no ampersand is
    // returned untouched.
    if (text.find(L'&') == std::wstring::npos) return;
    ReplaceAll(text, L"&amp;", L"&");
    ReplaceAll(text, L"&gt;", L">");
    ReplaceAll(text, L"&lt;", L"<");
    ReplaceAll(text, L"&quot;", L"\"");
    ReplaceAll(text, L"&apos;", L"'");
    ReplaceAll(text, L"&nbsp;", L"\u00A0");
}

XMarkupParser::Token XMarkupParser::NextToken(bool insideTag) {
    // Loops only to skip a comment or DOCTYPE and read on; every other path returns a token.
    for (;;) {
        if (AtEnd()) return Token{TokEnd, {}};
        bool skipped = false;
        while (!AtEnd() && IsSpace(Peek())) {
            Advance();
            skipped = true;
        }
        if (insideTag) {
            if (AtEnd()) return Token{TokEnd, {}};
        } else if (skipped && (AtEnd() || Peek() == L'<')) {
            return Token{TokText, L" "};
        }
        const wchar_t c = Peek();
        if (c == L'<') {
            if (!insideTag && Peek(1) == L'!') {
                if (Peek(2) == L'-' && Peek(3) == L'-') {
                    // A comment; one without its end runs to the end of the text.
                    for (int i = 0; i < 4; ++i) Advance();
                    SkipPast(L"-->");
                    continue;
                }
                // Compared case-sensitively, so "<!doctype" is not skipped here but read as a tag
                // like any other.
                if (text_.compare(pos_ + 1, 8, L"!DOCTYPE") == 0) {
                    SkipPast(L">");
                    continue;
                }
            }
            // Also returned inside a tag, where ParseTag treats the second "<" as markup it cannot
            // read.
            Advance();
            return Token{TokTagOpen, {}};
        }
        if (insideTag) {
            if (c == L'>') {
                Advance();
                return Token{TokTagClose, {}};
            }
            if (c == L'"' || c == L'\'') {
                Advance();
                Token t{TokValue, {}};
                // A value ends at its matching quote, or at "<" or ">" when the quote is never
                // closed; the closing quote is consumed only when it is there.
                while (!AtEnd() && Peek() != c && Peek() != L'<' && Peek() != L'>') {
                    t.text += Peek();
                    Advance();
                }
                if (Peek() == c) Advance();
                ReplaceEntities(t.text);
                return t;
            }
            if (c == L'/' || c == L'=' || c == L'?') {
                Advance();
                return Token{c == L'/' ? TokSlash : c == L'=' ? TokEquals : TokQuestion, {}};
            }
            // An unquoted word; it is never empty, since each character that stops it is handled
            // above.
            Token t{TokName, {}};
            while (!AtEnd()) {
                const wchar_t n = Peek();
                if (IsSpace(n) || n == L'/' || n == L'<' || n == L'=' || n == L'>') break;
                t.text += n;
                Advance();
            }
            return t;
        }
        // Text up to the next "<"; a ">" outside a tag is ordinary text.
        Token t{TokText, skipped ? L" " : L""};
        bool inSpace = false;
        while (!AtEnd() && Peek() != L'<') {
            const wchar_t n = Peek();
            // Runs of white space collapse to one space; with preserveWhiteSpace each white-space
            // character, CR and LF included, becomes a space of its own.
            if (IsSpace(n)) {
                if (preserveWhiteSpace) {
                    t.text += L' ';
                } else if (!inSpace) {
                    t.text += L' ';
                }
                inSpace = true;
            } else {
                t.text += n;
                inSpace = false;
            }
            Advance();
        }
        // Entities are replaced after collapsing, so "&nbsp;" yields a non-breaking space that the
        // collapsing never merges.
        ReplaceEntities(t.text);
        return t;
    }
}

XMarkupParser::NodeResult XMarkupParser::ParseNode(int depth) {
    NodeResult result;
    // Saved before any white space or comment is read; it becomes a text node's position and the
    // point a literal "<" restarts from.
    const Position start = Save();
    Token t = NextToken(false);
    if (t.kind == TokEnd) {
        result.end = true;
        return result;
    }
    if (t.kind == TokTagOpen) return ParseTag(start, depth);
    result.node = std::make_unique<XMarkupNode>();
    result.node->kind = XMarkupNode::Text;
    result.node->name = std::move(t.text);
    result.node->line = start.line;
    result.node->column = start.column;
    return result;
}

XMarkupParser::NodeResult XMarkupParser::ParseTag(const Position& lessThan, int depth) {
    NodeResult result;
    auto literal = [&]() {
        // Back to just after the "<": it shows as text, the rest is read again.
        Restore(lessThan);
        Advance();
        // Whatever result was built so far is discarded.
        result = NodeResult{};
        result.node = std::make_unique<XMarkupNode>();
        result.node->kind = XMarkupNode::Text;
        result.node->name = L"<";
        result.node->line = lessThan.line;
        result.node->column = lessThan.column;
        return std::move(result);
    };

    Token t = NextToken(true);
    if (t.kind == TokSlash) {
        Token name = NextToken(true);
        // "</>" or "</a b>" cannot be read and turns into literal text.
        if (name.kind != TokName || NextToken(true).kind != TokTagClose) return literal();
        result.endTag = true;
        result.endName = std::move(name.text);
        return result;
    }
    if (t.kind == TokQuestion) {
        // A processing instruction is skipped up to "?>".
        SkipPast(L"?>");
        // No node and no end tag, so the caller simply reads on.
        return result;
    }
    if (t.kind != TokName) return literal();

    auto element = std::make_unique<XMarkupNode>();
    element->kind = XMarkupNode::Element;
    element->name = std::move(t.text);
    element->line = lessThan.line;
    element->column = lessThan.column;
    bool empty = false;
    for (;;) {
        Token a = NextToken(true);
        if (a.kind == TokTagClose) break;
        if (a.kind == TokSlash) {
            if (NextToken(true).kind != TokTagClose) return literal();
            empty = true;
            break;
        }
        if (a.kind != TokName) return literal();
        // An attribute needs "=" and a value: "<input disabled>" is not a tag but a literal "<"
        // followed by the text "input disabled>".
        if (NextToken(true).kind != TokEquals) return literal();
        Token v = NextToken(true);
        // An unquoted value arrives as a name token, so color=red works without quotes.
        if (v.kind != TokValue && v.kind != TokName) return literal();
        element->attributes.emplace_back(std::move(a.text), std::move(v.text));
    }
    // A self-closed element and every br, written with or without "/", get no children, so text
    // after "<br>" stays with the enclosing element.
    if (!empty && !MarkupNameEquals(element->name, L"br")) {
        if (depth >= kMaxDepth) return result;
        ReadChildren(*element, depth + 1);
    }
    result.node = std::move(element);
    return result;
}

void XMarkupParser::ReadChildren(XMarkupNode& element, int depth) {
    for (;;) {
        // End tag names are not checked: in "<b>x</i>y" the "</i>" closes b and y becomes its
        // sibling; reaching the end of the text closes every open element.
        NodeResult r = ParseNode(depth);
        // Any end tag closes the element, whatever its name.
        if (r.end || r.endTag) return;
        if (r.node) element.children.push_back(std::move(r.node));
    }
}

bool XMarkupParser::Parse(const std::wstring& text) {
    topNodes.clear();
    text_ = text;
    pos_ = 0;
    line_ = 0;
    column_ = 0;
    pendingNewline_ = false;
    for (;;) {
        NodeResult r = ParseNode(0);
        // A stray end tag at the top level closes nothing and is passed over.
        if (r.end) break;
        if (r.node) topNodes.push_back(std::move(r.node));
    }
    // The copy of the text is dropped once the tree is built; the nodes hold their own strings.
    text_.clear();
    // Text made only of comments, DOCTYPEs or processing instructions yields no node and false.
    return !topNodes.empty();
}
