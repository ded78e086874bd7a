// 1,000 skin files with one to three mutations each (dropped, doubled and swapped attributes and tags, huge
// numbers, deep nesting, self-including child skins) load on a hidden host:
// each ends loaded or with a recorded error that has a text, never a crash
// or a hang, and the same skin object then loads the good skin again. The
// same skin packed as a stored zip is damaged byte by byte and field by
// field and loaded from the zip. NF_FUZZ_COUNT and NF_FUZZ_SEED run both
// longer (tools/fuzz_skin.sh).
#include <gtest/gtest.h>

#include <random>

#include "FuzzRun.h"
#include "SkinHostFixture.h"
#include "SkinZipWriter.h"

using namespace skintest;

namespace {

const wchar_t kGood[] =
    L"<XSkin><Head><WindowSize Width=\"200\" Height=\"150\"/><Style TooltipStyle=\"hide\"/>"
    L"<DefaultFont FontFace=\"Arial\" FontSize=\"9\"/></Head><Body>"
    L"<Static Name=\"back\" Align=\"client\" StubColor=\"#203040\" Padding=\"2,2,2,2\">"
    L"<Static Name=\"title\" Align=\"top\" Height=\"24\" Text=\"Title\" TextFormat=\"center\" TextDrawCount=\"2\""
    L" TextShadow=\"1 1 2 #000000\" FontSize=\"12\"/>"
    L"<Button Name=\"ok\" ID=\"IDOK\" Command=\"IDOK\" Align=\"right\" Width=\"80\" Tooltip=\"Go\\nnow\"/>"
    L"<CheckBox Name=\"opt\" Align=\"left\" Width=\"50%\" Alpha=\"128\" Blur=\"2\"/>"
    L"<Static Name=\"list\" Align=\"client\"><Data Item=\"a\"/><Static Align=\"fixed\" Left=\"3\" Top=\"4\""
    L" Width=\"10\" Height=\"fit2text\" Text=\"x\"/></Static>"
    L"<ChildSkin File=\"Child.xml\" ID=\"IDC_CHILD\" Align=\"bottom\" Height=\"30\"/>"
    L"</Static></Body></XSkin>";

const wchar_t kChild[] =
    L"<XSkin><Head/><Body><Static Name=\"inner\" Align=\"client\" BorderColor=\"#ff0000\"/></Body></XSkin>";

std::wstring Mutate(std::wstring xml, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    // Positions of attribute values ("=\"") and of tag starts.
    std::vector<size_t> values, tags;
    for (size_t i = 0; i + 1 < xml.size(); ++i) {
        if (xml[i] == L'=' && xml[i + 1] == L'"') values.push_back(i);
        if (xml[i] == L'<' && xml[i + 1] != L'/') tags.push_back(i);
    }
    static const wchar_t* const kNumbers[] = {L"99999999999", L"-2147483649", L"1e30", L"-1", L"0", L"50%",
                                              L"fit2child", L"NaN", L"", L"#zzzzzz", L"3000000000",
                                              L"2000000000", L"20000", L"1 1 30 #000, 2 2 30 #fff @, 1 1 1 red"};
    static const wchar_t* const kTags[] = {L"Static", L"Button", L"CheckBox", L"Data", L"ChildSkin", L"static",
                                           L"Unknown", L"Head", L"Body", L"XSkin"};
    switch (rng() % 8) {
    case 0: {  // drop an attribute
        if (values.empty()) break;
        size_t eq = values[pick(values.size())];
        size_t start = xml.rfind(L' ', eq);
        size_t end = xml.find(L'"', eq + 2);
        if (start != std::wstring::npos && end != std::wstring::npos) xml.erase(start, end + 1 - start);
        break;
    }
    case 1: {  // double an attribute
        if (values.empty()) break;
        size_t eq = values[pick(values.size())];
        size_t start = xml.rfind(L' ', eq);
        size_t end = xml.find(L'"', eq + 2);
        if (start != std::wstring::npos && end != std::wstring::npos)
            xml.insert(end + 1, xml.substr(start, end + 1 - start));
        break;
    }
    case 2: {  // a hostile value
        if (values.empty()) break;
        size_t eq = values[pick(values.size())];
        size_t end = xml.find(L'"', eq + 2);
        if (end != std::wstring::npos) xml.replace(eq + 2, end - eq - 2, kNumbers[pick(std::size(kNumbers))]);
        break;
    }
    case 3: {  // another tag name
        if (tags.empty()) break;
        size_t at = tags[pick(tags.size())] + 1;
        size_t end = xml.find_first_of(L" />", at);
        if (end != std::wstring::npos) xml.replace(at, end - at, kTags[pick(std::size(kTags))]);
        break;
    }
    case 4: {  // deep nesting
        const size_t body = xml.find(L"<Body>");
        if (body == std::wstring::npos) break;
        const int depth = 1 + static_cast<int>(rng() % 300);
        std::wstring open, close;
        for (int i = 0; i < depth; ++i) {
            open += L"<Static Align=\"client\" Width=\"fit2child\">";
            close += L"</Static>";
        }
        xml.insert(body + 6, open + L"<Static/>" + close);
        break;
    }
    case 5: {  // a child skin including itself or its parent
        const size_t body = xml.find(L"<Body>");
        if (body != std::wstring::npos)
            xml.insert(body + 6, rng() % 2 ? L"<ChildSkin File=\"Skin.xml\"/>" : L"<ChildSkin File=\"child.XML\"/>");
        break;
    }
    case 6: {  // cut a piece
        const size_t at = pick(xml.size());
        xml.erase(at, std::min<size_t>(xml.size() - at, 1 + rng() % 12));
        break;
    }
    default: {  // a stray character
        static const wchar_t kChars[] = L"<>\"&/= \n\x01\xFFFF";
        xml.insert(pick(xml.size()), 1, kChars[pick(std::size(kChars) - 1)]);
        break;
    }
    }
    return xml;
}

TEST(SkinFuzz, MutatedSkinsLoadOrFailWithARecord) {
    fuzztest::FuzzRun run("skin files", 1000, 20261212);
    SkinHost h;
    h.Write(L"Child.xml", kChild);
    std::mt19937 rng(run.seed);
    int loaded = 0;
    bool brokeChild = false;
    for (int i = 0; i < run.count; ++i) {
        std::wstring xml = kGood;
        const int rounds = 1 + static_cast<int>(rng() % 3);
        for (int r = 0; r < rounds; ++r) xml = Mutate(xml, rng);
        // Now and then the child skin is broken instead.
        const bool childBroken = rng() % 8 == 0;
        if (childBroken || brokeChild) h.Write(L"Child.xml", childBroken ? Mutate(kChild, rng) : std::wstring(kChild));
        brokeChild = childBroken;
        h.skin->Unload(false);
        bool ok = false;
        run.Input(i, [&] {
            ok = h.LoadXml(xml);
            if (!ok) return;
            h.skin->Invalidate(h.skin->Rect());
            h.skin->InvalidateControl();
        });
        if (ok) {
            ++loaded;
        } else {
            ASSERT_NE(h.Error().error.code, 0u) << i;
            ASSERT_FALSE(GetSkinErrorText(h.Error()).empty()) << i;
        }
    }
    EXPECT_GT(loaded, 0);
    h.Write(L"Child.xml", kChild);
    h.skin->Unload(false);
    ASSERT_TRUE(h.LoadXml(kGood));
    EXPECT_NE(h.Stub(L"ok"), nullptr);
    EXPECT_EQ(CountSkinMessageWindows(), 2);  // the skin and its child skin
}

// The good skin and its child packed as a stored zip, with its offsets.
ZipImage GoodZip() {
    return BuildZip({{"Skin.xml", Utf8(kGood)}, {"Child.xml", Utf8(kChild)}, {"Images/", "", 0, 0, 0x10}});
}

std::string DamageZip(const ZipImage& zip, std::mt19937& rng) {
    std::string bytes = zip.bytes;
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    // Header fields that hold sizes, counts and offsets.
    std::vector<size_t> fields;
    for (size_t at : zip.local)
        for (size_t f : {4u, 6u, 8u, 14u, 18u, 22u, 26u, 28u}) fields.push_back(at + f);
    for (size_t at : zip.central)
        for (size_t f : {8u, 10u, 16u, 20u, 24u, 28u, 30u, 32u, 38u, 42u}) fields.push_back(at + f);
    for (size_t f : {4u, 6u, 8u, 10u, 12u, 16u, 20u}) fields.push_back(zip.end + f);
    static const uint32_t kValues[] = {0, 1, 0xFFFF, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 22, 46, 0x10000};
    const int rounds = 1 + static_cast<int>(rng() % 3);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 4) {
        case 0: {  // a field set to a hostile value
            const size_t at = fields[pick(fields.size())];
            const uint32_t v = kValues[pick(std::size(kValues))];
            if (at + 4 <= bytes.size() && rng() % 2) Put32(bytes, at, v);
            else if (at + 2 <= bytes.size()) Put16(bytes, at, static_cast<uint16_t>(v));
            break;
        }
        case 1:  // flipped bytes
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0 && !bytes.empty(); --k)
                bytes[pick(bytes.size())] ^= static_cast<char>(1 + rng() % 255);
            break;
        case 2:  // cut short
            bytes.resize(pick(bytes.size()));
            break;
        default:  // bytes inserted in the middle
            bytes.insert(pick(bytes.size()), std::string(1 + rng() % 40, static_cast<char>(rng() % 256)));
            break;
        }
    }
    return bytes;
}

