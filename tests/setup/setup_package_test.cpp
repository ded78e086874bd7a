// The package check on packages made by the packer at test time (plain,
// damaged, signed by osslsigncode) and the reading of the setup data.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "foundation/XFileReadStream.h"
#include "foundation/XFileUtil.h"
#include "foundation/XLangTable.h"
#include "setup/CSetupData.h"
#include "setup/SetupSeams.h"
#include "tests/setup/CSetupDataTestPeer.h"
#include "tests/setup/SetupTestUtil.h"

using setuptest::Fixture;
using setuptest::ReadFixture;

namespace {

struct Shown {
    std::wstring text, caption;
    UINT flags = 0;
};

// A CSetupData whose message boxes are recorded instead of shown.
struct Recorded {
    CSetupData data;
    std::vector<Shown> shown;
    SetupSeamsOverride seams;
    Recorded() {
        seams->messageBox = [this](HWND, const wchar_t* t, const wchar_t* c, UINT f) {
            shown.push_back({t, c, f});
            return IDOK;
        };
    }
};

bool Check(const std::vector<uint8_t>& bytes, std::vector<Shown>* shown = nullptr, SPayloadInfo* info = nullptr) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"Setup.exe");
    EXPECT_TRUE(nftest::WriteFileBytes(path, bytes.data(), bytes.size()));
    Recorded r;
    const bool ok = r.data.CheckIntegrity(path.c_str());
    if (shown) *shown = r.shown;
    if (info) *info = r.data.payload();
    return ok;
}

std::wstring IntegrityText(const std::wstring& path) {
    return L"Installer intergrity check has failed. Please try downloading the installation file again. \r\n\r\n" +
           path;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// File offset of the certificate table's directory entry (PE32+ and PE32).
size_t CertDirectoryAt(const std::vector<uint8_t>& b) {
    const size_t pe = U32(b, 0x3C);
    const size_t opt = pe + 24;
    const bool plus = (b[opt] | b[opt + 1] << 8) == 0x20B;
    return opt + (plus ? 112 : 96) + 4 * 8;
}

TEST(SetupPackage, APlainPackagePassesAndGivesItsLayout) {
    Recorded r;
    const std::wstring path = Fixture(L"pkg.exe");
    ASSERT_TRUE(r.data.CheckIntegrity(path.c_str()));
    EXPECT_TRUE(r.shown.empty());
    const SPayloadInfo& p = r.data.payload();
    EXPECT_EQ(p.stub_size, ReadFixture(L"stub.exe").size());
    EXPECT_EQ(p.archive_size, ReadFixture(L"solid.7z").size());
    EXPECT_EQ(p.data_size, ReadFixture(L"data.zip").size());
    EXPECT_EQ(p.pack_time, 1700000000);
    EXPECT_EQ(p.config, L"setup.ini");
    EXPECT_GE(CSetupDataTestPeer(r.data).zip().FindEntry(L"LANGS\\english.lang"), 0);
}

TEST(SetupPackage, TailIsFoundWithinItsSearchRangeOnly) {
    const std::vector<uint8_t> pkg = ReadFixture(L"pkg.exe");
    EXPECT_TRUE(Check(ReadFixture(L"pkg_unsigned_again.exe")));  // signature removed
    std::vector<uint8_t> b = pkg;
    b.resize(pkg.size() + 32767, 0xAB);  // the last whole block is 2047 blocks past the tail
    EXPECT_TRUE(Check(b));
    b = pkg;
    b.resize(pkg.size() + 32768, 0xAB);
    EXPECT_FALSE(Check(b));
    // A tail that does not start at a multiple of 16.
    b = pkg;
    b.insert(b.end() - 16, 0x00);
    EXPECT_FALSE(Check(b));
}

TEST(SetupPackage, BytesFrom512OnAreCoveredAndTheFirst512AreNot) {
    const std::vector<uint8_t> pkg = ReadFixture(L"pkg.exe");
    const uint32_t stub = static_cast<uint32_t>(ReadFixture(L"stub.exe").size());
    const size_t zipEnd = pkg.size() - 16 - U32(pkg, pkg.size() - 16);  // where the layout INI starts
    for (size_t at : {size_t{0}, size_t{0x3C}, size_t{100}, size_t{511}}) {
        std::vector<uint8_t> b = pkg;
        b[at] ^= 0x01;
        EXPECT_TRUE(Check(b)) << at;
    }
    for (size_t at : {size_t{512}, size_t{stub - 1}, size_t{stub + 100}, zipEnd - 1, zipEnd + 3, pkg.size() - 5}) {
        std::vector<uint8_t> b = pkg;
        b[at] ^= 0x01;
        std::vector<Shown> shown;
        EXPECT_FALSE(Check(b, &shown)) << at;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, L"Quorvanta Setup");
        EXPECT_EQ(shown[0].flags, static_cast<UINT>(MB_SYSTEMMODAL | MB_ICONWARNING));
        EXPECT_EQ(shown[0].text.substr(0, 39), IntegrityText(L"").substr(0, 39));
    }
}

