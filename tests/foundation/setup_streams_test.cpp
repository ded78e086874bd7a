// The setup program's build of the streams and folder helpers.
#include <gtest/gtest.h>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileReadStream.h"
#include "foundation/XFileUtil.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "tests/support/TestSupport.h"
#include <shlwapi.h>
#include <string>
#include <vector>

#ifndef NF_SETUP_BUILD
#error "this test checks the setup program's build"
#endif

namespace {

TEST(SetupStreams, FileReadStreamReadsItselfWhole) {
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"f.txt"), std::string("setup data")));
    XFileReadStream s;
    ASSERT_TRUE(s.Open(dir.file(L"f.txt").c_str()));
    XByteBuffer buf;
    // Two zero terminators are asked for after the 10 data bytes.
    ASSERT_TRUE(s.ReadAll(buf, 2));
    EXPECT_EQ(buf.Length(), 10);
    // Capacity is the length plus the terminators: 10 + 2 = 12; the zeros also let the next line
    // build a std::string from Data().
    EXPECT_EQ(buf.Capacity(), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.Data())), "setup data");
    XFileReadStream closed;
    // A stream that was never opened fails ReadAll.
    EXPECT_FALSE(closed.ReadAll(buf, 0));
}

TEST(SetupStreams, CloseSetsTheGivenLastWriteTime) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"t.bin");
    XFileWriteStream s;
    ASSERT_TRUE(s.Open(path.c_str()));
    ASSERT_TRUE(s.Write("abc", 3));
    SYSTEMTIME st{2020, 5, 0, 17, 8, 30, 0, 0};
    FILETIME when{};
    // Any valid time will do; it is turned into the FILETIME that Close receives.
    ASSERT_TRUE(::SystemTimeToFileTime(&st, &when));
    // Close sets the given time as the file's last write time, which is read back below.
    EXPECT_TRUE(s.Close(&when));
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(::CompareFileTime(&info.ftLastWriteTime, &when), 0);
    EXPECT_EQ(info.nFileSizeLow, 3u);
}

struct PieceWriter {
    static inline std::vector<DWORD> written;  // bytes per call; beyond the list: all
    static inline int calls = 0;
    // Never fails; reports at most n bytes done.
    static BOOL WINAPI Write(HANDLE, LPCVOID, DWORD n, LPDWORD done, LPOVERLAPPED) {
        // Calls beyond the list write everything they are given.
        const DWORD w = calls < static_cast<int>(written.size()) ? written[calls] : n;
        ++calls;
        *done = w < n ? w : n;
        return TRUE;
    }
    static void Reset(std::vector<DWORD> w) { calls = 0; written = std::move(w); }
};

TEST(SetupStreams, BlockWriterContinuesAfterShortWritesAndRetriesAnEmptyOne) {
    FoundationSeamsOverride api;
    api->writeFile = PieceWriter::Write;
    const HANDLE h = reinterpret_cast<HANDLE>(1);  // never reaches the system
    char data[100] = {};
    PieceWriter::Reset({30, 0, 50});  // short, nothing, short, then the rest
    // The 100 bytes go out as 30, then 0 (retried), then 50, then the remaining 20: four calls in
    // all.
    EXPECT_TRUE(XFileWriteStream::Flush(h, data, 100));
    EXPECT_EQ(PieceWriter::calls, 4);
    PieceWriter::Reset({0, 0});  // nothing twice in a row: give up
    EXPECT_FALSE(XFileWriteStream::Flush(h, data, 100));
}

TEST(SetupStreams, MemoryWriteStreamHasItsMaximumFromTheStart) {
    XMemoryWriteStream s;
    // 0x6400000 is 104857600 bytes, 100 MiB, before anything is written.
    EXPECT_EQ(s.GetMaxCapacity(), 0x6400000);
}

TEST(SetupStreams, CreateDirectoryTree) {
    nftest::TempDir dir;
    // Both levels are missing and are created in turn.
    EXPECT_TRUE(CreateDirectoryTree(dir.path() + L"\\x\\y"));
    EXPECT_TRUE(::PathIsDirectoryW((dir.path() + L"\\x\\y").c_str()));
}

}  // namespace
