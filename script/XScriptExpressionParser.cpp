// Expression level of the script parser. Each binary level scans its range
// for the last operator of its own level outside brackets, splits there and
// parses both sides; when a side does not fit, the whole range falls back to
// the next tighter level. Which texts form one expression follows from these
// scan and fall-back rules, and scripts are written against them.
#include "script/XScriptParser.h"

#include "script/XScriptError.h"

namespace {

// Operator token lists of the binary levels, each ended by XTOK_NONE.
const int32_t kOrOps[] = {XTOK_OROR, XTOK_NONE};
const int32_t kAndOps[] = {XTOK_ANDAND, XTOK_NONE};
const int32_t kBitOrOps[] = {XTOK_BAR, XTOK_NONE};
const int32_t kBitXorOps[] = {XTOK_CARET, XTOK_NONE};
const int32_t kBitAndOps[] = {XTOK_AMP, XTOK_NONE};
const int32_t kEqualityOps[] = {XTOK_EQ, XTOK_NE, XTOK_NONE};
const int32_t kRelationalOps[] = {XTOK_LT, XTOK_GT, XTOK_LE, XTOK_GE, XTOK_NONE};
const int32_t kShiftOps[] = {XTOK_SHL, XTOK_SHR, XTOK_NONE};
const int32_t kAdditiveOps[] = {XTOK_PLUS, XTOK_MINUS, XTOK_NONE};
// % is listed so that it parses, although the evaluator refuses XOP_MOD.
const int32_t kMultiplicativeOps[] = {XTOK_STAR, XTOK_SLASH, XTOK_PERCENT, XTOK_NONE};

// Linear scan up to the XTOK_NONE terminator.
bool Contains(const int32_t* kinds, int32_t kind)
{
    for (; *kinds != XTOK_NONE; ++kinds)
        if (*kinds == kind)
            return true;
    return false;
}

// Returns -1 for tokens that are not binary operators. ParseBinary only splits at tokens from its
// level's list.
int32_t BinaryOperation(int32_t tokenKind)
{
    switch (tokenKind) {
    case XTOK_EQ: return XOP_EQ;
    case XTOK_NE: return XOP_NE;
    case XTOK_LE: return XOP_LE;
    case XTOK_GE: return XOP_GE;
    case XTOK_LT: return XOP_LT;
    case XTOK_GT: return XOP_GT;
    case XTOK_ANDAND: return XOP_ANDAND;
    case XTOK_OROR: return XOP_OROR;
    case XTOK_SHL: return XOP_SHL;
    case XTOK_SHR: return XOP_SHR;
    case XTOK_PLUS: return XOP_ADD;
    case XTOK_MINUS: return XOP_SUB;
    case XTOK_STAR: return XOP_MUL;
    case XTOK_SLASH: return XOP_DIV;
    case XTOK_PERCENT: return XOP_MOD;
    case XTOK_AMP: return XOP_BITAND;
    case XTOK_BAR: return XOP_BITOR;
    case XTOK_CARET: return XOP_BITXOR;
    default: return -1;
    }
}

// This test relies on the keyword tokens having consecutive codes from XTOK_STRING to XTOK_STRUCT.
bool IsKeyword(int32_t kind) { return kind >= XTOK_STRING && kind <= XTOK_STRUCT; }

} // namespace

// Returns the index of the bracket that closes the one at open, within last, or -1 when it is
// unclosed. Only brackets of the same kind are counted. Any opener other than "(" is matched with
// "]". In f ( a ( b ) ) the nesting goes 1, 2, 1, 0 and the final ")" is returned.
int XScriptParser::FindMatching(int open, int last)
{
    const int32_t openKind = KindAt(open);
    const int32_t closeKind = openKind == XTOK_LPAREN ? XTOK_RPAREN : XTOK_RBRACKET;
    int nesting = 0;
    for (int i = open; i <= last && i < tokenCount_; ++i) {
        // Every token examined is charged through Work.
        Work(1);
        int32_t kind = KindAt(i);
        if (kind == openKind) {
            ++nesting;
        } else if (kind == closeKind && --nesting == 0) {
            return i;
        }
    }
    return -1;
}

