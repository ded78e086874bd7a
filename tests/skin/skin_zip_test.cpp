// The zip source of skins: what it refuses (with which code), how members are
// found, and that no read leaves the archive's bytes.
#include <gtest/gtest.h>

#include <random>
#include "SkinZipWriter.h"
#include "foundation/XByteBuffer.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinFileMan.h"
#include "tests/support/TestSupport.h"

using skintest::BuildZip;
using skintest::Put16;
using skintest::Put32;
using skintest::ZipImage;
using skintest::ZipMember;

namespace {

class SkinZip : public ::testing::Test {
protected:
    // Writes the bytes as Skin.zip and opens the file manager on it.
    bool OpenZip(const std::string& bytes, const wchar_t* subFolder = L"") {
        // Each call rewrites the same Skin.zip, so every case reopens the file manager on fresh
        // bytes.
        path_ = dir_.file(L"Skin.zip");
        EXPECT_TRUE(nftest::WriteFileBytes(path_, bytes));
        // A non-empty subFolder makes later reads relative to that folder inside the archive.
        return files_.Open(nullptr, path_.c_str(), subFolder);
    }
    std::string Read(const wchar_t* name) {
        XByteBuffer buffer;
        if (!files_.ReadFile(name, buffer, 2)) return "<none>";
        return std::string(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Length()));
    }

    nftest::TempDir dir_;
    std::wstring path_;
    XSkinCreateParam param_;
    // files_ is declared after param_, so param_ is constructed before files_ takes its address.
    XSkinFileMan files_{&param_};
};

// Both members are stored uncompressed; the image's name mixes case and uses a forward slash,
// which the lookup tests depend on.
ZipImage TwoMembers() { return BuildZip({{"Skin.xml", "<XSkin/>"}, {"Images/Btn.PNG", "png bytes"}}); }

TEST_F(SkinZip, RefusesBrokenArchivesWithTheirCodes) {
    struct Case {
        const char* what;
        std::string bytes;
        uint32_t code;
    };
    std::vector<Case> cases;
    // Method 8 is deflate in the zip format; only stored members are accepted, and one bad member
    // refuses the whole archive.
    cases.push_back({"deflated member", BuildZip({{"a.txt", "x"}, {"b.txt", "y", 8}}).bytes, 0xBAD50004});
    // Flag bit 0 marks an encrypted member in the zip format.
    cases.push_back({"encrypted member", BuildZip({{"a.txt", "x", 0, 1}}).bytes, 0xBAD50004});
    cases.push_back({"empty name", BuildZip({{"", "x"}}).bytes, 0xBAD50004});
    cases.push_back({"archive comment", BuildZip({{"a.txt", "x"}}, "hello").bytes, 0xBAD50002});
    cases.push_back({"not a zip", "just some text, long enough", 0xBAD50003});
    cases.push_back({"three bytes", "PK\x03", 0xBAD50000});
    // The first 40 bytes keep the local header but drop the end record, so the archive cannot be
    // located.
    cases.push_back({"no end record", BuildZip({{"a.txt", "x"}}).bytes.substr(0, 40), 0xBAD50002});
    {
        ZipImage z = TwoMembers();  // directory offset beyond the file
        // Offset 16 of the end record holds the central directory's offset; 0x7FFFFFF0 points far
        // past any file here.
        Put32(z.bytes, z.end + 16, 0x7FFFFFF0);
        cases.push_back({"directory offset beyond the file", z.bytes, 0xBAD50002});
    }
    {
        ZipImage z = TwoMembers();  // the second entry's name runs into the end record
        // Offset 28 of a central entry holds its name length, and offset 32, used in the next
        // case, its comment length.
        Put16(z.bytes, z.central[1] + 28, 0xFFFF);
        cases.push_back({"name past the end", z.bytes, 0xBAD50002});
    }
    {
        ZipImage z = TwoMembers();
        Put16(z.bytes, z.central[0] + 32, 0x4000);
        cases.push_back({"comment past the end", z.bytes, 0xBAD50002});
    }
    {
        ZipImage z = TwoMembers();  // the directory ends in the middle of an entry
        // Keeps the first entry and 20 bytes of the second, then the end record; the directory
        // offset, 16 bytes into the final 22-byte record, is reset to the first entry so the
        // reader walks into the cut entry.
        std::string cut = z.bytes.substr(0, z.central[1] + 20) + z.bytes.substr(z.end);
        Put32(cut, cut.size() - 22 + 16, static_cast<uint32_t>(z.central[0]));
        cases.push_back({"truncated central directory", cut, 0xBAD50002});
    }
    {
        ZipImage z = TwoMembers();
        Put32(z.bytes, z.central[1], 0x12345678);
        cases.push_back({"unknown signature in the directory", z.bytes, 0xBAD50002});
    }
    // 0xA00001 is 10 MiB plus one byte, 10485761 bytes.
    cases.push_back({"one byte over 10 MiB", skintest::ZipOfSize(0xA00001), 0xBADB505});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(OpenZip(c.bytes));
        EXPECT_EQ(files_.LastError().code, c.code) << std::hex << files_.LastError().code;
        // A failed open leaves no zip source behind, so the read below finds nothing.
        EXPECT_FALSE(files_.IsZipMode());
        EXPECT_EQ(Read(L"a.txt"), "<none>");
    }
}

