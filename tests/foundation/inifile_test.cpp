/*
 * Exercises XIniFile through its public calls. Text is parsed with LoadMemory or LoadFile and read
 * back with GetString, GetInt, GetBool, TryGetString and FindValue, so each test pins one parsing
 * or lookup rule. LoadMemory adds to whatever is already loaded, while LoadFile replaces it, which
 * is why some tests load into the same object more than once. GuardedBytes places a buffer right
 * before an unreadable page, so reading past the stated size crashes the test instead of passing
 * unnoticed.
 */
#include "foundation/XIniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

// Wraps LoadMemory in a non-fatal check, so a failed parse is reported but the test goes on. The
// byte count is passed explicitly, so the text needs no terminating zero. Returns the same object
// so a caller can keep using it.
XIniFile& Load(XIniFile& ini, const std::string& utf8) {
    EXPECT_TRUE(ini.LoadMemory(utf8.data(), utf8.size()));
    return ini;
}

// Bytes placed so that the byte after the last one lies on a no-access page:
// any read past the given count faults.
class GuardedBytes {
public:
    // Worked example with 4096-byte pages and 16 bytes: pages = (16 + 4095) / 4096 + 1 = 2, the
    // second page becomes no-access, and data_ = base_ + 4096 - 16, so the last copied byte sits
    // at base_ + 4095. With zero bytes one page is allocated and data_ points straight at the
    // no-access page.
    explicit GuardedBytes(const std::string& bytes) {
        SYSTEM_INFO si;
        ::GetSystemInfo(&si);
        page_ = si.dwPageSize;
        // One page more than the bytes need, so there is always a whole page left to protect.
        size_t pages = (bytes.size() + page_ - 1) / page_ + 1;
        base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, pages * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        ::VirtualProtect(base_ + (pages - 1) * page_, page_, PAGE_NOACCESS, &old);
        // Right-aligns the copy against the protected page instead of starting at base_; that
        // alignment is what makes an over-read fault at once.
        data_ = base_ + (pages - 1) * page_ - bytes.size();
        memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    // Releasing with size 0 and MEM_RELEASE frees the whole reservation made in the constructor.
    ~GuardedBytes() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    size_t page_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

TEST(IniFile, ValuesAreTrimmedAndLoseOneMatchingPairOfQuotes) {
    XIniFile ini;
    Load(ini,
         "[s]\n"
         "plain =   hello world  \r\n"
         "dq=\"quoted\"\n"
         "mixed=\"begins double, ends single'\n"
         "empty=\"\"\n"
         "lone=\"\n"
         "inner=\"a\" and \"b\"\n"
         "note=value ; a note\n"
         "sq='single'\n");
    // The expected values show the rules: surrounding blanks are trimmed, and quotes come off only
    // when the first and last characters are the same quote. A lone quote stays, and a ';' inside
    // a value is not a comment.
    const struct { const wchar_t* key; const wchar_t* value; } cases[] = {
        {L"plain", L"hello world"},
        {L"dq", L"quoted"},
        {L"mixed", L"\"begins double, ends single'"},
        {L"empty", L""},
        {L"lone", L"\""},
        {L"inner", L"a\" and \"b"},
        {L"note", L"value ; a note"},
        {L"sq", L"single"},
    };
    // Streaming the key makes a failing case name itself.
    for (const auto& c : cases) EXPECT_EQ(ini.GetString(L"s", c.key), c.value) << c.key;
}

TEST(IniFile, LineRulesAndCaseInsensitiveNames) {
    XIniFile ini;
    // Lines before the first header and after an empty "[]" header have no section and are
    // expected to vanish. A second header differing only in case reopens the same section.
    Load(ini,
         "orphan=dropped before any section\n"
         "[General]\n"
         "Key=1\n"
         "; key=comment\n"
         "=no key\n"
         "just words ; cut here\n"
         "[GENERAL]\n"
         "other=2\n"
         "[]\n"
         "lost=3\n"
         "[ spaced ]\n"
         "x=4\n");
    ASSERT_EQ(ini.Sections().size(), 2u);  // "General" (twice) and "spaced"
    EXPECT_EQ(ini.GetString(L"general", L"KEY"), L"1");
    EXPECT_EQ(ini.GetString(L"General", L"other"), L"2");
    EXPECT_EQ(ini.GetString(L"spaced", L"x"), L"4");
    // A line starting with ';' is a comment and must not become a key spelled with the semicolon.
    EXPECT_EQ(ini.FindValue(L"general", L"; key"), nullptr);
    EXPECT_EQ(ini.FindValue(L"general", L"orphan"), nullptr);
    EXPECT_EQ(ini.FindValue(L"general", L"lost"), nullptr);
    // An "other" line is a key with an empty value, cut before its ";".
    const XIniEntry* words = ini.FindValue(L"GENERAL", L"just words");
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->kind, kIniLineOther);
    EXPECT_EQ(words->value, L"");
    EXPECT_EQ(ini.Sections()[0]->Entries().size(), 3u);  // Key, just words, other
}

TEST(IniFile, MissingNamesGiveTheDocumentedFallbacks) {
    XIniFile ini;
    Load(ini, "[s]\nn=7\n");
    // GetString falls back to an empty string, or to the third argument when one is given. Null
    // names are accepted and give the same empty fallback.
    EXPECT_EQ(ini.GetString(L"s", L"missing"), L"");
    EXPECT_EQ(ini.GetString(L"nosection", L"n", L"dflt"), L"dflt");
    EXPECT_EQ(ini.GetString(nullptr, nullptr), L"");
    EXPECT_EQ(ini.GetInt(L"s", L"missing"), 0);
    // The stale text checks that a failed TryGetString still clears its output.
    std::wstring out = L"stale";
    EXPECT_FALSE(ini.TryGetString(L"s", L"missing", &out));
    EXPECT_EQ(out, L"");
    EXPECT_TRUE(ini.TryGetString(L"S", L"N", &out));
    EXPECT_EQ(out, L"7");
}

TEST(IniFile, GetIntReadsLikeStrtolAndGetBoolLooksInSetting) {
    XIniFile ini;
    Load(ini,
         "[n]\na= -42x\nb=99999999999\nc=-99999999999\nd=abc\ne=+17\n"
         "[SETTING]\nmonitoring_skin=1\nis_beta=0\n");
    // Parsing stops at the first non-digit, giving -42 from " -42x". Out-of-range values clamp to
    // INT_MAX and INT_MIN, text without digits yields 0, and a leading '+' is accepted.
    EXPECT_EQ(ini.GetInt(L"n", L"a"), -42);
    EXPECT_EQ(ini.GetInt(L"n", L"b"), 2147483647);
    EXPECT_EQ(ini.GetInt(L"n", L"c"), -2147483647 - 1);
    EXPECT_EQ(ini.GetInt(L"n", L"d"), 0);
    EXPECT_EQ(ini.GetInt(L"n", L"e"), 17);
    // GetBool takes only a key name. The test expects it to search the SETTING section regardless
    // of case; a miss returns false and resets the output to false.
    bool v = false;
    EXPECT_TRUE(ini.GetBool(L"monitoring_skin", &v));
    EXPECT_TRUE(v);
    EXPECT_TRUE(ini.GetBool(L"IS_BETA", &v));
    EXPECT_FALSE(v);
    v = true;
    EXPECT_FALSE(ini.GetBool(L"missing", &v));
    EXPECT_FALSE(v);
    EXPECT_FALSE(ini.GetBool(L"a", &v));  // only section "setting" counts
}

TEST(IniFile, LargeSectionsAndDocumentsSwitchToIndexesWithTheSameAnswers) {
    std::string text;
    // 25 sections of 40 keys each; at this size the test expects section entries to be indexed.
    for (int s = 0; s < 25; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < 40; ++k)
            text += "Key_" + std::to_string(k) + "=v" + std::to_string(s) + "_" + std::to_string(k) + "\n";
    }
    XIniFile ini;
    Load(ini, text);
    ASSERT_EQ(ini.Sections().size(), 25u);
    EXPECT_TRUE(ini.Sections()[3]->HasIndex());
    // Samples sections 0, 6, 12, 18 and 24 and keys 0 to 35 in steps of 7, with names in the
    // opposite case, so the indexed path must fold case too.
    for (int s = 0; s < 25; s += 6)
        for (int k = 0; k < 40; k += 7) {
            std::wstring sec = L"SECTION" + std::to_wstring(s), key = L"key_" + std::to_wstring(k);
            EXPECT_EQ(ini.GetString(sec.c_str(), key.c_str()), L"v" + std::to_wstring(s) + L"_" + std::to_wstring(k));
        }
    // Keys run from 0 to 39, so key_40 must miss.
    EXPECT_EQ(ini.FindValue(L"section1", L"key_40"), nullptr);
    // Sections and keys added after the indexes exist are found through them.
    Load(ini, "[section2]\nlate=yes\n[Brand New]\nk=n\n");
    EXPECT_EQ(ini.GetString(L"SECTION2", L"LATE"), L"yes");
    EXPECT_EQ(ini.GetString(L"brand new", L"K"), L"n");
    // section2 merges into the existing section and only "Brand New" adds one, so 25 becomes 26.
    EXPECT_EQ(ini.Sections().size(), 26u);
}

