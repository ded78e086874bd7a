// File and memory streams, the byte buffer and ReadAll.
#include <gtest/gtest.h>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileReadStream.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XMemoryReadStream.h"
#include "foundation/XMemoryWriteStream.h"
#include "tests/support/TestSupport.h"
#include <string>
#include <vector>

namespace {

// Gives each position its own byte so that misplaced data shows; i / 251 shifts the sequence every
// 251 bytes, e.g. byte 251 is (1757 + 1) & 0xFF = 222.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return v;
}

// Where the system's file pointer stands: shows which reads reached the file.
int64_t FilePointer(HANDLE h) {
    // A zero move from FILE_CURRENT leaves the pointer where it is and reports it.
    LARGE_INTEGER zero{}, now{};
    ::SetFilePointerEx(h, zero, &now, FILE_CURRENT);
    return now.QuadPart;
}

// Each test gets a fresh 24676-byte file, three 8192-byte blocks plus 100, already opened.
class FileReadStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = Pattern(3 * 8192 + 100);
        path_ = dir_.file(L"in.bin");
        ASSERT_TRUE(nftest::WriteFileBytes(path_, data_.data(), data_.size()));
        ASSERT_TRUE(stream_.Open(path_.c_str()));
    }
    nftest::TempDir dir_;
    std::wstring path_;
    std::vector<uint8_t> data_;
    XFileReadStream stream_;
};

TEST_F(FileReadStreamTest, RefillsStopAtBlockBoundaries) {
    // 8000 is 192 bytes short of the first block boundary at 8192.
    ASSERT_EQ(stream_.Seek(8000), 8000);
    std::vector<uint8_t> out(5000);
    int64_t got = -1;
    // The 5000 bytes run to 13000, which lies inside the second block (8192 to 16384).
    ASSERT_TRUE(stream_.Read(out.data(), 5000, &got));
    EXPECT_EQ(got, 5000);
    EXPECT_EQ(out, std::vector<uint8_t>(data_.begin() + 8000, data_.begin() + 13000));
    // 192 bytes up to the boundary, then the whole next block.
    EXPECT_EQ(FilePointer(stream_.GetHandle()), 16384);
    // Tell gives the logical position, not the file pointer.
    EXPECT_EQ(stream_.Tell(), 13000);
    // 13000 is short of the 24676-byte size, so the end has not been reached.
    EXPECT_FALSE(stream_.IsEndOfStream());
}

TEST_F(FileReadStreamTest, SeekInsideBufferMakesNoSystemCall) {
    uint8_t b[10];
    int64_t got = 0;
    // This first read fills the buffer with bytes 0 to 8192.
    ASSERT_TRUE(stream_.Read(b, 10, &got));
    ASSERT_EQ(FilePointer(stream_.GetHandle()), 8192);
    // 8192, the end of the buffered block, also counts as inside and needs no repositioning.
    for (int64_t target : {100, 8192, 3, 0}) {
        EXPECT_EQ(stream_.Seek(target), target);
        EXPECT_EQ(FilePointer(stream_.GetHandle()), 8192) << target;
    }
    ASSERT_EQ(stream_.Seek(4000), 4000);
    // Served from the buffer: the file pointer stays at 8192.
    ASSERT_TRUE(stream_.Read(b, 10, &got));
    EXPECT_EQ(0, memcmp(b, data_.data() + 4000, 10));
    // Outside the buffer the file is repositioned.
    EXPECT_EQ(stream_.Seek(20000), 20000);
    // The pointer now stands at the target, so the seek went to the file.
    EXPECT_EQ(FilePointer(stream_.GetHandle()), 20000);
    ASSERT_TRUE(stream_.Read(b, 10, &got));
    EXPECT_EQ(0, memcmp(b, data_.data() + 20000, 10));
}

