#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/XScriptStringPool.h"
#include "script/XScriptToken.h"

// Syntax trees of the script language. Nodes are made only by the parser and
// not changed afterwards. A node owns its child trees and, through `next`, the
// rest of the list it heads; names point into the script's string pool.
// Lists are released iteratively, so a long list never deepens the stack; the
// depth of child trees is bounded by the parser's nesting limit.

enum XScriptNodeKind : int32_t {
    XNODE_EMPTY = 1,      // ";" (also the head of the parser's definition list)
    XNODE_LIST_HEAD = 2,  // head of a statement list
    XNODE_VARDECL = 3,    // XCodeVarDecl
    XNODE_EXP = 4,        // XCodeExp
    XNODE_STRUCTDEF = 5,  // XCodeStructNode (holding the shared XCodeStructDef)
    XNODE_FUNCDEF = 6,    // XCodeFuncDef
    XNODE_BLOCK = 7,      // XCodeBlock
    XNODE_RETURN = 8,     // XCodeReturn
    XNODE_BREAK = 9,      // XCodeBreak
    XNODE_IF = 10,        // XCodeIf
    XNODE_FOR = 11,       // XCodeFor
};

enum XScriptOp : int32_t {
    XOP_CONST = 0,     // constant
    XOP_VAR = 1,       // variable: name; left = first member of a member chain
    XOP_ELEMENT = 2,   // array element: name; left = index
    XOP_MEMBER = 3,    // member: name; left = next member of the chain
    XOP_CALL = 4,      // call: name; left = first argument, further ones via next
    XOP_EQ = 5,
    XOP_NE = 6,
    XOP_LE = 7,
    XOP_GE = 8,
    XOP_LT = 9,
    XOP_GT = 10,
    XOP_ANDAND = 11,
    XOP_OROR = 12,
    XOP_SHL = 13,
    XOP_SHR = 14,
    XOP_POST_INC = 15,
    XOP_POST_DEC = 16,
    XOP_PRE_INC = 17,
    XOP_PRE_DEC = 18,
    XOP_ADDRESS = 19,  // prefix &
    XOP_DEREF = 20,    // prefix *
    XOP_PLUS = 21,     // prefix +
    XOP_NEG = 22,      // prefix -
    XOP_BITNOT = 23,   // ~
    XOP_NOT = 24,      // !
    XOP_ADD = 25,
    XOP_SUB = 26,
    XOP_MUL = 27,
    XOP_DIV = 28,
    XOP_MOD = 29,
    XOP_ASSIGN = 30,
    XOP_BITAND = 31,
    XOP_BITOR = 32,
    XOP_BITXOR = 33,
};

// Text of an operation ("unknown exp" for variables, elements, calls and
// values outside the table).
const wchar_t* XScriptOperatorName(int32_t op);

// Value kinds used by declarations and constants (the same numbers as the
// run-time values).
enum XScriptDeclKind : int32_t {
    XKIND_UNDEF = 0,
    XKIND_VOID = 1,
    XKIND_INT = 2,
    XKIND_DOUBLE = 3,
    XKIND_STRING = 4,
    XKIND_STRUCT = 5,
    XKIND_STRING_CONST = 6,
};

// The literal of a constant node: kind 2 (int), 3 (double) or 6 (string
// constant pointing into the string pool).
struct XCodeConst {
    int32_t kind = XKIND_UNDEF;
    int32_t intValue = 0;
    double realValue = 0.0;
    const wchar_t* text = nullptr;

    // "%d", "%f" or the text in double quotes; empty for other kinds.
    std::wstring Describe() const;
};

class XCode {
public:
    XCode(int32_t kind, const XScriptToken* token);
    virtual ~XCode();
    XCode(const XCode&) = delete;
    XCode& operator=(const XCode&) = delete;

    int32_t kind;
    // The token that starts the construct (line and column -1 without one).
    XScriptToken token;
    std::unique_ptr<XCode> next;

    // Appends a node after this one and returns it (the new list tail).
    XCode* Append(std::unique_ptr<XCode> node);

    // Dumps the list starting at `first` (head nodes print nothing), one line
    // per construct; `indent` is the parent's indent.
    static void ToText(const XCode* first, const std::wstring& indent,
                       const std::function<void(const std::wstring&)>& out);
};

class XCodeExp;
class XCodeStructDef;
using XCodeStructDefPtr = std::shared_ptr<XCodeStructDef>;

