/*
 * Builds struct instances from a shared definition and charges their header and member array
 * against the script's memory count; the destructor gives back the same amount. Assignment
 * compares types by definition name, and member lookup goes through the definition's member index.
 */
#include "script/XScriptStruct.h"

#include "script/XCode.h"
#include "script/XScriptDeclValue.h"
#include "script/XScriptMemory.h"

XScriptStruct::~XScriptStruct() { XScriptChargeMemory(-charged); }

std::unique_ptr<XScriptStruct> XScriptStruct::Create(const std::shared_ptr<const XCodeStructDef>& def) {
    if (!def) return nullptr;
    auto inst = std::make_unique<XScriptStruct>();
    inst->def = def;
    inst->count = static_cast<int32_t>(def->members.size());
    const int64_t bytes = static_cast<int64_t>(sizeof(XScriptStruct)) +
                          static_cast<int64_t>(inst->count) * static_cast<int64_t>(sizeof(XScriptValue));
    // With three members this charges sizeof(XScriptStruct) + 3 * sizeof(XScriptValue), kept in
    // charged so the destructor returns exactly that.
    XScriptChargeMemory(bytes);
    inst->charged = bytes;
    inst->members = std::make_unique<XScriptValue[]>(inst->count);
    for (int32_t i = 0; i < inst->count; ++i) {
        const XCodeVarDecl* m = def->members[i].get();
        // A null member declaration leaves that slot a default value.
        if (m) XCodeVarDeclMakeValue(*m, 0, nullptr, inst->members[i]);
    }
    return inst;
}

bool XScriptStruct::Assign(XScriptStruct& dst, const XScriptStruct& src) {
    // Types match by name, not by definition object.
    if (!dst.def || !src.def || dst.def->name != src.def->name) return false;
    if (&dst == &src) return true;
    // Members already assigned stay changed when a later member fails.
    for (int32_t i = 0; i < dst.count; ++i) {
        // Same name normally means the same type; a type redefined after an
        // unload may differ in its members, so never read past the source.
        if (i >= src.count) return false;
        if (!XScriptValue::Assign(dst.members[i], src.members[i])) return false;
    }
    return true;
}

const std::wstring& XScriptStruct::Name() const {
    static const std::wstring kEmpty;
    return def ? def->name : kEmpty;
}

XScriptValue* XScriptStruct::FindMember(const wchar_t* name) {
    if (!def || !name) return nullptr;
    int32_t i = def->FindMember(name);
    // The definition's index is bounded by this instance's count before it is used.
    return (i >= 0 && i < count) ? &members[i] : nullptr;
}
