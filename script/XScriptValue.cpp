/*
 * Implements the tagged script value: `kind` selects which member of the payload union is live,
 * and `Clear`, the setters and the move operations give each owned payload (string, struct, array)
 * a single owner that frees it. Owned strings are counted against the script memory limit through
 * `XScriptChargeMemory`: they are charged when created or resized and refunded in `Clear`. `Copy`
 * duplicates a value into an empty one. `Assign` writes into an already typed destination,
 * following references on the source side only and applying the int, double and string
 * conversions. `Describe`, `TypeCode` and `ToString` render a value for traces, call keys and
 * plain text.
 */
#include "script/XScriptValue.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "script/XScriptMemory.h"
#include "script/XScriptStruct.h"

namespace {

// Sixteen wide characters hold the longest 32-bit text, "-2147483648" (11 characters), plus its
// terminator.
std::wstring FormatInt(int32_t v) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%d", v);
    return buf;
}

std::wstring FormatDouble(double v) {
    // "%f" of a huge double has over 300 digits.
    wchar_t buf[400];
    int n = std::swprintf(buf, 400, L"%f", v);
    // `swprintf` returns a negative count when the output fails or does not fit, and the buffer
    // contents are then unspecified. Forcing the last slot to a terminator keeps the returned
    // string inside the buffer.
    if (n < 0) buf[399] = 0;
    return buf;
}

// int <- double: truncation toward zero; NaN and values outside the 32-bit
// range give INT32_MIN instead of an undefined conversion.
int32_t TruncateToInt(double d) {
    // The negated test also catches NaN, because every comparison with NaN is false. Both bounds
    // lie one past the int range and are exclusive. So -2147483648.9 still truncates to
    // -2147483648, 2147483647.9 gives 2147483647, and 3e9 gives INT32_MIN.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// What a string value holds, as the memory count sees it.
int64_t StringBytes(size_t length) {
    // Counts the string object plus its characters and terminator. With 2-byte `wchar_t`, a
    // 5-character string counts sizeof(std::wstring) + 12 bytes.
    return static_cast<int64_t>(sizeof(std::wstring) + (length + 1) * sizeof(wchar_t));
}
// Replaces an owned string's text, counting the change first.
void AssignText(std::wstring*& s, const wchar_t* text, size_t length) {
    // Only the difference from the current size is charged. Growing a 3-character string to 10
    // charges 7 * sizeof(wchar_t), and shrinking charges a negative amount. The charge is made
    // before the text is touched.
    const int64_t before = s ? StringBytes(s->size()) : 0;
    XScriptChargeMemory(StringBytes(length) - before);
    // A string value with no buffer yet gets a fresh one; `before` was 0 in that case, so its full
    // size was charged above.
    if (!s) s = new std::wstring();
    s->assign(text, length);
}
void AssignText(std::wstring*& s, const std::wstring& text) { AssignText(s, text.c_str(), text.size()); }
}  // namespace

const wchar_t* XScriptTypeName(int32_t kind) {
    switch (kind) {
    case XSV_UNDEF: return L"Undef";
    case XSV_VOID: return L"void";
    case XSV_INT: return L"int";
    case XSV_DOUBLE: return L"double";
    case XSV_STRING: return L"string";
    case XSV_STRUCT: return L"struct";
    default: return L"err";
    }
}

// The union is copied bitwise, so a pointer payload changes owner. Resetting `other` to Undef with
// a zero payload leaves its destructor's `Clear` nothing to free.
XScriptValue::XScriptValue(XScriptValue&& other) noexcept
    : kind(other.kind), u(other.u), index(other.index) {
    other.kind = XSV_UNDEF;
    other.u.raw = 0;
    other.index = 0;
}

XScriptValue& XScriptValue::operator=(XScriptValue&& other) noexcept {
    // Without this check a self-move would let `Clear` free the payload before it is read back
    // from `other`.
    if (this != &other) {
        Clear();
        kind = other.kind;
        u = other.u;
        index = other.index;
        other.kind = XSV_UNDEF;
        other.u.raw = 0;
        other.index = 0;
    }
    return *this;
}

