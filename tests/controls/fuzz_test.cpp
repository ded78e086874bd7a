// A bounded fuzz run over the test skin's control elements: attributes
// dropped, duplicated, emptied or given huge and negative numbers, tags in
// the wrong case, missing and truncated images. Every load ends loaded or
// with a recorded error that has a text, and the same skin object then
// loads the good skin again.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "ControlsFixture.h"
#include "skin/XSkinError.h"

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
                                             L"notpng.png", L"strip30.png", L"truncated.png"};
    switch (random() % 5) {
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
    default: {  // an image name swapped for a bad file
        static const wchar_t* const kFiles[] = {L"missing.png", L"truncated.png", L"notpng.png", L"strip30.png"};
        if (name.find(L"Image") != std::wstring::npos)
            text.replace(at, length, name + L"=\"" + kFiles[random() % std::size(kFiles)] + L"\"");
        break;
    }
    }
    return text;
}

TEST(ControlsFuzz, EveryMutationLoadsOrRecordsAnError) {
    const std::wstring good = ReadTestSkin();
    ASSERT_FALSE(good.empty());
    ControlsHost host;
    {
        XBitmap b;
        const std::string png = StripPng(20, 10, 0);
        host.Write(L"truncated.png", png.substr(0, png.size() / 2));
    }
    ASSERT_TRUE(host.LoadXml(good)) << std::hex << host.Error().error.code;
    std::mt19937 random(20261212);
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        const std::wstring text = Mutate(good, random);
        host.skin->Unload(false);
        if (!host.LoadXml(text)) {
            ++failures;
            EXPECT_NE(host.Error().error.code, 0u) << skintest::Utf8(text);
            EXPECT_FALSE(GetSkinErrorText(host.Error()).empty()) << skintest::Utf8(text);
        }
        host.skin->Unload(false);
        ASSERT_TRUE(host.LoadXml(good)) << "after round " << round << ": " << std::hex << host.Error().error.code;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
