#pragma once
// The script interpreter object a host owns. Each Run tokenizes, parses and
// executes one text; functions, struct types, globals and the string pool
// survive from run to run until Unload. One thread (the host's) only.
#include <cstdint>
#include <memory>
#include <string>

#include "script/IXScriptCallback.h"
#include "script/XScriptError.h"
#include "script/XScriptMemory.h"
#include "script/XScriptParser.h"
#include "script/XScriptScope.h"
#include "script/XScriptStringPool.h"
#include "script/XScriptToken.h"
#include "script/XScriptValue.h"

class XCode;
class XCodeExp;
class XCodeVarDecl;
class XCodeFor;

// What one Run may take before it ends with a script error: steps
// (statements, loop rounds and function calls) and the memory held in
// strings, arrays and struct instances (those kept from earlier runs count
// too). The defaults leave room for any sensible skin or package script.
struct XScriptBudget {
    uint64_t maxSteps = 200'000'000;     // past it: XSERR_INTERNAL, hint 'too many steps'
    int64_t maxMemory = 256ll << 20;     // bytes; past it: XSERR_ALLOC_FAILED, hint 'memory limit'
};

class XScript {
public:
    // Deepest chain of script function calls; deeper recursion is a script
    // error (XSERR_INTERNAL) instead of a stack overflow of the host thread.
    static constexpr int kMaxCallDepth = 200;

    XScript();
    ~XScript();
    XScript(const XScript&) = delete;
    XScript& operator=(const XScript&) = delete;

    // Tokenizes, parses and executes a NUL-terminated text. 1 on success.
    int Run(const wchar_t* source);
    // Back to the empty state: scopes, definitions, struct types, the string
    // pool and the result value go; options and callback stay.
    void Unload();
    // True once a text was handed to Run since construction or the last Unload.
    bool HasProgram() const { return hasProgram_; }

    uint32_t GetLastError() const { return lastError_; }
    const XScriptToken& ErrorToken() const { return errorToken_; }
    const std::wstring& Hint() const { return hint_; }
    // Value of the last top-level statement executed (may be a reference
    // into the global scope: use Deref).
    const XScriptValue& Result() const { return result_; }

    // A global int; an existing global of that name keeps its value. 1, or 0
    // with the last error set when the interpreter raised an error.
    int SetGlobalInt(const wchar_t* name, int32_t value);
    // A new instance of a known struct type in `out`; 0 for an unknown name.
    int NewStruct(XScriptValue& out, const wchar_t* structName);

    // Reports a run-time error to the host and, unless errors are ignored,
    // records it and throws COMMERR.
    void RaiseError(uint32_t code, const XScriptToken& token, const wchar_t* hint);
    // A wide printf-style line (wide strings as %ls) to the host's Debug.
    void Trace(const wchar_t* format, ...);

    int Evaluate(const XCodeExp* exp, XScriptScope* scope, XScriptValue& result);
    int CallFunction(const XCodeExp* call, XScriptScope* scope, XScriptValue& result);
    int CallBuiltin(const std::wstring& key, XScriptValue** args, int count, XScriptValue& result);

    XScriptParser& Parser() { return parser_; }
    XScriptScope* GlobalScope() { return global_.get(); }

    // Options (the skin host sets them after building its prelude).
    IXScriptCallback* callback = nullptr;
    int32_t traceFlag = 0;
    int32_t debugTreeFlag = 0;
    int32_t escapeFlag = 0;
    bool unknownCallsFlag = false;
    bool ignoreErrorsFlag = false;
    XScriptBudget budget;

    // Steps taken by the current or last run, and the bytes of values
    // counted against the memory limit now.
    uint64_t StepsTaken() const { return steps_; }
    int64_t MemoryInUse() const { return meter_.used; }
    // Texts kept for the loaded program (identifiers and literals, each
    // distinct text once).
    size_t PooledTexts() const { return pool_.Count(); }

private:
    struct Flags {
        bool ret = false;
        bool brk = false;
    };
    class DepthCheck;

    int Execute(const XCode* first);
    void EnsureScopes();
    const XCode* ExecStatement(const XCode* node, XScriptScope* scope, XScriptValue& result, Flags& flags);
    void ExecBlock(const XCode* block, XScriptScope* scope, XScriptValue& result, Flags& flags);
    void ExecFor(const XCodeFor* node, XScriptScope* scope, XScriptValue& result, Flags& flags);
    void ExecDeclaration(const XCodeVarDecl& decl, XScriptScope* scope, const XScriptValue* init);
    bool ToCondition(const XScriptValue& value, const XCode* statement);

    int EvalConstant(const XCodeExp* e, XScriptValue& out);
    int EvalVariable(const XCodeExp* e, XScriptScope* scope, XScriptValue& out);
    int EvalElement(const XCodeExp* e, XScriptScope* scope, XScriptValue& out);
    int EvalAssign(const XCodeExp* e, XScriptScope* scope, XScriptValue& out);
    int EvalIncDec(const XCodeExp* e, XScriptScope* scope, XScriptValue& out);
    int EvalPrefix(const XCodeExp* e, XScriptScope* scope, XScriptValue& out);
    int EvalBinary(const XCodeExp* e, XScriptScope* scope, XScriptValue& out);
    // Raises and, when errors are ignored, returns 0 for the caller to pass on.
    int Fail(uint32_t code, const XCode* node, const wchar_t* hint = L"");
    // Raises even when errors are ignored (limits that protect the stack).
    [[noreturn]] void FailHard(uint32_t code, const XCode* node, const wchar_t* hint);
    void CheckStack(const XCode* node);
    // Counts one step against the budget; past it the run ends (not ignorable).
    void CountStep(const XCode* node) {
        if (++steps_ > budget.maxSteps) FailHard(XSERR_INTERNAL, node, L"too many steps");
    }
    XScriptDebugSink Sink();

    uint32_t lastError_ = 0;
    XScriptToken errorToken_;
    std::wstring hint_;
    XScriptParser parser_;
    std::unique_ptr<XScriptScope> global_;
    std::unique_ptr<XScriptScope> constants_;
    XScriptStringPool pool_;
    XScriptValue result_;

    bool hasProgram_ = false;
    bool running_ = false;
    int callDepth_ = 0;
    uint64_t steps_ = 0;
    XScriptMemoryMeter meter_;
    const XCode* current_ = nullptr;   // statement being executed (memory errors report it)
    // Lowest stack address execution may reach before it stops with a script
    // error (set at the start of each run from the thread's stack reservation).
    const char* stackFloor_ = nullptr;
};