void XScriptValue::Clear() {
    // Only strings, structs and arrays own memory. Const strings and references point at storage
    // held elsewhere and are simply dropped. An array gives back its counted bytes through its own
    // destructor, not here.
    switch (kind) {
    case XSV_STRING:
        if (u.s) XScriptChargeMemory(-StringBytes(u.s->size()));
        delete u.s;
        break;
    case XSV_STRUCT: delete u.st; break;
    case XSV_ARRAY: delete u.arr; break;
    default: break;
    }
    kind = XSV_UNDEF;
    u.raw = 0;
    index = 0;
}

void XScriptValue::SetInt(int32_t v) { Clear(); kind = XSV_INT; u.i = v; }
void XScriptValue::SetDouble(double v) { Clear(); kind = XSV_DOUBLE; u.d = v; }

// The new string is charged and built before `Clear` refunds the old one, so for a moment the
// count holds both. Because `text` arrives by value, it cannot be affected by the old payload that
// `Clear` frees.
void XScriptValue::SetString(std::wstring text) {
    XScriptChargeMemory(StringBytes(text.size()));
    auto* s = new std::wstring(std::move(text));
    Clear();
    kind = XSV_STRING;
    u.s = s;
}

// The pooled text is neither copied nor charged, so it must outlive this value.
void XScriptValue::SetConstString(const wchar_t* pooled) { Clear(); kind = XSV_CONST_STRING; u.cs = pooled; }
void XScriptValue::SetRef(XScriptValue* target) { Clear(); kind = XSV_REF; u.ref = target; }

// Ownership leaves the `unique_ptr`. A null instance gives kind XSV_STRUCT with a null pointer,
// which `Struct()` then returns as null.
void XScriptValue::SetStruct(std::unique_ptr<XScriptStruct> instance) {
    Clear();
    kind = XSV_STRUCT;
    u.st = instance.release();
}

void XScriptValue::SetArray(std::unique_ptr<XScriptArray> array) {
    Clear();
    kind = XSV_ARRAY;
    u.arr = array.release();
}

void XScriptValue::SetKindOnly(int32_t k) { Clear(); kind = k; }

const wchar_t* XScriptValue::Text() const {
    // A string kind with no buffer reads as empty text rather than null. Callers can therefore
    // tell a string (non-null) from a non-string (null).
    if (kind == XSV_STRING) return u.s ? u.s->c_str() : L"";
    if (kind == XSV_CONST_STRING) return u.cs ? u.cs : L"";
    return nullptr;
}

const XScriptValue* XScriptValue::Deref() const {
    const XScriptValue* v = this;
    // A reference never points at itself or forms a cycle (references are
    // made only to stored values, which are never references), but a bound
    // keeps a corrupted chain from hanging the thread.
    for (int hops = 0; v && v->kind == XSV_REF; ++hops) {
        if (hops > 64) return nullptr;
        v = v->u.ref;
    }
    return v;
}

XScriptValue* XScriptValue::Deref() {
    return const_cast<XScriptValue*>(static_cast<const XScriptValue*>(this)->Deref());
}

int32_t XScriptValue::KindOf() const {
    const XScriptValue* v = Deref();
    return v ? v->kind : XSV_UNDEF;
}

// Every branch clears `dst` through `Clear` or a setter, so its previous payload is released
// either way.
void XScriptValue::Copy(XScriptValue& dst, const XScriptValue& src) {
    switch (src.kind) {
    case XSV_STRING:
        dst.SetString(src.u.s ? *src.u.s : std::wstring());
        break;
    case XSV_STRUCT:
        if (src.u.st) {
            // The copy is a fresh instance of the same definition, with members copied by
            // `XScriptStruct::Assign`. If `Create` yields null, `dst` becomes a struct without an
            // instance.
            std::unique_ptr<XScriptStruct> inst = XScriptStruct::Create(src.u.st->def);
            if (inst) XScriptStruct::Assign(*inst, *src.u.st);
            dst.SetStruct(std::move(inst));
        } else {
            dst.SetStruct(nullptr);
        }
        break;
    case XSV_ARRAY:
        // An array source leaves `dst` as Undef, not as an array.
        dst.Clear();
        break;
    default:
        // Bitwise copy including `index`: a reference shares its target and a const string shares
        // the pooled pointer.
        dst.Clear();
        dst.kind = src.kind;
        dst.u = src.u;
        dst.index = src.index;
        break;
    }
}

