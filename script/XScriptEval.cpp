// Expression evaluation of XScript. Int arithmetic wraps modulo 2^32; it is
// computed on unsigned values so that no signed overflow (undefined in C++)
// ever happens.
#include <cstdio>
#include <cwchar>
#include <string>

#include "script/XCode.h"
#include "script/XScript.h"
#include "script/XScriptMemory.h"
#include "script/XScriptStruct.h"

namespace {

int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }   // modular since C++20
int32_t AddWrap(int32_t a, int32_t b) { return Wrap(uint32_t(a) + uint32_t(b)); }
int32_t SubWrap(int32_t a, int32_t b) { return Wrap(uint32_t(a) - uint32_t(b)); }
int32_t MulWrap(int32_t a, int32_t b) { return Wrap(uint32_t(a) * uint32_t(b)); }
int32_t NegWrap(int32_t a) { return Wrap(0u - uint32_t(a)); }

bool IsNumber(int32_t k) { return k == XSV_INT || k == XSV_DOUBLE; }
bool IsText(int32_t k) { return k == XSV_STRING || k == XSV_CONST_STRING; }
double AsDouble(const XScriptValue& v) { return v.kind == XSV_INT ? double(v.u.i) : v.u.d; }

// Where an operand came from, for traces: the name of its node, when it has one.
std::wstring SourceNote(const XCodeExp* node) {
    if (!node || !node->name) return std::wstring();
    return std::wstring(L"(<--") + node->name + L")";
}

}  // namespace

// Dispatches one expression node by its operator and writes the result into out. A nonzero return
// means success, and every caller here stops on zero. out must arrive undefined, so each call
// needs a fresh or cleared value.
int XScript::Evaluate(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    if (!e) return Fail(XSERR_INTERNAL, nullptr);
    // CheckStack runs before any recursion into children, so each level of a deeply nested
    // expression is checked.
    CheckStack(e);
    // A value already in out is an internal error here; it is never overwritten.
    if (out.kind != XSV_UNDEF) return Fail(XSERR_INTERNAL, e);
    switch (e->op) {
    case XOP_CONST: return EvalConstant(e, out);
    case XOP_VAR: return EvalVariable(e, scope, out);
    case XOP_ELEMENT: return EvalElement(e, scope, out);
    case XOP_CALL:
        if (traceFlag)
            Trace(L"함수호출: %ls(%ls); ", e->name ? e->name : L"", e->left ? e->left->ToText().c_str() : L"");
        return CallFunction(e, scope, out);
    case XOP_ASSIGN: return EvalAssign(e, scope, out);
    case XOP_POST_INC:
    case XOP_POST_DEC:
    case XOP_PRE_INC:
    case XOP_PRE_DEC: return EvalIncDec(e, scope, out);
    case XOP_ADDRESS:
    case XOP_DEREF:
    case XOP_PLUS:
    case XOP_NEG:
    case XOP_BITNOT:
    case XOP_NOT: return EvalPrefix(e, scope, out);
    // Every operator not listed above goes to EvalBinary, including the ones it does not
    // implement; it reports those itself.
    default: return EvalBinary(e, scope, out);
    }
}

// A missing text on a string literal is taken as the empty string.
int XScript::EvalConstant(const XCodeExp* e, XScriptValue& out) {
    switch (e->constant.kind) {
    case XKIND_INT: out.SetInt(e->constant.intValue); return 1;
    case XKIND_DOUBLE: out.SetDouble(e->constant.realValue); return 1;
    case XKIND_STRING_CONST: out.SetConstString(e->constant.text ? e->constant.text : L""); return 1;
    default: return Fail(XSERR_INTERNAL, e);
    }
}

// The result is a reference to the variable and not a copy, so assignments and increments can
// write through it. The name is searched in the scope chain first and then among the constants.
// Each XOP_MEMBER node hanging off left then steps one struct member deeper: for a.b.c it finds a,
// then b in a's struct, then c in b's struct.
int XScript::EvalVariable(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    XScriptValue* v = scope->FindVar(e->name);
    if (!v && constants_) v = constants_->FindVarInChain(e->name);
    // The failure reports the scope's own error code and message from the lookup.
    if (!v) return Fail(scope->errorCode, e, scope->message.c_str());
    for (const XCodeExp* m = e->left.get(); m; m = m->left.get()) {
        if (m->op != XOP_MEMBER) return Fail(XSERR_INTERNAL, m);
        // The current value is dereferenced before its struct is asked for the member. A value
        // that is not a struct, or a member name it lacks, is an internal error.
        XScriptValue* cur = v->Deref();
        XScriptStruct* st = cur ? cur->Struct() : nullptr;
        XScriptValue* member = st ? st->FindMember(m->name) : nullptr;
        if (!member) return Fail(XSERR_INTERNAL, m);
        v = member;
    }
    out.SetRef(v);
    return 1;
}