// Returns the last token from kinds, or -1. Bracketed groups are skipped whole, so operators
// inside them are not seen. The scan stops at keywords, braces, semicolons and unmatched brackets,
// and with wideStops also at ")" and ",". For a + b * (c + d) at the additive level, the first "+"
// is found.
int XScriptParser::FindLastOperator(int first, int last, const int32_t* kinds, bool wideStops)
{
    int found = -1;
    for (int i = first; i <= last && i < tokenCount_; ++i) {
        Work(1);
        int32_t kind = KindAt(i);
        if (kind == XTOK_LPAREN || kind == XTOK_LBRACKET) {
            int match = FindMatching(i, last);
            if (match < 0)
                break;
            i = match;
            continue;
        }
        if (IsKeyword(kind) || kind == XTOK_LBRACE || kind == XTOK_RBRACE || kind == XTOK_SEMICOLON)
            break;
        if (wideStops && (kind == XTOK_RPAREN || kind == XTOK_COMMA))
            break;
        if (Contains(kinds, kind))
            found = i;
    }
    return found;
}

// Matches exactly "(", one of the string, int or double keywords, then ")".
bool XScriptParser::IsCastAt(int index) const
{
    int32_t type = KindAt(index + 1);
    return KindAt(index) == XTOK_LPAREN && (type == XTOK_STRING || type == XTOK_INT || type == XTOK_DOUBLE) &&
           KindAt(index + 2) == XTOK_RPAREN;
}

// Splitting at the last operator makes a - b - c parse as (a - b) - c. An operator at either end
// of the range gives nullptr when scanB is false and the next level otherwise, so -x at the
// additive level goes down to the unary level. The left side must use exactly first..k-1. If it
// does not, or the right side fails, the whole range is parsed again at the next level. lastUsed
// may end before last.
XScriptParser::ExpPtr XScriptParser::ParseBinary(int first, int last, int& lastUsed, const int32_t* kinds,
                                                 bool scanB, LevelFn leftLevel, LevelFn rightLevel,
                                                 LevelFn nextLevel)
{
    DepthGuard guard(*this, first);
    int k = FindLastOperator(first, last, kinds, scanB);
    if (k < 0)
        return (this->*nextLevel)(first, last, lastUsed);
    if (k == first || k == last) {
        if (!scanB)
            return nullptr;
        return (this->*nextLevel)(first, last, lastUsed);
    }
    int leftLast = first;
    ExpPtr left = (this->*leftLevel)(first, k - 1, leftLast);
    if (left && leftLast == k - 1) {
        // A cast right after *, / or %, as in a * (int) b, is reported here.
        if (kinds == kMultiplicativeOps && IsCastAt(k + 1))
            RaiseError(XSERR_NOT_IMPLEMNTED, k + 1);
        int rightLast = k + 1;
        ExpPtr right = (this->*rightLevel)(k + 1, last, rightLast);
        if (right) {
            auto node = std::make_unique<XCodeExp>(BinaryOperation(KindAt(k)), &Tok(k));
            node->left = std::move(left);
            node->right = std::move(right);
            lastUsed = rightLast;
            return node;
        }
    }
    left.reset();
    return (this->*nextLevel)(first, last, lastUsed);
}

// A unary target is parsed first. If an assignment operator follows, the right side is parsed
// recursively. Otherwise the target, or its failure stored as a null tree, goes into unaryMemo_
// under this range, so the ParseUnary call for the same range further down the or-chain reuses it.
XScriptParser::ExpPtr XScriptParser::ParseExpression(int first, int last, int& lastUsed)
{
    DepthGuard guard(*this, first);
    int targetLast = first;
    ExpPtr target = ParseUnary(first, last, targetLast);
    if (!target) {
        unaryMemo_[RangeKey(first, last)] = UnaryResult{nullptr, -1};
        return ParseLogicalOr(first, last, lastUsed);
    }
    const int opIndex = targetLast + 1;
    const int32_t opKind = opIndex <= last ? KindAt(opIndex) : XTOK_NONE;
    int32_t compound = -1;
    switch (opKind) {
    case XTOK_ASSIGN: compound = 0; break;
    case XTOK_MUL_ASSIGN: compound = XOP_MUL; break;
    case XTOK_DIV_ASSIGN: compound = XOP_DIV; break;
    case XTOK_ADD_ASSIGN: compound = XOP_ADD; break;
    case XTOK_SUB_ASSIGN: compound = XOP_SUB; break;
    default:
        unaryMemo_[RangeKey(first, last)] = UnaryResult{std::move(target), targetLast};
        return ParseLogicalOr(first, last, lastUsed);
    }
    // An assignment operator with nothing after it is a syntax error.
    if (opIndex + 1 > last || opIndex + 1 >= tokenCount_)
        RaiseError(XSERR_SYNTAX, targetLast);
    int valueLast = opIndex + 1;
    ExpPtr value = ParseExpression(opIndex + 1, last, valueLast); // right to left: a = b = 3
    if (!value)
        return nullptr;

    const XScriptToken* firstToken = &Tok(first);
    auto assign = std::make_unique<XCodeExp>(XOP_ASSIGN, firstToken);
    if (compound == 0) {
        assign->left = std::move(target);
        assign->right = std::move(value);
    } else {
        // x += v is x = x + v; only plain variables can take it.
        if (target->op != XOP_VAR || target->left)
            RaiseError(XSERR_SYNTAX, targetLast);
        // x += 2 becomes x = x + 2. The right-hand x is a fresh XOP_VAR node with the target's
        // name.
        auto operation = std::make_unique<XCodeExp>(compound, firstToken);
        operation->left = std::make_unique<XCodeExp>(XOP_VAR, firstToken);
        operation->left->name = target->name;
        operation->right = std::move(value);
        assign->left = std::move(target);
        assign->right = std::move(operation);
    }
    lastUsed = valueLast;
    return assign;
}

