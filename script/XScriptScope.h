#pragma once
// Variables of one block, call or the global level. Scopes form a chain from
// the innermost block or call to a root scope; a scope owns at most one child
// (the scope nested in it right now) and every value declared in it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/XScriptValue.h"

class XScript;
class XCodeVarDecl;

class XScriptScope {
public:
    // A root scope (no parent).
    explicit XScriptScope(XScript* owner);
    ~XScriptScope();
    XScriptScope(const XScriptScope&) = delete;
    XScriptScope& operator=(const XScriptScope&) = delete;

    // Makes a new scope under `parent`, deleting the parent's previous child
    // first; the parent owns the result.
    static XScriptScope* CreateChild(XScriptScope& parent);

    // Declares a variable of the declaration's name in this scope (count > 0:
    // an array of that many elements; otherwise a scalar with an optional
    // initial value). Fails with XSERR_VARIABLE_REDEFINITION recorded when the
    // name exists here; a failed value construction records nothing.
    bool Declare(const XCodeVarDecl& decl, int32_t count, const XScriptValue* init);
    // A new int / double variable; an existing name keeps its value and fails.
    bool SetInt(const wchar_t* name, int32_t value);
    bool SetDouble(const wchar_t* name, double value);

    // This scope, then its parents. Not found: records XSERR_UNDECLARED_ID and
    // "Err@FindVar:<name>, varsMapCnt:<n>" (XSERR_INTERNAL for a null name).
    XScriptValue* FindVar(const wchar_t* name);
    // Same lookup without recording anything.
    XScriptValue* FindVarInChain(const wchar_t* name);
    XScriptValue* FindLocal(std::wstring_view name);

    void DeleteChild() { child_.reset(); }
    XScriptScope* Child() const { return child_.get(); }
    XScriptScope* Parent() const { return parent_; }
    XScript* Owner() const { return owner_; }
    int32_t Depth() const { return depth_; }
    int32_t VarCount() const { return static_cast<int32_t>(vars_.size()); }

    uint32_t errorCode = 0;
    std::wstring message;

private:
    struct Var {
        std::wstring name;
        XScriptValue value;
    };
    XScriptValue* Add(std::wstring_view name, XScriptValue&& value);
    bool Exists(std::wstring_view name, uint32_t code);

    std::vector<std::unique_ptr<Var>> vars_;   // creation order; addresses stay put
    std::unordered_map<std::wstring_view, XScriptValue*> names_;  // keys point into vars_
    std::unique_ptr<XScriptScope> child_;
    XScriptScope* parent_ = nullptr;
    XScript* owner_ = nullptr;
    int32_t depth_ = 0;
};