TEST_F(SkinZip, OpensAnArchiveOfExactly10MiB) {
    ASSERT_TRUE(OpenZip(skintest::ZipOfSize(0xA00000)));
    XByteBuffer buffer;
    ASSERT_TRUE(files_.ReadFile(L"fill.bin", buffer, 0));
    // The member's data is the archive less a 30-byte local header, a 46-byte central entry, the
    // 22-byte end record and the 8-byte name "fill.bin" stored twice: 10485760 - 114 = 10485646.
    EXPECT_EQ(buffer.Length(), 0xA00000 - 30 - 46 - 22 - 16);
}

TEST_F(SkinZip, MissingSourceAndUnreadableFileAreRefused) {
    EXPECT_FALSE(files_.Open(nullptr, dir_.file(L"nothing.zip").c_str(), L""));
    // The file manager reports a missing source with its own code and no system error.
    EXPECT_EQ(files_.LastError(), XErrorPair(0xBADB005, 0));

    XSkinZip zip;  // a folder passed to the zip reader itself cannot be read as a file
    EXPECT_FALSE(zip.Open(dir_.file(L"nothing.zip").c_str()));
    // The zip reader itself reports the system error beside its own code.
    EXPECT_EQ(zip.LastError(), XErrorPair(0xBAD10000, ERROR_FILE_NOT_FOUND));
}

TEST_F(SkinZip, FindsMembersRegardlessOfCaseAndSlashes) {
    ASSERT_TRUE(OpenZip(TwoMembers().bytes));
    // Lookup ignores case and treats backslash and slash alike.
    for (const wchar_t* name : {L"images\\btn.png", L"images/btn.png", L"IMAGES\\BTN.PNG", L"Images/Btn.PNG"})
        EXPECT_EQ(Read(name), "png bytes") << name;
    // A prefix of a member's name does not match it.
    EXPECT_EQ(Read(L"images\\btn.pn"), "<none>");
    EXPECT_EQ(files_.LastError().code, 0u);  // a name not found records nothing
}

TEST_F(SkinZip, ReadsRelativeToTheSubFolderAndLaterDuplicatesWin) {
    ASSERT_TRUE(OpenZip(BuildZip({{"main/a.txt", "first"}, {"Main/A.txt", "second"}, {"a.txt", "top"}}).bytes,
                        L"\\main\\"));
    // The leading separator is dropped and the trailing one kept.
    EXPECT_EQ(files_.SubFolder(), L"main\\");
    EXPECT_EQ(Read(L"a.txt"), "second");
    auto stream = files_.OpenStream(L"A.TXT");
    ASSERT_TRUE(stream);
    // 6 is the length of "second", the later duplicate.
    EXPECT_EQ(stream->GetSize(), 6);
}

TEST_F(SkinZip, FolderEntriesAreNotIndexed) {
    // 0x10 in the external attributes marks the entry as a folder.
    ASSERT_TRUE(OpenZip(BuildZip({{"images/", "", 0, 0, 0x10}, {"images/a.png", "a"}}).bytes));
    // Only the file entry is counted.
    EXPECT_EQ(files_.Zip().EntryCount(), 1u);
    EXPECT_EQ(Read(L"images\\"), "<none>");
    EXPECT_FALSE(files_.OpenStream(L"images/"));
    EXPECT_EQ(Read(L"images\\a.png"), "a");
}

TEST_F(SkinZip, EmptyMemberIsLengthZeroFollowedByTwoZeroBytes) {
    ASSERT_TRUE(OpenZip(BuildZip({{"empty.txt", ""}}).bytes));
    XByteBuffer buffer;
    ASSERT_TRUE(files_.ReadFile(L"empty.txt", buffer, 0));
    EXPECT_EQ(buffer.Length(), 0);
    // The capacity is the length plus two zeros even though no terminator was asked for.
    ASSERT_EQ(buffer.Capacity(), 2);
    EXPECT_EQ(buffer.Data()[0], 0);
    EXPECT_EQ(buffer.Data()[1], 0);
}

TEST_F(SkinZip, MemberBytesEndWithTwoZerosWhateverTheTerminatorCount) {
    ASSERT_TRUE(OpenZip(TwoMembers().bytes));
    XByteBuffer buffer;
    ASSERT_TRUE(files_.ReadFile(L"Skin.xml", buffer, 0));
    // The 8 bytes of "<XSkin/>" plus two zeros make 10, with a terminator count of 0.
    ASSERT_EQ(buffer.Capacity(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Data()), 8), "<XSkin/>");
    EXPECT_EQ(buffer.Data()[8] | buffer.Data()[9], 0);
}

