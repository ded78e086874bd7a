#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/XCode.h"
#include "script/XScriptToken.h"
#include "script/XScriptTokenizer.h"

// Turns the token list of one run into syntax trees. One parser belongs to
// one script object for its lifetime and keeps, across runs, the function and
// top-level struct definitions with the function and struct-type maps; the
// top-level statements of a run are kept until the next parse.
//
// Recursive descent over token indexes: each routine gets the index where its
// construct starts and the last index it may look at, and reports the last
// index it used. Errors are thrown as COMMERR and caught by Parse.
class XScriptParser {
public:
    // Nesting bound: parse routines active at once. Deeper input (long
    // operator chains, nested calls, blocks, if/else chains) is refused with
    // XSERR_SYNTAX instead of exhausting the thread's stack; it also bounds
    // the depth of every tree the interpreter walks.
    static constexpr int kMaxDepth = 1200;
    // Work bound of one parse (routine calls plus tokens scanned): the
    // split-and-fall-back grammar can re-read a range many times (long
    // argument or initialiser lists cost quadratic time). A fixed allowance
    // plus a share per token keeps real scripts far below it (they need about
    // a dozen units per token) while a hostile text ends in XSERR_SYNTAX at the
    // top-level item where the bound ran out, instead of hanging the host.
    static constexpr int64_t kMaxWork = 50'000'000;
    static constexpr int64_t kWorkPerToken = 256;

    XScriptParser() = default;
    XScriptParser(const XScriptParser&) = delete;
    XScriptParser& operator=(const XScriptParser&) = delete;

    // Parses a token list ending with XTOK_EOF. Deletes the previous run's
    // top-level list first. False on error: ErrorCode/Line/Column say where
    // (line and column -1 when the error has no token position). Definitions
    // completed before an error are kept.
    bool Parse(const std::vector<XScriptToken>& tokens);

    // Deletes the top-level and definition lists and empties both maps.
    void Clear();

    uint32_t ErrorCode() const { return errorCode_; }
    int32_t ErrorLine() const { return errorLine_; }
    int32_t ErrorColumn() const { return errorColumn_; }

    // Head (kind 2) of the current run's top-level list; null before the first parse.
    const XCode* TopLevel() const { return topLevel_.get(); }
    // Head (kind 1) of the definition list; null before the first parse.
    const XCode* Definitions() const { return definitions_.get(); }

    XCodeStructDefPtr FindStructType(std::wstring_view name) const;
    // Script function of a call key ("name@codes"), or null.
    const XCodeFuncDef* FindFunction(std::wstring_view key) const;

    // Sends the developer dump of definitions and the current run's list.
    void DumpAst(const XScriptDebugSink& sink) const;

private:
    // Counts one active parse routine; too deep a nesting is refused.
    struct DepthGuard {
        DepthGuard(XScriptParser& parser, int index);
        ~DepthGuard() { --p.depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        XScriptParser& p;
    };
    [[noreturn]] void RaiseError(uint32_t code, int index);
    const XScriptToken& Tok(int index) const;
    int32_t KindAt(int index) const;
    void Work(int64_t amount);
    bool IsTypeWord(int index) const;
    int32_t DeclKindOf(int index, XCodeStructDefPtr* structType) const;

    // Program, statements, declarations.
    void ParseProgram();
    int ParseItem(XCode*& tail, int index);
    std::unique_ptr<XCodeFuncDef> ParseFuncDef(int index, int& lastUsed);
    std::unique_ptr<XCodeVarDecl> ParseParameter(int index, int& lastUsed);
    void ParseStructDef(XCode*& tail, int index, int& lastUsed);
    void ParseStructMembers(XCodeStructDef& type, int first, int close);
    void ParseDeclaration(XCode*& tail, int index, int& lastUsed);
    std::unique_ptr<XCodeVarDecl> ParseDeclarator(int index, int32_t kind,
                                                  const XCodeStructDefPtr& structType, int& lastUsed);
    void ParseInitializer(XCode*& tail, const XCodeVarDecl& decl, int index, int& lastUsed);
    std::unique_ptr<XCode> ParseStatement(int index, int& lastUsed);
    std::unique_ptr<XCodeBlock> ParseBlock(int index, int& lastUsed);
    std::unique_ptr<XCode> ParseIf(int index, int& lastUsed);
    std::unique_ptr<XCode> ParseReturn(int index, int& lastUsed);
    std::unique_ptr<XCode> ParseBreak(int index, int& lastUsed);
    std::unique_ptr<XCode> ParseFor(int index, int& lastUsed);
    std::unique_ptr<XCode> ParseExpressionStatement(int index, int& lastUsed);

