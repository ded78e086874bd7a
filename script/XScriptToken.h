#pragma once
#include <cstdint>
#include <string>

// Kinds of script tokens. The numbers are part of the error reports the host
// shows, so they never change.
enum XScriptTokenKind : int32_t {
    XTOK_NONE = 0,
    XTOK_EOF = 1,
    XTOK_REMARK = 2,
    XTOK_UNUSED3 = 3,
    XTOK_STRING = 4,     // keyword "string"
    XTOK_INT = 5,        // keyword "int"
    XTOK_DOUBLE = 6,     // keyword "double"
    XTOK_VOID = 7,
    XTOK_IF = 8,
    XTOK_ELSE = 9,
    XTOK_WHILE = 10,
    XTOK_RETURN = 11,
    XTOK_BREAK = 12,
    XTOK_FOR = 13,
    XTOK_STRUCT = 14,
    XTOK_UNUSED15 = 15,
    XTOK_IDENT = 16,
    XTOK_STRING_LIT = 17,
    XTOK_INT_LIT = 18,
    XTOK_REAL_LIT = 19,
    XTOK_EQ = 20,        // ==
    XTOK_NE = 21,        // !=
    XTOK_LE = 22,        // <=
    XTOK_GE = 23,        // >=
    XTOK_ANDAND = 24,    // &&
    XTOK_OROR = 25,      // ||
    XTOK_SHL = 26,       // <<
    XTOK_SHR = 27,       // >>
    XTOK_INC = 28,       // ++
    XTOK_DEC = 29,       // --
    XTOK_LT = 30,        // <
    XTOK_GT = 31,        // >
    XTOK_LPAREN = 32,
    XTOK_RPAREN = 33,
    XTOK_LBRACE = 34,
    XTOK_RBRACE = 35,
    XTOK_LBRACKET = 36,
    XTOK_RBRACKET = 37,
    XTOK_MUL_ASSIGN = 38, // *=
    XTOK_DIV_ASSIGN = 39, // /=
    XTOK_ADD_ASSIGN = 40, // +=
    XTOK_SUB_ASSIGN = 41, // -=
    XTOK_ASSIGN = 42,    // =
    XTOK_PLUS = 43,
    XTOK_MINUS = 44,
    XTOK_STAR = 45,
    XTOK_SLASH = 46,
    XTOK_PERCENT = 47,
    XTOK_COMMA = 48,
    XTOK_SEMICOLON = 49,
    XTOK_NOT = 50,       // !
    XTOK_AMP = 51,       // &
    XTOK_BAR = 52,       // |
    XTOK_CARET = 53,     // ^
    XTOK_TILDE = 54,     // ~
    XTOK_DOT = 55,       // member operator
};

// One token of a run. Identifier and string-literal texts point into the
// owning script's string pool (XScriptStringPool), which outlives the token
// list and every syntax tree built from it.
struct XScriptToken {
    int32_t kind = XTOK_NONE;
    int32_t line = -1;
    int32_t column = -1;
    const wchar_t* text = nullptr; // XTOK_IDENT, XTOK_STRING_LIT
    int32_t intValue = 0;          // XTOK_INT_LIT
    double realValue = 0.0;        // XTOK_REAL_LIT

    // The display text of a token: the keyword or operator, the identifier or
    // literal text, "%d" / "%f" of a number, "(eof)", "(none)", "(???)".
    static std::wstring TypeName(const XScriptToken& token);
    // Fixed text of a kind; for identifiers, literals and numbers (which
    // have no fixed text) this is "(???)".
    static const wchar_t* KindText(int32_t kind);
};