TEST(SkinFuzz, DamagedSkinZipsLoadOrFailWithARecord) {
    fuzztest::FuzzRun run("skin zip", 500, 20261213);
    SkinHost h;
    const ZipImage good = GoodZip();
    const std::wstring path = h.dir.file(L"Skin.zip");
    auto load = [&](const std::string& bytes) {
        h.skin->Unload(false);
        nftest::WriteFileBytes(path, bytes);
        RegisterStubTags(*h.skin);
        if (!h.skin->LoadFromFileMan(::GetModuleHandleW(nullptr), h.host, path.c_str(), L"Skin.xml", L"", h.params))
            return false;
        h.skin->Resize(200, 150, true);
        h.skin->Invalidate(h.skin->Rect());
        h.skin->InvalidateControl();
        return true;
    };
    ASSERT_TRUE(load(good.bytes)) << std::hex << h.Error().error.code;
    std::mt19937 rng(run.seed);
    int failed = 0;
    for (int i = 0; i < run.count; ++i) {
        const std::string bytes = DamageZip(good, rng);
        bool ok = false;
        run.Input(i, [&] { ok = load(bytes); });
        if (!ok) {
            ++failed;
            ASSERT_NE(h.Error().error.code, 0u) << i;
            ASSERT_FALSE(GetSkinErrorText(h.Error()).empty()) << i;
        }
    }
    EXPECT_GT(failed, 0);
    ASSERT_TRUE(load(good.bytes));
    EXPECT_NE(h.Stub(L"ok"), nullptr);
}

}  // namespace
