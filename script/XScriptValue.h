#pragma once
// The one run-time datum of the script language: variables, array elements,
// struct members, temporaries, call arguments and the result of a run.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class XScriptStruct;
class XCodeStructDef;
struct XScriptArray;

enum XScriptValueKind : int32_t {
    XSV_UNDEF = 0,
    XSV_VOID = 1,
    XSV_INT = 2,
    XSV_DOUBLE = 3,
    XSV_STRING = 4,        // owned std::wstring
    XSV_STRUCT = 5,        // owned XScriptStruct
    XSV_CONST_STRING = 6,  // pooled literal text, not owned
    XSV_REF = 7,           // another XScriptValue, not owned
    XSV_ARRAY = 8,         // owned XScriptArray
};

// "Undef", "void", "int", "double", "string", "struct"; "err" for the rest.
const wchar_t* XScriptTypeName(int32_t kind);

class XScriptValue {
public:
    XScriptValue() = default;
    ~XScriptValue() { Clear(); }
    XScriptValue(const XScriptValue&) = delete;
    XScriptValue& operator=(const XScriptValue&) = delete;
    // Moving hands the payload over and leaves the source empty.
    XScriptValue(XScriptValue&& other) noexcept;
    XScriptValue& operator=(XScriptValue&& other) noexcept;

    // Frees an owned payload and sets all three fields to zero.
    void Clear();

    // Setters free the previous payload first.
    void SetInt(int32_t v);
    void SetDouble(double v);
    void SetString(std::wstring text);
    void SetConstString(const wchar_t* pooled);
    void SetRef(XScriptValue* target);
    void SetStruct(std::unique_ptr<XScriptStruct> instance);   // null: kind 5 without instance
    void SetArray(std::unique_ptr<XScriptArray> array);
    // A kind without payload (return prototypes of function definitions).
    void SetKindOnly(int32_t kind);

    int32_t Kind() const { return kind; }
    int32_t Int() const { return kind == XSV_INT ? u.i : 0; }
    double Double() const { return kind == XSV_DOUBLE ? u.d : 0.0; }
    XScriptStruct* Struct() const { return kind == XSV_STRUCT ? u.st : nullptr; }
    XScriptArray* Array() const { return kind == XSV_ARRAY ? u.arr : nullptr; }
    XScriptValue* Ref() const { return kind == XSV_REF ? u.ref : nullptr; }
    // The text of a string or string constant, else null.
    const wchar_t* Text() const;
    bool IsStringLike() const { return kind == XSV_STRING || kind == XSV_CONST_STRING; }

    // Follows references until a value that is not one; null for a
    // reference to nothing (left behind by an ignored error).
    const XScriptValue* Deref() const;
    XScriptValue* Deref();
    // Kind after following references (0 for a reference to nothing).
    int32_t KindOf() const;

    // dst must be empty. Strings and structs are duplicated, arrays are not
    // copied at all, everything else (references too) is copied as it is.
    static void Copy(XScriptValue& dst, const XScriptValue& src);
    // Typed assignment with the language's conversions; false leaves dst as it was.
    static bool Assign(XScriptValue& dst, const XScriptValue& src);

    // Text of strings and string constants, empty for everything else.
    std::wstring ToString() const;
    // Trace and concatenation form: "%d", "%f", quoted text, struct{...}.
    std::wstring Describe() const;
    // Call-key code: "v", "i", "d", "s", "(name)", else "E".
    std::wstring TypeCode() const;

    // Sets member i of a struct value to values[i]; every such member must be
    // an int. An empty list does nothing and succeeds.
    bool SetStructInts(std::initializer_list<int32_t> values);

    int32_t kind = XSV_UNDEF;
    union Payload {
        uint64_t raw;     // zeroes the whole word whatever the pointer size
        int32_t i;
        double d;
        std::wstring* s;
        XScriptStruct* st;
        const wchar_t* cs;
        XScriptValue* ref;
        XScriptArray* arr;
    } u{0};
    int32_t index = 0;   // position of an array element (traces only)
};

// Array payload: element count and an owned block of elements.
struct XScriptArray {
    XScriptArray() = default;
    ~XScriptArray();  // gives the counted memory back
    XScriptArray(const XScriptArray&) = delete;
    XScriptArray& operator=(const XScriptArray&) = delete;

    int32_t count = 0;
    std::unique_ptr<XScriptValue[]> elements;
    int64_t charged = 0;  // bytes counted against the running script's memory limit
};
