/*
 * Runs the XML parser on text through ParseText and on raw bytes through SetRawData and Parse. It
 * checks that the document object becomes the root element and holds its attributes and child
 * nodes. It covers entities, CDATA, comments and processing instructions, node line and column
 * positions, and the error code for each kind of malformed input. It also covers encoding choice
 * from a byte-order mark or the declaration, the nesting limit, and the node attribute helpers.
 */
#include "foundation/XXmlDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the bytes first so that Parse must detect the encoding itself; a failed load is only
// reported through EXPECT, so the parse result is still returned.
bool ParseBytes(XXmlDoc& doc, const std::string& bytes) {
    EXPECT_TRUE(doc.SetRawData(bytes.data(), bytes.size()));
    return doc.Parse();
}

// Returns null when i is past the last child, so callers check the child count before
// dereferencing.
const XXmlNode* Child(const XXmlNode& n, size_t i) {
    return i < n.children.size() ? n.children[i].get() : nullptr;
}

TEST(XmlDoc, BuildsTheTreeWithAttributesTextCDataAndScripts) {
    XXmlDoc doc;
    ASSERT_TRUE(doc.ParseText(
        L"<?xml version=\"1.0\"?>\n"
        L"<!-- skin -->\n"
        L"<XSkin Width='10' Name=\"a &amp; b\">\n"
        L"  <Head/>\n"
        L"  <Body>  Hello &lt;you&gt;  <![CDATA[<raw> & ]]></Body>\n"
        L"  <?script  var x = 1 ? 2 : 3; ?>\n"
        L"</XSkin>\n"
        L"<!-- trailing -->\n"));
    // The document object is the root element itself; the declaration and both comments add no
    // nodes, which leaves three children below.
    EXPECT_EQ(doc.type, kXmlNodeElement);
    EXPECT_EQ(doc.name, L"XSkin");
    ASSERT_EQ(doc.attributes.size(), 2u);
    EXPECT_EQ(doc.attributes[0].name, L"Width");
    std::wstring v;
    EXPECT_TRUE(doc.GetAttribute(L"Name", &v));
    EXPECT_EQ(v, L"a & b");
    // A failed lookup must leave the caller's string as it was, so the string is preset to a
    // marker first.
    v = L"untouched";
    EXPECT_FALSE(doc.GetAttribute(L"name", &v));  // case-sensitive
    EXPECT_EQ(v, L"untouched");

    ASSERT_EQ(doc.children.size(), 3u);
    EXPECT_EQ(Child(doc, 0)->name, L"Head");
    EXPECT_TRUE(Child(doc, 0)->children.empty());
    const XXmlNode* body = Child(doc, 1);
    // The text run and the CDATA section become two sibling nodes; the CDATA content is kept as
    // written, with no entity expansion.
    ASSERT_EQ(body->children.size(), 2u);
    EXPECT_EQ(Child(*body, 0)->type, kXmlNodeText);
    EXPECT_EQ(Child(*body, 0)->name, L"Hello <you>  ");  // leading blanks skipped, trailing kept
    EXPECT_EQ(Child(*body, 1)->type, kXmlNodeCData);
    EXPECT_EQ(Child(*body, 1)->name, L"<raw> & ");
    const XXmlNode* script = Child(doc, 2);
    EXPECT_EQ(script->type, kXmlNodeProcessing);
    EXPECT_EQ(script->name, L"script");
    // The target goes into name and the rest into text, minus the single blank that separates
    // them; the '?' and ':' inside do not end the instruction.
    EXPECT_EQ(script->text, L" var x = 1 ? 2 : 3; ");
}

TEST(XmlDoc, EntitiesAreReplacedOnceEach) {
    XXmlDoc doc;
    ASSERT_TRUE(doc.ParseText(L"<a v=\"&amp;lt;&quot;&apos;&foo;&\">&amp;gt;&gt</a>"));
    // Each entity is expanded only once: &amp;lt; becomes the literal &lt;, while an unknown
    // entity (&foo;), a bare & and &gt without a semicolon are all kept as written.
    EXPECT_EQ(doc.attributes[0].value, L"&lt;\"'&foo;&");
    EXPECT_EQ(doc.children[0]->name, L"&gt;&gt");
}

