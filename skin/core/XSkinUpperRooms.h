#pragma once
// What the rooms above the core give every skin: the script host
// (skin/script) and the tooltip (skin/ui). The core reaches them only through
// these interfaces and factories; the file that joins the rooms
// (skin/SkinRooms.cpp, linked into every program of the skin engine)
// installs the factories once per process.
#include <windows.h>
#include <memory>
#include <string>

#include "skin/core/XSkinControlInterfaces.h"

class XXSkin;
class XXmlNode;
class XScriptValue;

// The skin as host of its scripts: runs the skin's scripts and event
// handlers and answers the scripts' calls (XXSkin forwards its script
// members here). One per skin, made with the skin.
class IXSkinScriptHost {
public:
    virtual ~IXSkinScriptHost() = default;
    // The interpreter's callbacks (XXSkin is the interpreter's callback).
    virtual int CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) = 0;
    virtual void Print(const wchar_t* text) = 0;
    virtual void Debug(const wchar_t* text) = 0;
    virtual void OnError(const wchar_t* text) = 0;
    // See the members of the same names in XXSkin.
    virtual bool RunScriptElement(const XXmlNode* element) = 0;
    virtual bool DoScript(const wchar_t* text) = 0;
    virtual void BuildScriptPrelude() = 0;
    virtual void EnableControlByName(const wchar_t* name, int enable) = 0;
    virtual void RunEventHandler(int event) = 0;
    virtual const std::wstring& EventHandler(int event) const = 0;
    virtual bool IsRunning() const = 0;
    // The skin unloads: the event handlers and the run state are cleared.
    virtual void Unload() = 0;
};

// Makes the script host of a skin under construction (keep the reference;
// call nothing on the skin yet).
using XSkinScriptHostFactory = std::unique_ptr<IXSkinScriptHost> (*)(XXSkin& skin);
void SetSkinScriptHostFactory(XSkinScriptHostFactory factory);

// Makes a top skin's tooltip; null when it cannot be made.
using XSkinTooltipFactory = IXSkinTooltip* (*)(XXSkin* skin, const XSkinTooltipSettings& settings);
void SetSkinTooltipFactory(XSkinTooltipFactory factory);
