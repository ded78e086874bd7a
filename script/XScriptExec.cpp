// Statement execution of XScript.
#include <cstdio>

#include "script/XCode.h"
#include "script/XScript.h"
#include "script/XScriptDeclValue.h"
#include "script/XScriptStruct.h"

// Runs one statement and returns the next one to run, or nullptr when a return or break ends the
// current statement list. result receives the statement's value, and flags carries ret and brk
// upward. Results of Evaluate are not checked here, so the walk continues after a failing
// expression whenever Fail returns.
const XCode* XScript::ExecStatement(const XCode* node, XScriptScope* scope, XScriptValue& result,
                                    Flags& flags) {
    CheckStack(node);
    // Every statement costs one step. ExecFor also counts each round of its loop. current_ keeps
    // the node being run.
    CountStep(node);
    current_ = node;
    switch (node->kind) {
    case XNODE_EMPTY:
    case XNODE_LIST_HEAD:
    case XNODE_STRUCTDEF:
    case XNODE_FUNCDEF:
        // These nodes do nothing at run time; only the walk advances.
        return node->next.get();
    case XNODE_VARDECL:
        ExecDeclaration(*static_cast<const XCodeVarDecl*>(node), scope, nullptr);
        return node->next.get();
    case XNODE_EXP:
        // Each expression statement replaces result, so the last one run in a block becomes the
        // block's value.
        result.Clear();
        Evaluate(static_cast<const XCodeExp*>(node), scope, result);
        return node->next.get();
    case XNODE_BLOCK:
        ExecBlock(node, scope, result, flags);
        return node->next.get();
    case XNODE_RETURN: {
        const auto* r = static_cast<const XCodeReturn*>(node);
        if (r->value) {
            result.Clear();
            Evaluate(r->value.get(), scope, result);
        }
        // A return without a value leaves result as it was.
        flags.ret = true;
        return nullptr;
    }
    case XNODE_BREAK:
        flags.brk = true;
        return nullptr;
    case XNODE_IF: {
        const auto* n = static_cast<const XCodeIf*>(node);
        XScriptValue cond;
        if (!n->condition) {
            Fail(XSERR_INTERNAL, node);
            return node->next.get();
        }
        Evaluate(n->condition.get(), scope, cond);
        // ToCondition picks the branch. A missing else branch means nothing runs.
        const XCode* branch = ToCondition(cond, node) ? n->thenStatement.get() : n->elseStatement.get();
        if (branch) ExecStatement(branch, scope, result, flags);
        // A return or break inside the branch also ends the enclosing list.
        return (flags.ret || flags.brk) ? nullptr : node->next.get();
    }
    case XNODE_FOR:
        ExecFor(static_cast<const XCodeFor*>(node), scope, result, flags);
        return node->next.get();
    default:
        Fail(XSERR_INTERNAL, node);
        return node->next.get();
    }
}

// Each block runs in a child scope created here and removed at the end, so its declarations
// disappear with it. Statements run in order until brk or ret is set.
void XScript::ExecBlock(const XCode* node, XScriptScope* scope, XScriptValue& result, Flags& flags) {
    const auto* block = static_cast<const XCodeBlock*>(node);
    XScriptScope* inner = XScriptScope::CreateChild(*scope);
    XScriptValue temp;
    for (const XCode* n = block->statements.get(); n;) {
        temp.Clear();
        n = ExecStatement(n, inner, temp, flags);
        if (flags.brk || flags.ret) break;
    }
    // After a break, the caller's result is left untouched.
    if (!flags.brk) {
        // The block's value leaves with a copy: a reference to one of its
        // locals would dangle once the block's scope is gone.
        result.Clear();
        if (const XScriptValue* v = temp.Deref()) XScriptValue::Copy(result, *v);
    }
    temp.Clear();
    scope->DeleteChild();
}

