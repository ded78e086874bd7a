// Calls: script functions, the interpreter's built-ins, then the host.
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "script/XCode.h"
#include "script/XScript.h"

namespace {

// Passes the int or the double as the vararg according to the value's kind. When swprintf fails or
// the text does not fit in 400 characters, the last slot is set to NUL so the buffer is still
// terminated.
std::wstring FormatNumber(const wchar_t* format, const XScriptValue& v) {
    wchar_t buf[400];
    int n = v.kind == XSV_INT ? std::swprintf(buf, 400, format, v.u.i) : std::swprintf(buf, 400, format, v.u.d);
    if (n < 0) buf[399] = 0;
    return buf;
}

// Decimal text to int: leading white space and a sign, digits up to the
// first other character, 0 without digits, clamped to the 32-bit range.
int32_t TextToInt(const wchar_t* text) {
    const wchar_t* p = text;
    while (*p && std::iswspace(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    int64_t v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + (*p - L'0');
        // Capping at 2^32 keeps long digit runs from overflowing int64. Any value above INT32_MAX
        // is clamped to the same result anyway, for example "99999999999" becomes INT32_MAX.
        if (v > int64_t(1) << 32) v = int64_t(1) << 32;   // saturate, clamped below
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

// Arguments are evaluated in a new child scope, and the parameters are declared in that scope too.
// A call key, the name plus '@' plus each argument's TypeCode (or 'v' for none), then selects a
// script function, a built-in or the host callback, in that order.
int XScript::CallFunction(const XCodeExp* call, XScriptScope* scope, XScriptValue& result) {
    CountStep(call);
    if (callDepth_ >= kMaxCallDepth) {
        wchar_t hint[64];
        std::swprintf(hint, 64, L"call depth over %d", kMaxCallDepth);
        FailHard(XSERR_INTERNAL, call, hint);
    }
    // Every way out from here must call DeleteChild on the caller's scope to remove this child.
    XScriptScope* callScope = XScriptScope::CreateChild(*scope);

    std::vector<XScriptValue> args;
    for (const XCodeExp* a = call->left.get(); a; a = a->NextExp()) {
        args.emplace_back();
        if (!Evaluate(a, callScope, args.back())) {
            Fail(XSERR_INTERNAL, a);
            scope->DeleteChild();
            return 0;
        }
    }
    std::wstring key = call->name ? call->name : L"";
    key += L'@';
    if (args.empty()) {
        // A call with no arguments gets the key name@v; each argument that refers to nothing also
        // adds v.
        key += L'v';
    } else {
        for (const XScriptValue& v : args) {
            const XScriptValue* d = v.Deref();
            key += d ? d->TypeCode() : std::wstring(L"v");
        }
    }

    bool handled = false;
    if (const XCodeFuncDef* func = parser_.FindFunction(key)) {
        size_t i = 0;
        // Binds parameters in order up to the shorter of the two lists; a parameter of kind
        // XKIND_UNDEF ends binding early.
        for (const XCodeVarDecl* p = func->params.get(); p && i < args.size(); p = p->NextDecl(), ++i) {
            if (p->valueKind == XKIND_UNDEF) break;
            ExecDeclaration(*p, callScope, &args[i]);
        }
        if (func->body) {
            // callDepth_ counts only while the body runs, so the depth check above compares
            // against calls that are still open.
            struct DepthCount {
                int& d;
                explicit DepthCount(int& v) : d(v) { ++d; }
                ~DepthCount() { --d; }
            } depth(callDepth_);
            Flags flags;
            ExecStatement(func->body.get(), callScope, result, flags);
        }
        handled = true;
    } else {
        std::vector<XScriptValue> nothing(args.size());   // stand-ins for references to nothing
        std::vector<XScriptValue*> values;
        values.reserve(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            XScriptValue* d = args[i].Deref();
            // A reference to nothing is replaced by a default value, so built-ins and the host
            // never get a null pointer.
            values.push_back(d ? d : &nothing[i]);
        }
        int count = static_cast<int>(values.size());
        handled = CallBuiltin(key, values.data(), count, result) != 0;
        if (!handled && callback)
            handled = callback->CallFunc(key.c_str(), values.data(), count, &result) != 0;
    }
    // The argument values, which may refer into the child scope, are released before that scope is
    // deleted.
    args.clear();
    scope->DeleteChild();

    // With unknownCallsFlag set, an unresolved call is not an error and gives no result. Otherwise
    // it is reported at the first argument when there is one, and still returns 1 if errors are
    // ignored.
    if (!handled && !unknownCallsFlag)
        Fail(XSERR_CANT_FIND_FUNC, call->left ? static_cast<const XCode*>(call->left.get()) : call);
    return 1;
}

// Matches the full call key, so the argument types choose the overload. For example, print@i
// formats the value with %d, while print@d formats it with %f.
int XScript::CallBuiltin(const std::wstring& key, XScriptValue** args, int count, XScriptValue& result) {
    const XScriptValue* a = count > 0 ? args[0] : nullptr;
    auto text = [&]() -> std::wstring { return a ? a->ToString() : std::wstring(); };
    auto print = [&](bool debug, const std::wstring& s) {
        if (!callback) return;
        if (debug) callback->Debug(s.c_str());
        else callback->Print(s.c_str());
    };
    // A built-in needs at least one argument, so every zero-argument key falls through to the
    // host.
    if (!a) return 0;
    if (key == L"print@s") print(false, text());
    else if (key == L"print@i") print(false, FormatNumber(L"%d", *a));
    else if (key == L"print@d") print(false, FormatNumber(L"%f", *a));
    else if (key == L"Debug@s") print(true, text());
    else if (key == L"Debug@i") print(true, FormatNumber(L"%d", *a));
    else if (key == L"Debug@d") print(true, FormatNumber(L"%f", *a));
    else if (key == L"sin@i" || key == L"sin@d") result.SetDouble(std::sin(a->kind == XSV_INT ? double(a->u.i) : a->u.d));
    else if (key == L"cos@i" || key == L"cos@d") result.SetDouble(std::cos(a->kind == XSV_INT ? double(a->u.i) : a->u.d));
    else if (key == L"abs@i") result.SetInt(a->u.i < 0 ? static_cast<int32_t>(0u - uint32_t(a->u.i)) : a->u.i);
    else if (key == L"str2int@s") result.SetInt(TextToInt(a->Text() ? a->Text() : L""));
    else if (key == L"strlwr@s") {
        std::wstring s = text();
        for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
        result.SetString(std::move(s));
    } else {
        return 0;
    }
    return 1;
}