TEST(IniFile, DuplicateKeyAnswersFirstUntilIndexedThenLast) {
    std::string small = "[s]\ndup=first\ndup=second\n";
    XIniFile a;
    Load(a, small);
    // With few entries, the first of two equal keys answers.
    EXPECT_EQ(a.GetString(L"s", L"dup"), L"first");

    std::string big = small;
    // Two dup lines plus 29 filler keys; at that size the test expects the later duplicate to win.
    for (int i = 0; i < 29; ++i) big += std::to_string(i) + "k=x\n";  // 31 entries
    XIniFile b;
    Load(b, big);
    EXPECT_EQ(b.GetString(L"s", L"dup"), L"second");
}

TEST(IniFile, EncodingsDecodeAlike) {
    const std::wstring expected = L"Gr\u00FC\u00DFe \uD55C";
    // UTF-8 without and with a byte-order mark.
    XIniFile u8;
    // The literal is split so the hex escape ends before 'e', which would otherwise be read as
    // another hex digit.
    Load(u8, "[t]\nk=Gr\xC3\xBC\xC3\x9F" "e \xED\x95\x9C\n");
    EXPECT_EQ(u8.GetString(L"t", L"k"), expected);
    XIniFile bom;
    Load(bom, "\xEF\xBB\xBF[t]\nk=Gr\xC3\xBC\xC3\x9F" "e \xED\x95\x9C\n");
    EXPECT_EQ(bom.GetString(L"t", L"k"), expected);
    // UTF-16LE with FF FE, from an odd address.
    std::wstring wide = L"[t]\r\nk=" + expected + L"\r\n";
    // The leading 'x' exists only so that passing data + 1 hands the parser an odd address.
    // wide.size() * 2 relies on wchar_t being 2 bytes on Windows.
    std::string bytes = "x\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    XIniFile u16;
    EXPECT_TRUE(u16.LoadMemory(bytes.data() + 1, bytes.size() - 1));
    EXPECT_EQ(u16.GetString(L"t", L"k"), expected);
    // Another code page for bytes without a mark.
    XIniFile cp(1252);
    Load(cp, "[t]\nk=caf\xE9\n");
    EXPECT_EQ(cp.GetString(L"t", L"k"), L"caf\u00E9");
}

