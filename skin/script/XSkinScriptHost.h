#pragma once
// The skin as host of its script interpreter: running the skin's scripts
// with error records, the prelude of constants, the built-in functions for
// controls and the host window, the event handlers and the script console.
// The skin reaches it through IXSkinScriptHost (skin/core/XSkinUpperRooms.h);
// the interpreter itself is the skin's XScript.
#include <windows.h>
#include <memory>
#include <string>

#include "skin/core/XSkinUpperRooms.h"

class XSkinScriptHost final : public IXSkinScriptHost {
public:
    explicit XSkinScriptHost(XXSkin& skin) : skin_(skin) {}

    int CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) override;
    void Print(const wchar_t* text) override;
    void Debug(const wchar_t* text) override;
    void OnError(const wchar_t* text) override;
    bool RunScriptElement(const XXmlNode* element) override;
    bool DoScript(const wchar_t* text) override;
    void BuildScriptPrelude() override;
    void EnableControlByName(const wchar_t* name, int enable) override;
    void RunEventHandler(int event) override;
    const std::wstring& EventHandler(int event) const override {
        return eventHandlers_[event >= 1 && event <= 4 ? event : 0];
    }
    bool IsRunning() const override { return scriptRunning_ != 0; }
    void Unload() override;

private:
    XXSkin& skin_;
    std::wstring eventHandlers_[5];
    int runningDoScript_ = 0;
    int scriptRunning_ = 0;
};

// The script host of a skin (an XSkinScriptHostFactory).
std::unique_ptr<IXSkinScriptHost> MakeSkinScriptHost(XXSkin& skin);

// Formats (at most 4096 characters) and sends a line to the script console,
// a "#32770" window titled "Brevimont" (kind 0 errors, 1 print and debug);
// the SendMessageW result, 0 without a console.
LRESULT XSkinDebugPrint(int kind, const wchar_t* format, ...);
LRESULT XSkinDebugPrintf(const wchar_t* format, ...);