// A declared variable, array, parameter or struct member.
class XCodeVarDecl : public XCode {
public:
    explicit XCodeVarDecl(const XScriptToken* token) : XCode(XNODE_VARDECL, token) {}

    const wchar_t* name = nullptr;          // pooled
    int32_t valueKind = XKIND_UNDEF;        // 2 int, 3 double, 4 string, 5 struct, 0 "void" parameter
    std::unique_ptr<XCodeExp> arraySize;    // null when not an array
    XCodeStructDefPtr structType;           // kind 5 only

    XCodeVarDecl* NextDecl() const { return static_cast<XCodeVarDecl*>(next.get()); }
    // Call-key code of the declared kind: "v", "i", "d", "s", "(name)", else "E".
    std::wstring TypeCode() const;
};

// A struct type: its name and members in order. Not a list node: it is held
// by shared pointer by its definition statement (XCodeStructNode), the
// parser's struct-type map, declarations of that type and run-time
// instances, so a type defined inside a block stays valid as long as anything
// refers to it, whatever happens to the list it was written in.
class XCodeStructDef {
public:
    XCodeStructDef() = default;
    XCodeStructDef(const XCodeStructDef&) = delete;
    XCodeStructDef& operator=(const XCodeStructDef&) = delete;

    std::wstring name;
    std::vector<std::unique_ptr<XCodeVarDecl>> members;
    // The members' names (and their tokens' texts) are copies kept here, so
    // the type does not depend on the script's string pool either.
    XScriptStringPool memberNames;

    // Index of the first member of that name, or -1.
    int32_t FindMember(const wchar_t* memberName) const;
};

class XCodeExp : public XCode {
public:
    XCodeExp(int32_t operation, const XScriptToken* token)
        : XCode(XNODE_EXP, token), op(operation) {}

    int32_t op;
    std::unique_ptr<XCodeExp> left;
    std::unique_ptr<XCodeExp> right;
    const wchar_t* name = nullptr; // pooled: variables, elements, members, calls
    XCodeConst constant;           // XOP_CONST only

    XCodeExp* NextExp() const { return static_cast<XCodeExp*>(next.get()); }
    // Developer texts used by the dump and by traces.
    std::wstring ToText() const;
    std::wstring OperatorText() const;
};

// Struct definition statement (kind 5); the type itself is shared.
class XCodeStructNode : public XCode {
public:
    explicit XCodeStructNode(const XScriptToken* token) : XCode(XNODE_STRUCTDEF, token) {}
    XCodeStructDefPtr def;
};

class XCodeBlock : public XCode {
public:
    explicit XCodeBlock(const XScriptToken* token) : XCode(XNODE_BLOCK, token) {}
    std::unique_ptr<XCode> statements; // head node (kind 2) of the block's list
};

class XCodeFuncDef : public XCode {
public:
    explicit XCodeFuncDef(const XScriptToken* token) : XCode(XNODE_FUNCDEF, token) {}

    int32_t returnKind = XKIND_UNDEF;       // 1 void, 2 int, 3 double, 4 string, 5 struct
    std::wstring key;                       // call key, e.g. "f@is"
    std::unique_ptr<XCodeVarDecl> params;   // first parameter, others via next
    std::unique_ptr<XCodeBlock> body;

    std::wstring ToText() const;
};

class XCodeReturn : public XCode {
public:
    explicit XCodeReturn(const XScriptToken* token) : XCode(XNODE_RETURN, token) {}
    std::unique_ptr<XCodeExp> value; // null for "return;"
};

class XCodeBreak : public XCode {
public:
    explicit XCodeBreak(const XScriptToken* token) : XCode(XNODE_BREAK, token) {}
};

class XCodeIf : public XCode {
public:
    explicit XCodeIf(const XScriptToken* token) : XCode(XNODE_IF, token) {}
    std::unique_ptr<XCodeExp> condition;
    std::unique_ptr<XCode> thenStatement;
    std::unique_ptr<XCode> elseStatement; // null without else
};

class XCodeFor : public XCode {
public:
    explicit XCodeFor(const XScriptToken* token) : XCode(XNODE_FOR, token) {}
    std::unique_ptr<XCodeExp> init;      // each null when empty
    std::unique_ptr<XCodeExp> condition;
    std::unique_ptr<XCodeExp> step;
    std::unique_ptr<XCode> body;

    std::wstring ToText() const;
};

// Name of a declared or value kind: "Undef", "void", "int", "double",
// "string", "struct", else "err".
const wchar_t* XScriptKindName(int32_t kind);