// The index is evaluated before the array is looked up, so errors inside the index expression are
// reported first. It is dereferenced, so an int variable works as an index as well as a constant.
int XScript::EvalElement(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    XScriptValue index;
    if (!e->left) return Fail(XSERR_INTERNAL, e);
    if (!Evaluate(e->left.get(), scope, index)) return 0;
    XScriptValue* var = scope->FindVar(e->name);
    if (!var) return Fail(scope->errorCode, e);
    XScriptArray* arr = var->Array();
    if (var->kind != XSV_ARRAY) return Fail(XSERR_ARRAY_TYPE_REQUIRED, e);
    const XScriptValue* idx = index.Deref();
    if (!idx || idx->kind != XSV_INT) return Fail(XSERR_EXPECTED_INT_EXPRESSION, e);
    int32_t i = idx->u.i;
    // Valid indexes run from 0 to count - 1. For an array of 3, both a[3] and a[-1] fail here.
    if (!arr || i < 0 || i >= arr->count) return Fail(XSERR_ARRAY_INDEX_OUT_OF_RANGE, e);
    out.SetRef(&arr->elements[i]);
    // The index travels with the reference only for traces: EvalAssign prints it as name[i].
    out.index = i;
    return 1;
}

// The target is evaluated before the value, and both are dereferenced. The source is then written
// into the destination through XScriptValue::Assign.
int XScript::EvalAssign(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    if (!e->right || !e->left) return Fail(XSERR_INTERNAL, e);
    const XCodeExp* targetNode = e->left.get();
    if (targetNode->op != XOP_VAR && targetNode->op != XOP_ELEMENT) return Fail(XSERR_INTERNAL, e);
    XScriptValue target, value;
    if (!Evaluate(targetNode, scope, target)) return 0;
    if (!Evaluate(e->right.get(), scope, value)) return 0;
    XScriptValue* dst = target.Deref();
    const XScriptValue* src = value.Deref();
    if (!dst || !src) return Fail(XSERR_CANNOT_ASSIGN, e);

    // Accepted pairs are equal kinds, an int or a string constant into a string, and a double into
    // an int. Any other pair, such as a string into an int, is reported as CANNOT_ASSIGN.
    bool ok = dst->kind == src->kind || (dst->kind == XSV_STRING && (src->kind == XSV_INT || src->kind == XSV_CONST_STRING)) ||
              (dst->kind == XSV_INT && src->kind == XSV_DOUBLE);
    // Structs must also have the same struct type name.
    if (ok && dst->kind == XSV_STRUCT)
        ok = dst->Struct() && src->Struct() && dst->Struct()->Name() == src->Struct()->Name();
    if (!ok) Fail(XSERR_CANNOT_ASSIGN, e);   // ignored errors: still attempted below

    // Only the first member of a chain is shown, so a.b.c is traced as a.b.
    if (traceFlag) {
        std::wstring where = targetNode->name ? targetNode->name : L"";
        if (targetNode->op == XOP_ELEMENT)
            where += L"[" + std::to_wstring(target.index) + L"]";
        else if (targetNode->left && targetNode->left->name)
            where += std::wstring(L".") + targetNode->left->name;
        std::wstring from = src->Describe();
        const XCodeExp* rn = e->right.get();
        if (rn->op == XOP_VAR && rn->name)
            from += rn->left && rn->left->name ? L" (<-" + std::wstring(rn->name) + L"." + rn->left->name + L")"
                                               : L" (<-" + std::wstring(rn->name) + L")";
        else if (rn->op == XOP_ELEMENT && rn->name)
            from += L" (<-" + std::wstring(rn->name) + L"[" + std::to_wstring(value.index) + L"])";
        else
            from += L" ";
        Trace(L"대입: %ls = %ls ; ", where.c_str(), from.c_str());
    }

    XScriptValue::Assign(*dst, *src);
    // The assignment's own value is the right operand as evaluated ("a = b"
    // yields a reference to b, "a = 5" the int 5); arrays give nothing.
    if (value.kind != XSV_ARRAY) out = std::move(value);
    return 1;
}

