// Program, statement and declaration level of the script parser.
#include "script/XScriptParser.h"

#include "script/XScriptError.h"

// Each guarded routine charges one work unit before the depth test, so the work bound also counts
// routine calls. The test runs before the increment: with kMaxDepth 1200, guards 1 to 1200 pass
// and the 1201st nested one raises, leaving depth_ at 1200.
XScriptParser::DepthGuard::DepthGuard(XScriptParser& parser, int index) : p(parser)
{
    // A raise here skips the destructor; Parse starts every parse at depth 0.
    p.Work(1);
    if (p.depth_ >= kMaxDepth)
        p.RaiseError(XSERR_SYNTAX, index);
    ++p.depth_;
}

// Never returns. It records the line and column of token `index` when that index is inside the
// list, and -1 for both otherwise (for example, after running off the end). It then throws
// COMMERR, which Parse catches and turns into its error code and a false result.
void XScriptParser::RaiseError(uint32_t code, int index)
{
    if (index >= 0 && index < tokenCount_) {
        errorLine_ = (*tokens_)[index].line;
        errorColumn_ = (*tokens_)[index].column;
    } else {
        errorLine_ = -1;
        errorColumn_ = -1;
    }
    throw COMMERR{code};
}

// Reading a token outside the list means a routine consumed past the XTOK_EOF token, so it is
// reported as an internal error with no position. The const_cast is needed because RaiseError
// writes the error fields.
const XScriptToken& XScriptParser::Tok(int index) const
{
    if (index < 0 || index >= tokenCount_)
        const_cast<XScriptParser*>(this)->RaiseError(XSERR_INTERNAL, -1);
    return (*tokens_)[index];
}

int32_t XScriptParser::KindAt(int index) const
{
    // Lookahead past either end sees no token; consuming one raises (Tok).
    if (index < 0 || index >= tokenCount_)
        return XTOK_NONE;
    return (*tokens_)[index].kind;
}

// `work_` only grows during a parse. When it passes the limit, the error points at `workItem_`,
// the first token of the current top-level item, not at the token being read. For example, with
// 1000 tokens the limit is 50,000,000 + 256 × 1000 = 50,256,000 units.
void XScriptParser::Work(int64_t amount)
{
    work_ += amount;
    if (work_ > workLimit_)
        RaiseError(XSERR_SYNTAX, workItem_);
}

bool XScriptParser::IsTypeWord(int index) const
{
    switch (KindAt(index)) {
    case XTOK_STRING:
    case XTOK_INT:
    case XTOK_DOUBLE:
    case XTOK_VOID:
        return true;
    case XTOK_IDENT:
        return structTypes_.count((*tokens_)[index].text) != 0;
    default:
        return false;
    }
}

// Maps a type token to its value kind. `structType` may be null, and it is written only when the
// result is XKIND_STRUCT. An identifier that is not a known struct gives XKIND_UNDEF.
int32_t XScriptParser::DeclKindOf(int index, XCodeStructDefPtr* structType) const
{
    switch (KindAt(index)) {
    case XTOK_STRING: return XKIND_STRING;
    case XTOK_INT: return XKIND_INT;
    case XTOK_DOUBLE: return XKIND_DOUBLE;
    case XTOK_VOID: return XKIND_VOID;
    case XTOK_IDENT:
        if (auto def = FindStructType((*tokens_)[index].text)) {
            if (structType)
                *structType = def;
            return XKIND_STRUCT;
        }
        return XKIND_UNDEF;
    default:
        return XKIND_UNDEF;
    }
}

XCodeStructDefPtr XScriptParser::FindStructType(std::wstring_view name) const
{
    auto it = structTypes_.find(std::wstring(name));
    return it == structTypes_.end() ? nullptr : it->second;
}

const XCodeFuncDef* XScriptParser::FindFunction(std::wstring_view key) const
{
    auto it = functions_.find(std::wstring(key));
    return it == functions_.end() ? nullptr : it->second;
}

