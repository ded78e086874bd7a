/*
 * Turns a raw byte buffer into a tree of XXmlNode whose root is the document object itself.
 * SetRawData copies the bytes, Parse picks a code page from a byte-order mark or the declaration
 * and converts to UTF-16, and ParseText drives the recursive ParseElement, which pulls tokens from
 * NextToken and ReadMarkup. Those read characters only through PeekChar and GetChar, which share
 * pos_, line_, column_ and pendingNewLine_ and can be rewound with Save and Restore. Every syntax
 * error goes through Fail, which records the code and throws; ParseText catches it and returns
 * false with the position left where reading stopped.
 */
#include "foundation/XXmlDoc.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/COMMERR.h"

namespace {

using XmlException = std::conditional_t<xbuild::kSetupBuild, XXML_ERR, COMMERR>;

constexpr size_t kRawPadding = 4;  // zero bytes after the raw data

inline bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// The five predefined entities, each reference replaced once.
std::wstring DecodeEntities(const std::wstring& s) {
    // Text without '&' is returned as it is; a '&' that starts none of the five references is
    // copied unchanged, so "a & b" stays as it is and "&amp;lt;" becomes "&lt;", not "<".
    if (s.find(L'&') == std::wstring::npos) return s;
    static const struct { const wchar_t* ref; size_t len; wchar_t ch; } kEntities[] = {
        {L"&amp;", 5, L'&'}, {L"&gt;", 4, L'>'}, {L"&lt;", 4, L'<'}, {L"&quot;", 6, L'"'}, {L"&apos;", 6, L'\''},
    };
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == L'&') {
            for (const auto& e : kEntities) {
                if (s.compare(i, e.len, e.ref) == 0) {
                    out.push_back(e.ch);
                    i += e.len;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(s[i++]);
    }
    return out;
}

// Whether the declaration after "<?xml" (up to its ">") names UTF-8.
bool DeclarationNamesUtf8(const uint8_t* p, const uint8_t* end) {
    // Only the text up to the first '>' or the buffer end is searched, and only these four quoted
    // spellings count: encoding="utf-8" matches, encoding="Utf-8" does not and leaves the ANSI
    // code page.
    const uint8_t* gt = p;
    while (gt < end && *gt != '>') ++gt;
    static const char* const kNames[] = {"utf-8", "UTF-8", "utf8", "UTF8"};
    std::string decl(reinterpret_cast<const char*>(p), gt - p);
    for (const char* n : kNames) {
        for (char q : {'"', '\''}) {
            std::string quoted = std::string(1, q) + n + q;
            if (decl.find(quoted) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<wchar_t[]> AnsiToWideAlloc(const char* bytes, UINT codePage) {
    // Null input gives null, and the length must fit the int counts that MultiByteToWideChar
    // takes.
    if (!bytes) return nullptr;
    size_t n = std::strlen(bytes);
    if (n >= 0x7FFFFFFF) return nullptr;
    std::unique_ptr<wchar_t[]> out(new (std::nothrow) wchar_t[n + 1]);
    if (!out) return nullptr;
    // An empty string is answered without the conversion call, which reports a zero input length
    // as a failure.
    if (n == 0) {
        out[0] = 0;
        return out;
    }
    // The output capacity passed is n units, one per input byte, and the extra unit is kept for
    // the terminator; a conversion that needs more space returns 0, which makes the result null.
    int got = ::MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(n), out.get(), static_cast<int>(n));
    if (got <= 0) return nullptr;
    out[got] = 0;
    return out;
}

XXmlDoc::~XXmlDoc() = default;

bool XXmlDoc::SetRawData(const void* bytes, size_t size) {
    // The old buffer is dropped first, so a failed call leaves no raw data, and Parse then parses
    // empty text.
    raw_.reset();
    rawSize_ = 0;
    // Keeps size + kRawPadding from wrapping around.
    if (size > SIZE_MAX - kRawPadding) {
        error_.set(kXmlErrNoMemory);
        return false;
    }
    raw_.reset(new (std::nothrow) uint8_t[size + kRawPadding]);
    if (!raw_) {
        error_.set(kXmlErrNoMemory);
        return false;
    }
    if (size) std::memcpy(raw_.get(), bytes, size);
    // The zero padding gives strlen in AnsiToWideAlloc, and the UTF-16 reading in Parse, a
    // terminator whatever the length.
    std::memset(raw_.get() + size, 0, kRawPadding);
    rawSize_ = size;
    return true;
}

bool XXmlDoc::Parse() {
    if (!raw_) {
        // Nothing loaded: parse an empty text so the error is the usual one.
        return ParseText(L"");
    }
    const uint8_t* b = raw_.get();
    // FF FE means UTF-16LE, which is parsed in place without conversion, from after the two-byte
    // mark up to the first 0 unit.
    if (rawSize_ >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        // new[] aligns the block, so the text after the mark is aligned too.
        return ParseText(reinterpret_cast<const wchar_t*>(b + 2));
    }
    // Without a mark the bytes are read in the ANSI code page. The UTF-8 mark is skipped, but the
    // declaration is kept, because ParseElement drops it.
    UINT cp = CP_ACP;
    const uint8_t* start = b;
    if (rawSize_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        cp = CP_UTF8;
        start = b + 3;
    } else if (rawSize_ >= 5 && std::memcmp(b, "<?xml", 5) == 0) {
        if (DeclarationNamesUtf8(b + 5, b + rawSize_)) cp = CP_UTF8;
    }
    std::unique_ptr<wchar_t[]> text;
    try {
        text = AnsiToWideAlloc(reinterpret_cast<const char*>(start), cp);
    } catch (const std::bad_alloc&) {
        text.reset();
    }
    // A failed conversion returns false without setting an error code, unlike a parse failure.
    if (!text) return false;
    return ParseText(text.get());
}

// ---------------------------------------------------------------------------
// Characters

void XXmlDoc::Fail(uint32_t code) {
    // The system half of the error pair is 0 for every parse error, and the exception type depends
    // on the build; ParseText catches that same type.
    error_.set(code, 0);
    throw XmlException{code};
}

wchar_t XXmlDoc::PeekChar() const {
    // Carriage returns are skipped without being consumed, so a CR LF pair reads as one LF and a
    // lone CR disappears.
    const wchar_t* p = pos_;
    while (*p == L'\r') ++p;
    return *p;
}

wchar_t XXmlDoc::GetChar() {
    if (pendingNewLine_) {
        ++line_;
        column_ = 0;
        pendingNewLine_ = false;
    }
    while (*pos_ == L'\r') ++pos_;
    wchar_t c = *pos_;
    // The terminating 0 is never consumed, so every later read also returns 0.
    if (c == 0) return 0;
    if (c == L'\n') {
        pendingNewLine_ = true;
        column_ += 1;
    } else if (c == L'\t') {
        column_ += kTabWidth;
    } else {
        column_ += 1;
    }
    ++pos_;
    if (*pos_ == 0) endOfText_ = true;
    return c;
}

// Every position field is restored, the pending line break included, so a rewound partial match
// leaves line and column as they were.
void XXmlDoc::Restore(const Mark& m) {
    pos_ = m.pos;
    pendingNewLine_ = m.pendingNewLine;
    line_ = m.line;
    column_ = m.column;
    endOfText_ = m.endOfText;
}

bool XXmlDoc::Follows(const wchar_t* s) {
    Mark m = Save();
    for (; *s; ++s) {
        // On the first mismatch every character of the partial match is given back: after "<!-x",
        // Follows(L"!--") leaves the position on the '!'.
        if (GetChar() != *s) {
            Restore(m);
            return false;
        }
    }
    return true;
}

void XXmlDoc::SkipWhiteSpace() {
    while (IsXmlSpace(PeekChar())) GetChar();
}

// ---------------------------------------------------------------------------
// Tokens

// After a "<" in content mode: comment, CDATA, processing instruction, or the
// "<" of a tag.
int XXmlDoc::ReadMarkup() {
    // a and b hold the two characters before c, so the comment ends at the first "-->" read after
    // "<!--"; "<!-->" does not close it.
    if (Follows(L"!--")) {
        wchar_t a = 0, b = 0;
        for (;;) {
            wchar_t c = GetChar();
            if (c == 0) Fail(kXmlErrCommentNotClosed);
            if (a == L'-' && b == L'-' && c == L'>') return kTokComment;
            a = b;
            b = c;
        }
    }
    if (Follows(L"![CDATA[")) {
        // Characters are collected until the collected text ends in "]]>", which is then cut off;
        // CDATA content gets no entity decoding.
        token_.clear();
        for (;;) {
            wchar_t c = GetChar();
            if (c == 0) Fail(kXmlErrCDataNotClosed);
            token_.push_back(c);
            if (token_.size() >= 3 && token_.compare(token_.size() - 3, 3, L"]]>") == 0) {
                token_.resize(token_.size() - 3);
                return kTokCData;
            }
        }
    }
    // Every other "<!" form, such as a document type declaration, is refused.
    if (PeekChar() == L'!') Fail(kXmlErrBadBang);
    if (PeekChar() == L'?') {
        GetChar();
        token_.clear();
        piText_.clear();
        // The target runs to white space or "?>"; one white-space character
        // separates it from the content, which runs to "?>".
        for (;;) {
            wchar_t c = PeekChar();
            if (c == 0) Fail(kXmlErrPiNotClosed);
            if (IsXmlSpace(c)) {
                GetChar();
                break;
            }
            // An instruction with no white space after its target, such as "<?x?>", ends here with
            // empty content.
            if (Follows(L"?>")) return kTokProcessing;
            token_.push_back(GetChar());
        }
        // Only one white-space character was consumed after the target, so any further leading
        // spaces belong to the content.
        for (;;) {
            wchar_t c = GetChar();
            if (c == 0) Fail(kXmlErrPiNotClosed);
            if (c == L'?' && PeekChar() == L'>') {
                GetChar();
                return kTokProcessing;
            }
            piText_.push_back(c);
        }
    }
    return kTokOpen;
}

int XXmlDoc::NextToken(bool tagMode) {
    // Reading at the 0 itself is an error, while trailing white space first gives kTokEnd: after
    // "<a>  " the first call returns kTokEnd and the next call fails here with
    // kXmlErrUnexpectedEnd.
    if (PeekChar() == 0) Fail(kXmlErrUnexpectedEnd);
    SkipWhiteSpace();
    wchar_t c = PeekChar();
    if (c == 0) return kTokEnd;
    if (c == L'<') {
        GetChar();
        // Inside a tag a '<' is just a token; in content it may instead start a comment, CDATA or
        // a processing instruction.
        return tagMode ? kTokOpen : ReadMarkup();
    }
    if (c == L'>') {
        GetChar();
        return kTokClose;
    }
    token_.clear();
    if (!tagMode) {
        while ((c = PeekChar()) != 0 && c != L'<') token_.push_back(GetChar());
        token_ = DecodeEntities(token_);
        return kTokText;
    }
    if (c == L'/') {
        GetChar();
        return kTokSlash;
    }
    if (c == L'=') {
        GetChar();
        return kTokEquals;
    }
    if (c == L'"' || c == L'\'') {
        wchar_t quote = GetChar();
        for (;;) {
            c = PeekChar();
            // A '<' inside a value counts as an unclosed value.
            if (c == 0 || c == L'<') Fail(kXmlErrValueNotClosed);
            GetChar();
            if (c == quote) break;
            token_.push_back(c);
        }
        c = PeekChar();
        // The character after the closing quote must be white space, '/', '>' or '?', so
        // a="1"b="2" fails with kXmlErrNoSpaceAfterValue.
        if (!IsXmlSpace(c) && c != L'/' && c != L'>' && c != L'?') Fail(kXmlErrNoSpaceAfterValue);
        token_ = DecodeEntities(token_);
        return kTokValue;
    }
    // A name runs up to white space or one of / < = >, so in a=b the b is read as a name and
    // ParseAttributes fails with kXmlErrNoValue.
    while ((c = PeekChar()) != 0 && !IsXmlSpace(c) && c != L'/' && c != L'<' && c != L'=' && c != L'>')
        token_.push_back(GetChar());
    return kTokName;
}

// ---------------------------------------------------------------------------
// Structure

XXmlDoc::Result XXmlDoc::ParseAttributes(XXmlNode* node) {
    // The type is set before it is known whether this is an end tag; for "</x>" the caller uses
    // only the name.
    node->type = kXmlNodeElement;
    int tok = NextToken(true);
    // A slash first means an end tag. Its name goes into node->name so the caller can match it
    // against the open element.
    if (tok == kTokSlash) {
        if (NextToken(true) != kTokName) Fail(kXmlErrNoEndTagName);
        node->name = token_;
        if (NextToken(true) != kTokClose) Fail(kXmlErrNoGtAfterSlash);
        return kResEndTag;
    }
    if (tok == kTokEnd) Fail(kXmlErrEndInTag);
    if (tok != kTokName) Fail(kXmlErrBadTokenInTag);
    node->name = token_;
    for (;;) {
        tok = NextToken(true);
        switch (tok) {
        case kTokName: {
            std::wstring attrName = token_;
            if (NextToken(true) != kTokEquals) Fail(kXmlErrNoEquals);
            if (NextToken(true) != kTokValue) Fail(kXmlErrNoValue);
            // A second attribute with the same name fails the parse.
            if (node->AddAttribute(attrName.c_str(), token_.c_str()) != 0) Fail(kXmlErrDuplicateAttribute);
            break;
        }
        case kTokClose:
            return kResElement;
        case kTokSlash:
            if (NextToken(true) != kTokClose) Fail(kXmlErrNoGtAfterSlash);
            return kResEmpty;
        case kTokEnd:
            Fail(kXmlErrEndInTag);
        default:
            Fail(kXmlErrBadTokenInTag);
        }
    }
}

XXmlDoc::Result XXmlDoc::ParseElement(XXmlNode* node, int depth) {
    for (;;) {
        int tok = NextToken(false);
        // Comments and stray ">" are skipped; after the end of the text the
        // next token fails.
        if (tok == kTokComment || tok == kTokClose || tok == kTokEnd) continue;
        // The recorded position is where reading stood after the token: just past the '<' for an
        // element, or past the last character for text.
        node->line = line_;
        node->column = column_;
        switch (tok) {
        case kTokText:
            node->type = kXmlNodeText;
            node->name = token_;
            return kResText;
        case kTokCData:
            node->type = kXmlNodeCData;
            node->name = token_;
            return kResCData;
        case kTokProcessing:
            if (token_ == L"xml") continue;  // the declaration
            node->type = kXmlNodeProcessing;
            node->name = token_;
            node->text = piText_;
            return kResProcessing;
        case kTokOpen: {
            Result r = ParseAttributes(node);
            // Text, CDATA, a processing instruction, an empty element or an end tag goes back to
            // the caller; only an open element reads children here.
            if (r != kResElement) return r;
            for (;;) {
                // Each level costs a stack frame: refuse input nested deeper
                // than any real document before the stack runs out.
                if (depth + 1 > kMaxDepth) Fail(kXmlErrGeneral);
                auto child = std::make_unique<XXmlNode>();
                Result cr = ParseElement(child.get(), depth + 1);
                // An end tag closes this element only if its name matches exactly, case included,
                // and the child object that read it is then discarded. Every other result, text
                // included, becomes a child.
                if (cr == kResEndTag) {
                    if (child->name != node->name) Fail(kXmlErrTagMismatch);
                    return kResElement;
                }
                node->children.push_back(std::move(child));
            }
        }
        default:
            Fail(kXmlErrUnknownToken);
        }
    }
}

void XXmlDoc::ResetState(const wchar_t* text) {
    line_ = 0;
    column_ = 0;
    pendingNewLine_ = true;
    endOfText_ = false;
    pos_ = text;
    error_.clear();
}

bool XXmlDoc::ParseText(const wchar_t* text) {
    // The document is its own root node, so the old tree is cleared first; a failed parse keeps
    // whatever was built before the error.
    XXmlNode::Clear();
    ResetState(text ? text : L"");
    try {
        for (;;) {
            Result r = ParseElement(this, 0);
            if (r == kResElement || r == kResEmpty) break;
            // A top-level processing instruction other than the declaration
            // is dropped.
            if (r == kResProcessing) {
                // The instruction's target and content were written into the document node, so
                // they are cleared before trying again.
                XXmlNode::Clear();
                continue;
            }
            // Text, CDATA or an end tag before the root element fails.
            Fail(kXmlErrNotElementAtTop);
        }
        SkipWhiteSpace();
        // After the root, only comments and white space may follow; a second element, text or
        // processing instruction fails with kXmlErrAfterRoot.
        while (PeekChar() != 0) {
            int tok = NextToken(false);
            if (tok == kTokEnd) break;
            if (tok != kTokComment) Fail(kXmlErrAfterRoot);
            SkipWhiteSpace();
        }
        return true;
    } catch (const XmlException&) {
        return false;
    } catch (const std::bad_alloc&) {
        // Running out of memory while building nodes or strings is reported through the error
        // pair, like the other failures.
        error_.set(kXmlErrNoMemory, 0);
        return false;
    }
}
