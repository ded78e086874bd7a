/*
 * Checks the script parser through ParseHarness. Table-driven cases parse a source text and
 * compare either the indented tree dump or the reported error code, line and column. Further tests
 * show that each Parse replaces the previous statement list while struct and function definitions
 * build up until Clear. They also cover how long struct types live once the defining code is gone,
 * how call arguments and member chains are linked, the list-head nodes that start every list, and
 * the framing DumpAst sends to its sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParseFixture.h"

using scripttest::ParseHarness;
using Lines = std::vector<std::wstring>;

namespace {

// Converts each wchar_t to char by truncation. It is used only to label gtest failure messages, so
// non-ASCII characters come out garbled, which is harmless here.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// In the expected dumps, each statement is prefixed by four dots per nesting level, every
// expression is fully parenthesised, and unary and postfix operators are written after their
// operand, so "-y" dumps as "(y - )". Compound assignment is rewritten: "x += 2" dumps as "(x = (x
// + 2))". A call shows only its first argument ("f(a, b)" gives "f(a)"), and a member chain shows
// only its first member ("s.a.b" gives "s.a"). A declaration with an initialiser splits into one
// declaration plus one assignment per element.
TEST(ScriptParser, StatementsAndExpressionsDumpAsTheirTrees)
{
    // One table row: the source text and the exact lines h.Dump() must return. An empty list means
    // the source produced no statements.
    struct Case {
        const wchar_t* source;
        Lines dump;
    } cases[] = {
        {L"", {}},
        {L"int a[3];", {L".... int a;"}},
        {L"x = -y;", {L".... (x = (y - ))"}},
        {L"x = a + b * c;", {L".... (x = (a + (b * c)))"}},
        {L"x = a - b - c;", {L".... (x = ((a - b) - c))"}},
        {L"x = a * -b;", {L".... (x = (a * (b - )))"}},
        {L"x = -a + b;", {L".... (x = ((a - ) + b))"}},
        {L"x = *y;", {L".... (x = (y * ))"}},
        {L"x = !a + ~b;", {L".... (x = ((a ! ) + (b ~ )))"}},
        {L"x += 2;", {L".... (x = (x + 2))"}},
        {L"x -= 2; x *= 2; x /= 2;", {L".... (x = (x - 2))", L".... (x = (x * 2))", L".... (x = (x / 2))"}},
        {L"a = b = 3;", {L".... (a = (b = 3))"}},
        {L"x = a || b && c;", {L".... (x = (a || (b && c)))"}},
        {L"x = a | b ^ c & d;", {L".... (x = (a | (b ^ (c & d))))"}},
        {L"x = a != b < c;", {L".... (x = (a != (b < c)))"}},
        {L"x = a <= b >= c;", {L".... (x = ((a <= b) >= c))"}},
        {L"x = a << 2 >> b;", {L".... (x = ((a << 2) >> b))"}},
        {L"x = 7 % 2 / 1.5;", {L".... (x = ((7 % 2) / 1.500000))"}},
        {L"x = 'a' + \"b\";", {L".... (x = (\"a\" + \"b\"))"}},
        {L"i++; --i; ++i; i--;", {L".... (i ++ )", L".... -- i", L".... ++ i", L".... (i -- )"}},
        {L"f(); f(a, b);", {L".... f(void)", L".... f(a)"}},
        {L"x = g(a + 1, h(2));", {L".... (x = g((a + 1)))"}},
        {L"s.a.b = 1;", {L".... (s.a = 1)"}},
        {L"a[i + 1] = a[j];", {L".... (a[(i + 1)] = a[j])"}},
        {L";", {L";"}},
        {L"return; return x; break;", {L".... return ;", L".... return x;", L".... break;"}},
        {L"int a = 1, b[2] = { 4, 5 };",
         {L".... int a;", L".... (a = 1)", L".... int b;", L".... (b[0] = 4)", L".... (b[1] = 5)"}},
        {L"int a b; string s = 'x' d;", {L".... int a;", L".... int b;", L".... string s;", L".... (s = \"x\")",
                                         L".... string d;"}},
        {L"if (a == b && c == d) { }", {L".... if (((a == b) && (c == d)))  ", L"........ {", L"........ }"}},
        {L"if (a) x = 1; else y = 2;", {L".... if (a)  ", L"........ (x = 1)", L".... else ", L"........ (y = 2)"}},
        {L"for (i = 0; i < 3; i++) x = x + i;",
         {L".... for ( (i = 0) ; (i < 3) ; (i ++ ) )  ", L"........ (x = (x + i))"}},
        {L"for (;;) break;", {L".... for (  ;  ;  )  ", L"........ break;"}},
        {L"{ int q; { q = 1; } }",
         {L".... {", L"........ int q;", L"........ {", L"............ (q = 1)", L"........ }", L".... }"}},
        {L"x = 1 + f(a || b);", {L".... (x = (1 + f((a || b))))"}},
    };
    // The harness is built inside the loop, so definitions made by one case never reach the next
    // one.
    for (const Case& c : cases) {
        ParseHarness h;
        auto r = h.Parse(c.source);
        // ASSERT rather than EXPECT: a case that fails to parse stops the whole test before its
        // dump is compared. The message shows the source and the error code in hex.
        ASSERT_TRUE(r.ok) << Narrow(c.source) << " code " << std::hex << r.code;
        EXPECT_EQ(h.Dump(), c.dump) << Narrow(c.source);
    }
}

// Every case must fail with the given code at a 1-based line and column. Missing-semicolon errors
// mostly point at the statement's first token ("x = 1" gives 1,1). "return x" instead gives column
// 9, one past the last character. In "x = (a + b) * c;" column 5 is the opening parenthesis.
TEST(ScriptParser, SyntaxErrorsReportCodeLineAndColumn)
{
    // One table row: source, expected error code, and the line and column the parser reports.
    struct Case {
        const wchar_t* source;
        uint32_t code;
        int line;
        int column;
    } cases[] = {
        {L"x = 1", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"y = 2;\n  x = a - -b;", XSERR_MISSING_SEMICOLON, 2, 3},
        {L"x = 5 + -1;", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"x = a == b == c;", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"a[1].x = 1;", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"f().x;", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"a[;", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"12(3);", XSERR_MISSING_SEMICOLON, 1, 1},
        {L"while (x) { }", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"else x;", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"if (a) int b = 1;", XSERR_NOT_IMPLEMNTED, 1, 8},
        {L"x = (a + b) * c;", XSERR_NOT_IMPLEMNTED, 1, 5},
        {L"x = (int)y;", XSERR_NOT_IMPLEMNTED, 1, 5},
        {L"x = a * (double)y;", XSERR_NOT_IMPLEMNTED, 1, 9},
        {L"f(a || b, c || d);", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"f(a b);", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"x = &y;", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"&x;", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"x = ;", XSERR_NOT_IMPLEMNTED, 1, 1},
        {L"{ x = 1;", XSERR_NOT_IMPLEMNTED, 1, 9},
        {L"if (a) struct S { int x; };", XSERR_NOT_IMPLEMNTED, 1, 8},
        {L"void v;", XSERR_INTERNAL, 1, 6},
        {L"{ int f() { } }", XSERR_INTERNAL, 1, 8},
        {L"int a 5;", XSERR_INTERNAL, 1, 7},
        {L"struct 5 { int x; };", XSERR_INTERNAL, 1, 8},
        {L"int f(int) { }", XSERR_INTERNAL, 1, 7},
        {L"struct E { };", XSERR_SYNTAX, 1, 12},
        {L"struct A { int x[2]; };", XSERR_SYNTAX, 1, 17},
        {L"struct A { int x; void y; };", XSERR_SYNTAX, 1, 19},
        {L"struct A { Q x; };", XSERR_SYNTAX, 1, 12},
        {L"struct A { int x };", XSERR_SYNTAX, 1, 18},
        {L"struct A ;", XSERR_SYNTAX, 1, 8},
        {L"p.x += 2;", XSERR_SYNTAX, 1, 3},
        {L"a[1] += 2;", XSERR_SYNTAX, 1, 4},
        {L"if (a & b) c = d & e;", XSERR_SYNTAX, 1, 7},
        {L"if x", XSERR_SYNTAX, 1, 4},
        {L"if (", XSERR_SYNTAX, 1, 5},
        {L"if (a b", XSERR_SYNTAX, 1, 7},
        {L"return", XSERR_SYNTAX, 1, 7},
        {L"for (int i = 0; i < 3; i++) ;", XSERR_SYNTAX, 1, 6},
        {L"for (i = 0 i < 3)", XSERR_SYNTAX, 1, 12},
        {L"for x", XSERR_SYNTAX, 1, 5},
        {L"int a[];", XSERR_SYNTAX, 1, 7},
        {L"int f(int a { }", XSERR_SYNTAX, 1, 1},
        {L"f(x =);", XSERR_SYNTAX, 1, 3},
        {L"f(,);", XSERR_SYNTAX, 1, 3},
        {L"5[1] = 2;", XSERR_SYNTAX, 1, 3},
        {L"s. = 1;", XSERR_SYNTAX, 1, 4},
        {L"int a = ;", XSERR_SYNTAX, 1, 9},
        {L"int a[2] = { 1 2 };", XSERR_SYNTAX, 1, 16},
        {L"return x", XSERR_MISSING_SEMICOLON, 1, 9},
        {L"break", XSERR_MISSING_SEMICOLON, 1, 6},
        {L"a[1;", XSERR_MISSING_BRACKET_CLOSE, 1, 3},
        {L"int a[3;", XSERR_MISSING_BRACKET_CLOSE, 1, 7},
        {L"x = 1; @", XSERR_TOK_UNDECLARED_IDENTIFIER, 1, 9},
    };
    // A fresh harness for each case. EXPECT lets every mismatching case be reported, not only the
    // first.
    for (const Case& c : cases) {
        ParseHarness h;
        auto r = h.Parse(c.source);
        EXPECT_FALSE(r.ok) << Narrow(c.source);
        // The actual code is printed in hex so it can be matched against the XSERR_ constants.
        EXPECT_EQ(r.code, c.code) << Narrow(c.source) << std::hex << " got " << r.code;
        EXPECT_EQ(r.line, c.line) << Narrow(c.source);
        EXPECT_EQ(r.column, c.column) << Narrow(c.source);
    }
}

// Top-level struct and function definitions go to the list that Dump(true) prints, and a struct
// definition leaves a bare ";" in the statement list. Function keys are the name, "@", then
// parameter type letters. Both "f()" and "f(void)" key as "f@v", and (int, double, string, P,
// int[3]) keys as "ids(P)i".
TEST(ScriptParser, TopLevelStructsAndFunctionsAreDefinitions)
{
    ParseHarness h;
    // "P p;" dumps as "struct p;": the keyword is shown in place of the struct's name.
    ASSERT_TRUE(h.Parse(L"struct P { int x; int y; }; P p; p.x = 1;").ok);
    EXPECT_EQ(h.Dump(true), (Lines{L".... struct P {... };"}));
    EXPECT_EQ(h.Dump(), (Lines{L";", L".... struct p;", L".... (p.x = 1)"}));

    ASSERT_TRUE(h.Parse(L"int f() { return 1; }\n"
                        L"int f(void) { return 2; }\n"
                        L"void g(int a, double b, string c, P d, int e[3]) { }\n"
                        L"P h(P q) { { struct Local { int z; }; } return q; }")
                    .ok);
    // A struct parameter appears in the key as its name in parentheses, as in "h@(P)".
    for (const wchar_t* key : {L"f@v", L"g@ids(P)i", L"h@(P)"})
        EXPECT_NE(h.parser.FindFunction(key), nullptr) << Narrow(key);
    // A "(void)" parameter list dumps as "Undef ". The struct defined inside h's inner block
    // appears in place, and the ";" it leaves is printed with no dots.
    EXPECT_EQ(h.Dump(true), (Lines{
                                 L".... struct P {... };",
                                 L".... int f@v()",
                                 L"........ {",
                                 L"............ return 1;",
                                 L"........ }",
                                 L".... int f@v(Undef )",
                                 L"........ {",
                                 L"............ return 2;",
                                 L"........ }",
                                 L".... void g@ids(P)i(int a,double b,string c,struct d,int e)",
                                 L"........ {",
                                 L"........ }",
                                 L".... struct h@(P)(struct q)",
                                 L"........ {",
                                 L"............ {",
                                 L"................ struct Local {... };",
                                 L";",
                                 L"............ }",
                                 L"............ return q;",
                                 L"........ }",
                             }));
    // The later definition of a signature wins; both stay in the list.
    const XCodeFuncDef* f = h.parser.FindFunction(L"f@v");
    ASSERT_NE(f, nullptr);
    // A block's statement list begins with a head node, so the first real statement is the head's
    // next.
    auto* ret = static_cast<const XCodeReturn*>(f->body->statements->next.get());
    EXPECT_EQ(ret->value->ToText(), L"2");
    EXPECT_NE(h.parser.FindStructType(L"Local"), nullptr); // one map whatever the block
}

// A second Parse on the same harness replaces the statement list but keeps struct and function
// definitions. A redefined function signature replaces the earlier body.
TEST(ScriptParser, DefinitionsSurviveLaterRunsAndClear)
{
    ParseHarness h;
    ASSERT_TRUE(h.Parse(L"struct P { int x; }; int f(int a) { return 1; } x = 1;").ok);
    ASSERT_TRUE(h.Parse(L"int f(int a) { return 2; } P p;").ok);
    EXPECT_EQ(h.Dump(), (Lines{L".... struct p;"})); // the previous run's statements are gone
    // f@i was redefined by the second parse, so its first statement returns 2 rather than 1.
    EXPECT_EQ(static_cast<const XCodeReturn*>(h.parser.FindFunction(L"f@i")->body->statements->next.get())
                  ->value->ToText(),
              L"2");

    auto r = h.Parse(L"\nstruct P { int z; };");
    EXPECT_EQ(r.code, XSERR_STRUCT_TYPE_REDEFINITION);
    EXPECT_EQ(std::make_pair(r.line, r.column), std::make_pair(2, 8));

    // A failed parse keeps the definitions it completed.
    EXPECT_FALSE(h.Parse(L"int g() { } x = ;").ok);
    // g was completed before the syntax error in "x = ;", so it stays defined.
    EXPECT_NE(h.parser.FindFunction(L"g@v"), nullptr);

    // Clear drops functions, statements and struct types, which is why "struct P" can be defined
    // again afterwards.
    h.parser.Clear();
    EXPECT_EQ(h.parser.FindFunction(L"f@i"), nullptr);
    EXPECT_EQ(h.parser.TopLevel(), nullptr);
    EXPECT_TRUE(h.Parse(L"struct P { int z; };").ok);
}

// The weak_ptr observes the struct type's lifetime without keeping it alive.
TEST(ScriptParser, StructTypeFromABlockOutlivesTheParseThatMadeIt)
{
    ParseHarness h;
    ASSERT_TRUE(h.Parse(L"{ struct Q { int a; string b; }; Q q; }").ok);
    std::weak_ptr<XCodeStructDef> weak = h.parser.FindStructType(L"Q");
    ASSERT_FALSE(weak.expired());

    // The next parse deletes the block that defined Q; the map still refers
    // to the type and a later run declares a variable of it.
    ASSERT_TRUE(h.Parse(L"Q r;").ok);
    ASSERT_FALSE(weak.expired());
    // TopLevel() is the list head; its next is the "Q r;" declaration.
    auto* decl = static_cast<const XCodeVarDecl*>(h.parser.TopLevel()->next.get());
    ASSERT_EQ(decl->valueKind, XKIND_STRUCT);
    XCodeStructDefPtr type = decl->structType;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name, L"Q");

    // Member names do not depend on the script's string pool either.
    h.pool.Clear();
    ASSERT_EQ(type->members.size(), 2u);
    EXPECT_STREQ(type->members[1]->name, L"b");
    // FindMember returns the member's index, here 1 for the second member "b".
    EXPECT_EQ(type->FindMember(L"b"), 1);

    // Clearing the program drops the parser's references; holders keep theirs.
    h.parser.Clear();
    EXPECT_FALSE(weak.expired());
    // `type` is the last holder of Q at this point, so resetting it destroys the struct type.
    type.reset();
    EXPECT_TRUE(weak.expired());
}

// Call arguments hang off the call's left and are chained through NextExp. A member chain is an
// XOP_VAR node whose left points to nested XOP_MEMBER nodes, one per member, ending in a null
// left.
TEST(ScriptParser, CallArgumentsAndMemberChainsAreLinkedInOrder)
{
    ParseHarness h;
    ASSERT_TRUE(h.Parse(L"f(a, 2, 'c'); s.a.b; x = y + 1;").ok);
    auto* call = static_cast<const XCodeExp*>(h.parser.TopLevel()->next.get());
    ASSERT_EQ(call->op, XOP_CALL);
    std::vector<std::wstring> args;
    // Walks the argument chain in source order until NextExp returns null.
    for (const XCodeExp* a = call->left.get(); a; a = a->NextExp())
        args.push_back(a->ToText());
    // The character literal 'c' is stored as a string, so its text is "\"c\"".
    EXPECT_EQ(args, (std::vector<std::wstring>{L"a", L"2", L"\"c\""}));

    auto* chain = static_cast<const XCodeExp*>(call->next.get());
    ASSERT_EQ(chain->op, XOP_VAR);
    ASSERT_NE(chain->left, nullptr);
    EXPECT_EQ(chain->left->op, XOP_MEMBER);
    EXPECT_STREQ(chain->left->name, L"a");
    ASSERT_NE(chain->left->left, nullptr);
    EXPECT_STREQ(chain->left->left->name, L"b");
    EXPECT_EQ(chain->left->left->left, nullptr);

    // Recorded tokens: assignment at its first token, binary operator at the operator.
    auto* assign = static_cast<const XCodeExp*>(chain->next.get());
    // In "f(a, 2, 'c'); s.a.b; x = y + 1;" column 22 is "x", where the assignment starts, and
    // column 28 is the "+".
    EXPECT_EQ(assign->token.column, 22);
    EXPECT_EQ(assign->right->token.column, 28);
    EXPECT_EQ(assign->right->OperatorText(), L"+");
    // For a call, OperatorText is the function name followed by "()".
    EXPECT_EQ(call->OperatorText(), L"f()");
}

// Even an empty source yields a list head with no next. Definitions() returns an XNODE_EMPTY node
// rather than null.
TEST(ScriptParser, ListsAndTreesStartWithTheirHeads)
{
    ParseHarness h;
    ASSERT_TRUE(h.Parse(L"").ok);
    ASSERT_NE(h.parser.TopLevel(), nullptr);
    EXPECT_EQ(h.parser.TopLevel()->kind, XNODE_LIST_HEAD);
    EXPECT_EQ(h.parser.TopLevel()->next, nullptr);
    EXPECT_EQ(h.parser.Definitions()->kind, XNODE_EMPTY);

    ASSERT_TRUE(h.Parse(L"\n  { x; }").ok);
    auto* block = static_cast<const XCodeBlock*>(h.parser.TopLevel()->next.get());
    ASSERT_EQ(block->kind, XNODE_BLOCK);
    EXPECT_EQ(block->statements->kind, XNODE_LIST_HEAD);
    EXPECT_EQ(std::make_pair(block->statements->token.line, block->statements->token.column), std::make_pair(2, 3));
}

// DumpAst sends each line to the sink: a start banner, a "FUNC DEF" header with the definitions, a
// "CODE DEF" header with the statements, and an end banner. Header lines start with "@@r".
TEST(ScriptParser, DumpGoesThroughTheSinkWithItsFrame)
{
    ParseHarness h;
    ASSERT_TRUE(h.Parse(L"int f() { } x = 1;").ok);
    Lines all;
    h.parser.DumpAst([&](const wchar_t* s) { all.emplace_back(s); });
    EXPECT_EQ(all, (Lines{L"@@rDebug AST Tree - 시작=============", L"@@rFUNC DEF", L".... int f@v()", L"........ {",
                          L"........ }", L"@@rCODE DEF", L".... (x = 1)", L"@@rDebug AST Tree - 끝==============="}));
    h.parser.DumpAst({}); // no sink: nothing happens
}

} // namespace
