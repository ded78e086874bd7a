#pragma once
// What the script interpreter calls on its host. The slot order is fixed
// (CallFunc, Print, Debug, OnError); there is deliberately no virtual
// destructor, which would add slots: hosts own their callback objects.
#include "script/XScriptValue.h"

class IXScriptCallback {
public:
    // A call that neither a script function nor a built-in answered. `key` is
    // "name@codes" (e.g. "SetTimer@ii"); args point at the argument values
    // (references already followed); result is empty and may be filled.
    // Nonzero when the host knows the function.
    virtual int CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) = 0;
    virtual void Print(const wchar_t* text) = 0;
    virtual void Debug(const wchar_t* text) = 0;
    // The formatted text of a run-time script error.
    virtual void OnError(const wchar_t* text) = 0;

protected:
    ~IXScriptCallback() = default;
};