TEST_F(FileReadStreamTest, LargeReadsBypassTheBufferAndEndIsReported) {
    std::vector<uint8_t> out(data_.size() + 50);
    int64_t got = 0;
    ASSERT_TRUE(stream_.Read(out.data(), 3, &got));
    // Asks for 50 bytes more than the file holds; a read this large goes to the file directly and
    // delivers the size minus the 3 already read.
    ASSERT_TRUE(stream_.Read(out.data() + 3, static_cast<int64_t>(out.size()) - 3, &got));
    EXPECT_EQ(got, static_cast<int64_t>(data_.size()) - 3);
    // The short read marks the end of the stream.
    EXPECT_TRUE(stream_.IsEndOfStream());
    out.resize(data_.size());
    EXPECT_EQ(out, data_);
    // At the end: nothing delivered, still success.
    ASSERT_TRUE(stream_.Read(out.data(), 10, &got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(stream_.IsEndOfStream());
    // Seek(-1) does not move; it reports the position, here the size 24676.
    EXPECT_EQ(stream_.Seek(-1), static_cast<int64_t>(data_.size()));
    EXPECT_FALSE(stream_.IsEndOfStream());  // Seek clears it
}

TEST_F(FileReadStreamTest, DegenerateReadArguments) {
    uint8_t b[4];
    int64_t got = 77;
    // A zero count succeeds and leaves got as it was.
    EXPECT_TRUE(stream_.Read(b, 0, &got));
    EXPECT_EQ(got, 77);  // untouched
    // A negative count succeeds, sets got to 0 and marks the end of the stream.
    EXPECT_TRUE(stream_.Read(b, -5, &got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(stream_.IsEndOfStream());
    // A null buffer or a null count pointer fails.
    EXPECT_FALSE(stream_.Read(nullptr, 4, &got));
    EXPECT_FALSE(stream_.Read(b, 4, nullptr));
    EXPECT_EQ(stream_.GetSize(), static_cast<int64_t>(data_.size()));
    // Opening a stream that is already open fails.
    EXPECT_FALSE(stream_.Open(path_.c_str()));  // already open
    XFileReadStream closed;
    EXPECT_FALSE(closed.Read(b, 4, &got));
    // A closed stream reports size -1 and a null handle.
    EXPECT_EQ(closed.GetSize(), -1);
    EXPECT_EQ(closed.GetHandle(), nullptr);
}

TEST(FileReadStream, MissingFileKeepsTheSystemError) {
    nftest::TempDir dir;
    XFileReadStream s;
    EXPECT_FALSE(s.Open(dir.file(L"none.bin").c_str()));
    // The failed open keeps the system's error code.
    EXPECT_EQ(s.GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FileReadStream, OpensFileThatAWriterHoldsWithoutDeleteSharing) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"busy.bin");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("busy")));
    // The writer allows readers but not deletion; our first open asks for
    // delete sharing and meets a sharing violation.
    HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    XFileReadStream s;
    // Open still succeeds because it retries with other sharing modes, as the sharing violation
    // test below traces.
    EXPECT_TRUE(s.Open(path.c_str()));
    char b[4];
    int64_t got = 0;
    EXPECT_TRUE(s.Read(b, 4, &got));
    EXPECT_EQ(std::string(b, 4), "busy");
    ::CloseHandle(writer);
}

// Open attempts seen by a fake CreateFileW.
struct OpenLog {
    // Each call's path and share mode are logged in call order.
    static inline std::vector<std::wstring> paths;
    static inline std::vector<DWORD> shares;
    static inline std::vector<DWORD> results;  // error per call, 0 = real open
    static HANDLE WINAPI Create(LPCWSTR p, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disp,
                                DWORD flags, HANDLE tmpl) {
        const size_t i = paths.size();
        paths.push_back(p);
        shares.push_back(share);
        // Calls past the list of errors open the file for real.
        const DWORD err = i < results.size() ? results[i] : 0;
        if (err) {
            ::SetLastError(err);
            return INVALID_HANDLE_VALUE;
        }
        return ::CreateFileW(p, access, share, sa, disp, flags, tmpl);
    }
    // Clears the log and sets the error for each coming call.
    static void Reset(std::vector<DWORD> r) {
        paths.clear();
        shares.clear();
        results = std::move(r);
    }
};

TEST(FileReadStream, PathNotFoundRetriesWithLongPrefix) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"a.bin");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("x")));
    FoundationSeamsOverride api;
    api->createFile = OpenLog::Create;

    // Only the first call fails; the retry goes through to the real open.
    OpenLog::Reset({ERROR_PATH_NOT_FOUND});
    XFileReadStream s;
    EXPECT_TRUE(s.Open(path.c_str()));
    ASSERT_EQ(OpenLog::paths.size(), 2u);
    EXPECT_EQ(OpenLog::paths[1], L"\\\\?\\" + path);

    // When the second try fails too, the first error is the one kept.
    OpenLog::Reset({ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME});
    XFileReadStream t;
    EXPECT_FALSE(t.Open(path.c_str()));
    EXPECT_EQ(t.GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FileReadStream, SharingViolationTriesExclusiveThenFullSharingTwice) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"a.bin");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("x")));
    FoundationSeamsOverride api;
    api->createFile = OpenLog::Create;
    // All three share flags together.
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

    // Four failing attempts, so every retry is used up.
    OpenLog::Reset({ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION});
    XFileReadStream failing;
    EXPECT_FALSE(failing.Open(path.c_str()));
    // The attempts in order: read and delete sharing, then exclusive (0), then full sharing twice.
    EXPECT_EQ(OpenLog::shares, (std::vector<DWORD>{FILE_SHARE_READ | FILE_SHARE_DELETE, 0, all, all}));
    EXPECT_EQ(failing.GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));  // the last attempt's

    // A lock violation also starts the retries: the first attempt gives a lock violation, the
    // second a sharing violation, and the third opens the file.
    OpenLog::Reset({ERROR_LOCK_VIOLATION, ERROR_SHARING_VIOLATION});
    XFileReadStream s;
    EXPECT_TRUE(s.Open(path.c_str()));
    // The third attempt succeeds, so there is no fourth.
    EXPECT_EQ(OpenLog::shares.size(), 3u);

    OpenLog::Reset({ERROR_ACCESS_DENIED});  // no retry for other errors
    XFileReadStream denied;
    EXPECT_FALSE(denied.Open(path.c_str()));
    // A single attempt only.
    EXPECT_EQ(OpenLog::paths.size(), 1u);
    EXPECT_EQ(denied.GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(FileWriteStream, BuffersSmallWritesAndWritesLargeOnesThrough) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"out.bin");
    const std::vector<uint8_t> big = Pattern(20000);
    XFileWriteStream s;
    ASSERT_TRUE(s.Open(path.c_str()));
    EXPECT_EQ(s.GetPath(), path);
    // Four bytes are written but stay in the buffer; the file is still empty.
    ASSERT_TRUE(s.Write("head", 4));
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(nftest::ReadFileBytes(path).size(), 0u);  // still buffered
    // The 4 buffered bytes are flushed first, then the 20000 are written straight to the file.
    ASSERT_TRUE(s.Write(big.data(), static_cast<int64_t>(big.size())));
    EXPECT_EQ(s.Tell(), 20004);
    EXPECT_EQ(nftest::ReadFileBytes(path).size(), 20004u);  // flushed, then written straight
    ASSERT_TRUE(s.Write("tail", 4));
    // The size includes the 4 buffered tail bytes: 20004 + 4.
    EXPECT_EQ(s.GetSize(), 20008);  // flushes first
    // Overwrite in the middle.
    EXPECT_EQ(s.Seek(2), 2);
    // Overwrites bytes 2 and 3 of "head", giving "heXY".
    ASSERT_TRUE(s.Write("XY", 2));
    EXPECT_EQ(s.Seek(-1), 4);  // a negative target keeps and reports the position
    EXPECT_TRUE(s.Close());
    EXPECT_FALSE(s.IsOpen());
    // Closing also forgets the path.
    EXPECT_TRUE(s.GetPath().empty());

    std::vector<uint8_t> expect = {'h', 'e', 'X', 'Y'};
    expect.insert(expect.end(), big.begin(), big.end());
    expect.insert(expect.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(nftest::ReadFileBytes(path), expect);
    EXPECT_FALSE(s.Write("x", 1));  // closed
}