// Resets all per-run state before reading. Replacing `topLevel_` deletes the previous run's
// statements. `definitions_` is created only once, with an empty head node, so definitions and
// struct types from earlier runs stay reachable and appendable.
bool XScriptParser::Parse(const std::vector<XScriptToken>& tokens)
{
    errorCode_ = 0;
    errorLine_ = -1;
    errorColumn_ = -1;
    tokens_ = &tokens;
    tokenCount_ = static_cast<int>(tokens.size());
    depth_ = 0;
    work_ = 0;
    // The limit grows with input size, so a fixed allowance is not all that a long but ordinary
    // script gets.
    workLimit_ = kMaxWork + kWorkPerToken * tokenCount_;
    workItem_ = 0;
    topLevel_ = std::make_unique<XCode>(XNODE_LIST_HEAD, nullptr);
    if (!definitions_) {
        definitions_ = std::make_unique<XCode>(XNODE_EMPTY, nullptr);
        definitionsTail_ = definitions_.get();
    }
    bool ok = true;
    try {
        ParseProgram();
    } catch (const COMMERR& e) {
        errorCode_ = e.code;
        ok = false;
    }
    // The memo is keyed by token index ranges of this list, and `tokens_` points to a vector the
    // caller owns. Both are dropped so that nothing from this run is read during the next one.
    unaryMemo_.clear();
    tokens_ = nullptr;
    tokenCount_ = 0;
    return ok;
}

// `functions_` holds raw pointers into the definition list, so the map is emptied before that list
// is deleted. Because `definitions_` ends null, the next Parse builds a fresh head and resets the
// tail.
void XScriptParser::Clear()
{
    functions_.clear();
    structTypes_.clear();
    topLevel_.reset();
    definitionsTail_ = nullptr;
    definitions_.reset();
}

// Reads top-level items until XTOK_EOF. A list without that token ends in an internal error when
// Tok passes the end. Function and struct definitions go to the persistent definition list;
// everything else goes to this run's top-level list.
void XScriptParser::ParseProgram()
{
    XCode* tail = topLevel_.get();
    int index = 0;
    while (Tok(index).kind != XTOK_EOF) {
        workItem_ = index; // where a work-bound error is reported
        // Memo entries from the previous item can never match this item's ranges, so clearing them
        // here keeps the map small.
        unaryMemo_.clear();
        // Three tokens of lookahead decide the path: "int f(" starts a function definition, while
        // "int x;" or "int x = 1;" goes through ParseItem as a declaration.
        if (IsTypeWord(index) && KindAt(index + 1) == XTOK_IDENT && KindAt(index + 2) == XTOK_LPAREN) {
            int last = index;
            std::unique_ptr<XCodeFuncDef> fn = ParseFuncDef(index, last);
            if (!fn)
                RaiseError(XSERR_SYNTAX, index);
            // A later definition of the same signature wins from now on.
            functions_[fn->key] = fn.get();
            // `fn.get()` is taken before the move, and the node stays owned by the definition
            // list. The map pointer therefore remains valid until Clear.
            definitionsTail_ = definitionsTail_->Append(std::move(fn));
            index = last + 1;
        } else if (KindAt(index) == XTOK_STRUCT) {
            index = ParseItem(definitionsTail_, index) + 1;
        } else {
            index = ParseItem(tail, index) + 1;
        }
    }
}

// Returns the index of the last token of the item. A "void" type followed by a name is refused
// here. Top-level "void f(" is caught earlier by ParseProgram, but the same text inside a block
// reaches this check.
int XScriptParser::ParseItem(XCode*& tail, int index)
{
    DepthGuard guard(*this, index);
    int last = index;
    if (IsTypeWord(index) && KindAt(index + 1) == XTOK_IDENT) {
        if (KindAt(index) == XTOK_VOID)
            RaiseError(XSERR_INTERNAL, index + 1);
        ParseDeclaration(tail, index, last);
    } else if (KindAt(index) == XTOK_STRUCT) {
        ParseStructDef(tail, index, last);
    } else {
        tail = tail->Append(ParseStatement(index, last));
    }
    return last;
}

