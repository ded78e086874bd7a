// A bounded fuzz run over the test skin's control elements on a real host
// window: attributes dropped, duplicated, emptied or given huge and negative
// numbers, tags in the wrong case, missing, truncated and damaged images and
// cursor files, deep nesting, fanned-out child skins and endless scripts.
// Every load ends loaded (then laid out at two sizes and painted) or with a
// recorded error that has a text, and the same skin object then loads the
// good skin again. NF_FUZZ_COUNT and NF_FUZZ_SEED run it longer
// (tools/fuzz_skin.sh).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "../skin/CursorFiles.h"
#include "../skin/FuzzRun.h"
#include "ControlsFixture.h"
#include "skin/SkinSeams.h"
#include "skin/values/XSkinError.h"

using namespace ctltest;

namespace {

std::wstring ReadTestSkin() {
    const std::string dir = NF_TEST_DATA_DIR;
    std::wstring path(dir.begin(), dir.end());
    path += L"\\Skin.xml";
    const std::vector<uint8_t> bytes = nftest::ReadFileBytes(path);
    const std::string utf8(bytes.begin(), bytes.end());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// The positions of every attribute (name="value") in the text.
std::vector<std::pair<size_t, size_t>> Attributes(const std::wstring& text) {
    std::vector<std::pair<size_t, size_t>> out;
    const std::wregex attribute(L"[A-Za-z0-9]+=\"[^\"]*\"");
    const size_t body = text.find(L"<Body>");
    for (auto it = std::wsregex_iterator(text.begin() + static_cast<ptrdiff_t>(body), text.end(), attribute);
         it != std::wsregex_iterator(); ++it)
        out.emplace_back(body + static_cast<size_t>(it->position()), static_cast<size_t>(it->length()));
    return out;
}

std::wstring Mutate(const std::wstring& good, std::mt19937& random) {
    std::wstring text = good;
    const auto attributes = Attributes(text);
    const auto [at, length] = attributes[random() % attributes.size()];
    const std::wstring attribute = text.substr(at, length);
    const size_t eq = attribute.find(L'=');
    const std::wstring name = attribute.substr(0, eq);
    static const wchar_t* const kValues[] = {L"", L"-1", L"-2147483648", L"2147483647", L"99999999999", L"0",
                                             L"-50", L"abc", L"true", L"#zzzzzz", L"1e9", L"missing.png",
                                             L"notpng.png", L"strip30.png", L"truncated.png", L"fuzz.cur",
                                             L"fuzz.svg", L"2000000000", L"20000pt", L"fit2child", L"IDC_HAND"};
    static const wchar_t* const kExtras[] = {
        L" TextDrawCount=\"2000000000\"", L" TextShadow=\"1 1 40 #000,1 1 40 #000,1 1 40 #000\"",
        L" FontSize=\"1e30\"", L" Cursor=\"fuzz.cur\"", L" HtmlText=\"1\" Text=\"[font size=20000pt]x[/font]\"",
        L" Image=\"fuzz.svg\"", L" Alpha=\"-7\"", L" Blur=\"99999\""};
    switch (random() % 9) {
    case 0:  // dropped
        text.erase(at, length);
        break;
    case 1:  // duplicated (an XML error)
        text.insert(at, attribute + L" ");
        break;
    case 2:  // another value
        text.replace(at, length, name + L"=\"" + kValues[random() % std::size(kValues)] + L"\"");
        break;
    case 3: {  // a tag in the wrong case
        const size_t tag = text.rfind(L'<', at);
        if (tag != std::wstring::npos && std::iswupper(text[tag + 1])) text[tag + 1] = std::towlower(text[tag + 1]);
        break;
    }
    case 5:  // an attribute of the engine's limits added
        text.insert(at, std::wstring(kExtras[random() % std::size(kExtras)]) + L" ");
        break;
    case 6: {  // deep nesting, across child skins too
        const size_t body = text.find(L"<Body>") + 6;
        const int depth = 1 + static_cast<int>(random() % 200);
        std::wstring open, close;
        for (int i = 0; i < depth; ++i) {
            open += i % 40 == 39 ? L"<Static Align=\"client\" Width=\"fit2child\">" : L"<Static Align=\"client\">";
            close += L"</Static>";
        }
        text.insert(body, open + L"<ChildSkin File=\"deep.xml\" Align=\"client\"/>" + close);
        break;
    }
    case 7:  // child skins that fan out
        text.insert(text.find(L"<Body>") + 6, L"<ChildSkin File=\"fan1.xml\" Align=\"client\"/>");
        break;
    case 8: {  // a script that never ends, or ends badly
        static const wchar_t* const kScripts[] = {L"for (;;) {}", L"int a = 1 / 0;", L"SetTimer(9, 1);",
                                                  L"void OnTimer(int id) { for (;;) {} } SetTimer(9, 1);",
                                                  L"Hide(close); Show(close); SetText(title, \"x\");"};
        text.insert(text.find(L"<XSkin>") + 7,
                    std::wstring(L"<?script ") + kScripts[random() % std::size(kScripts)] + L" ?>");
        break;
    }
    default: {  // an image name swapped for a bad file
        static const wchar_t* const kFiles[] = {L"missing.png", L"truncated.png", L"notpng.png", L"strip30.png",
                                                L"fuzz.svg"};
        if (name.find(L"Image") != std::wstring::npos)
            text.replace(at, length, name + L"=\"" + kFiles[random() % std::size(kFiles)] + L"\"");
        break;
    }
    }
    return text;
}

// Damaged copies of a cursor file and of an SVG image (the numbers of the
// drawing swapped for hostile ones, dashes among them).
std::string DamagedCursor(std::mt19937& random) {
    std::string bytes = random() % 2 ? skintest::CurFile() : skintest::AniFile();
    for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k) {
        const size_t at = random() % bytes.size();
        if (random() % 3 == 0) bytes.resize(at);
        else if (!bytes.empty()) bytes[at % bytes.size()] = static_cast<char>(random() % 2 ? 0 : random() % 256);
        if (bytes.empty()) break;
    }
    return bytes;
}

std::string DamagedSvg(std::mt19937& random) {
    static const char* const kNumbers[] = {"1e30", "-1e30", "0", "1000000", "0.00001", "NaN", "1,2,3", "99999"};
    std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40' viewBox='0 0 40 40'>"
        "<path d='M0 0 L40 40 L0 40 z' fill='#ff0000' stroke='#000' stroke-width='2' stroke-dasharray='3,1'/>"
        "<circle cx='20' cy='20' r='10' fill='none' stroke='#00f' stroke-width='1'/></svg>";
    for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
        std::vector<size_t> numbers;
        for (size_t i = 0; i < svg.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(svg[i])) && (i == 0 || !std::isalnum(static_cast<unsigned char>(svg[i - 1]))))
                numbers.push_back(i);
        const size_t at = numbers[random() % numbers.size()];
        const size_t end = svg.find_first_not_of("0123456789.", at);
        svg.replace(at, end - at, kNumbers[random() % std::size(kNumbers)]);
    }
    return svg;
}