TEST(FileWriteStream, ReplacesReadOnlyHiddenFile) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"ro.bin");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("old contents")));
    // The old file is read-only and hidden.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    {
        XFileWriteStream s;
        // On failure, the message shows the system error.
        ASSERT_TRUE(s.Open(path.c_str())) << s.GetLastError();
        ASSERT_TRUE(s.Write("new", 3));
    }
    // Only the 3 new bytes remain, so the 12 old ones were replaced, not partly overwritten.
    EXPECT_EQ(nftest::ReadFileBytes(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Access denied cannot be produced for real when the prefix runs as root.
struct DenyLog {
    // Counts opens, the number of opens to deny first, resets to normal attributes, and deletes.
    static inline int creates = 0, denials = 0, attributes = 0, deletes = 0;
    static HANDLE WINAPI Create(LPCWSTR p, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disp,
                                DWORD flags, HANDLE tmpl) {
        // The first `denials` opens fail with access denied; later ones open for real.
        if (creates++ < denials) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        return ::CreateFileW(p, access, share, sa, disp, flags, tmpl);
    }
    // Counts only calls that set FILE_ATTRIBUTE_NORMAL, and never fails.
    static BOOL WINAPI SetAttributes(LPCWSTR, DWORD a) { attributes += a == FILE_ATTRIBUTE_NORMAL; return TRUE; }
    static BOOL WINAPI Delete(LPCWSTR p) { ++deletes; return ::DeleteFileW(p); }
    // Zeroes the counters and sets how many opens to deny.
    static void Reset(int deny) { creates = attributes = deletes = 0; denials = deny; }
};

TEST(FileWriteStream, AccessDeniedClearsAttributesDeletesAndRetriesOnce) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"locked.bin");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("old")));
    FoundationSeamsOverride api;
    api->createFile = DenyLog::Create;
    api->setFileAttributes = DenyLog::SetAttributes;
    api->deleteFile = DenyLog::Delete;

    // One denial: the open fails, the attributes are reset, the file is deleted, and the second
    // open succeeds.
    DenyLog::Reset(1);
    XFileWriteStream s;
    EXPECT_TRUE(s.Open(path.c_str()));
    EXPECT_EQ(DenyLog::creates, 2);
    EXPECT_EQ(DenyLog::attributes, 1);
    EXPECT_EQ(DenyLog::deletes, 1);
    s.Close();

    // Two denials: the retry is also denied and Open gives up.
    DenyLog::Reset(2);
    XFileWriteStream t;
    EXPECT_FALSE(t.Open(path.c_str()));
    EXPECT_EQ(DenyLog::creates, 2);  // only one retry
    // The retry's error, access denied, is kept.
    EXPECT_EQ(t.GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(t.IsOpen());
}