TEST(XmlDoc, NodesKeepLineAndColumn) {
    XXmlDoc doc;
    ASSERT_TRUE(doc.ParseText(L"<?xml version='1.0'?>\r\n\r\n  <root>\n\t<child/>\n<x>text</x></root>"));
    EXPECT_EQ(doc.line, 3);
    EXPECT_EQ(doc.column, 3);
    EXPECT_EQ(Child(doc, 0)->line, 4);
    EXPECT_EQ(Child(doc, 0)->column, 5);  // a tab counts 4
    const XXmlNode* x = Child(doc, 1);
    EXPECT_EQ(x->line, 5);
    EXPECT_EQ(x->column, 1);
    EXPECT_EQ(Child(*x, 0)->column, 7);  // text: its last character
}

TEST(XmlDoc, SyntaxErrorsGiveTheirCodes) {
    // Both a second root element and trailing text give kXmlErrAfterRoot, while empty or
    // whitespace-only input gives kXmlErrUnexpectedEnd.
    const struct { const wchar_t* text; uint32_t code; } cases[] = {
        {L"<a b='1'c='2'/>", kXmlErrNoSpaceAfterValue},
        {L"<a b='1' b='2'/>", kXmlErrDuplicateAttribute},
        {L"<a></A>", kXmlErrTagMismatch},
        {L"<!DOCTYPE a><a/>", kXmlErrBadBang},
        {L"<a/>text", kXmlErrAfterRoot},
        {L"<a/><b/>", kXmlErrAfterRoot},
        {L"text<a/>", kXmlErrNotElementAtTop},
        {L"<![CDATA[x]]><a/>", kXmlErrNotElementAtTop},
        {L"<a><!-- open</a>", kXmlErrCommentNotClosed},
        {L"<a><![CDATA[open</a>", kXmlErrCDataNotClosed},
        {L"<a><?pi open</a>", kXmlErrPiNotClosed},
        {L"<a b='x</a>", kXmlErrValueNotClosed},
        {L"<a b/>", kXmlErrNoEquals},
        {L"<a b=/>", kXmlErrNoValue},
        {L"<a></>", kXmlErrNoEndTagName},
        {L"<a /x>", kXmlErrNoGtAfterSlash},
        {L"<a>", kXmlErrUnexpectedEnd},
        {L"<a>  ", kXmlErrUnexpectedEnd},
        {L"", kXmlErrUnexpectedEnd},
        {L"<a  ", kXmlErrEndInTag},
        {L"<a =>", kXmlErrBadTokenInTag},
        {L"<a><b></a></b>", kXmlErrTagMismatch},
    };
    for (const auto& c : cases) {
        XXmlDoc doc;
        EXPECT_FALSE(doc.ParseText(c.text)) << c.text;
        EXPECT_EQ(doc.LastError().code, c.code) << c.text;
        // A syntax failure never carries a system error code.
        EXPECT_EQ(doc.LastError().sysError, 0u);
    }
}

TEST(XmlDoc, ErrorPositionIsWhereReadingStopped) {
    XXmlDoc doc;
    EXPECT_FALSE(doc.ParseText(L"<a>\n  <b x='1' x='2'/>\n</a>"));
    // Column 16 is the closing quote of the second x's value, so the duplicate is reported only
    // after its whole value has been read.
    EXPECT_EQ(doc.CurrentLine(), 2);
    EXPECT_EQ(doc.CurrentColumn(), 16);
}

TEST(XmlDoc, LenientFormsThatSkinsUse) {
    XXmlDoc doc;
    // Blanks inside the tag marks, a top-level processing instruction and a
    // stray ">" in content.
    ASSERT_TRUE(doc.ParseText(L"<?other x?><Body><Static Text='t' / >> <x/>< / Body>"));
    EXPECT_EQ(doc.name, L"Body");
    // '/ >' still closes Static, the following '>' and blank produce no text node, and '< / Body>'
    // closes the root.
    ASSERT_EQ(doc.children.size(), 2u);
    EXPECT_EQ(Child(doc, 0)->name, L"Static");
    EXPECT_EQ(Child(doc, 1)->name, L"x");
}