// The call key is the name, then "@", then one type code per parameter. An empty list "()" gives
// the code "v", so "f()" has the key "f@v". Index + 3 skips the type, the name and "(". The body
// is parsed as a block starting at "{".
std::unique_ptr<XCodeFuncDef> XScriptParser::ParseFuncDef(int index, int& lastUsed)
{
    DepthGuard guard(*this, index);
    auto fn = std::make_unique<XCodeFuncDef>(&Tok(index));
    fn->returnKind = DeclKindOf(index, nullptr);
    fn->key = std::wstring(Tok(index + 1).text) + L"@";

    int i = index + 3; // after "("
    if (KindAt(i) == XTOK_RPAREN) {
        fn->key += L"v";
    } else {
        XCodeVarDecl* paramTail = nullptr;
        for (;;) {
            int last = i;
            std::unique_ptr<XCodeVarDecl> param = ParseParameter(i, last);
            if (!param)
                RaiseError(XSERR_INTERNAL, i);
            fn->key += param->TypeCode();
            XCodeVarDecl* added = param.get();
            // The first parameter is owned by `fn->params`, and each later one is appended after
            // the previous, keeping source order. `added` is taken before the move so the tail
            // stays reachable.
            if (paramTail)
                paramTail->Append(std::move(param));
            else
                fn->params = std::move(param);
            paramTail = added;
            i = last + 1;
            if (KindAt(i) != XTOK_COMMA)
                break;
            ++i;
        }
    }
    // After the list there must be ")" and then "{". The error points at the function's first
    // token.
    if (KindAt(i) != XTOK_RPAREN || KindAt(i + 1) != XTOK_LBRACE)
        RaiseError(XSERR_SYNTAX, index);
    fn->body = ParseBlock(i + 1, lastUsed);
    return fn;
}

std::unique_ptr<XCodeVarDecl> XScriptParser::ParseParameter(int index, int& lastUsed)
{
    if (!IsTypeWord(index))
        return nullptr;
    XCodeStructDefPtr structType;
    int32_t kind = DeclKindOf(index, &structType);
    if (kind == XKIND_VOID) {
        // "void" stands for an empty parameter list: code "v", no binding;
        // a name after it is read but the parameter still binds nothing.
        if (KindAt(index + 1) != XTOK_IDENT) {
            auto decl = std::make_unique<XCodeVarDecl>(&Tok(index));
            decl->valueKind = XKIND_UNDEF;
            lastUsed = index;
            return decl;
        }
        kind = XKIND_UNDEF;
    }
    // Null when no name follows the type, which makes ParseFuncDef raise. A name may carry a
    // "[size]" through ParseDeclarator.
    if (KindAt(index + 1) != XTOK_IDENT)
        return nullptr;
    return ParseDeclarator(index + 1, kind, structType, lastUsed);
}

void XScriptParser::ParseStructDef(XCode*& tail, int index, int& lastUsed)
{
    int nameIndex = index + 1;
    if (KindAt(nameIndex) != XTOK_IDENT)
        RaiseError(XSERR_INTERNAL, nameIndex);
    const wchar_t* name = Tok(nameIndex).text;
    if (structTypes_.count(name))
        RaiseError(XSERR_STRUCT_TYPE_REDEFINITION, nameIndex);
    if (KindAt(index + 2) != XTOK_LBRACE)
        RaiseError(XSERR_SYNTAX, nameIndex);
    int close = index + 3;
    for (;; ++close) {
        Work(1);
        int32_t kind = KindAt(close);
        if (kind == XTOK_RBRACE)
            break;
        if (kind != XTOK_STRING && kind != XTOK_INT && kind != XTOK_DOUBLE && kind != XTOK_IDENT &&
            kind != XTOK_SEMICOLON)
            RaiseError(XSERR_SYNTAX, close < tokenCount_ ? close : -1);
    }

    // The node is appended before the members are read, but the name is registered only after they
    // parse. A member whose type is the struct itself is therefore not a known type and raises
    // XSERR_SYNTAX.
    auto node = std::make_unique<XCodeStructNode>(&Tok(index));
    auto def = std::make_shared<XCodeStructDef>();
    def->name = name;
    node->def = def;
    tail = tail->Append(std::move(node));
    ParseStructMembers(*def, index + 3, close);
    structTypes_[def->name] = def;
    lastUsed = close;
}

