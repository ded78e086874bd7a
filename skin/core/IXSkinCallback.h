#pragma once
// What a host window hears from its skin: commands, posted notifications,
// layout passes, script calls and the end of the script start-up. Every call
// comes on the skin's UI thread; a host that sets no callback gets none.
#include <windows.h>

class XScriptValue;

class IXSkinCallback {
public:
    virtual ~IXSkinCallback() = default;
    // A command of a control was delivered; only for ids with a registered name.
    virtual void OnCommand(UINT id, const wchar_t* name) = 0;
    // The skin or a control posted a notification to the host.
    virtual void OnPostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Before and after the skin lays its controls out.
    virtual void OnBeginLayout(const RECT* area) = 0;
    virtual void OnEndLayout() = 0;
    // Asked before the skin's own built-ins for a script call ("name@codes").
    // Non-zero: handled, the built-ins are not consulted and `result` stands.
    virtual int OnCallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) = 0;
    // Once per load after the skin's scripts ran; false fails the load.
    virtual bool OnScriptInit() = 0;
};