TEST_F(SkinZip, ReadsAfterClosingFindNothingAndRecordNothing) {
    ASSERT_TRUE(OpenZip(TwoMembers().bytes));
    EXPECT_EQ(Read(L"Skin.xml"), "<XSkin/>");
    files_.CloseSource();
    EXPECT_EQ(Read(L"Skin.xml"), "<none>");
    EXPECT_FALSE(files_.OpenStream(L"Skin.xml"));
    std::wstring text;
    EXPECT_FALSE(files_.ReadTextFile(L"Skin.xml", text));
    // Failing after the source is closed is silent: the error code stays 0.
    EXPECT_EQ(files_.LastError().code, 0u);
}

TEST_F(SkinZip, MemberOutsideTheFileIsRefusedWhenRead) {
    struct Case {
        const char* what;
        size_t member;  // which member's headers are broken
        // Returns the byte offset to overwrite within a given image.
        size_t (*field)(const ZipImage&);
        // true writes 32 bits, false 16.
        bool wide;
        uint32_t value;
        uint32_t code;
    };
    // Offsets follow the zip format: central +24 is the uncompressed size, central +42 the local
    // header offset, local +28 the extra field length, and 0x04034B51 is one more than the local
    // header signature.
    const Case cases[] = {
        {"data past the end", 1, [](const ZipImage& z) { return z.central[1] + 24; }, true, 0x100000, 0xBAD50001},
        {"local header beyond the file", 1, [](const ZipImage& z) { return z.central[1] + 42; }, true, 0xFFFFFFF0,
         0xBAD50001},
        {"local extra past the end", 1, [](const ZipImage& z) { return z.local[1] + 28; }, false, 0xFFFF,
         0xBAD50001},
        {"local header signature wrong", 1, [](const ZipImage& z) { return z.local[1]; }, true, 0x04034B51,
         0xBAD50002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZipImage z = TwoMembers();
        if (c.wide)
            Put32(z.bytes, c.field(z), c.value);
        else
            Put16(z.bytes, c.field(z), static_cast<uint16_t>(c.value));
        // Opening succeeds because these fields are only checked when that member is read.
        ASSERT_TRUE(OpenZip(z.bytes));
        EXPECT_EQ(Read(L"Skin.xml"), "<XSkin/>");  // the other member is sound
        EXPECT_EQ(Read(L"images/btn.png"), "<none>");
        EXPECT_EQ(files_.LastError().code, c.code) << std::hex << files_.LastError().code;
        EXPECT_FALSE(files_.OpenStream(L"images/btn.png"));
    }
}

TEST_F(SkinZip, TextFilesAreDecoded) {
    // The UTF-16 member is built with an explicit length of 6 because its zero bytes would end a C
    // string early.
    ASSERT_TRUE(OpenZip(BuildZip({{"utf8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9"},
                                  {"utf16.txt", std::string("\xFF\xFE" "h\0i\0", 6)}})
                            .bytes));
    std::wstring text;
    ASSERT_TRUE(files_.ReadTextFile(L"utf8.txt", text));
    // The UTF-8 byte order mark is dropped and the bytes C3 A9 decode to é.
    EXPECT_EQ(text, L"caf\u00e9");
    ASSERT_TRUE(files_.ReadTextFile(L"utf16.txt", text));
    EXPECT_EQ(text, L"hi");
    EXPECT_FALSE(files_.ReadTextFile(L"missing.txt", text));
}

// Mutations of small valid archives: every open and every read ends in a
// result or an error code, never outside the archive's bytes.
TEST_F(SkinZip, MutatedArchivesNeverCrash) {
    const std::vector<ZipMember> members = {
        {"Skin.xml", "<XSkin><Body/></XSkin>"}, {"img/a.png", std::string(40, 'a')}, {"img/", "", 0, 0, 0x10},
        {"b.txt", ""}};
    const ZipImage base = BuildZip(members);
    const wchar_t* names[] = {L"Skin.xml", L"img\\a.png", L"img\\", L"b.txt"};
    // The fixed seed makes every run apply the same 2000 sets of mutations.
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = base.bytes;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:  // a length or offset field set to an extreme
                if (at + 4 <= bytes.size()) Put32(bytes, at, random() % 2 ? 0xFFFFFFFF : 0x7FFFFFFF);
                break;
            case 2:
                if (at + 2 <= bytes.size()) Put16(bytes, at, static_cast<uint16_t>(random()));
                break;
            default:
                // Truncates at the chosen position but keeps at least one byte, so the archive
                // never becomes empty.
                bytes.resize(std::max<size_t>(at, 1));
                break;
            }
        }
        if (OpenZip(bytes)) {
            ++opened;
            for (const wchar_t* name : names) {
                // The result is ignored: a read only has to finish without leaving the archive's
                // bytes.
                Read(name);
                if (auto stream = files_.OpenStream(name)) {
                    uint8_t sink[64];
                    int64_t got = 0;
                    stream->Read(sink, sizeof(sink), &got);
                    // No stream read may return more bytes than the whole archive holds.
                    EXPECT_LE(got, static_cast<int64_t>(bytes.size()));
                }
            }
        } else {
            // Every refused open must record a nonzero code.
            EXPECT_NE(files_.LastError().code, 0u);
        }
    }
    // Some mutated archives must still open, or the reads above were never exercised.
    EXPECT_GT(opened, 0);
}

}  // namespace