TEST(XmlDoc, NestingDeeperThanTheLimitFailsCleanly) {
    std::wstring ok, deep;
    // Exactly kMaxDepth nested levels are still accepted.
    for (int i = 0; i < XXmlDoc::kMaxDepth; ++i) ok += L"<n>";
    for (int i = 0; i < XXmlDoc::kMaxDepth; ++i) ok += L"</n>";
    XXmlDoc fine;
    EXPECT_TRUE(fine.ParseText(ok.c_str()));

    // A million open tags, far past kMaxDepth, make the parse fail with kXmlErrGeneral.
    for (int i = 0; i < 1000000; ++i) deep += L"<n>";
    XXmlDoc doc;
    EXPECT_FALSE(doc.ParseText(deep.c_str()));
    EXPECT_EQ(doc.LastError().code, kXmlErrGeneral);
}

TEST(XmlDoc, EncodingFollowsMarkOrDeclaration) {
    const std::wstring e = L"\u00E9";  // é
    const struct { std::string bytes; std::wstring value; } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a v='\xC3\xA9'/>", e},
        {"<?xml version='1.0' encoding='UTF8'?><a v='\xC3\xA9'/>", e},
        {"\xEF\xBB\xBF<a v='\xC3\xA9'/>", e},
        // Any other spelling, or no declaration, is the ANSI code page (1252 here).
        {"<?xml version='1.0' encoding='Utf-8'?><a v='\xC3\xA9'/>", L"\u00C3\u00A9"},
        {"<a v='\xE9'/>", e},
    };
    // The expected values assume Windows-1252, where byte E9 is é and the pair C3 A9 reads as two
    // characters.
    ASSERT_EQ(::GetACP(), 1252u);
    for (const auto& c : cases) {
        XXmlDoc doc;
        ASSERT_TRUE(ParseBytes(doc, c.bytes)) << c.bytes;
        EXPECT_EQ(doc.attributes[0].value, c.value) << c.bytes;
    }
}

TEST(XmlDoc, Utf16InputOfAnyLength) {
    std::wstring text = L"<a v='\u00E9'/>";
    std::string bytes = "\xFF\xFE";
    // A UTF-16LE byte-order mark followed by the wide string's raw code units, two bytes each on
    // Windows.
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    XXmlDoc doc;
    ASSERT_TRUE(ParseBytes(doc, bytes));
    EXPECT_EQ(doc.attributes[0].value, L"\u00E9");
    // One extra trailing byte, half a UTF-16 unit, must not stop the parse.
    XXmlDoc odd;
    ASSERT_TRUE(ParseBytes(odd, bytes + " "));  // a half unit at the end
    EXPECT_EQ(odd.name, L"a");
}

TEST(XmlDoc, NodeAttributeHelpers) {
    XXmlNode n;
    // AddAttribute returns 0 on success and rejects only an exact-case duplicate, so "A" is
    // accepted beside "a".
    EXPECT_EQ(n.AddAttribute(L"a", L"1"), 0u);
    EXPECT_EQ(n.AddAttribute(L"a", L"2"), kXmlErrDuplicateAttribute);
    EXPECT_EQ(n.AddAttribute(L"A", L"3"), 0u);
    ASSERT_NE(n.FindAttribute(L"a"), nullptr);
    EXPECT_EQ(n.FindAttribute(L"a")->value, L"1");
    // A null name finds nothing.
    EXPECT_EQ(n.FindAttribute(nullptr), nullptr);
    n.children.push_back(std::make_unique<XXmlNode>());
    n.Clear();
    EXPECT_TRUE(n.attributes.empty());
    EXPECT_TRUE(n.children.empty());
}

}  // namespace