// Members come in groups: a type, then names up to ";". An empty body "{}" is refused. Commas are
// skipped wherever they appear, so every identifier before the ";" becomes a member of that
// group's type.
void XScriptParser::ParseStructMembers(XCodeStructDef& def, int first, int close)
{
    if (first >= close)
        RaiseError(XSERR_SYNTAX, close);
    int i = first;
    while (i < close) {
        XCodeStructDefPtr memberType;
        int32_t kind = XKIND_UNDEF;
        switch (KindAt(i)) {
        case XTOK_STRING: kind = XKIND_STRING; break;
        case XTOK_INT: kind = XKIND_INT; break;
        case XTOK_DOUBLE: kind = XKIND_DOUBLE; break;
        case XTOK_IDENT:
            memberType = FindStructType(Tok(i).text);
            if (memberType)
                kind = XKIND_STRUCT;
            break;
        default: break;
        }
        if (kind == XKIND_UNDEF)
            RaiseError(XSERR_SYNTAX, i);
        ++i;
        bool any = false;
        for (;;) {
            Work(1);
            if (i >= close)
                RaiseError(XSERR_SYNTAX, close);
            int32_t k = KindAt(i);
            if (k == XTOK_SEMICOLON) {
                if (!any)
                    RaiseError(XSERR_SYNTAX, i);
                ++i;
                break;
            }
            if (k == XTOK_COMMA) {
                ++i;
                continue;
            }
            if (k != XTOK_IDENT)
                RaiseError(XSERR_SYNTAX, i);
            auto member = std::make_unique<XCodeVarDecl>(&Tok(i));
            // Members outlive this run's token list, so the name and the member's token text are
            // pointed at the struct's own name storage instead of the token's text.
            member->name = def.memberNames.Add(Tok(i).text);
            member->token.text = member->name;
            member->valueKind = kind;
            member->structType = memberType;
            def.members.push_back(std::move(member));
            any = true;
            ++i;
        }
    }
}

// One type word applies to every declarator up to ";". Each declaration node is appended, then its
// initializer assignments right after it, so at run time the variable exists before it is
// assigned.
void XScriptParser::ParseDeclaration(XCode*& tail, int index, int& lastUsed)
{
    XCodeStructDefPtr structType;
    int32_t kind = DeclKindOf(index, &structType);
    int i = index + 1;
    for (;;) {
        int last = i;
        std::unique_ptr<XCodeVarDecl> decl = ParseDeclarator(i, kind, structType, last);
        // The reference is taken before the move. The node stays alive in the list, so the
        // reference remains valid while ParseInitializer reads it.
        const XCodeVarDecl& declared = *decl;
        tail = tail->Append(std::move(decl));
        i = last + 1;
        if (KindAt(i) == XTOK_ASSIGN) {
            ParseInitializer(tail, declared, i, last);
            i = last + 1;
        }
        if (KindAt(i) == XTOK_SEMICOLON) {
            lastUsed = i;
            return;
        }
        if (KindAt(i) == XTOK_COMMA)
            ++i;
        // Without a comma the next token is read as the next declarator.
    }
}

// A name, optionally followed by "[size]". The size expression may reach to the end of the token
// list, but a "]" must follow it. A non-identifier at the start is an internal error, with no
// position when the index is past the end.
std::unique_ptr<XCodeVarDecl> XScriptParser::ParseDeclarator(int index, int32_t kind,
                                                             const XCodeStructDefPtr& structType, int& lastUsed)
{
    if (KindAt(index) != XTOK_IDENT)
        RaiseError(XSERR_INTERNAL, index < tokenCount_ ? index : -1);
    auto decl = std::make_unique<XCodeVarDecl>(&Tok(index));
    decl->name = Tok(index).text;
    decl->valueKind = kind;
    decl->structType = structType;
    lastUsed = index;
    if (KindAt(index + 1) == XTOK_LBRACKET) {
        int sizeFirst = index + 2;
        int last = sizeFirst;
        decl->arraySize = ParseLogicalOr(sizeFirst, tokenCount_ - 1, last);
        if (!decl->arraySize)
            RaiseError(XSERR_SYNTAX, sizeFirst);
        if (KindAt(last + 1) != XTOK_RBRACKET)
            RaiseError(XSERR_MISSING_BRACKET_CLOSE, sizeFirst);
        lastUsed = last + 1;
    }
    return decl;
}