XScriptParser::ExpPtr XScriptParser::ParseLogicalOr(int first, int last, int& lastUsed)
{
    // Passing the level itself as the left parser, together with the last-operator split, makes
    // the level left-associative.
    return ParseBinary(first, last, lastUsed, kOrOps, false, &XScriptParser::ParseLogicalOr,
                       &XScriptParser::ParseLogicalAnd, &XScriptParser::ParseLogicalAnd);
}

XScriptParser::ExpPtr XScriptParser::ParseLogicalAnd(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kAndOps, false, &XScriptParser::ParseLogicalAnd,
                       &XScriptParser::ParseBitOr, &XScriptParser::ParseBitOr);
}

XScriptParser::ExpPtr XScriptParser::ParseBitOr(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kBitOrOps, false, &XScriptParser::ParseBitOr,
                       &XScriptParser::ParseBitXor, &XScriptParser::ParseBitXor);
}

XScriptParser::ExpPtr XScriptParser::ParseBitXor(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kBitXorOps, false, &XScriptParser::ParseBitXor,
                       &XScriptParser::ParseBitAnd, &XScriptParser::ParseBitAnd);
}

XScriptParser::ExpPtr XScriptParser::ParseBitAnd(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kBitAndOps, false, &XScriptParser::ParseBitAnd,
                       &XScriptParser::ParseEquality, &XScriptParser::ParseEquality);
}

XScriptParser::ExpPtr XScriptParser::ParseEquality(int first, int last, int& lastUsed)
{
    // The left side is read at the relational level, so a == b == c is not
    // one expression.
    return ParseBinary(first, last, lastUsed, kEqualityOps, true, &XScriptParser::ParseRelational,
                       &XScriptParser::ParseEquality, &XScriptParser::ParseRelational);
}

XScriptParser::ExpPtr XScriptParser::ParseRelational(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kRelationalOps, true, &XScriptParser::ParseRelational,
                       &XScriptParser::ParseShift, &XScriptParser::ParseShift);
}

XScriptParser::ExpPtr XScriptParser::ParseShift(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kShiftOps, true, &XScriptParser::ParseShift,
                       &XScriptParser::ParseAdditive, &XScriptParser::ParseAdditive);
}

XScriptParser::ExpPtr XScriptParser::ParseAdditive(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kAdditiveOps, true, &XScriptParser::ParseAdditive,
                       &XScriptParser::ParseMultiplicative, &XScriptParser::ParseMultiplicative);
}

XScriptParser::ExpPtr XScriptParser::ParseMultiplicative(int first, int last, int& lastUsed)
{
    return ParseBinary(first, last, lastUsed, kMultiplicativeOps, true, &XScriptParser::ParseMultiplicative,
                       &XScriptParser::ParseCastOrUnary, &XScriptParser::ParseCastOrUnary);
}

// The cast check needs at least three tokens, so a lone "(" falls through to ParseUnary.
XScriptParser::ExpPtr XScriptParser::ParseCastOrUnary(int first, int last, int& lastUsed)
{
    // Casts are not part of the language.
    if (first + 2 <= last && IsCastAt(first))
        RaiseError(XSERR_NOT_IMPLEMNTED, first);
    return ParseUnary(first, last, lastUsed);
}

