#include "script/XScriptDeclValue.h"
#include "script/XScriptMemory.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "script/XCode.h"
#include "script/XScriptStruct.h"
#include "script/XScriptValue.h"

namespace {

// Values one instance of a struct type occupies, saturated just above the
// limit; types nested deeper than kXScriptMaxStructNesting count as over it.
// Struct types can only contain types defined before them, so the walk ends;
// it keeps its own stack (a script may chain thousands of types) and a memo
// (one type may appear many times at many levels).
int64_t StructValueCount(const XCodeStructDef* root) {
    struct Info {
        int64_t count;
        int32_t height;
    };
    std::unordered_map<const XCodeStructDef*, Info> memo;
    std::vector<const XCodeStructDef*> stack{root};
    while (!stack.empty()) {
        const XCodeStructDef* type = stack.back();
        if (memo.count(type)) {
            stack.pop_back();
            continue;
        }
        bool ready = true;
        for (const auto& m : type->members) {
            if (m && m->valueKind == XKIND_STRUCT && m->structType && !memo.count(m->structType.get())) {
                if (stack.size() > size_t(kXScriptMaxStructNesting) + 1) {
                    memo[type] = {kXScriptMaxArrayValues + 1, kXScriptMaxStructNesting + 1};
                    ready = false;
                    break;
                }
                // One unresolved member at a time: the stack stays a path,
                // so its size is the nesting depth.
                stack.push_back(m->structType.get());
                ready = false;
                break;
            }
        }
        if (!ready) continue;
        Info info{1, 1};
        for (const auto& m : type->members) {
            if (m && m->valueKind == XKIND_STRUCT && m->structType) {
                const Info& sub = memo[m->structType.get()];
                info.count += sub.count;
                if (sub.height + 1 > info.height) info.height = sub.height + 1;
            } else {
                info.count += 1;
            }
            if (info.count > kXScriptMaxArrayValues) info.count = kXScriptMaxArrayValues + 1;
        }
        if (info.height > kXScriptMaxStructNesting) info.count = kXScriptMaxArrayValues + 1;
        memo[type] = info;
        stack.pop_back();
    }
    return memo[root].count;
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
    if (decl.valueKind != XKIND_STRUCT || !decl.structType) return 1;
    return StructValueCount(decl.structType.get());
}

bool XCodeVarDeclMakeValue(const XCodeVarDecl& decl, int32_t count, const XScriptValue* init,
                           XScriptValue& out) {
    if (count > 0) {
        if (decl.valueKind < XKIND_INT || decl.valueKind > XKIND_STRUCT) return false;
        auto arr = std::make_unique<XScriptArray>();
        const int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(XScriptValue));
        XScriptChargeMemory(bytes);
        arr->charged = bytes;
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