// "= e" becomes one assignment node, name = e. "= {a, b, c}" becomes name[0] = a, name[1] = b and
// name[2] = c, with integer constant indexes counted from 0. A trailing comma is accepted, and
// "{}" adds nothing. `lastUsed` ends at the "}".
void XScriptParser::ParseInitializer(XCode*& tail, const XCodeVarDecl& decl, int index, int& lastUsed)
{
    const XScriptToken* nameToken = &decl.token;
    int endIndex = tokenCount_ - 1;
    if (KindAt(index + 1) != XTOK_LBRACE) {
        int last = index + 1;
        ExpPtr value = ParseExpression(index + 1, endIndex, last);
        if (!value)
            RaiseError(XSERR_SYNTAX, index + 1);
        auto assign = std::make_unique<XCodeExp>(XOP_ASSIGN, nameToken);
        assign->left = std::make_unique<XCodeExp>(XOP_VAR, nameToken);
        assign->left->name = decl.name;
        assign->right = std::move(value);
        tail = tail->Append(std::move(assign));
        lastUsed = last;
        return;
    }

    int i = index + 2;
    for (int32_t position = 0;; ++position) {
        if (KindAt(i) == XTOK_RBRACE)
            break;
        int last = i;
        ExpPtr value = ParseExpression(i, endIndex, last);
        if (!value)
            RaiseError(XSERR_SYNTAX, i);
        auto assign = std::make_unique<XCodeExp>(XOP_ASSIGN, nameToken);
        assign->left = std::make_unique<XCodeExp>(XOP_ELEMENT, nameToken);
        assign->left->name = decl.name;
        assign->left->left = std::make_unique<XCodeExp>(XOP_CONST, nameToken);
        assign->left->left->constant.kind = XKIND_INT;
        assign->left->left->constant.intValue = position;
        assign->right = std::move(value);
        tail = tail->Append(std::move(assign));
        i = last + 1;
        if (KindAt(i) == XTOK_COMMA)
            ++i;
        else if (KindAt(i) != XTOK_RBRACE)
            RaiseError(XSERR_SYNTAX, i < tokenCount_ ? i : -1);
    }
    lastUsed = i;
}

// The guard counts each nested statement, so deep if/else chains and nested blocks reach the depth
// bound.
std::unique_ptr<XCode> XScriptParser::ParseStatement(int index, int& lastUsed)
{
    DepthGuard guard(*this, index);
    switch (Tok(index).kind) {
    case XTOK_IF: return ParseIf(index, lastUsed);
    case XTOK_RETURN: return ParseReturn(index, lastUsed);
    case XTOK_BREAK: return ParseBreak(index, lastUsed);
    case XTOK_FOR: return ParseFor(index, lastUsed);
    case XTOK_LBRACE: return ParseBlock(index, lastUsed);
    default: return ParseExpressionStatement(index, lastUsed);
    }
}

// `index` is the "{" token. `lastUsed` ends at the matching "}".
std::unique_ptr<XCodeBlock> XScriptParser::ParseBlock(int index, int& lastUsed)
{
    auto block = std::make_unique<XCodeBlock>(&Tok(index));
    block->statements = std::make_unique<XCode>(XNODE_LIST_HEAD, &Tok(index));
    XCode* tail = block->statements.get();
    int i = index + 1;
    // An unclosed block fails when the end token is read as a statement.
    while (Tok(i).kind != XTOK_RBRACE)
        i = ParseItem(tail, i) + 1;
    lastUsed = i;
    return block;
}

// The condition may reach to the end of the token list, but ")" must follow it. Because an inner
// if looks for "else" before returning, an "else" always binds to the nearest unmatched if.
std::unique_ptr<XCode> XScriptParser::ParseIf(int index, int& lastUsed)
{
    auto node = std::make_unique<XCodeIf>(&Tok(index));
    if (KindAt(index + 1) != XTOK_LPAREN)
        RaiseError(XSERR_SYNTAX, index + 1);
    int last = index + 2;
    node->condition = ParseExpression(index + 2, tokenCount_ - 1, last);
    if (!node->condition)
        RaiseError(XSERR_SYNTAX, index + 2);
    if (KindAt(last + 1) != XTOK_RPAREN)
        RaiseError(XSERR_SYNTAX, last + 1);
    node->thenStatement = ParseStatement(last + 2, last);
    if (KindAt(last + 1) == XTOK_ELSE)
        node->elseStatement = ParseStatement(last + 2, last);
    lastUsed = last;
    return node;
}