TEST(SetupPackage, LayoutIniForms) {
    SPayloadInfo info;
    EXPECT_TRUE(Check(ReadFixture(L"pkg_reordered.exe"), nullptr, &info));
    EXPECT_EQ(info.config, L"setup.ini");
    EXPECT_TRUE(Check(ReadFixture(L"pkg_commented.exe"), nullptr, &info));
    EXPECT_EQ(info.config, L"setup.ini");
    EXPECT_FALSE(Check(ReadFixture(L"pkg_missing_size.exe"), nullptr, &info));
    EXPECT_EQ(info.data_size, 0u);
    // Sizes that reach past the layout INI are refused before anything is
    // read or allocated for them.
    EXPECT_FALSE(Check(ReadFixture(L"pkg_bad_regions.exe"), nullptr, &info));
    EXPECT_EQ(info.archive_size, 0xFFFFFF00u);
}

TEST(SetupPackage, MessagesNameTheFile) {
    nftest::TempDir dir;
    const std::wstring missing = dir.file(L"nothing.exe");
    Recorded r;
    EXPECT_FALSE(r.data.CheckIntegrity(missing.c_str()));
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0].text, L"Can't open file: " + missing);

    const std::wstring junk = dir.file(L"junk.exe");
    const std::vector<uint8_t> stub = ReadFixture(L"stub.exe");
    ASSERT_TRUE(nftest::WriteFileBytes(junk, stub.data(), stub.size()));
    Recorded r2;
    EXPECT_FALSE(r2.data.CheckIntegrity(junk.c_str()));
    ASSERT_EQ(r2.shown.size(), 1u);
    EXPECT_EQ(r2.shown[0].text, IntegrityText(junk));
}

TEST(SetupPackage, SignedPackagesReadTheTailRightBeforeTheCertificateTable) {
    const std::vector<uint8_t> pkg = ReadFixture(L"pkg.exe");
    const std::vector<uint8_t> signedPkg = ReadFixture(L"pkg_signed.exe");
    const size_t dir = CertDirectoryAt(signedPkg);
    ASSERT_EQ(U32(signedPkg, dir), pkg.size());  // signing added no padding
    EXPECT_TRUE(Check(signedPkg));
    // A signature larger than the 32 KB the search would cover.
    const std::vector<uint8_t> bigsig = ReadFixture(L"pkg_bigsig.exe");
    ASSERT_GT(U32(bigsig, CertDirectoryAt(bigsig) + 4), 32768u);
    EXPECT_TRUE(Check(bigsig));

    // A forged layout INI and tail appended inside the table (whose end is
    // not covered by the signature) pointing at another configuration.
    const uint32_t iniSize = U32(pkg, pkg.size() - 16);
    std::vector<uint8_t> ini(pkg.end() - 16 - iniSize, pkg.end() - 16);
    const char real[] = "config=setup.ini", forged[] = "config=evil.inix";
    auto at = std::search(ini.begin(), ini.end(), real, real + 16);
    ASSERT_NE(at, ini.end());
    std::copy(forged, forged + 16, at);
    std::vector<uint8_t> tail(pkg.end() - 16, pkg.end());
    Put32(tail, 4, Crc32Update(0, ini.data(), ini.size()));
    std::vector<uint8_t> tampered = signedPkg;
    tampered.resize(tampered.size() + (16 - (tampered.size() + ini.size()) % 16) % 16, 0);  // tail on a 16-byte boundary
    tampered.insert(tampered.end(), ini.begin(), ini.end());
    tampered.insert(tampered.end(), tail.begin(), tail.end());
    Put32(tampered, dir + 4, static_cast<uint32_t>(tampered.size() - U32(tampered, dir)));
    SPayloadInfo info;
    EXPECT_TRUE(Check(tampered, nullptr, &info));
    EXPECT_EQ(info.config, L"setup.ini");
    // Searched from the end, the same file would have used the forgery.
    Put32(tampered, dir, 0);
    Put32(tampered, dir + 4, 0);
    EXPECT_TRUE(Check(tampered, nullptr, &info));
    EXPECT_EQ(info.config, L"evil.inix");
}

