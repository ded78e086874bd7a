/*
 * Holds one scope's named variables and links scopes into a chain. CreateChild hangs a single
 * child under a parent and replaces any earlier child, and each scope keeps a raw pointer back to
 * its parent. A declaration first goes through Exists, which records XSERR_VARIABLE_REDEFINITION
 * on a clash, and then through Add. Lookups walk from a scope up through its parents, so an inner
 * name hides an outer one; FindVar records its error in the scope it was called on.
 */
#include "script/XScriptScope.h"

#include <cstdio>

#include "script/XCode.h"
#include "script/XScriptDeclValue.h"
#include "script/XScriptError.h"

XScriptScope::XScriptScope(XScript* owner) : owner_(owner) {}

XScriptScope::~XScriptScope() {
    // Children first, deepest first, without recursion: a deep chain of call
    // scopes must not need a destructor frame per level.
    std::vector<std::unique_ptr<XScriptScope>> chain;
    for (std::unique_ptr<XScriptScope> c = std::move(child_); c;) {
        std::unique_ptr<XScriptScope> next = std::move(c->child_);
        // Each scope moved here already has a null child_, so popping it destroys only its own
        // variables and never recurses.
        chain.push_back(std::move(c));
        c = std::move(next);
    }
    while (!chain.empty()) chain.pop_back();
}

XScriptScope* XScriptScope::CreateChild(XScriptScope& parent) {
    // Deleting the old child first frees its whole subtree, so pointers to values declared in it
    // dangle afterwards.
    parent.child_.reset();
    auto scope = std::make_unique<XScriptScope>(parent.owner_);
    scope->parent_ = &parent;
    scope->depth_ = parent.depth_ + 1;
    parent.child_ = std::move(scope);
    return parent.child_.get();
}

XScriptValue* XScriptScope::FindLocal(std::wstring_view name) {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second;
}

XScriptValue* XScriptScope::Add(std::wstring_view name, XScriptValue&& value) {
    auto var = std::make_unique<Var>();
    var->name.assign(name);
    var->value = std::move(value);
    XScriptValue* v = &var->value;
    vars_.push_back(std::move(var));
    // The key views the name stored inside the Var, which stays put because the Var is heap-held.
    // emplace keeps an existing key, so callers check Exists first.
    names_.emplace(std::wstring_view(vars_.back()->name), v);
    return v;
}

bool XScriptScope::Exists(std::wstring_view name, uint32_t code) {
    if (!FindLocal(name)) return false;
    errorCode = code;
    return true;
}

bool XScriptScope::Declare(const XCodeVarDecl& decl, int32_t count, const XScriptValue* init) {
    std::wstring_view name = decl.name ? decl.name : L"";
    if (Exists(name, XSERR_VARIABLE_REDEFINITION)) return false;
    XScriptValue value;
    if (!XCodeVarDeclMakeValue(decl, count, init, value)) return false;
    Add(name, std::move(value));
    return true;
}

bool XScriptScope::SetInt(const wchar_t* name, int32_t value) {
    std::wstring_view n = name ? name : L"";
    if (Exists(n, XSERR_VARIABLE_REDEFINITION)) return false;
    XScriptValue v;
    v.SetInt(value);
    Add(n, std::move(v));
    return true;
}

bool XScriptScope::SetDouble(const wchar_t* name, double value) {
    std::wstring_view n = name ? name : L"";
    if (Exists(n, XSERR_VARIABLE_REDEFINITION)) return false;
    XScriptValue v;
    v.SetDouble(value);
    Add(n, std::move(v));
    return true;
}

XScriptValue* XScriptScope::FindVarInChain(const wchar_t* name) {
    if (!name) return nullptr;
    std::wstring_view n(name);
    for (XScriptScope* s = this; s; s = s->parent_)
        if (XScriptValue* v = s->FindLocal(n)) return v;
    return nullptr;
}

XScriptValue* XScriptScope::FindVar(const wchar_t* name) {
    if (!name) {
        errorCode = XSERR_INTERNAL;
        return nullptr;
    }
    if (XScriptValue* v = FindVarInChain(name)) return v;
    errorCode = XSERR_UNDECLARED_ID;
    wchar_t count[32];
    // Counts only this scope's variables, giving for example "Err@FindVar:x, varsMapCnt:3".
    std::swprintf(count, 32, L", varsMapCnt:%d", VarCount());
    message = L"Err@FindVar:";
    message += name;
    message += count;
    return nullptr;
}