TEST(FileWriteStream, FlushWritesWholeBlockToAForeignHandle) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"raw.bin");
    // The handle is made outside the stream, with no sharing.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::vector<uint8_t> data = Pattern(100000);
    // Writes all 100000 bytes through the given handle.
    EXPECT_TRUE(XFileWriteStream::Flush(h, data.data(), static_cast<int64_t>(data.size())));
    ::CloseHandle(h);
    EXPECT_EQ(nftest::ReadFileBytes(path), data);
    // An invalid handle makes Flush fail.
    EXPECT_FALSE(XFileWriteStream::Flush(INVALID_HANDLE_VALUE, data.data(), 10));
}

TEST(MemoryReadStream, ReadsSeeksAndReportsTheEnd) {
    const char block[] = "0123456789";
    // Covers the 10 digits but not the string's terminating zero.
    XMemoryReadStream s(block, 10);
    char b[8] = {};
    int64_t got = 0;
    ASSERT_TRUE(s.Read(b, 4, &got));
    EXPECT_EQ(std::string(b, 4), "0123");
    EXPECT_FALSE(s.IsEndOfStream());
    // Eight bytes are asked for but only 6 remain; the read still succeeds.
    ASSERT_TRUE(s.Read(b, 8, &got));  // short read
    EXPECT_EQ(got, 6);
    EXPECT_EQ(std::string(b, 6), "456789");
    EXPECT_TRUE(s.IsEndOfStream());
    // A position past the end is kept; reads there deliver nothing.
    EXPECT_EQ(s.Seek(25), 25);  // past the end is allowed
    ASSERT_TRUE(s.Read(b, 2, &got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(s.IsEndOfStream());
    // Seek(-1) does not move; it reports the position, 25.
    EXPECT_EQ(s.Seek(-1), 25);
    EXPECT_EQ(s.GetSize(), 10);
    // A memory stream has no system error and no handle.
    EXPECT_EQ(s.GetLastError(), 0u);
    EXPECT_EQ(s.GetHandle(), nullptr);
    EXPECT_FALSE(s.Read(nullptr, 2, &got));
    XMemoryReadStream empty;
    // A default-built stream has no block.
    EXPECT_FALSE(empty.Read(b, 2, &got));  // no block
}

TEST(MemoryWriteStream, GrowsByDoublingAndClampsTheLastStepToTheMaximum) {
    // 100 KiB is not 4096 times a power of two: doubling alone would stop at
    // 64 KiB and refuse anything above it.
    XMemoryWriteStream s(100 * 1024);
    const std::vector<uint8_t> chunk = Pattern(1000);
    std::vector<int64_t> capacities;
    // 102 writes of 1000 bytes, 102000 in all.
    for (int i = 0; i < 102; ++i) {
        ASSERT_TRUE(s.Write(chunk.data(), 1000)) << i;
        // Records each capacity once, when it first appears.
        if (capacities.empty() || capacities.back() != s.Capacity()) capacities.push_back(s.Capacity());
    }
    // The next doubling after 65536 would be 131072, so the last step stops at 102400.
    EXPECT_EQ(capacities, (std::vector<int64_t>{4096, 8192, 16384, 32768, 65536, 102400}));
    // 102000 + 400 = 102400.
    ASSERT_TRUE(s.Write(chunk.data(), 400));  // exactly up to the maximum
    EXPECT_EQ(s.GetSize(), 102400);
    // The refused write leaves the size as it was.
    EXPECT_FALSE(s.Write(chunk.data(), 1));  // one byte more is refused
    EXPECT_EQ(s.GetSize(), 102400);
    EXPECT_EQ(0, memcmp(s.Data() + 101000, chunk.data(), 400));  // earlier contents kept
}

TEST(MemoryWriteStream, TakesTheWholeDefaultMaximumOf100MiB) {
    XMemoryWriteStream s;
    ASSERT_EQ(s.GetMaxCapacity(), 0x6400000);
    // One write of 10 bytes less than the maximum.
    std::vector<uint8_t> big(0x6400000 - 10, 0x5A);
    ASSERT_TRUE(s.Write(big.data(), static_cast<int64_t>(big.size())));
    // Capacity goes straight to the maximum, since the next doubling would pass it.
    EXPECT_EQ(s.Capacity(), 0x6400000);
    ASSERT_TRUE(s.Write("0123456789", 10));
    EXPECT_FALSE(s.Write("!", 1));
    EXPECT_EQ(s.GetSize(), 0x6400000);
    // The last byte comes from the second write.
    EXPECT_EQ(s.Data()[0x6400000 - 1], '9');
}

TEST(MemoryWriteStream, SeekPastTheEndLeavesZerosAndNegativeSeekReturnsZero) {
    XMemoryWriteStream s;
    ASSERT_TRUE(s.Write("ab", 2));
    // The position moves to 6 but the size stays 2 until something is written.
    EXPECT_EQ(s.Seek(6), 6);
    ASSERT_TRUE(s.Write("cd", 2));
    EXPECT_EQ(s.GetSize(), 8);
    // The gap between 2 and 6 is filled with zeros.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data()), 8), std::string("ab\0\0\0\0cd", 8));
    // Seek(-1) returns 0 here, while the position stays at 8.
    EXPECT_EQ(s.Seek(-1), 0);
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_EQ(s.Seek(1), 1);  // writing below the size keeps the size
    ASSERT_TRUE(s.Write("B", 1));
    EXPECT_EQ(s.GetSize(), 8);
    int64_t size = 0;
    // Detach hands the block and its size to the caller, who frees it with free; the stream is
    // left empty.
    uint8_t* taken = s.Detach(&size);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(taken[1], 'B');
    free(taken);
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(ReadAll, SizesTheBufferAndAddsZeroTerminators) {
    const char block[] = "hello";
    struct Case { int terminators; int64_t capacity; };
    // Capacity is the length plus the terminators, but at least 2 extra once any are asked for: 0
    // gives 5, 1 and 2 give 7, 4 gives 9.
    for (Case c : {Case{0, 5}, Case{1, 7}, Case{2, 7}, Case{4, 9}}) {
        XMemoryReadStream s(block, 5);
        XByteBuffer buf;
        // Starts with 64 bytes of 0xCC, so any leftover byte past the data would show.
        ASSERT_TRUE(buf.Resize(64));
        memset(buf.Data(), 0xCC, 64);
        ASSERT_TRUE(XReadStream::ReadAll(s, buf, c.terminators)) << c.terminators;
        EXPECT_EQ(buf.Length(), 5);
        EXPECT_EQ(buf.Capacity(), c.capacity);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.Data()), 5), "hello");
        // Every byte past the length up to the capacity is zero.
        for (int64_t i = 5; i < buf.Capacity(); ++i) EXPECT_EQ(buf.Data()[i], 0) << c.terminators << " " << i;
    }
}