    // Expressions (each returns null for "no expression").
    using ExpPtr = std::unique_ptr<XCodeExp>;
    using LevelFn = ExpPtr (XScriptParser::*)(int first, int last, int& lastUsed);
    ExpPtr ParseExpression(int first, int last, int& lastUsed);
    ExpPtr ParseLogicalOr(int first, int last, int& lastUsed);
    ExpPtr ParseLogicalAnd(int first, int last, int& lastUsed);
    ExpPtr ParseBitOr(int first, int last, int& lastUsed);
    ExpPtr ParseBitXor(int first, int last, int& lastUsed);
    ExpPtr ParseBitAnd(int first, int last, int& lastUsed);
    ExpPtr ParseEquality(int first, int last, int& lastUsed);
    ExpPtr ParseRelational(int first, int last, int& lastUsed);
    ExpPtr ParseShift(int first, int last, int& lastUsed);
    ExpPtr ParseAdditive(int first, int last, int& lastUsed);
    ExpPtr ParseMultiplicative(int first, int last, int& lastUsed);
    ExpPtr ParseCastOrUnary(int first, int last, int& lastUsed);
    ExpPtr ParseUnary(int first, int last, int& lastUsed);
    ExpPtr ParseUnaryOperator(int first, int last, int& lastUsed);
    ExpPtr ParsePostfix(int first, int last, int& lastUsed);
    ExpPtr ParseAccess(int first, int last, int& lastUsed);
    ExpPtr ParsePrimary(int first, int last, int& lastUsed);
    // Scans [first, last] for the last token of one of the kinds outside
    // brackets; wideStops also stops at an unmatched ")" and at ",". -1: none.
    int FindLastOperator(int first, int last, const int32_t* kinds, bool wideStops);
    ExpPtr ParseBinary(int first, int last, int& lastUsed, const int32_t* kinds, bool scanB,
                       LevelFn leftLevel, LevelFn rightLevel, LevelFn nextLevel);
    int FindMatching(int open, int last);
    bool IsCastAt(int index) const;

    const std::vector<XScriptToken>* tokens_ = nullptr;
    int tokenCount_ = 0;
    uint32_t errorCode_ = 0;
    int32_t errorLine_ = -1;
    int32_t errorColumn_ = -1;
    int depth_ = 0;
    int64_t work_ = 0;
    int64_t workLimit_ = kMaxWork;
    int workItem_ = 0; // first token of the item the work bound is charged to

    // Unary-level results that the assignment level read and gave back, by
    // range: the logical-or level reads the same range again and, when no
    // operator splits it, ends at the same unary parse. Taking the result from
    // here keeps nested calls linear instead of doubling the work per level.
    struct UnaryResult {
        std::unique_ptr<XCodeExp> tree;
        int lastUsed = -1;
    };
    std::unordered_map<int64_t, UnaryResult> unaryMemo_;
    static int64_t RangeKey(int first, int last) { return (static_cast<int64_t>(first) << 32) | static_cast<uint32_t>(last); }

    std::unique_ptr<XCode> topLevel_;
    std::unique_ptr<XCode> definitions_;
    XCode* definitionsTail_ = nullptr;
    std::unordered_map<std::wstring, XCodeStructDefPtr> structTypes_;
    std::unordered_map<std::wstring, const XCodeFuncDef*> functions_;
};
