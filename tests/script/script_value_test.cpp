// Values and scopes on their own: conversions, copies and lookups that the
// interpreter and the skin host rely on.
#include <gtest/gtest.h>

#include <limits>

#include "script/XCode.h"
#include "script/XScriptDeclValue.h"
#include "script/XScriptError.h"
#include "script/XScriptScope.h"
#include "script/XScriptStruct.h"
#include "script/XScriptValue.h"

namespace {

// Shorthands that build a value of one kind, so each expectation reads as source kind to
// destination kind.
XScriptValue Int(int32_t v) { XScriptValue x; x.SetInt(v); return x; }
XScriptValue Dbl(double v) { XScriptValue x; x.SetDouble(v); return x; }
XScriptValue Str(const wchar_t* s) { XScriptValue x; x.SetString(s); return x; }

// Builds a bare variable declaration; the struct type matters only for XKIND_STRUCT, and the
// caller owns the result until it is moved into a struct's member list.
std::unique_ptr<XCodeVarDecl> Decl(const wchar_t* name, int32_t kind, XCodeStructDefPtr type = nullptr) {
    auto d = std::make_unique<XCodeVarDecl>(nullptr);
    d->name = name;
    d->valueKind = kind;
    d->structType = std::move(type);
    return d;
}

// struct P { int x; int y; }
XCodeStructDefPtr PointType(const wchar_t* name = L"P") {
    // The name is the struct's type identity, so two PointType results with different names are
    // incompatible even though their members match.
    auto t = std::make_shared<XCodeStructDef>();
    t->name = name;
    t->members.push_back(Decl(L"x", XKIND_INT));
    t->members.push_back(Decl(L"y", XKIND_INT));
    return t;
}

TEST(ScriptValue, AssignConvertsOrFailsUnchanged) {
    XScriptValue s = Str(L"old");
    EXPECT_TRUE(XScriptValue::Assign(s, Int(42)));
    EXPECT_EQ(L"42", s.ToString());

    XScriptValue i = Int(7);
    // Double to int truncates toward zero, so 2.9 gives 2 and -2.9 gives -2 rather than -3.
    EXPECT_TRUE(XScriptValue::Assign(i, Dbl(2.9)));
    EXPECT_EQ(2, i.Int());
    EXPECT_TRUE(XScriptValue::Assign(i, Dbl(-2.9)));
    EXPECT_EQ(-2, i.Int());
    // NaN has no integer value; it lands on INT32_MIN, and Assign still reports success.
    EXPECT_TRUE(XScriptValue::Assign(i, Dbl(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(INT32_MIN, i.Int());

    i.SetInt(5);
    // Text is not parsed as a number: "9" into an int fails and the destination keeps 5.
    EXPECT_FALSE(XScriptValue::Assign(i, Str(L"9")));
    EXPECT_EQ(5, i.Int());

    XScriptValue st;
    st.SetStruct(XScriptStruct::Create(PointType()));
    // A struct accepts no scalar; after the failed Assign its members are still zero, as Describe
    // shows.
    EXPECT_FALSE(XScriptValue::Assign(st, Int(1)));
    EXPECT_EQ(L"struct{0,0}", st.Describe());

    // A reference is not a destination; as a source it is followed.
    XScriptValue target = Int(3), ref;
    // ref holds target's address, so target must outlive every use of ref below.
    ref.SetRef(&target);
    EXPECT_FALSE(XScriptValue::Assign(ref, Int(1)));
    XScriptValue d = Dbl(0);
    // Reading through ref yields target's int 3, which the double destination receives as 3.0.
    EXPECT_TRUE(XScriptValue::Assign(d, ref));
    EXPECT_EQ(3.0, d.Double());
}

TEST(ScriptValue, CopyAndDescribe) {
    XScriptValue pooledText;
    pooledText.SetConstString(L"abc");
    EXPECT_EQ(L"\"abc\"", pooledText.Describe());
    EXPECT_EQ(L"abc", pooledText.ToString());
    // ToString gives text only for string values; an int yields an empty string, not its digits.
    EXPECT_EQ(L"", Int(5).ToString());
    EXPECT_EQ(L"Undef", XScriptValue().Describe());

    auto intArray = Decl(L"a", XKIND_INT);
    XScriptValue arr;
    // A count of 3 turns the int declaration into a three-element array, and each element records
    // its own position in index.
    ASSERT_TRUE(XCodeVarDeclMakeValue(*intArray, 3, nullptr, arr));
    EXPECT_EQ(L"array - size=3", arr.Describe());
    EXPECT_EQ(2, arr.Array()->elements[2].index);
    XScriptValue copy;
    // Copy does not duplicate an array: the destination is left undefined.
    XScriptValue::Copy(copy, arr);
    EXPECT_EQ(XSV_UNDEF, copy.kind);
    XScriptValue other;
    ASSERT_TRUE(XCodeVarDeclMakeValue(*intArray, 3, nullptr, other));
    other.Array()->elements[0].SetInt(9);
    // Assign between two int arrays of the same size reports success while arr's first element
    // stays 0 rather than taking other's 9.
    EXPECT_TRUE(XScriptValue::Assign(arr, other));
    EXPECT_EQ(0, arr.Array()->elements[0].Int());

    XScriptValue p;
    p.SetStruct(XScriptStruct::Create(PointType()));
    ASSERT_TRUE(p.SetStructInts({1, 2}));
    EXPECT_EQ(L"struct{1,2}", p.Describe());
    EXPECT_EQ(L"(P)", p.TypeCode());
    XScriptValue pc;
    XScriptValue::Copy(pc, p);
    p.Struct()->members[0].SetInt(5);
    EXPECT_EQ(L"struct{1,2}", pc.Describe());   // a copy has its own members
    // More integers than members stop at the end of the struct.
    EXPECT_FALSE(p.SetStructInts({1, 2, 3}));
    // An empty list changes nothing and succeeds; a value that holds no struct rejects any list.
    EXPECT_TRUE(p.SetStructInts({}));
    EXPECT_FALSE(Int(1).SetStructInts({1}));
}

// Q has the same members as P yet cannot be assigned to it, while another P instance has its
// members copied over.
TEST(ScriptValue, StructAssignNeedsSameTypeName) {
    XScriptValue a, b;
    a.SetStruct(XScriptStruct::Create(PointType(L"P")));
    b.SetStruct(XScriptStruct::Create(PointType(L"Q")));
    b.SetStructInts({3, 4});
    EXPECT_FALSE(XScriptValue::Assign(a, b));
    XScriptValue c;
    c.SetStruct(XScriptStruct::Create(PointType(L"P")));
    c.SetStructInts({3, 4});
    EXPECT_TRUE(XScriptValue::Assign(a, c));
    EXPECT_EQ(L"struct{3,4}", a.Describe());
}

TEST(ScriptValue, StructArrayElementsHaveInstances) {
    auto decl = Decl(L"ps", XKIND_STRUCT, PointType());
    XScriptValue arr;
    ASSERT_TRUE(XCodeVarDeclMakeValue(*decl, 4, nullptr, arr));
    for (int i = 0; i < 4; ++i) {
        // Each element of a struct array holds its own P instance rather than an empty slot.
        ASSERT_NE(nullptr, arr.Array()->elements[i].Struct());
        EXPECT_EQ(L"(P)", arr.Array()->elements[i].TypeCode());
    }
    // For the two-member P declaration the count is 3, unaffected by the array length 4 used
    // above.
    EXPECT_EQ(3, XCodeVarDeclValueCount(*decl));
}

TEST(ScriptScope, DeclareFindAndRedefine) {
    XScriptScope global(nullptr);
    auto a = Decl(L"a", XKIND_INT);
    auto b = Decl(L"b", XKIND_STRING);
    ASSERT_TRUE(global.Declare(*a, 0, nullptr));
    ASSERT_TRUE(global.Declare(*b, 0, nullptr));
    EXPECT_FALSE(global.Declare(*a, 0, nullptr));
    EXPECT_EQ(XSERR_VARIABLE_REDEFINITION, global.errorCode);

    EXPECT_EQ(nullptr, global.FindVar(L"x"));
    EXPECT_EQ(XSERR_UNDECLARED_ID, global.errorCode);
    // The message names the missing identifier and the number of variables the scope holds, here a
    // and b.
    EXPECT_EQ(L"Err@FindVar:x, varsMapCnt:2", global.message);
    EXPECT_EQ(nullptr, global.FindVar(nullptr));
    EXPECT_EQ(XSERR_INTERNAL, global.errorCode);

    // SetInt creates n on first use; a second SetInt for an existing name fails and the stored 1
    // remains.
    EXPECT_TRUE(global.SetInt(L"n", 1));
    EXPECT_FALSE(global.SetInt(L"n", 2));
    EXPECT_EQ(1, global.FindVar(L"n")->Int());

    // A nested scope hides the outer name and sees the rest.
    XScriptScope* inner = XScriptScope::CreateChild(global);
    EXPECT_EQ(1, inner->Depth());
    ASSERT_TRUE(inner->Declare(*a, 0, nullptr));
    EXPECT_NE(global.FindVar(L"a"), inner->FindVar(L"a"));
    EXPECT_EQ(global.FindVar(L"b"), inner->FindVar(L"b"));
    // A new child replaces the previous one.
    XScriptScope* next = XScriptScope::CreateChild(global);
    EXPECT_EQ(next, global.Child());
    // The chain lookup returns null for a name declared nowhere.
    EXPECT_EQ(nullptr, next->FindVarInChain(L"zz"));
}

}  // namespace