// A file of more than 4 GiB that holds nothing but zeros and a tail at its
// end, as a sparse file would. Reads are served only up to 64 MiB a call;
// the largest request is recorded.
class HugeTailStream : public XReadStream {
public:
    HugeTailStream(int64_t size, uint32_t iniSize) : size_(size) {
        std::memset(&tail_, 0, sizeof tail_);
        tail_.iniSize = iniSize;
        tail_.version = 1;
        std::memcpy(tail_.magic, "SKERLxX", 7);
    }
    bool Read(void* buffer, int64_t length, int64_t* count) override {
        largestRead = std::max(largestRead, length);
        *count = 0;
        if (length > (int64_t{64} << 20)) return false;
        const int64_t n = std::min(length, size_ - pos_);
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t tailAt = TailAt();
        for (int64_t i = 0; i < n; ++i) {
            const int64_t at = pos_ + i;
            out[i] = at >= tailAt && at < tailAt + 16 ? reinterpret_cast<const uint8_t*>(&tail_)[at - tailAt] : 0;
        }
        pos_ += n;
        *count = n;
        return true;
    }
    int64_t Seek(int64_t position) override {
        if (position >= 0 && position <= size_) pos_ = position;
        return pos_;
    }
    int64_t Tell() override { return pos_; }
    int64_t GetSize() override { return size_; }
#ifndef NF_SETUP_BUILD
    DWORD GetLastError() override { return 0; }
    HANDLE GetHandle() override { return nullptr; }
    bool IsEndOfStream() override { return pos_ == size_; }
#endif
    int64_t TailAt() const { return (size_ & ~int64_t{15}) - 16; }
    int64_t largestRead = 0;

private:
    int64_t size_;
    int64_t pos_ = 0;
    SPayloadTail tail_;
};

TEST(SetupPackage, ForgedLayoutIniSizesAreRefusedBeforeAnythingIsAllocatedOrRead) {
    // iniSize + 2 wraps to 0 and 1 in 32 bits; with a tail beyond 4 GiB the
    // block would start inside the file, so only a 64-bit check stops them.
    const int64_t big = (int64_t{5} << 30) + 32;
    struct Case {
        int64_t fileSize;
        uint32_t iniSize;
    } cases[] = {
        {big, 0xFFFFFFFFu},
        {big, 0xFFFFFFFEu},
        {big, 0x80000000u},
        {big, static_cast<uint32_t>(kMaxLayoutIniSize + 1)},
        {big, 0},
        {4096, 4096 - 16 + 1},  // one byte more than lies before the tail
    };
    for (const Case& c : cases) {
        HugeTailStream stream(c.fileSize, c.iniSize);
        Recorded r;
        EXPECT_FALSE(r.data.CheckIntegrity(stream, L"C:\\big.exe")) << c.iniSize;
        ASSERT_EQ(r.shown.size(), 1u) << c.iniSize;
        EXPECT_EQ(r.shown[0].text, IntegrityText(L"C:\\big.exe"));
        EXPECT_LE(stream.largestRead, 64) << c.iniSize;  // the PE header probe and the tail
    }
    // The largest accepted size is read (and fails only on its CRC).
    HugeTailStream stream(big, static_cast<uint32_t>(kMaxLayoutIniSize));
    Recorded r;
    EXPECT_FALSE(r.data.CheckIntegrity(stream, L"C:\\big.exe"));
    EXPECT_EQ(stream.largestRead, kMaxLayoutIniSize);
}

// ---------------------------------------------------------------- setup data