// The operand must reach an int. The stored value wraps, so incrementing INT32_MAX leaves
// INT32_MIN.
int XScript::EvalIncDec(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    if (!e->left) return Fail(XSERR_INTERNAL, e);
    XScriptValue operand;
    if (!Evaluate(e->left.get(), scope, operand)) return 0;
    if (e->right) return Fail(XSERR_INTERNAL, e);
    XScriptValue* target = operand.Deref();
    if (!target || target->kind != XSV_INT) return Fail(XSERR_INTERNAL, e);
    int32_t old = target->u.i;
    bool inc = e->op == XOP_POST_INC || e->op == XOP_PRE_INC;
    target->u.i = inc ? AddWrap(old, 1) : SubWrap(old, 1);
    if (traceFlag)
        Trace(L"단항 증감 연산(%ls) : %ls = %ls ", inc ? L"++" : L"--", e->left->ToText().c_str(),
              target->Describe().c_str());
    // Postfix forms yield the old value as a plain int. Prefix forms yield a reference to the
    // updated int and keep the element index for traces. With i = 5, i++ gives 5 and ++i gives a
    // reference reading 6.
    if (e->op == XOP_POST_INC || e->op == XOP_POST_DEC) {
        out.SetInt(old);
    } else if (operand.kind == XSV_REF) {
        out.SetRef(target);
        out.index = operand.index;
    } else {
        // An operand that is not a reference is handed on as it is, already updated.
        out = std::move(operand);
    }
    return 1;
}

// The operand is evaluated first, even for & and *, which are then refused. The other operators
// need an int operand and yield a plain int.
int XScript::EvalPrefix(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    if (!e->left) return Fail(XSERR_INTERNAL, e);
    XScriptValue operand;
    if (!Evaluate(e->left.get(), scope, operand)) return 0;
    if (e->op == XOP_ADDRESS || e->op == XOP_DEREF) return Fail(XSERR_NOT_IMPLEMNTED, e);
    const XScriptValue* v = operand.Deref();
    if (e->right || !v || v->kind != XSV_INT) return Fail(XSERR_INTERNAL, e);
    int32_t x = v->u.i;
    int32_t r = 0;
    switch (e->op) {
    case XOP_PLUS: r = x; break;
    case XOP_NEG: r = NegWrap(x); break;
    case XOP_BITNOT: r = ~x; break;
    // Logical not gives 1 for 0 and 0 for every other value, so !7 is 0.
    default: r = x == 0 ? 1 : 0; break;   // XOP_NOT
    }
    out.SetInt(r);
    if (traceFlag)
        Trace(L"단항연산 : %ls <= %ls %ls (%ls) ", out.Describe().c_str(), XScriptOperatorName(e->op),
              e->left->ToText().c_str(), v->Describe().c_str());
    return 1;
}