TEST(ReadAll, ReadsFromTheStartAndKeepsAFittingBlock) {
    nftest::TempDir dir;
    const std::vector<uint8_t> data = Pattern(30000);
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"f.bin"), data.data(), data.size()));
    XFileReadStream s;
    ASSERT_TRUE(s.Open(dir.file(L"f.bin").c_str()));
    uint8_t skip[100];
    int64_t got = 0;
    // Reads 100 bytes first; ReadAll still returns the file from its start.
    ASSERT_TRUE(s.Read(skip, 100, &got));
    XByteBuffer buf;
    ASSERT_TRUE(XReadStream::ReadAll(s, buf, 2));
    ASSERT_EQ(buf.Length(), 30000);
    EXPECT_EQ(std::vector<uint8_t>(buf.Data(), buf.Data() + 30000), data);
    const uint8_t* block = buf.Data();
    // A second read of the same size reuses the block.
    ASSERT_TRUE(XReadStream::ReadAll(s, buf, 2));
    EXPECT_EQ(buf.Data(), block);  // same capacity: no reallocation

    XMemoryReadStream empty("", 0);
    XByteBuffer none;
    EXPECT_TRUE(XReadStream::ReadAll(empty, none, 0));
    EXPECT_EQ(none.Length(), 0);
    // An empty stream succeeds and leaves no block.
    EXPECT_EQ(none.Data(), nullptr);
    XFileReadStream closed;
    EXPECT_FALSE(XReadStream::ReadAll(closed, none, 2));  // size unknown
}

}  // namespace

