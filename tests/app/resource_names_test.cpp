// The shipped resource.h names every id the resource script uses, and the
// shipped English language file names only known ids.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "AppTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

// The file's bytes go into the string unchanged, with no text decoding, so the regexes below match
// on raw bytes.
std::string ReadText(const std::wstring& path) {
    const std::vector<uint8_t> bytes = nftest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Names of "#define NAME value" lines, as the language table reads them.
std::set<std::string> DefinedNames(const std::string& header) {
    std::set<std::string> names;
    // Leading blanks are allowed, the name must start with a letter, and some non-blank value must
    // follow it, so a bare "#define GUARD" with no value adds no name.
    std::regex define(R"(^\s*#define\s+([A-Za-z][A-Za-z0-9_]*)\s+\S+)");
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, define)) names.insert(m[1]);
    }
    return names;
}

// Symbolic ids used by a resource script.
std::set<std::string> UsedIds(const std::string& script) {
    std::set<std::string> ids;
    // Only these five prefixes count, and only upper-case letters, digits and underscores may
    // follow the underscore; word boundaries keep longer identifiers from matching inside, and the
    // set folds repeated uses into one entry.
    std::regex id(R"(\b(?:IDD|IDC|IDR|CMD|IDS)_[A-Z0-9_]+\b)");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), id); it != std::sregex_iterator(); ++it)
        ids.insert(it->str());
    return ids;
}

}  // namespace

TEST(ResourceNames, EveryIdOfTheResourceScriptIsNamedInTheShippedResourceHeader) {
    const std::set<std::string> names = DefinedNames(ReadText(apptest::ProgramFolder() + L"resource.h"));
    ASSERT_FALSE(names.empty());
    // A spot check that the shipped header also holds the names that the capture dialogs' script
    // uses, not only the main script's.
    EXPECT_TRUE(names.count("CMD_SETSIZE_FRAME"));  // from the capture dialogs' header
    for (const wchar_t* rc : {L"app/res/Nimbrafocus.rc", L"capture/CaptureDialogs.rc"}) {
        const std::string script = ReadText(apptest::SourcePath(rc));
        ASSERT_FALSE(script.empty());
        for (const std::string& id : UsedIds(script)) EXPECT_TRUE(names.count(id)) << id << " of " << script.size();
    }
}

TEST(ResourceNames, EveryDialogAndMenuSectionOfTheEnglishFileNamesAKnownId) {
    std::set<std::string> names = DefinedNames(ReadText(apptest::ProgramFolder() + L"resource.h"));
    names.insert("IDOK");
    names.insert("IDCANCEL");
    const std::set<std::string> general = {"GENERAL", "TEXT", "MENU", "CMD", "DIALOG", "SKIN"};
    std::istringstream lines(ReadText(apptest::ProgramFolder() + L"langs\\English.lang"));
    std::string section;
    int sections = 0;
    for (std::string line; std::getline(lines, line);) {
        // Drops the carriage return of a CRLF line, so section names and keys compare equal to the
        // header's names.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Takes the text between '[' and the first ']'; when a line has no ']', find gives
            // npos and the rest of the line becomes the name.
            section = line.substr(1, line.find(']') - 1);
            if (!general.count(section)) {
                ++sections;
                EXPECT_TRUE(names.count(section)) << "section " << section;
            }
            continue;
        }
        const std::string key = line.substr(0, line.find('='));
        // Keys are ids only in MENU and in the per-dialog sections; the keys of the other general
        // sections are free names and are not checked.
        if (section == "MENU" || !general.count(section)) {
            EXPECT_TRUE(names.count(key)) << section << ": " << key;
        }
    }
    // At least one id section must have been seen, so the loop cannot pass on a file it failed to
    // read or parse.
    EXPECT_GT(sections, 0);
}
