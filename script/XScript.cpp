/*
 * Runs a script text in three stages: the tokenizer turns it into tokens in the shared string
 * pool, the parser builds the syntax tree, and Execute walks the top-level statements in the
 * global scope. Every run starts by resetting the step count, call depth, memory limit and stack
 * floor. Run-time errors go through RaiseError, which reports to the host callback and then throws
 * COMMERR unless errors are ignored. Execute catches COMMERR, and Run turns memory exceptions into
 * XSERR_ALLOC_FAILED. Scopes, definitions and the pool stay alive between runs until Unload tears
 * them down.
 */
#include "script/XScript.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "script/BuildTraits.h"
#include "script/XCode.h"
#include "script/XScriptStruct.h"
#include "script/XScriptTokenizer.h"

namespace {

// Measures first and prints second. The measuring pass uses a copy of the va_list, because the
// first pass uses up the original. For example, "%d" with 42 gives n=2 and a 3-character buffer,
// then a resize to "42" that drops the terminating NUL.
std::wstring FormatV(const wchar_t* format, va_list args) {
    va_list probe;
    va_copy(probe, args);
    int n = _vscwprintf(format, probe);
    va_end(probe);
    if (n < 0) return std::wstring();
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    _vsnwprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatV(format, args);
    va_end(args);
    return text;
}

// Room left on the stack below the deepest point execution may reach: host
// callbacks, error formatting and the C runtime run below it.
constexpr size_t kStackReserve = 160 * 1024;

// VirtualQuery on a local variable gives the start of this thread's stack reservation, which is
// its lowest address because the stack grows down. The floor sits reserve bytes above it. With 1
// MiB free, reserve is 160 KiB; with 200 KiB free, it is 100 KiB. A null result turns stack checks
// off.
const char* StackFloor() {
    char probe = 0;
    MEMORY_BASIC_INFORMATION mbi{};
    if (!VirtualQuery(&probe, &mbi, sizeof(mbi)) || !mbi.AllocationBase) return nullptr;
    const char* base = static_cast<const char*>(mbi.AllocationBase);
    size_t available = static_cast<size_t>(&probe - base);
    // A small thread stack still gets a usable share.
    size_t reserve = available / 2 < kStackReserve ? available / 2 : kStackReserve;
    return base + reserve;
}

}  // namespace

XScript::XScript() = default;

XScript::~XScript() {
    Unload();
}

XScriptDebugSink XScript::Sink() {
    if (!callback) return {};
    // The callback is checked again at each call, so a sink made earlier stays harmless after the
    // host clears it.
    return [this](const wchar_t* line) {
        if (callback) callback->Debug(line);
    };
}

void XScript::Trace(const wchar_t* format, ...) {
    // Without a callback the text is not even formatted.
    if (!callback) return;
    va_list args;
    va_start(args, format);
    std::wstring text = FormatV(format, args);
    va_end(args);
    callback->Debug(text.c_str());
}

int XScript::Run(const wchar_t* source) {
    // A host callback that starts another run of the same object would
    // replace the syntax tree that is executing right now.
    if (running_) {
        lastError_ = XSERR_INTERNAL;
        return 0;
    }
    // Clears running_ on every way out of Run, including exceptions.
    struct RunningFlag {
        bool& flag;
        explicit RunningFlag(bool& f) : flag(f) { flag = true; }
        ~RunningFlag() { flag = false; }
    } runningFlag(running_);
    hasProgram_ = true;
    // Measured again on each run, because a run may come from a different thread stack depth than
    // the last one.
    stackFloor_ = StackFloor();
    callDepth_ = 0;
    steps_ = 0;
    current_ = nullptr;
    meter_.limit = budget.maxMemory;
    XScriptMeterScope meterScope(&meter_);

    try {
        XScriptTokenizer tokenizer(pool_, escapeFlag != 0, traceFlag != 0, traceFlag ? Sink() : XScriptDebugSink());
        if (!tokenizer.Tokenize(source ? source : L"")) {
            lastError_ = tokenizer.ErrorCode();
            // A position is kept only when the tokenizer gave both line and column; errorToken_ is
            // reset first so text from an older error does not remain.
            if (tokenizer.Line() >= 0 && tokenizer.Column() >= 0) {
                errorToken_ = XScriptToken();
                errorToken_.line = tokenizer.Line();
                errorToken_.column = tokenizer.Column();
            }
            return 0;
        }
        if (!parser_.Parse(tokenizer.Tokens())) {
            lastError_ = parser_.ErrorCode();
            if (parser_.ErrorLine() >= 0 && parser_.ErrorColumn() >= 0) {
                errorToken_ = XScriptToken();
                errorToken_.line = parser_.ErrorLine();
                errorToken_.column = parser_.ErrorColumn();
            }
            return 0;
        }
        if (debugTreeFlag) parser_.DumpAst(Sink());
        return Execute(parser_.TopLevel());
    } catch (const XScriptMemoryExceeded&) {
        // Reported like any run-time error, at the statement that asked.
        try {
            // FailHard reports through the callback and records the error at current_. Its COMMERR
            // is swallowed here because no Execute handler is active at this point.
            FailHard(XSERR_ALLOC_FAILED, current_, L"memory limit");
        } catch (const COMMERR&) {
        }
    } catch (const std::bad_alloc&) {
        // A script that asks for more memory than there is (a string doubled
        // in a loop) ends with an error instead of taking the host down.
        lastError_ = XSERR_ALLOC_FAILED;
    } catch (const std::length_error&) {
        lastError_ = XSERR_ALLOC_FAILED;
    }
    return 0;
}

