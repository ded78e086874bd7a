/*
 * Implements the syntax-tree base node and some helpers. The base node records its starting token
 * and releases the list it heads without recursion. Append links a new tail. Name tables turn kind
 * and operator numbers into display text. Constants and declarations are described for dumps and
 * call keys, and struct members are looked up by name.
 */
#include "script/XCode.h"

#include <cstdio>
#include <cwchar>

// Without a token the node gets XTOK_NONE and position -1, so later messages can tell that no
// source position exists.
XCode::XCode(int32_t nodeKind, const XScriptToken* source) : kind(nodeKind)
{
    if (source) {
        token = *source;
    } else {
        token.kind = XTOK_NONE;
        token.line = -1;
        token.column = -1;
    }
}

XCode::~XCode()
{
    // Unlink the rest of the list one node at a time: a recursive release
    // through `next` would use one stack frame per statement or argument.
    std::unique_ptr<XCode> rest = std::move(next);
    while (rest) {
        // The next node is detached before the current one is destroyed. Each node therefore dies
        // with an empty next, and its own destructor loop finds nothing to walk.
        std::unique_ptr<XCode> after = std::move(rest->next);
        rest = std::move(after);
    }
}

XCode* XCode::Append(std::unique_ptr<XCode> node)
{
    // Any node already after this one is replaced and released. Callers build lists by appending
    // to the returned tail.
    next = std::move(node);
    return next.get();
}

const wchar_t* XScriptKindName(int32_t kind)
{
    switch (kind) {
    case XKIND_UNDEF: return L"Undef";
    case XKIND_VOID: return L"void";
    case XKIND_INT: return L"int";
    case XKIND_DOUBLE: return L"double";
    case XKIND_STRING: return L"string";
    case XKIND_STRUCT: return L"struct";
    default: return L"err";
    }
}

const wchar_t* XScriptOperatorName(int32_t op)
{
    switch (op) {
    case XOP_CONST: return L"const";
    case XOP_MEMBER: return L".";
    case XOP_EQ: return L"==";
    case XOP_NE: return L"!=";
    case XOP_LE: return L"<=";
    case XOP_GE: return L">=";
    case XOP_LT: return L"<";
    case XOP_GT: return L">";
    case XOP_ANDAND: return L"&&";
    case XOP_OROR: return L"||";
    case XOP_SHL: return L"<<";
    case XOP_SHR: return L">>";
    // The prefix and postfix forms share one text, as the unary and binary plus and minus do.
    case XOP_POST_INC:
    case XOP_PRE_INC: return L"++";
    case XOP_POST_DEC:
    case XOP_PRE_DEC: return L"--";
    case XOP_ADDRESS: return L"&";
    case XOP_DEREF: return L"*";
    case XOP_PLUS: return L"+";
    case XOP_NEG: return L"-";
    case XOP_BITNOT: return L"~";
    case XOP_NOT: return L"!";
    case XOP_ADD: return L"+";
    case XOP_SUB: return L"-";
    case XOP_MUL: return L"*";
    case XOP_DIV: return L"/";
    case XOP_MOD: return L"%";
    case XOP_ASSIGN: return L"=";
    case XOP_BITAND: return L"&";
    case XOP_BITOR: return L"|";
    case XOP_BITXOR: return L"^";
    default: return L"unknown exp";
    }
}

std::wstring XCodeConst::Describe() const
{
    switch (kind) {
    case XKIND_INT:
        return std::to_wstring(intValue);
    case XKIND_DOUBLE: {
        wchar_t buf[400]; // "%f" of the largest double has 309 integer digits
        int n = std::swprintf(buf, 400, L"%f", realValue);
        // A negative swprintf result gives an empty string rather than a partial buffer.
        return n > 0 ? std::wstring(buf, static_cast<size_t>(n)) : std::wstring();
    }
    case XKIND_STRING:
    case XKIND_STRING_CONST:
        // A null text is shown as empty quotes.
        return L"\"" + std::wstring(text ? text : L"") + L"\"";
    default:
        return std::wstring();
    }
}

std::wstring XCodeVarDecl::TypeCode() const
{
    switch (valueKind) {
    case XKIND_UNDEF: return L"v";
    case XKIND_INT: return L"i";
    case XKIND_DOUBLE: return L"d";
    case XKIND_STRING: return L"s";
    // The struct's name goes in parentheses: type "Pt" gives "(Pt)", and a missing type gives
    // "()".
    case XKIND_STRUCT: return L"(" + (structType ? structType->name : std::wstring()) + L")";
    default: return L"E";
    }
}

// A linear search where the first match wins for duplicate names. Members without names are
// skipped, and a null name finds nothing.
int32_t XCodeStructDef::FindMember(const wchar_t* memberName) const
{
    if (!memberName)
        return -1;
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i]->name && std::wcscmp(members[i]->name, memberName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}
