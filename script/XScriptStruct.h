#pragma once
// An instance of a script struct type: one value per member, in the order of
// the definition. The instance keeps its definition alive, so a struct type
// written inside a block stays valid for as long as any instance refers to it.
#include <cstdint>
#include <memory>
#include <string>

#include "script/XScriptValue.h"

class XCodeStructDef;

class XScriptStruct {
public:
    XScriptStruct() = default;
    ~XScriptStruct();  // gives the counted memory back
    XScriptStruct(const XScriptStruct&) = delete;
    XScriptStruct& operator=(const XScriptStruct&) = delete;

    // One member value per member declaration (nested structs are created
    // recursively); null for no definition.
    static std::unique_ptr<XScriptStruct> Create(const std::shared_ptr<const XCodeStructDef>& def);
    // Member-wise assignment; fails when the type names differ or a member fails.
    static bool Assign(XScriptStruct& dst, const XScriptStruct& src);

    const std::wstring& Name() const;
    // The member of that name (first match in member order), or null.
    XScriptValue* FindMember(const wchar_t* name);

    std::shared_ptr<const XCodeStructDef> def;
    std::unique_ptr<XScriptValue[]> members;
    int32_t count = 0;
    int64_t charged = 0;  // bytes counted against the running script's memory limit
};