bool XScriptValue::Assign(XScriptValue& dst, const XScriptValue& srcIn) {
    // Only the source is dereferenced. Assigning into a reference fails, so the caller must pass
    // the stored value itself.
    if (dst.kind == XSV_REF) return false;
    const XScriptValue* src = srcIn.Deref();
    if (!src) return false;
    // Same kind updates in place. Otherwise only these conversions succeed: const string to
    // string, int to string (decimal text), double to int (truncated, e.g. 3.9 gives 3, see
    // `TruncateToInt`) and int to double. Every other pair returns false with `dst` untouched.
    if (dst.kind == src->kind) {
        switch (dst.kind) {
        case XSV_STRING:
            // Assigning a string to itself returns here, before `AssignText` would rewrite the
            // string from its own buffer.
            if (src == &dst) return true;
            AssignText(dst.u.s, src->Text(), std::wcslen(src->Text()));
            return true;
        case XSV_STRUCT:
            if (!dst.u.st || !src->u.st) return false;
            return XScriptStruct::Assign(*dst.u.st, *src->u.st);
        case XSV_ARRAY:
            // Two arrays succeed without copying anything.
            return true;
        default:
            // Covers int, double, const string, Undef and void; the raw union is copied and
            // `index` stays as it was.
            dst.u = src->u;
            return true;
        }
    }
    if (dst.kind == XSV_STRING && src->kind == XSV_CONST_STRING) {
        AssignText(dst.u.s, src->Text(), std::wcslen(src->Text()));
        return true;
    }
    if (dst.kind == XSV_STRING && src->kind == XSV_INT) {
        // An int source of -42 stores the text "-42".
        AssignText(dst.u.s, FormatInt(src->u.i));
        return true;
    }
    if (dst.kind == XSV_INT && src->kind == XSV_DOUBLE) {
        dst.u.i = TruncateToInt(src->u.d);
        return true;
    }
    if (dst.kind == XSV_DOUBLE && src->kind == XSV_INT) {
        dst.u.d = static_cast<double>(src->u.i);
        return true;
    }
    return false;
}

std::wstring XScriptValue::ToString() const {
    const wchar_t* t = Text();
    return t ? std::wstring(t) : std::wstring();
}

// Doubles use "%f", so 1.5 shows as "1.500000". Struct members are described recursively and
// joined by commas, e.g. struct{1,"a"}. A reference shows its target, and kinds with no case here,
// such as void, give an empty string.
std::wstring XScriptValue::Describe() const {
    switch (kind) {
    case XSV_UNDEF: return L"Undef";
    case XSV_INT: return FormatInt(u.i);
    case XSV_DOUBLE: return FormatDouble(u.d);
    case XSV_STRING:
    case XSV_CONST_STRING: return L"\"" + std::wstring(Text()) + L"\"";
    case XSV_STRUCT: {
        std::wstring s = L"struct{";
        if (u.st) {
            for (int32_t i = 0; i < u.st->count; ++i) {
                if (i) s += L",";
                s += u.st->members[i].Describe();
            }
        }
        return s + L"}";
    }
    case XSV_REF: {
        const XScriptValue* t = Deref();
        return t ? t->Describe() : std::wstring(L"Undef");
    }
    case XSV_ARRAY: return L"array - size=" + FormatInt(u.arr ? u.arr->count : 0);
    default: return std::wstring();
    }
}

std::wstring XScriptValue::TypeCode() const {
    // Strings and const strings share the code "s", so call keys do not tell them apart.
    // References are not followed here, so a reference, a void, an array or a struct without an
    // instance all give "E".
    switch (kind) {
    case XSV_UNDEF: return L"v";
    case XSV_INT: return L"i";
    case XSV_DOUBLE: return L"d";
    case XSV_STRING:
    case XSV_CONST_STRING: return L"s";
    case XSV_STRUCT: return u.st ? L"(" + u.st->Name() + L")" : std::wstring(L"E");
    default: return L"E";
    }
}

bool XScriptValue::SetStructInts(std::initializer_list<int32_t> values) {
    if (values.size() == 0) return true;
    // `Struct()` is null both for a non-struct and for a struct without an instance.
    XScriptStruct* st = Struct();
    if (!st) return false;
    int32_t i = 0;
    for (int32_t v : values) {
        // More integers than members: stop instead of writing past the block.
        if (i >= st->count || st->members[i].kind != XSV_INT) return false;
        st->members[i].u.i = v;
        ++i;
    }
    return true;
}

// Gives back exactly the bytes recorded in `charged` when the array was filled.
XScriptArray::~XScriptArray() { XScriptChargeMemory(-charged); }