// Returns nullptr for an empty range.
XScriptParser::ExpPtr XScriptParser::ParseUnary(int first, int last, int& lastUsed)
{
    DepthGuard guard(*this, first);
    if (first > last)
        return nullptr;
    // The result depends on the range alone, so one read earlier stands.
    auto memo = unaryMemo_.find(RangeKey(first, last));
    if (memo != unaryMemo_.end()) {
        // The memo entry is erased once it is taken, so a stored tree is handed out only once. A
        // stored failure returns nullptr without touching lastUsed.
        ExpPtr tree = std::move(memo->second.tree);
        if (tree)
            lastUsed = memo->second.lastUsed;
        unaryMemo_.erase(memo);
        return tree;
    }
    switch (KindAt(first)) {
    case XTOK_AMP:
    case XTOK_STAR:
    case XTOK_PLUS:
    case XTOK_MINUS:
    case XTOK_TILDE:
    case XTOK_NOT:
        return ParseUnaryOperator(first, last, lastUsed);
    case XTOK_INC:
    case XTOK_DEC: {
        int operandLast = first + 1;
        // Prefix ++ and -- take a unary operand, so ++-x parses. The evaluator then requires an
        // int behind the operand.
        ExpPtr operand = ParseUnary(first + 1, last, operandLast);
        if (!operand)
            return nullptr;
        auto node = std::make_unique<XCodeExp>(KindAt(first) == XTOK_INC ? XOP_PRE_INC : XOP_PRE_DEC, &Tok(first));
        node->left = std::move(operand);
        lastUsed = operandLast;
        return node;
    }
    default:
        return ParsePostfix(first, last, lastUsed);
    }
}

XScriptParser::ExpPtr XScriptParser::ParseUnaryOperator(int first, int last, int& lastUsed)
{
    int32_t op;
    switch (KindAt(first)) {
    case XTOK_AMP: op = XOP_ADDRESS; break;
    case XTOK_STAR: op = XOP_DEREF; break;
    case XTOK_PLUS: op = XOP_PLUS; break;
    case XTOK_MINUS: op = XOP_NEG; break;
    case XTOK_TILDE: op = XOP_BITNOT; break;
    default: op = XOP_NOT; break;
    }
    int operandLast = first + 1;
    // The operand goes through ParseCastOrUnary, so -(int)x is refused and !!x nests.
    ExpPtr operand = ParseCastOrUnary(first + 1, last, operandLast);
    if (!operand)
        return nullptr;
    auto node = std::make_unique<XCodeExp>(op, &Tok(first));
    node->left = std::move(operand);
    lastUsed = operandLast;
    return node;
}

XScriptParser::ExpPtr XScriptParser::ParsePostfix(int first, int last, int& lastUsed)
{
    int accessLast = first;
    ExpPtr access = ParseAccess(first, last, accessLast);
    if (!access)
        return nullptr;
    int next = accessLast + 1;
    int32_t kind = next <= last ? KindAt(next) : XTOK_NONE;
    // At most one postfix ++ or -- is taken; any second one is left after lastUsed.
    if (kind != XTOK_INC && kind != XTOK_DEC) {
        lastUsed = accessLast;
        return access;
    }
    auto node = std::make_unique<XCodeExp>(kind == XTOK_INC ? XOP_POST_INC : XOP_POST_DEC, &Tok(next));
    node->left = std::move(access);
    lastUsed = next;
    return node;
}

