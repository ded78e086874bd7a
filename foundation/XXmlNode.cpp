/*
 * Resets a node and keeps its attribute list. Names stay unique because AddAttribute looks each
 * name up with FindAttribute before it appends. The lookup is a linear, case-sensitive comparison,
 * and null name or value pointers are stored as empty strings.
 */
#include "foundation/XXmlNode.h"

#include <cwchar>

void XXmlNode::Clear() {
    type = kXmlNodeNone;
    name.clear();
    text.clear();
    attributes.clear();
    children.clear();
    line = 0;
    column = 0;
}

const XXmlAttribute* XXmlNode::FindAttribute(const wchar_t* attrName) const {
    if (!attrName) return nullptr;
    for (const XXmlAttribute& a : attributes)
        if (a.name == attrName) return &a;
    return nullptr;
}

uint32_t XXmlNode::AddAttribute(const wchar_t* attrName, const wchar_t* value) {
    if (FindAttribute(attrName)) return kXmlErrDuplicateAttribute;
    attributes.push_back({attrName ? attrName : L"", value ? value : L""});
    return 0;
}

bool XXmlNode::GetAttribute(const wchar_t* attrName, std::wstring* value) const {
    const XXmlAttribute* a = FindAttribute(attrName);
    if (!a) return false;
    // With a null value pointer the call only tests whether the attribute exists.
    if (value) *value = a->value;
    return true;
}
