#include "script/XScriptDeclValue.h"

#include <memory>
#include <unordered_map>

#include "script/XCode.h"
#include "script/XScriptStruct.h"
#include "script/XScriptValue.h"

namespace {

// Struct types can only contain types defined before them, so this ends; the
// memo keeps it linear when one type is used many times at many levels, and
// the sum saturates so that it cannot overflow.
int64_t ValueCount(const XCodeVarDecl& decl, std::unordered_map<const XCodeStructDef*, int64_t>& memo) {
    if (decl.valueKind != XKIND_STRUCT || !decl.structType) return 1;
    const XCodeStructDef* type = decl.structType.get();
    auto it = memo.find(type);
    if (it != memo.end()) return it->second;
    int64_t n = 1;
    for (const auto& m : type->members) {
        if (m) n += ValueCount(*m, memo);
        if (n > kXScriptMaxArrayValues) n = kXScriptMaxArrayValues + 1;
    }
    memo.emplace(type, n);
    return n;
}

bool MakeDefault(const XCodeVarDecl& decl, XScriptValue& out) {
    switch (decl.valueKind) {
    case XKIND_INT: out.SetInt(0); return true;
    case XKIND_DOUBLE: out.SetDouble(0.0); return true;
    case XKIND_STRING: out.SetString(std::wstring()); return true;
    case XKIND_STRUCT: {
        std::unique_ptr<XScriptStruct> inst = XScriptStruct::Create(decl.structType);
        if (!inst) return false;
        out.SetStruct(std::move(inst));
        return true;
    }
    default: return false;
    }
}

}  // namespace

int64_t XCodeVarDeclValueCount(const XCodeVarDecl& decl) {
    std::unordered_map<const XCodeStructDef*, int64_t> memo;
    return ValueCount(decl, memo);
}

bool XCodeVarDeclMakeValue(const XCodeVarDecl& decl, int32_t count, const XScriptValue* init,
                           XScriptValue& out) {
    if (count > 0) {
        if (decl.valueKind < XKIND_INT || decl.valueKind > XKIND_STRUCT) return false;
        auto arr = std::make_unique<XScriptArray>();
        arr->count = count;
        arr->elements = std::make_unique<XScriptValue[]>(count);
        for (int32_t i = 0; i < count; ++i) {
            // Struct elements get an instance each, so that every operation on
            // an element finds one.
            if (!MakeDefault(decl, arr->elements[i])) return false;
            arr->elements[i].index = i;
        }
        out.SetArray(std::move(arr));
        return true;
    }

    const XScriptValue* initial = init ? init->Deref() : nullptr;
    if (init && !initial) return false;   // a reference to nothing
    if (initial && initial->kind != decl.valueKind &&
        !(decl.valueKind == XKIND_STRING && initial->kind == XSV_CONST_STRING))
        return false;

    switch (decl.valueKind) {
    case XKIND_INT: out.SetInt(initial ? initial->u.i : 0); return true;
    case XKIND_DOUBLE: out.SetDouble(initial ? initial->u.d : 0.0); return true;
    case XKIND_STRING: out.SetString(initial ? initial->ToString() : std::wstring()); return true;
    case XKIND_STRUCT: {
        std::unique_ptr<XScriptStruct> inst = XScriptStruct::Create(decl.structType);
        if (!inst) return false;
        if (initial) {
            if (!initial->u.st || !XScriptStruct::Assign(*inst, *initial->u.st)) return false;
        }
        out.SetStruct(std::move(inst));
        return true;
    }
    default: return false;
    }
}