TEST(IniFile, LoadMemoryStaysWithinTheGivenBytes) {
    // Downloaded text: no terminating 0, the next byte is unreadable.
    const std::string texts[] = {
        "[Version]\r\nBuildNo=5042",         // ends mid-value
        "[Version]\r\nBuildNo=5042\r\n",     // ends after a line feed
        "\xEF\xBB\xBF[v]\nk=\xED\x95",       // UTF-8 cut inside a character
        std::string("\xFF\xFE[\0v\0]\0\n\0k\0=\0" "1\0", 16) + "\x32",  // odd UTF-16 count
    };
    for (const std::string& t : texts) {
        // Each text is copied against an unreadable page, so any read past its end faults. The
        // last text holds 16 UTF-16 bytes plus one stray byte.
        GuardedBytes g(t);
        XIniFile ini;
        EXPECT_TRUE(ini.LoadMemory(g.data(), g.size()));
        // Every text, truncated or not, still yields its one section.
        EXPECT_EQ(ini.Sections().size(), 1u);
    }
    GuardedBytes g(texts[0]);
    XIniFile ini;
    ini.LoadMemory(g.data(), g.size());
    EXPECT_EQ(ini.GetInt(L"version", L"buildno"), 5042);
    // Counting fewer bytes than the block holds cuts the text there.
    XIniFile cut;
    // The text is 23 bytes; dropping 2 removes "42" and leaves BuildNo=50.
    cut.LoadMemory(texts[0].data(), texts[0].size() - 2);
    EXPECT_EQ(cut.GetInt(L"version", L"buildno"), 50);
}

