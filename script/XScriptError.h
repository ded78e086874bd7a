#pragma once
// Error codes of the script language and the exception that carries them
// inside the interpreter. The main program uses the 0xBADD family; the setup
// program's build keeps the same names with small decimal numbers.
#include <cstdint>

#include "script/BuildTraits.h"

// The code of the current build.
#define XSERR_VALUE(hex, dec) (xbuild::kDecimalErrorCodes ? (dec) : (hex))

constexpr uint32_t XSERR_OK = 0;
constexpr uint32_t XSERR_INTERNAL = XSERR_VALUE(0xBADD0001u, 1u);
constexpr uint32_t XSERR_FILE_OPEN = XSERR_VALUE(0xBADD0011u, 11u);
constexpr uint32_t XSERR_ALLOC = XSERR_VALUE(0xBADD0012u, 12u);
constexpr uint32_t XSERR_READ_FILE = XSERR_VALUE(0xBADD0013u, 13u);
constexpr uint32_t XSERR_INVALID_FILE = XSERR_VALUE(0xBADD0014u, 14u);
constexpr uint32_t XSERR_MBCS2UCS = XSERR_VALUE(0xBADD0015u, 15u);
constexpr uint32_t XSERR_PROGRAM_NOT_LOADED = XSERR_VALUE(0xBADD0016u, 16u);
constexpr uint32_t XSERR_TOK_UNEXPECTED_EOF_FOUND_IN_COMMENT = XSERR_VALUE(0xBADD0100u, 100u);
constexpr uint32_t XSERR_TOK_NEWLINE_IN_CONSTANT = XSERR_VALUE(0xBADD0101u, 101u);
constexpr uint32_t XSERR_TOK_HEX_CONSTANT_MUST_HAVE_AT_LEAST_ONE_HEX_DIGHT = XSERR_VALUE(0xBADD0102u, 102u);
constexpr uint32_t XSERR_TOK_BIN_CONSTANT_MUST_HAVE_AT_LEAST_ONE_BIN_DIGHT = XSERR_VALUE(0xBADD0103u, 103u);
constexpr uint32_t XSERR_TOK_INVALID_REAL_NUM_FORMAT = XSERR_VALUE(0xBADD0104u, 104u);
constexpr uint32_t XSERR_TOK_BAD_SUFFIX_ON_NUMBER = XSERR_VALUE(0xBADD0105u, 105u);
constexpr uint32_t XSERR_TOK_UNDECLARED_IDENTIFIER = XSERR_VALUE(0xBADD0106u, 106u);
constexpr uint32_t XSERR_TOK_UNRECOG_CHAR_ESCAPCE_SEQUENCE = XSERR_VALUE(0xBADD0107u, 107u);
constexpr uint32_t XSERR_NOT_IMPLEMNTED = XSERR_VALUE(0xBADD0200u, 200u);
constexpr uint32_t XSERR_MISSING_SEMICOLON = XSERR_VALUE(0xBADD0201u, 201u);
constexpr uint32_t XSERR_INVALID_TOKEN = XSERR_VALUE(0xBADD0202u, 202u);
constexpr uint32_t XSERR_SYNTAX = XSERR_VALUE(0xBADD0203u, 203u);
constexpr uint32_t XSERR_MISSING_BRACKET_CLOSE = XSERR_VALUE(0xBADD0204u, 204u);
constexpr uint32_t XSERR_STRUCT_TYPE_REDEFINITION = XSERR_VALUE(0xBADD0205u, 205u);
constexpr uint32_t XSERR_VARIABLE_REDEFINITION = XSERR_VALUE(0xBADD0300u, 300u);
constexpr uint32_t XSERR_CANNOT_ASSIGN = XSERR_VALUE(0xBADD0301u, 301u);
constexpr uint32_t XSERR_UNDECLARED_ID = XSERR_VALUE(0xBADD0302u, 302u);
constexpr uint32_t XSERR_EXPECTED_INT_EXPRESSION = XSERR_VALUE(0xBADD0303u, 303u);
constexpr uint32_t XSERR_INVALID_ARRAY_SIZE = XSERR_VALUE(0xBADD0304u, 304u);
constexpr uint32_t XSERR_ALLOC_FAILED = XSERR_VALUE(0xBADD0305u, 305u);
constexpr uint32_t XSERR_ARRAY_TYPE_REQUIRED = XSERR_VALUE(0xBADD0306u, 306u);
constexpr uint32_t XSERR_ARRAY_INDEX_OUT_OF_RANGE = XSERR_VALUE(0xBADD0307u, 307u);
constexpr uint32_t XSERR_INVALID_CONDITION_TYPE = XSERR_VALUE(0xBADD0308u, 308u);
constexpr uint32_t XSERR_CANT_FIND_FUNC = XSERR_VALUE(0xBADD0400u, 400u);

#undef XSERR_VALUE

// COMMERR {code} is thrown (by value) wherever the tokenizer, parser or
// interpreter gives up, and caught at the entry points.
#include "foundation/COMMERR.h"

// The name of a code ("XSERR_SYNTAX"), or "unknown err".
const wchar_t* XScriptErrorName(uint32_t code);