void XScript::EnsureScopes() {
    // Created lazily and kept across runs, so globals set by one run or by SetGlobalInt are
    // visible to the next.
    if (!global_) global_ = std::make_unique<XScriptScope>(this);
    if (!constants_) {
        constants_ = std::make_unique<XScriptScope>(this);
        constants_->SetDouble(L"M_PI", 3.141592653589793);
    }
}

int XScript::Execute(const XCode* first) {
    EnsureScopes();
    try {
        for (const XCode* node = first; node;) {
            // Cleared before each statement so Result holds only the last top-level statement's
            // value, and Flags start fresh so a top-level return or break does not carry over.
            result_.Clear();
            Flags flags;
            node = ExecStatement(node, global_.get(), result_, flags);
        }
    } catch (const COMMERR& err) {
        lastError_ = err.code;
        return 0;
    }
    return 1;
}

void XScript::Unload() {
    XScriptMeterScope meterScope(&meter_);
    // Values first: they may point into scopes, pooled texts and types.
    result_.Clear();
    global_.reset();
    constants_.reset();
    parser_.Clear();
    pool_.Clear();
    errorToken_.text = nullptr;   // pooled text is gone
    hasProgram_ = false;
    meter_.used = 0;
}

int XScript::SetGlobalInt(const wchar_t* name, int32_t value) {
    try {
        // Works before any Run, because the scopes are created on demand.
        EnsureScopes();
        global_->SetInt(name, value);
    } catch (const COMMERR& err) {
        lastError_ = err.code;
        return 0;
    }
    return 1;
}

int XScript::NewStruct(XScriptValue& out, const wchar_t* structName) {
    if (!structName) return 0;
    XCodeStructDefPtr type = parser_.FindStructType(structName);
    if (!type) return 0;
    std::unique_ptr<XScriptStruct> inst = XScriptStruct::Create(type);
    if (!inst) return 0;
    out.SetStruct(std::move(inst));
    return 1;
}

void XScript::RaiseError(uint32_t code, const XScriptToken& token, const wchar_t* hint) {
    if (!hint) hint = L"";
    // The host hears about the error even when errors are ignored; only the recording and the
    // throw are skipped.
    if (callback) {
        std::wstring where = XScriptToken::TypeName(token);
        std::wstring text = Format(xbuild::kScriptErrorFormat, where.c_str(), XScriptErrorName(code), code,
                                   token.line, token.column, hint);
        callback->OnError(text.c_str());
    }
    if (ignoreErrorsFlag) return;
    lastError_ = code;
    errorToken_ = token;
    hint_ = hint;
    throw COMMERR{code};
}

int XScript::Fail(uint32_t code, const XCode* node, const wchar_t* hint) {
    // Errors with no node report against a default-constructed token.
    static const XScriptToken kNoToken;
    RaiseError(code, node ? node->token : kNoToken, hint);
    return 0;
}

void XScript::FailHard(uint32_t code, const XCode* node, const wchar_t* hint) {
    // Not ignorable: going on would exhaust the stack.
    bool ignore = ignoreErrorsFlag;
    ignoreErrorsFlag = false;
    // Puts the caller's ignore setting back even while the COMMERR propagates.
    struct Restore {
        bool& f;
        bool v;
        ~Restore() { f = v; }
    } restore{ignoreErrorsFlag, ignore};
    Fail(code, node, hint);
    throw COMMERR{code};   // not reached: Fail threw
}

void XScript::CheckStack(const XCode* node) {
    char probe = 0;
    // The stack grows down, so an address below the floor means the nesting has used up the
    // allowed stack.
    if (stackFloor_ && &probe < stackFloor_) FailHard(XSERR_INTERNAL, node, L"nesting too deep");
}