// The init expression runs once, in the enclosing scope. A missing condition loops until a break
// or return. The body gets fresh flags, so a break ends only this loop. A return has its value
// copied out and is passed up through flags.ret.
void XScript::ExecFor(const XCodeFor* node, XScriptScope* scope, XScriptValue& result, Flags& flags) {
    XScriptValue temp;
    if (node->init) Evaluate(node->init.get(), scope, temp);
    for (;;) {
        CountStep(node);
        if (node->condition) {
            temp.Clear();
            Evaluate(node->condition.get(), scope, temp);
            if (!ToCondition(temp, node)) break;
        }
        Flags bodyFlags;
        bodyFlags.ret = false;
        bodyFlags.brk = false;
        XScriptValue bodyResult;
        if (node->body) ExecStatement(node->body.get(), scope, bodyResult, bodyFlags);
        if (bodyFlags.ret) {
            result.Clear();
            // The value is copied for the same reason as in ExecBlock: the body's block scope is
            // already gone.
            if (const XScriptValue* v = bodyResult.Deref()) XScriptValue::Copy(result, *v);
            flags.ret = true;
            break;
        }
        if (bodyFlags.brk) break;
        if (node->step) {
            temp.Clear();
            Evaluate(node->step.get(), scope, temp);
        }
    }
}

// Declares one variable or array in scope. Array sizes must be positive ints. The number of values
// they create is checked before any allocation.
void XScript::ExecDeclaration(const XCodeVarDecl& decl, XScriptScope* scope, const XScriptValue* init) {
    const wchar_t* name = decl.name ? decl.name : L"";
    if (decl.arraySize) {
        XScriptValue size;
        if (!Evaluate(decl.arraySize.get(), scope, size)) return;
        // The size itself must be an int: a variable yields a reference and is refused.
        if (size.kind != XSV_INT) {
            Fail(XSERR_EXPECTED_INT_EXPRESSION, decl.arraySize.get());
            return;
        }
        int32_t count = size.u.i;
        if (count <= 0) {
            Fail(XSERR_INVALID_ARRAY_SIZE, decl.arraySize.get());
            return;
        }
        // Refuse what cannot sensibly be allocated rather than exhaust memory.
        if (int64_t(count) * XCodeVarDeclValueCount(decl) > kXScriptMaxArrayValues) {
            wchar_t hint[64];
            std::swprintf(hint, 64, L"array too large: %d", count);
            Fail(XSERR_ALLOC_FAILED, decl.arraySize.get(), hint);
            return;
        }
        if (traceFlag)
            Trace(L"배열 선언 : %ls %ls[%d]; ", XScriptTypeName(decl.valueKind), name, count);
        // Array declaration failures throw as well, without going through Fail.
        if (!scope->Declare(decl, count, nullptr))
            throw COMMERR{scope->errorCode ? scope->errorCode : XSERR_INTERNAL};
        return;
    }
    // A single struct variable is checked against the same limit. This also catches nesting deeper
    // than kXScriptMaxStructNesting, which the count reports as above the limit.
    if (decl.valueKind == XKIND_STRUCT && XCodeVarDeclValueCount(decl) > kXScriptMaxArrayValues) {
        Fail(XSERR_ALLOC_FAILED, &decl, L"struct too large or nested too deep");
        return;
    }
    if (traceFlag) {
        if (init)
            Trace(L"변수 선언+대입(level:%d) : %ls %ls = %ls ;", scope->Depth(), XScriptTypeName(decl.valueKind),
                  name, init->Describe().c_str());
        else
            Trace(L"변수 선언(level:%d) : %ls %ls ;", scope->Depth(), XScriptTypeName(decl.valueKind), name);
    }
    // Declaration failures bypass RaiseError: no OnError, not ignorable.
    if (!scope->Declare(decl, 0, init))
        throw COMMERR{scope->errorCode ? scope->errorCode : XSERR_INTERNAL};
}

// Ints and doubles count as true when nonzero. Any other kind is reported, and true is returned if
// Fail returns, so the branch is taken or the loop goes on.
bool XScript::ToCondition(const XScriptValue& value, const XCode* statement) {
    const XScriptValue* v = value.Deref();
    int32_t kind = v ? v->kind : XSV_UNDEF;
    if (kind == XSV_INT) return v->u.i != 0;
    if (kind == XSV_DOUBLE) return v->u.d != 0.0;   // NaN counts as true
    Fail(XSERR_NOT_IMPLEMNTED, statement);
    return true;
}