TEST(IniFile, LoadMemoryEndsAtTheFirstZeroByteAndAdds) {
    XIniFile ini;
    // 19 bytes with the first zero at offset 8, right after the [a] block, so [b] is never read
    // although it lies within the count.
    std::string padded("[a]\nx=1\n\0\0[b]\ny=2\n", 19);
    EXPECT_TRUE(ini.LoadMemory(padded.data(), padded.size()));
    EXPECT_EQ(ini.FindSection(L"b"), nullptr);
    EXPECT_TRUE(ini.LoadMemory("[b]\ny=2\n", 8));  // adds, does not clear
    EXPECT_EQ(ini.GetString(L"a", L"x"), L"1");
    EXPECT_EQ(ini.GetString(L"b", L"y"), L"2");
    // A lone '[' and a null pointer both count as failure.
    EXPECT_FALSE(ini.LoadMemory("[", 1));
    EXPECT_FALSE(ini.LoadMemory(nullptr, 10));
    XIniFile utf8(CP_UTF8);
    EXPECT_TRUE(utf8.LoadMemory("\xEF\xBB\xBF", 3));  // just a mark: an empty document
    EXPECT_TRUE(utf8.Sections().empty());
    XIniFile bad(12345);  // no such code page
    EXPECT_FALSE(bad.LoadMemory("[a]\nb=c\n", 8));
}

TEST(IniFile, LoadFileSizesAndFailures) {
    nftest::TempDir dir;
    XIniFile ini;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"empty.ini"), ""));
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"one.ini"), "["));
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"ok.ini"), "[setting]\nconfig_id=3\n"));
    // A missing file fails and leaves the object empty.
    EXPECT_FALSE(ini.LoadFile(dir.file(L"missing.ini").c_str()));
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_TRUE(ini.LoadFile(dir.file(L"ok.ini").c_str()));
    EXPECT_EQ(ini.GetInt(L"setting", L"config_id"), 3);
    EXPECT_TRUE(ini.LoadFile(dir.file(L"empty.ini").c_str()));  // replaces the contents
    EXPECT_TRUE(ini.Sections().empty());
    // A file holding only '[' loads but yields no sections.
    EXPECT_TRUE(ini.LoadFile(dir.file(L"one.ini").c_str()));
    EXPECT_TRUE(ini.Sections().empty());
    // The path constructor loads the file directly.
    XIniFile fromCtor(dir.file(L"ok.ini").c_str());
    EXPECT_EQ(fromCtor.GetInt(L"setting", L"config_id"), 3);
}

TEST(IniFile, LargeFileNeedsASectionHeaderInItsFirst100000Bytes) {
    nftest::TempDir dir;
    // Two million 'x' bytes with a line feed at offsets 99, 199 and so on, so each replacement
    // starting at a multiple of 100 begins a fresh line.
    std::string filler(2000000, 'x');
    for (size_t i = 99; i < filler.size(); i += 100) filler[i] = '\n';
    std::string late = filler;
    // Here the header lands at offset 150000, past the first 100000 bytes, and the test expects
    // the whole load to fail. In the early file it sits at offset 100 and is found.
    late.replace(150000, 14, "[s]\nk=late\n\n\n");
    std::string early = filler;
    early.replace(100, 12, "[s]\nk=early\n");
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"late.ini"), late));
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"early.ini"), early));
    XIniFile ini;
    EXPECT_FALSE(ini.LoadFile(dir.file(L"late.ini").c_str()));
    EXPECT_TRUE(ini.LoadFile(dir.file(L"early.ini").c_str()));
    EXPECT_EQ(ini.GetString(L"s", L"k"), L"early");
}

TEST(IniFile, OptionsForMultiLineValuesKeptLinesAndSectionlessEntries) {
    XIniFile ini;
    // The options are set before loading because they change how lines parse: {{ }} blocks
    // spanning lines, comment lines kept as entries, entries before any header, and ';' text kept
    // in key names.
    ini.multiLineValues = true;
    ini.keepCommentLines = true;
    ini.allowNoSection = true;
    ini.keepSemicolonPart = true;
    Load(ini,
         "top=level\n"
         "[m]\n"
         "; note\n"
         "text = {{line one\n"
         "  line two}} tail\n"
         "one={{closed}}\n"
         "after=1\n"
         "words ; kept\n");
    // With allowNoSection, the entry before any header is stored under the empty section name.
    EXPECT_EQ(ini.GetString(L"", L"top"), L"level");
    const XIniEntry* text = ini.FindValue(L"m", L"text");
    ASSERT_NE(text, nullptr);
    // The block's lines are joined with CRLF, and whatever follows "}}" on the closing line is
    // dropped.
    EXPECT_EQ(text->value, L"line one\r\n  line two");
    EXPECT_EQ(text->multiLine, 1);
    EXPECT_EQ(ini.GetString(L"m", L"one"), L"closed");
    EXPECT_EQ(ini.GetString(L"m", L"after"), L"1");  // not swallowed by the block
    const XIniEntry* note = ini.FindValue(L"m", L"; note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->kind, kIniLineComment);
    EXPECT_NE(ini.FindValue(L"m", L"words ; kept"), nullptr);
}

}  // namespace
