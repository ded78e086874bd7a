#pragma once
// One node of a parsed XML document: an element with its attributes and
// children, a text, a CDATA section or a processing instruction, with the
// line and column where it was read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BuildTraits.h"

// The setup program's parser reports small numbers of its own.
constexpr uint32_t kXmlErrBase = xbuild::kXmlErrBase;

// Parse and load errors (the error pair's system error is 0).
enum XXmlError : uint32_t {
    kXmlErrGeneral = kXmlErrBase,      // also: nesting too deep
    kXmlErrCantOpen = kXmlErrBase + 0x01,
    kXmlErrNoMemory = kXmlErrBase + 0x02,
    kXmlErrCantRead = kXmlErrBase + 0x03,
    kXmlErrCodePage = kXmlErrBase + 0x04,
    kXmlErrEndInTag = kXmlErrBase + 0x05,
    kXmlErrTagNotClosedPi = kXmlErrBase + 0x06,
    kXmlErrUnexpectedEnd = kXmlErrBase + 0x07,
    kXmlErrNoGtAfterSlash = kXmlErrBase + 0x08,
    kXmlErrBadTokenInTag = kXmlErrBase + 0x09,
    kXmlErrNoEquals = kXmlErrBase + 0x0A,
    kXmlErrNoValue = kXmlErrBase + 0x0B,
    kXmlErrDuplicateAttribute = kXmlErrBase + 0x0C,
    kXmlErrAfterRoot = kXmlErrBase + 0x0D,
    kXmlErrTagMismatch = kXmlErrBase + 0x0E,
    kXmlErrNotElementAtTop = kXmlErrBase + 0x0F,
    kXmlErrNoEndTagName = kXmlErrBase + 0x10,
    kXmlErrNoSpaceAfterValue = kXmlErrBase + 0x11,
    kXmlErrCommentNotClosed = kXmlErrBase + 0x12,
    kXmlErrCDataNotClosed = kXmlErrBase + 0x13,
    kXmlErrBadBang = kXmlErrBase + 0x14,
    kXmlErrPiNotClosed = kXmlErrBase + 0x15,
    kXmlErrUnknownToken = kXmlErrBase + 0x16,
    kXmlErrValueNotClosed = kXmlErrBase + 0x17,
};

enum XXmlNodeType : int32_t {
    kXmlNodeNone = 0,
    kXmlNodeElement = 1,
    kXmlNodeCData = 2,
    kXmlNodeProcessing = 3,  // name = target, text = content
    kXmlNodeText = 4,        // name = the text
};

struct XXmlAttribute {
    std::wstring name;
    std::wstring value;
};

class XXmlNode {
public:
    XXmlNode() = default;
    ~XXmlNode() = default;
    XXmlNode(const XXmlNode&) = delete;
    XXmlNode& operator=(const XXmlNode&) = delete;

    // Back to the constructed state; the children are destroyed.
    void Clear();
    // The first attribute of exactly that name (case-sensitive), or null.
    const XXmlAttribute* FindAttribute(const wchar_t* name) const;
    // Appends {name, value}: 0, or kXmlErrDuplicateAttribute when the name exists.
    uint32_t AddAttribute(const wchar_t* name, const wchar_t* value);
    // *value = the attribute's value; untouched and false when not found.
    bool GetAttribute(const wchar_t* name, std::wstring* value) const;

    int32_t type = kXmlNodeNone;
    std::wstring name;  // tag name; content of text and CDATA; target of a PI
    std::wstring text;  // content of a processing instruction
    std::vector<XXmlAttribute> attributes;
    std::vector<std::unique_ptr<XXmlNode>> children;
    int32_t line = 0;
    int32_t column = 0;
};