// The left operand is evaluated first, then the right one when present. Both are dereferenced, and
// the result is chosen by operator and operand kinds.
int XScript::EvalBinary(const XCodeExp* e, XScriptScope* scope, XScriptValue& out) {
    if (!e->left) return Fail(XSERR_INTERNAL, e);
    XScriptValue left, right;
    if (!Evaluate(e->left.get(), scope, left)) return 0;
    if (e->right && !Evaluate(e->right.get(), scope, right)) return 0;
    // A missing or undefined operand is replaced by this default, undefined value, so the kind
    // checks below reject it without a null dereference.
    static const XScriptValue kNothing;
    const XScriptValue* a = left.Deref();
    const XScriptValue* b = right.Deref();
    if (!a) a = &kNothing;
    if (!b) b = &kNothing;
    const int32_t ka = a->kind, kb = b->kind;
    const bool ints = ka == XSV_INT && kb == XSV_INT;

    switch (e->op) {
    case XOP_ADD:
        // Int plus int wraps. A double on the left takes an int or a double on the right. Text on
        // the left joins any right side, using its Describe text when it is not text. An int on
        // the left with a double on the right is refused.
        if (ints) out.SetInt(AddWrap(a->u.i, b->u.i));
        else if (ka == XSV_DOUBLE && IsNumber(kb)) out.SetDouble(a->u.d + AsDouble(*b));
        else if (IsText(ka)) {
            // The joined text is counted before it is built.
            const std::wstring tail = IsText(kb) ? std::wstring() : b->Describe();
            const wchar_t* right = IsText(kb) ? b->Text() : tail.c_str();
            const size_t length = std::wcslen(a->Text()) + std::wcslen(right);
            // The byte size, terminator included, is checked before anything is allocated. Three
            // characters plus four ask for 8 * sizeof(wchar_t) bytes.
            XScriptCheckMemory(static_cast<int64_t>((length + 1) * sizeof(wchar_t)));
            std::wstring joined;
            joined.reserve(length);
            joined.append(a->Text()).append(right);
            out.SetString(std::move(joined));
        }
        else return Fail(XSERR_NOT_IMPLEMNTED, e);
        break;
    case XOP_SUB:
        // Subtraction is for ints only, so 1.5 - 1 is refused.
        if (!ints) return Fail(XSERR_NOT_IMPLEMNTED, e);
        out.SetInt(SubWrap(a->u.i, b->u.i));
        break;
    case XOP_MUL:
        if (ints) out.SetInt(MulWrap(a->u.i, b->u.i));
        else if (IsNumber(ka) && IsNumber(kb)) out.SetDouble(AsDouble(*a) * AsDouble(*b));
        else return Fail(XSERR_NOT_IMPLEMNTED, e);
        break;
    case XOP_DIV:
        if (ints) {
            // Division by zero has no int result; INT32_MIN / -1 wraps to itself.
            if (b->u.i == 0) return Fail(XSERR_NOT_IMPLEMNTED, e, L"integer division by zero");
            // INT32_MIN / -1 overflows in C++, so the wrapped result INT32_MIN is set directly.
            if (a->u.i == INT32_MIN && b->u.i == -1) out.SetInt(INT32_MIN);
            else out.SetInt(a->u.i / b->u.i);
        } else if (IsNumber(ka) && IsNumber(kb)) {
            out.SetDouble(AsDouble(*a) / AsDouble(*b));
        } else {
            return Fail(XSERR_NOT_IMPLEMNTED, e);
        }
        break;
    case XOP_EQ:
    case XOP_NE: {
        bool eq;
        if (ints) eq = a->u.i == b->u.i;
        else if (IsText(ka) && IsText(kb)) eq = std::wcscmp(a->Text(), b->Text()) == 0;
        else return Fail(XSERR_NOT_IMPLEMNTED, e);
        // One comparison serves both operators: the result is 1 when the equality outcome matches
        // the operator. For example, 2 != 3 gives 1.
        out.SetInt((e->op == XOP_EQ) == eq ? 1 : 0);
        break;
    }
    case XOP_LT:
    case XOP_GT:
    case XOP_LE:
    case XOP_GE: {
        // Ordering compares ints only; strings and doubles are refused.
        if (!ints) return Fail(XSERR_NOT_IMPLEMNTED, e);
        int32_t x = a->u.i, y = b->u.i;
        bool r = e->op == XOP_LT ? x < y : e->op == XOP_GT ? x > y : e->op == XOP_LE ? x <= y : x >= y;
        out.SetInt(r ? 1 : 0);
        break;
    }
    // Both operands were already evaluated above, so && and || do not short-circuit: the right
    // side runs even when the left decides the result.
    case XOP_ANDAND:
        if (!ints) return Fail(XSERR_NOT_IMPLEMNTED, e);
        out.SetInt(a->u.i != 0 && b->u.i != 0 ? 1 : 0);
        break;
    case XOP_OROR:
        if (!ints) return Fail(XSERR_NOT_IMPLEMNTED, e);
        out.SetInt(a->u.i == 0 && b->u.i == 0 ? 0 : 1);
        break;
    case XOP_BITOR:
        if (!ints) return Fail(XSERR_NOT_IMPLEMNTED, e);
        // Only | is implemented among the bitwise operators.
        out.SetInt(a->u.i | b->u.i);
        break;
    default:
        // Shifts, remainder, bitwise and / exclusive or: parsed, never run.
        return Fail(XSERR_NOT_IMPLEMNTED, e);
    }

    if (traceFlag) {
        std::wstring l = a->Describe() + SourceNote(e->left.get());
        std::wstring r = b->Describe() + SourceNote(e->right.get());
        Trace(L"연산: %ls = %ls %ls %ls  ", out.Describe().c_str(), l.c_str(), XScriptOperatorName(e->op), r.c_str());
    }
    return 1;
}
