#pragma once
// A script host for tests: records everything the interpreter sends and
// answers host calls from a table.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/XScript.h"

namespace scripttest {

class RecordingHost : public IXScriptCallback {
public:
    using HostFunc = std::function<int(XScriptValue** args, int count, XScriptValue* result)>;

    int CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) override;
    void Print(const wchar_t* text) override { prints.push_back(text); }
    void Debug(const wchar_t* text) override { debugs.push_back(text); }
    void OnError(const wchar_t* text) override { errors.push_back(text); }

    // Printed texts joined with "|".
    std::wstring Output() const;

    std::map<std::wstring, HostFunc> functions;   // by call key
    std::vector<std::wstring> hostCalls;          // keys that reached CallFunc
    std::vector<std::wstring> prints;
    std::vector<std::wstring> debugs;
    std::vector<std::wstring> errors;
};

// An interpreter wired to a recording host.
struct ScriptFixture {
    ScriptFixture() { script.callback = &host; }
    int Run(const wchar_t* text) { return script.Run(text); }

    RecordingHost host;
    XScript script;
};

}  // namespace scripttest
