// The setup program's ZIP reader on zips made by Python's zipfile, some with
// patched directory fields; zipfile's member bytes are the oracle.
#include <gtest/gtest.h>
#include <cstring>
#include "setup/XZipReader.h"
#include "tests/setup/SetupTestUtil.h"

using setuptest::Fixture;
using setuptest::ReadFixture;

namespace {

// Looks the member up by name and extracts it; an unknown name and a failed extraction both give
// an empty vector, so an empty result cannot tell a missing member from an empty one.
std::vector<uint8_t> Member(XZipReader& zip, const wchar_t* name) {
    const int i = zip.FindEntry(name);
    XByteBuffer b;
    if (i < 0 || !zip.ExtractToBuffer(i, b)) return {};
    return std::vector<uint8_t>(b.Data(), b.Data() + b.Length());
}

TEST(SetupZip, ReadsMembersByNameInAnyCaseWithoutFolders) {
    XZipReader zip;
    ASSERT_TRUE(zip.OpenFile(Fixture(L"zip\\good.zip").c_str())) << zip.GetLastError();
    ASSERT_EQ(zip.GetEntryCount(), 3);  // the folder entry "a/" is not one
    EXPECT_EQ(zip.GetEntry(0)->name, "a\\b.txt");
    // Lookup ignores case and uses backslash separators, matching the stored name shown above,
    // while "a" alone matches nothing because folders are not entries.
    EXPECT_EQ(zip.FindEntry(L"A\\B.TXT"), 0);
    EXPECT_EQ(zip.FindEntry(L"a"), -1);
    EXPECT_EQ(zip.GetLastError(), 0);  // not found changes nothing
    // Index 3 is one past the three entries: an out-of-range index returns null and sets
    // kErrIndex, unlike a failed FindEntry, which leaves the error at 0.
    EXPECT_EQ(zip.GetEntry(3), nullptr);
    EXPECT_EQ(zip.GetLastError(), XZipReader::kErrIndex);

    const std::string text = "line one\r\nline two\r\n";
    EXPECT_EQ(Member(zip, L"text.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(Member(zip, L"big.bin") == ReadFixture(L"zip\\big.bin.expected"));
    EXPECT_EQ(Member(zip, L"a\\b.txt").size(), 13u);
}

// The extracted buffer holds the 20 text bytes plus two zero bytes past Length but within
// Capacity, which is what lets EXPECT_STREQ read Data as a C string.
TEST(SetupZip, TextMembersEndWithTwoZeroBytes) {
    const std::vector<uint8_t> file = ReadFixture(L"zip\\good.zip");
    XZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(file.data(), file.size()));
    XByteBuffer b;
    ASSERT_TRUE(zip.ExtractToBuffer(zip.FindEntry(L"text.txt"), b));
    ASSERT_EQ(b.Length(), 20);
    ASSERT_GE(b.Capacity(), 22);
    EXPECT_EQ(b.Data()[20], 0);
    EXPECT_EQ(b.Data()[21], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.Data()), "line one\r\nline two\r\n");
}

TEST(SetupZip, RefusesWhatItCannotRead) {
    struct Case {
        const wchar_t* file;
        bool opens;
        const wchar_t* member;  // extracted when the zip opens
        int error;
    } cases[] = {
        {L"zip\\comment.zip", false, nullptr, XZipReader::kErrFormat},
        {L"zip\\prefixed.zip", false, nullptr, XZipReader::kErrNotZip},
        {L"zip\\bzip2.zip", false, nullptr, XZipReader::kErrMethod},
        {L"zip\\encrypted.zip", false, nullptr, XZipReader::kErrMethod},
        {L"zip\\stored_mismatch.zip", true, L"text.txt", XZipReader::kErrOverflow},
        {L"zip\\crc_altered.zip", true, L"big.bin", XZipReader::kErrCrc},
        {L"zip\\size_larger.zip", true, L"big.bin", XZipReader::kErrInflate},
        {L"zip\\size_smaller.zip", true, L"big.bin", XZipReader::kErrOverflow},
        {L"zip\\huge.zip", true, L"text.txt", XZipReader::kErrBuffer},
        {L"zip\\local_outside.zip", true, L"text.txt", XZipReader::kErrMemberRead},
        {L"zip\\local_moved.zip", true, L"text.txt", XZipReader::kErrFormat},
        {L"zip\\missing.zip", false, nullptr, XZipReader::kErrOpen},
    };
    // Each case uses a fresh reader, so the error read at the end comes from OpenFile for zips
    // that fail to open, and from the extraction for those that open.
    for (const Case& c : cases) {
        XZipReader zip;
        const bool opened = zip.OpenFile(Fixture(c.file).c_str());
        ASSERT_EQ(opened, c.opens) << testing::PrintToString(std::wstring(c.file));
        if (c.member) {
            XByteBuffer b;
            EXPECT_FALSE(zip.ExtractToBuffer(zip.FindEntry(c.member), b));
        }
        EXPECT_EQ(zip.GetLastError(), c.error) << testing::PrintToString(std::wstring(c.file));
    }
}

// The block size is the member size plus the two trailing zero bytes: 0 gives 2 and 0xFFFFFFFD
// gives 0xFFFFFFFF; at 0xFFFFFFFE the sum 0x100000000 no longer fits 32 bits, so the call fails
// but still writes the 64-bit sum.
TEST(SetupZip, OutputBlockSizeIsComputedIn64Bits) {
    // In the 32-bit program 0xFFFFFFFF + 2 would wrap to a 1-byte block.
    uint64_t size = 0;
    EXPECT_FALSE(XZipReader::OutputBufferSize(0xFFFFFFFFu, &size));
    EXPECT_EQ(size, 0x100000001ull);
    EXPECT_FALSE(XZipReader::OutputBufferSize(0xFFFFFFFEu, &size));
    EXPECT_TRUE(XZipReader::OutputBufferSize(0xFFFFFFFDu, &size));
    EXPECT_EQ(size, 0xFFFFFFFFull);
    EXPECT_TRUE(XZipReader::OutputBufferSize(0, &size));
    EXPECT_EQ(size, 2u);
}

TEST(SetupZip, ANamelessEntryIsDropped) {
    std::vector<uint8_t> file = ReadFixture(L"zip\\small.zip");
    // Give the first central entry a zero-length name: its name bytes then
    // read as extra data, which is skipped.
    const uint8_t sig[] = {'P', 'K', 1, 2};
    // The first central directory header is found by its signature.
    auto it = std::search(file.begin(), file.end(), std::begin(sig), std::end(sig));
    ASSERT_NE(it, file.end());
    const size_t at = static_cast<size_t>(it - file.begin());
    // The name length is the little-endian 16-bit field at offset 28 of the central header; it
    // becomes zero and its low byte moves into the extra-field length at offset 30, so the reader
    // skips the old name bytes as extra data.
    const uint16_t nameLength = static_cast<uint16_t>(file[at + 28] | file[at + 29] << 8);
    file[at + 28] = file[at + 29] = 0;
    file[at + 30] = static_cast<uint8_t>(nameLength);
    XZipReader zip;
    ASSERT_TRUE(zip.OpenMemory(file.data(), file.size())) << zip.GetLastError();
    // Only one entry, d.txt, is left after the nameless one is dropped.
    ASSERT_EQ(zip.GetEntryCount(), 1);
    EXPECT_EQ(zip.GetEntry(0)->name, "d.txt");
}

}  // namespace

namespace {

// Fixed seed 1212 makes the 4000 mutated inputs the same on every run; one reader is reused, so
// each OpenMemory must replace whatever the previous input left.
TEST(SetupZip, MutatedZipsEndInSuccessOrACode) {
    const std::vector<uint8_t> seed = ReadFixture(L"zip\\small.zip");
    ASSERT_FALSE(seed.empty());
    std::mt19937 r(1212);
    XZipReader zip;
    for (int i = 0; i < 4000; ++i) {
        const std::vector<uint8_t> bytes = setuptest::Mutate(seed, r);
        if (!zip.OpenMemory(bytes.data(), bytes.size())) {
            EXPECT_GT(zip.GetLastError(), 0);
            continue;
        }
        // Every entry is tried even after an earlier one fails in the same zip; any failure must
        // leave a positive error code.
        for (int e = 0; e < zip.GetEntryCount(); ++e) {
            XByteBuffer b;
            if (!zip.ExtractToBuffer(e, b)) {
                EXPECT_GT(zip.GetLastError(), 0);
            }
        }
    }
}

}  // namespace