// A primary may be followed by one [index], one argument list, or one chain of .member names. In
// a[1][2] only the first index is taken.
XScriptParser::ExpPtr XScriptParser::ParseAccess(int first, int last, int& lastUsed)
{
    DepthGuard guard(*this, first);
    int primaryLast = first;
    ExpPtr primary = ParsePrimary(first, last, primaryLast);
    if (!primary)
        return nullptr;
    lastUsed = primaryLast;
    const int next = primaryLast + 1;
    if (next > last)
        return primary;

    switch (KindAt(next)) {
    case XTOK_LBRACKET: {
        // Only names can be indexed.
        if (primary->op != XOP_VAR)
            RaiseError(XSERR_SYNTAX, next + 1);
        int close = FindMatching(next, last);
        int indexLast = next + 1;
        // The index is parsed inside the brackets, or up to last when there is no closing bracket.
        ExpPtr index = ParseExpression(next + 1, close >= 0 ? close - 1 : last, indexLast);
        if (!index)
            return primary; // the "[" is left to the caller
        // The index must be followed directly by "]".
        if (KindAt(indexLast + 1) != XTOK_RBRACKET)
            RaiseError(XSERR_MISSING_BRACKET_CLOSE, indexLast);
        primary->op = XOP_ELEMENT;
        primary->left = std::move(index);
        lastUsed = indexLast + 1;
        return primary;
    }
    case XTOK_LPAREN: {
        // Only a name can be called; a literal followed by "(" stays a
        // literal and the statement around it fails.
        if (primary->op != XOP_VAR)
            return primary;
        // An empty call f() leaves left null.
        if (next + 1 <= last && KindAt(next + 1) == XTOK_RPAREN) {
            primary->op = XOP_CALL;
            lastUsed = next + 1;
            return primary;
        }
        int close = FindMatching(next, last);
        const int argsLast = close >= 0 ? close - 1 : last;
        ExpPtr firstArg;
        XCodeExp* argTail = nullptr;
        int i = next + 1;
        // Each argument is a full expression, so it may contain an assignment. Arguments are
        // chained in order through Append, and commas separate them.
        for (;;) {
            int argLast = i;
            ExpPtr arg = ParseExpression(i, argsLast, argLast);
            if (!arg)
                RaiseError(XSERR_SYNTAX, i < tokenCount_ ? i : -1);
            XCodeExp* added = arg.get();
            if (argTail)
                argTail->Append(std::move(arg));
            else
                firstArg = std::move(arg);
            argTail = added;
            int32_t after = KindAt(argLast + 1);
            if (after == XTOK_COMMA) {
                i = argLast + 2;
                continue;
            }
            if (after == XTOK_RPAREN) {
                lastUsed = argLast + 1;
                break;
            }
            return nullptr; // arguments and callee are released here
        }
        primary->op = XOP_CALL;
        primary->left = std::move(firstArg);
        return primary;
    }
    case XTOK_DOT: {
        if (primary->op != XOP_VAR)
            return primary;
        XCodeExp* chainEnd = primary.get();
        int i = next;
        // Member depth counts from the parser's current depth_, which bounds the same nesting as
        // DepthGuard.
        int chainDepth = depth_;
        while (i <= last && KindAt(i) == XTOK_DOT) {
            if (i + 1 > last || KindAt(i + 1) != XTOK_IDENT)
                RaiseError(XSERR_SYNTAX, i + 1 < tokenCount_ ? i + 1 : -1);
            // The chain is built in a loop but is as deep as it is long.
            if (++chainDepth > kMaxDepth)
                RaiseError(XSERR_SYNTAX, i + 1);
            auto member = std::make_unique<XCodeExp>(XOP_MEMBER, &Tok(i + 1));
            member->name = Tok(i + 1).text;
            chainEnd->left = std::move(member);
            chainEnd = chainEnd->left.get();
            i += 2;
        }
        // lastUsed ends on the last member name.
        lastUsed = i - 1;
        return primary;
    }
    default:
        return primary;
    }
}

XScriptParser::ExpPtr XScriptParser::ParsePrimary(int first, int last, int& lastUsed)
{
    if (first > last || first >= tokenCount_)
        return nullptr;
    const XScriptToken& token = Tok(first);
    ExpPtr node;
    switch (token.kind) {
    case XTOK_IDENT:
        node = std::make_unique<XCodeExp>(XOP_VAR, &token);
        node->name = token.text;
        break;
    case XTOK_STRING_LIT:
        node = std::make_unique<XCodeExp>(XOP_CONST, &token);
        node->constant.kind = XKIND_STRING_CONST;
        node->constant.text = token.text;
        break;
    case XTOK_INT_LIT:
        node = std::make_unique<XCodeExp>(XOP_CONST, &token);
        node->constant.kind = XKIND_INT;
        node->constant.intValue = token.intValue;
        break;
    case XTOK_REAL_LIT:
        node = std::make_unique<XCodeExp>(XOP_CONST, &token);
        node->constant.kind = XKIND_DOUBLE;
        node->constant.realValue = token.realValue;
        break;
    case XTOK_LPAREN:
        // Parentheses only belong to calls, if and for; they never group.
        RaiseError(XSERR_NOT_IMPLEMNTED, first);
    // Operators, keywords and other tokens are not primaries. nullptr lets the callers fall back.
    default:
        return nullptr;
    }
    lastUsed = first;
    return node;
}