TEST(ControlsFuzz, EveryMutationLoadsOrRecordsAnError) {
    fuzztest::FuzzRun run("controls", 200, 20261212);
    const std::wstring good = ReadTestSkin();
    ASSERT_FALSE(good.empty());
    ControlsHost host;
    ::ShowWindow(host.host, SW_SHOWNA);
    SkinSeamsOverride seams;
    seams->messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; };
    {
        const std::string png = StripPng(20, 10, 0);
        host.Write(L"truncated.png", png.substr(0, png.size() / 2));
        // A child skin 60 levels deep, and child skins three to a level.
        std::wstring deep;
        for (int i = 0; i < 60; ++i) deep = L"<Static Align=\"client\">" + deep + L"</Static>";
        host.Write(L"deep.xml", skintest::SkinXml(deep));
        for (int i = 1; i <= 7; ++i) {
            std::wstring body;
            if (i < 7)
                for (int k = 0; k < 3; ++k) body += L"<ChildSkin File=\"fan" + std::to_wstring(i + 1) + L".xml\"/>";
            host.Write(L"fan" + std::to_wstring(i) + L".xml", skintest::SkinXml(body + L"<Static/>"));
        }
    }
    ASSERT_TRUE(host.LoadXml(good)) << std::hex << host.Error().error.code;
    std::mt19937 random(run.seed);
    int failures = 0;
    for (int round = 0; round < run.count; ++round) {
        const std::wstring text = Mutate(good, random);
        host.Write(L"fuzz.cur", DamagedCursor(random));
        host.Write(L"fuzz.svg", DamagedSvg(random));
        const int width = 50 + static_cast<int>(random() % 700), height = 40 + static_cast<int>(random() % 500);
        host.skin->Unload(false);
        bool loaded = false;
        run.Input(round, [&] {
            loaded = host.LoadXml(text);
            if (!loaded) return;
            // Laid out and painted at two sizes.
            for (const SIZE size : {SIZE{width, height}, SIZE{12, 9}}) {
                ::SetWindowPos(host.host, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
                host.skin->Resize(size.cx, size.cy, true);
                host.skin->ProcessAlignQueue();
                host.skin->Invalidate(host.skin->Rect());
                host.skin->InvalidateControl();
                ::RedrawWindow(host.host, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            }
        });
        if (!loaded) {
            ++failures;
            EXPECT_NE(host.Error().error.code, 0u) << skintest::Utf8(text);
            EXPECT_FALSE(GetSkinErrorText(host.Error()).empty()) << skintest::Utf8(text);
        }
        host.skin->Unload(false);
        ::SetWindowPos(host.host, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        ASSERT_TRUE(host.LoadXml(good)) << "after round " << round << ": " << std::hex << host.Error().error.code;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