struct DataZip {
    std::vector<uint8_t> bytes;
    Recorded r;
    XLangTable table;
    explicit DataZip(const wchar_t* name, LANGID ui) : bytes(ReadFixture(name)) {
        r.data.SetLangTable(&table);
        EXPECT_TRUE(CSetupDataTestPeer(r.data).zip().OpenMemory(bytes.data(), bytes.size()));
        uiLanguage = ui;
        r.seams->uiLanguage = [] { return uiLanguage; };
    }
    static inline LANGID uiLanguage = 0;
};

TEST(SetupData, ConfigurationAndLanguageByUiLanguage) {
    ::SetEnvironmentVariableW(L"NF_TEST_ROOT", L"D:\\Apps");
    DataZip z(L"data.zip", 1042);
    ASSERT_TRUE(z.r.data.ReadData(L"setup.ini"));
    const SSetupConfig& c = z.r.data.config();
    EXPECT_EQ(c.name_eng, L"Nimbrafocus");
    EXPECT_EQ(c.name_local, L"Nimbrafocus");
    EXPECT_EQ(c.uninst_disp_name, L"Nimbrafocus");
    EXPECT_EQ(c.beta_version, 3u);
    EXPECT_EQ(c.launch_in_temp, 1u);
    EXPECT_EQ(c.inst_path, L"D:\\Apps\\Nimbrafocus");
    const CLangFileList& l = z.r.data.langs();
    EXPECT_EQ(l.GetSelectedFile(), L"Korean.lang");
    EXPECT_TRUE(l.hasKorean());
    EXPECT_EQ(l.englishFile(), L"English.lang");
    // Every file of the folder is listed; display names come from LANG_NAME.
    ASSERT_EQ(l.files().size(), 3u);
    EXPECT_EQ(l.files()[1].displayName, L"\uD55C\uAD6D\uC5B4 (Korean)");
    EXPECT_EQ(l.files()[2].fileName, L"readme.txt");
    EXPECT_STREQ(z.table.GetText(L"HELLO", L"INSTALLER"), L"\uC548\uB155");
    EXPECT_STREQ(z.table.GetText(L"ONLY_ENGLISH", L"INSTALLER"), L"fallback text");
}

TEST(SetupData, UnknownUiLanguageGivesEnglishAndAnAbsentDefaultKeepsTheUiChoice) {
    DataZip unknown(L"data.zip", 4096);
    ASSERT_TRUE(unknown.r.data.ReadData(L"setup.ini"));
    EXPECT_EQ(unknown.r.data.langs().GetSelectedTitle(), L"English");
    DataZip klingon(L"data_klingon.zip", 1042);
    ASSERT_TRUE(klingon.r.data.ReadData(L"setup.ini"));
    EXPECT_EQ(klingon.r.data.langs().GetSelectedFile(), L"Korean.lang");
    DataZip chosen(L"data_klingon.zip", 1042);
    chosen.r.data.SetInstallFolderOverride(L"E:\\Elsewhere");
    ASSERT_TRUE(chosen.r.data.ReadConfig(L"setup.ini"));
    EXPECT_EQ(chosen.r.data.config().inst_path, L"E:\\Elsewhere");
}

TEST(SetupData, MissingLanguagesAndFiles) {
    DataZip z(L"data_nolang.zip", 1033);
    EXPECT_FALSE(z.r.data.ReadData(L"setup.ini"));
    ASSERT_EQ(z.r.shown.size(), 1u);
    EXPECT_EQ(z.r.shown[0].text, L"Critial Error - no language file found.");
    EXPECT_EQ(z.r.shown[0].flags, static_cast<UINT>(MB_ICONWARNING));

    std::vector<std::wstring> lines;
    z.r.data.SetDebugPrint([&](const std::wstring& line) { lines.push_back(line); });
    XByteBuffer b;
    EXPECT_FALSE(z.r.data.ReadWholeFile(L"nothing.txt", b));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"ReadWholeFile()-\uC2E4\uD328:nothing.txt");
    EXPECT_TRUE(z.r.data.ReadWholeFile(L"other\\keep.txt", b));
    EXPECT_STREQ(reinterpret_cast<const char*>(b.Data()), "no languages here\r\n");
}

}  // namespace
