/*
 * CallFunc records each key before looking it up, so unanswered keys still appear in hostCalls and
 * return 0. Output joins prints with "|".
 */
#include "script_run_helper.h"

namespace scripttest {

int RecordingHost::CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) {
    hostCalls.push_back(key);
    auto it = functions.find(key);
    if (it == functions.end()) return 0;
    return it->second(args, count, result);
}

std::wstring RecordingHost::Output() const {
    std::wstring out;
    for (size_t i = 0; i < prints.size(); ++i) {
        if (i) out += L"|";
        out += prints[i];
    }
    return out;
}

}  // namespace scripttest
