// Loading and looking up a language file of the size real ones reach
// (hundreds of keys per section, dozens of sections).
#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/XIniFile.h"
#include "foundation/XLangTable.h"
#include "bench/BenchUtil.h"

using bench::Now;

int main() {
    // The file has 40 sections of 600 keys, so 24,000 entries plus the GENERAL section; each timed
    // loop below divides by this product to give a per-lookup figure.
    constexpr int kSections = 40, kKeys = 600, kRounds = 20;
    // The text starts with the UTF-8 byte order mark, and its section and key names are in upper
    // case.
    std::string text = "\xEF\xBB\xBF[GENERAL]\nLANG_NAME=Bench\n";
    for (int s = 0; s < kSections; ++s) {
        text += "[SECTION_" + std::to_string(s) + "]\n";
        for (int k = 0; k < kKeys; ++k)
            text += "TEXT_KEY_" + std::to_string(k) + "=Some translated text number " + std::to_string(k) + "\n";
    }
    std::printf("language text: %zu bytes, %d sections x %d keys\n", text.size(), kSections, kKeys);

    double t0 = Now();
    for (int r = 0; r < kRounds; ++r) {
        XIniFile ini;
        ini.LoadMemory(text.data(), text.size());
    }
    // Each round builds and destroys a fresh XIniFile, so the average over 20 rounds includes
    // tearing down the parsed data as well as parsing.
    double load = (Now() - t0) / kRounds;
    std::printf("XIniFile::LoadMemory: %.2f ms per load\n", load * 1000);

    XIniFile ini;
    ini.LoadMemory(text.data(), text.size());
    // The key strings are built once, outside the timed loop, so that loop measures lookups rather
    // than string building; they are lower case while the file's keys are upper case.
    std::wstring keys[kKeys];
    for (int k = 0; k < kKeys; ++k) keys[k] = L"text_key_" + std::to_wstring(k);
    long found = 0;
    t0 = Now();
    for (int s = 0; s < kSections; ++s) {
        std::wstring sec = L"section_" + std::to_wstring(s);
        // The comparison yields 0 or 1, so found counts the lookups that hit, and the printed
        // count shows whether these differently cased lookups matched.
        for (int k = 0; k < kKeys; ++k) found += ini.FindValue(sec, keys[k]) != nullptr;
    }
    double find = Now() - t0;
    std::printf("XIniFile::FindValue: %.0f ns per lookup (%ld found)\n", find * 1e9 / (kSections * kKeys), found);

    XLangTable table;
    // The span is a view of text's bytes, not a copy, so text must outlive the load.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    t0 = Now();
    // The same bytes are passed as both the language and the fallback, with an empty third
    // argument.
    table.LoadFromMemory(bytes, bytes, {});
    std::printf("XLangTable::LoadFromMemory (language + fallback): %.2f ms\n", (Now() - t0) * 1000);
    // Pass 0 makes the first lookups of each key, and pass 1 repeats the identical 24,000 lookups,
    // so the two lines can be compared.
    for (int pass = 0; pass < 2; ++pass) {
        t0 = Now();
        for (int s = 0; s < kSections; ++s) {
            std::wstring sec = L"SECTION_" + std::to_wstring(s);
            for (int k = 0; k < kKeys; ++k) table.GetText(keys[k].c_str(), sec.c_str());
        }
        std::printf("XLangTable::GetText, %s: %.0f ns per lookup\n", pass ? "cached" : "first",
                    (Now() - t0) * 1e9 / (kSections * kKeys));
    }
    return 0;
}
