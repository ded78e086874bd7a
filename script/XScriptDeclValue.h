#pragma once
// Making the value of a declared variable, array element or struct member.
#include <cstdint>

class XCodeVarDecl;
class XScriptValue;

// Largest number of values one declaration may create (array elements, and
// the members of structs, nested ones included). Larger ones are refused with
// a script error instead of exhausting the process's memory.
constexpr int64_t kXScriptMaxArrayValues = int64_t(1) << 22;

// Deepest nesting of struct types inside one another that a declaration may
// use; instances are built and freed recursively, one level per nesting.
constexpr int32_t kXScriptMaxStructNesting = 64;

// Number of values one instance of the declared kind occupies (1 for scalars,
// 1 + the members' values for a struct), saturated just above the limit;
// above the limit as well for types nested deeper than the nesting limit.
int64_t XCodeVarDeclValueCount(const XCodeVarDecl& decl);

// count > 0: an array of that many default elements of the declared kind
// (struct elements each get their own instance). count <= 0: a scalar,
// initialised from `init` when given (its kind must match, or a string
// declaration takes a string constant). `out` must be empty. False when the
// initial value does not fit or the declared kind makes no value.
bool XCodeVarDeclMakeValue(const XCodeVarDecl& decl, int32_t count, const XScriptValue* init,
                           XScriptValue& out);