// "return;" leaves `value` null. Otherwise one expression must be followed by ";".
std::unique_ptr<XCode> XScriptParser::ParseReturn(int index, int& lastUsed)
{
    auto node = std::make_unique<XCodeReturn>(&Tok(index));
    if (KindAt(index + 1) == XTOK_SEMICOLON) {
        lastUsed = index + 1;
        return node;
    }
    int last = index + 1;
    node->value = ParseExpression(index + 1, tokenCount_ - 1, last);
    if (!node->value)
        RaiseError(XSERR_SYNTAX, index + 1);
    if (KindAt(last + 1) != XTOK_SEMICOLON)
        RaiseError(XSERR_MISSING_SEMICOLON, last + 1);
    lastUsed = last + 1;
    return node;
}

std::unique_ptr<XCode> XScriptParser::ParseBreak(int index, int& lastUsed)
{
    if (KindAt(index + 1) != XTOK_SEMICOLON)
        RaiseError(XSERR_MISSING_SEMICOLON, index + 1);
    lastUsed = index + 1;
    return std::make_unique<XCodeBreak>(&Tok(index));
}

// Each part is optional, and the lambda advances the shared index `i` past its terminator. "for
// (;;)" leaves init, condition and step null and sets `i` to the body's first token.
std::unique_ptr<XCode> XScriptParser::ParseFor(int index, int& lastUsed)
{
    auto node = std::make_unique<XCodeFor>(&Tok(index));
    if (KindAt(index + 1) != XTOK_LPAREN)
        RaiseError(XSERR_SYNTAX, index + 1);
    const int endIndex = tokenCount_ - 1;
    int i = index + 2;
    // One optional expression part, ended by `terminator`.
    auto part = [&](std::unique_ptr<XCodeExp>& slot, int32_t terminator) {
        if (KindAt(i) != terminator) {
            int last = i;
            slot = ParseExpression(i, endIndex, last);
            if (!slot)
                RaiseError(XSERR_SYNTAX, i);
            i = last + 1;
        }
        if (KindAt(i) != terminator)
            RaiseError(XSERR_SYNTAX, i);
        ++i;
    };
    part(node->init, XTOK_SEMICOLON);
    part(node->condition, XTOK_SEMICOLON);
    part(node->step, XTOK_RPAREN);
    node->body = ParseStatement(i, lastUsed);
    return node;
}

// A lone ";" becomes an empty node. A missing ";" is reported at the statement's first token, not
// where the ";" was expected.
std::unique_ptr<XCode> XScriptParser::ParseExpressionStatement(int index, int& lastUsed)
{
    if (KindAt(index) == XTOK_SEMICOLON) {
        lastUsed = index;
        return std::make_unique<XCode>(XNODE_EMPTY, &Tok(index));
    }
    int last = index;
    ExpPtr exp = ParseExpression(index, tokenCount_ - 1, last);
    if (!exp)
        RaiseError(XSERR_NOT_IMPLEMNTED, index);
    if (KindAt(last + 1) != XTOK_SEMICOLON)
        RaiseError(XSERR_MISSING_SEMICOLON, index);
    lastUsed = last + 1;
    return exp;
}

// Does nothing without a sink. Each list is printed from the node after its head, so the head
// nodes themselves never appear.
void XScriptParser::DumpAst(const XScriptDebugSink& sink) const
{
    if (!sink)
        return;
    auto out = [&](const std::wstring& line) { sink(line.c_str()); };
    sink(L"@@rDebug AST Tree - 시작=============");
    sink(L"@@rFUNC DEF");
    if (definitions_)
        XCode::ToText(definitions_->next.get(), std::wstring(), out);
    sink(L"@@rCODE DEF");
    if (topLevel_)
        XCode::ToText(topLevel_->next.get(), std::wstring(), out);
    sink(L"@@rDebug AST Tree - 끝===============");
}