namespace {
struct FailingWrite {
    static inline int calls = 0;
    static inline std::vector<DWORD> written;  // bytes "written" per call; ~0u = call fails
    static BOOL WINAPI Write(HANDLE, LPCVOID, DWORD n, LPDWORD done, LPOVERLAPPED) {
        const DWORD w = calls < static_cast<int>(written.size()) ? written[calls] : n;
        ++calls;
        // ~0u makes the call fail with ERROR_DISK_FULL and nothing done.
        if (w == ~0u) {
            ::SetLastError(ERROR_DISK_FULL);
            *done = 0;
            return FALSE;
        }
        *done = w < n ? w : n;
        return TRUE;
    }
    static void Reset(std::vector<DWORD> w) { calls = 0; written = std::move(w); }
};

// When the buffered bytes cannot be written, the stream must not move (they
// would land at the new position later) and Close must not report success.
TEST(FileWriteStream, FailedFlushKeepsPositionAndCloseReportsIt) {
    nftest::TempDir dir;
    XFileWriteStream s;
    ASSERT_TRUE(s.Open(dir.file(L"full.bin").c_str()));
    FoundationSeamsOverride api;
    api->writeFile = FailingWrite::Write;
    // Both flush attempts fail.
    FailingWrite::Reset({~0u, ~0u});
    // The write only fills the buffer, so it succeeds.
    ASSERT_TRUE(s.Write("abcd", 4));
    // The seek must flush first; the flush fails, so the position stays 4.
    EXPECT_EQ(s.Seek(500), 4);
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(s.GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // Close flushes, the flush fails, so Close reports failure even though the stream ends up
    // closed.
    EXPECT_FALSE(s.Close());
    EXPECT_FALSE(s.IsOpen());
}

TEST(FileWriteStream, BlockWriterFailsOnShortOrFailedPieces) {
    FoundationSeamsOverride api;
    api->writeFile = FailingWrite::Write;
    // 16 MiB plus 10 bytes, so the data is split into two pieces.
    std::vector<uint8_t> data(0x1000000 + 10);
    const HANDLE h = reinterpret_cast<HANDLE>(1);  // never reaches the system
    FailingWrite::Reset({});
    EXPECT_TRUE(XFileWriteStream::Flush(h, data.data(), static_cast<int64_t>(data.size())));
    EXPECT_EQ(FailingWrite::calls, 2);  // pieces of at most 16 MiB
    // The second piece writes only 3 of its 10 bytes; here a short piece fails the flush, with no
    // further calls to finish it.
    FailingWrite::Reset({0x1000000, 3});
    EXPECT_FALSE(XFileWriteStream::Flush(h, data.data(), static_cast<int64_t>(data.size())));
    FailingWrite::Reset({~0u});
    // A failed write call fails the flush.
    EXPECT_FALSE(XFileWriteStream::Flush(h, data.data(), 10));
}
}  // namespace
