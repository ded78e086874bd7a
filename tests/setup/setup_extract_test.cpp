// The extraction thread on 7z archives made by 7zz at test time, answered by
// a real window on the test's thread that replies from a table and records
// every message in order.
#include <gtest/gtest.h>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include "foundation/FoundationSeams.h"
#include "foundation/XLangTable.h"
#include "foundation/XOwners.h"
#include "setup/CSetupData.h"
#include "setup/SetupSeams.h"
#include "setup/SetupSafeFiles.h"
#include "setup/XExtract.h"
#include "tests/setup/SetupTestUtil.h"

using setuptest::Fixture;
using setuptest::ReadFixture;

namespace {

// Plays the installer's window: a message-only window whose procedure answers the extraction
// thread's registered messages from the public fields and logs each one as "kind|values".
class ExtractWindow {
public:
    ExtractWindow() {
        // The window class is registered once per process, and later instances reuse it.
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"SetupExtractTestWindow";
            return ::RegisterClassW(&wc);
        }();
        (void)atom;
        // The window stores this object's address, so the object must stay where it was made for
        // the window's whole life. Messages that arrive before the address is stored go to the
        // default procedure.
        hwnd = ::CreateWindowExW(0, L"SetupExtractTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ExtractWindow() { ::DestroyWindow(hwnd); }

    // Starts the thread and pumps until "WM_EXTRACT_COMPLETED".
    int Run(const std::wstring& archive, const std::wstring& folder, uint32_t offset = 0, uint32_t size = 0) {
        // The thread reports to hwnd and records in handover each pointer it passes. Sent requests
        // are answered only while this thread pumps messages.
        EXPECT_TRUE(StartExtractThread(hwnd, archive, offset, size, folder, &handover));
        EXPECT_TRUE(nftest::PumpMessagesUntil(60000, [&] { return completed; }));
        // The result stays -1 when no completion arrived within 60 s.
        return result;
    }

    HWND hwnd = nullptr;
    // Lets the procedure check that each pointer in a message came from the thread, and take back
    // the completion path.
    XHandover handover;
    std::vector<std::wstring> log;
    // The answer to "WM_EXTRACT_OPEN_FILE": nullopt keeps the proposal (NULL).
    std::function<std::optional<std::wstring>(const std::wstring& name, const std::wstring& proposed)> answer =
        [](const std::wstring&, const std::wstring& proposed) { return proposed; };
    // Replies to the "cant open" requests in turn; once the queue is empty, the reply is IDCANCEL.
    std::deque<LRESULT> cantOpenAnswers;
    bool completed = false;
    int result = -1;
    std::wstring lastPath;
    int exitCode = 0;
    WPARAM lastDone = 0;
    LPARAM lastTotal = 0;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<ExtractWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
        const SExtractMessages& m = ExtractMessages();
        // Registered window messages lie at 0xC000 and above, so lower messages, and any that
        // arrive before the object is attached, go to the default procedure.
        if (!self || msg < 0xC000) return ::DefWindowProcW(h, msg, wp, lp);
        // Every pointer the thread sends or posts is in the handover.
        if (msg == m.openFile) {
            EXPECT_TRUE(self->handover.Has(reinterpret_cast<void*>(wp)) &&
                        self->handover.Has(reinterpret_cast<void*>(lp)));
            const std::wstring name = reinterpret_cast<const wchar_t*>(wp);
            const std::wstring proposed = reinterpret_cast<const wchar_t*>(lp);
            self->log.push_back(L"open|" + name + L"|" + proposed);
            const auto a = self->answer(name, proposed);
            if (!a) return 0;
            // The sender reads the reply pointer after the procedure returns, so the answer lives
            // in current_ until the next request replaces it.
            self->current_ = *a;
            return reinterpret_cast<LRESULT>(self->current_.c_str());
        }
        if (msg == m.cantOpenFile) {
            EXPECT_TRUE(self->handover.Has(reinterpret_cast<void*>(wp)));
            self->log.push_back(L"cant|" + std::wstring(reinterpret_cast<const wchar_t*>(wp)));
            if (self->cantOpenAnswers.empty()) return IDCANCEL;
            const LRESULT r = self->cantOpenAnswers.front();
            self->cantOpenAnswers.pop_front();
            return r;
        }
        if (msg == m.setExitCode) {
            self->log.push_back(L"exit|" + std::to_wstring(wp));
            // Keeping the maximum means a later, lower code cannot hide an earlier, higher one.
            self->exitCode = std::max(self->exitCode, static_cast<int>(wp));
            return 0;
        }
        if (msg == m.progress) {
            self->log.push_back(L"progress|" + std::to_wstring(wp) + L"|" + std::to_wstring(lp));
            // Each report overwrites the last, so after completion these hold the final progress.
            self->lastDone = wp, self->lastTotal = lp;
            return 0;
        }
        if (msg == m.completed) {
            // The path is heap memory handed over by the thread. Take removes it from the handover
            // before it is freed here, and a null path is logged as "(null)".
            auto* path = reinterpret_cast<wchar_t*>(lp);
            EXPECT_TRUE(self->handover.Take(path));
            self->lastPath = path ? path : L"(null)";
            std::free(path);
            self->log.push_back(L"completed|" + std::to_wstring(wp) + L"|" + self->lastPath);
            self->result = static_cast<int>(wp);
            self->completed = true;
            return 0;
        }
        return ::DefWindowProcW(h, msg, wp, lp);
    }
    // Holds the string whose address was last returned for an open request.
    std::wstring current_;
};

std::string ReadText(const std::wstring& path) {
    const std::vector<uint8_t> b = nftest::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
}

// Every file and folder under `source` (fixture side) exists under `target`
// with the same bytes.
void ExpectSameTree(const std::wstring& source, const std::wstring& target) {
    // Only the entries of source are checked, so extra files under target pass. An ASSERT failure
    // ends this call, not the whole test.
    WIN32_FIND_DATAW fd{};
    HANDLE find = ::FindFirstFileW((source + L"\\*").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring s = source + L"\\" + name, t = target + L"\\" + name;
        const DWORD attrs = ::GetFileAttributesW(t.c_str());
        ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES) << testing::PrintToString(t);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EXPECT_TRUE(attrs & FILE_ATTRIBUTE_DIRECTORY);
            ExpectSameTree(s, t);
        } else {
            EXPECT_TRUE(nftest::ReadFileBytes(s) == nftest::ReadFileBytes(t)) << testing::PrintToString(t);
        }
    } while (::FindNextFileW(find, &fd));
    ::FindClose(find);
}

// Returns a zeroed time when the attributes cannot be read.
FILETIME WriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d);
    return d.ftLastWriteTime;
}

TEST(SetupExtract, EveryArchiveKindExtractsWholeWithTimesAndAttributes) {
    // Each kind is compared with the tree it was made from, and its last progress must equal its
    // total.
    for (const wchar_t* kind : {L"solid", L"bcj2", L"nonsolid"}) {
        nftest::TempDir dir;
        ExtractWindow w;
        ASSERT_EQ(w.Run(Fixture((std::wstring(kind) + L".7z").c_str()), dir.path()), kExtractOk);
        EXPECT_EQ(w.exitCode, 0);
        ExpectSameTree(Fixture((std::wstring(L"src\\") + kind).c_str()), dir.path());
        EXPECT_EQ(w.lastDone, static_cast<WPARAM>(w.lastTotal));
    }
    nftest::TempDir dir;
    ExtractWindow w;
    ASSERT_EQ(w.Run(Fixture(L"solid.7z"), dir.path()), kExtractOk);
    // 2020-01-02 03:04:05 UTC, as the fixture set it.
    SYSTEMTIME st{2020, 1, 0, 2, 3, 4, 5, 0};
    // SystemTimeToFileTime ignores the day of week, so the 0 in that field does not matter.
    FILETIME expected;
    ::SystemTimeToFileTime(&st, &expected);
    const FILETIME got = WriteTime(dir.file(L"readme.txt"));
    EXPECT_EQ(got.dwLowDateTime, expected.dwLowDateTime);
    EXPECT_EQ(got.dwHighDateTime, expected.dwHighDateTime);
    // Made on Linux: the Unix bits of the attributes do not reach the files.
    EXPECT_TRUE(::GetFileAttributesW(dir.file(L"ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    const DWORD plain = ::GetFileAttributesW(dir.file(L"readme.txt").c_str());
    EXPECT_FALSE(plain & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_TRUE(::GetFileAttributesW(dir.file(L"emptydir").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    ::SetFileAttributesW(dir.file(L"ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SetupExtract, MessagesComeInOrderAndAnswersSkipRedirectOrKeep) {
    nftest::TempDir dir;
    ExtractWindow w;
    // The folders of this redirect target do not exist yet, so the extraction has to create them.
    const std::wstring redirected = dir.file(L"new\\sub\\b-moved.bin");
    w.answer = [&](const std::wstring& name, const std::wstring& proposed) -> std::optional<std::wstring> {
        // The empty reply skips a.txt, and every other file goes to redirected.
        if (name == L"a.txt") return std::wstring();  // skip
        return redirected;
    };
    ASSERT_EQ(w.Run(Fixture(L"nonsolid.7z"), dir.path()), kExtractOk);
    const std::wstring a = std::to_wstring(ReadFixture(L"src\\nonsolid\\a.txt").size());
    // The total that the thread reports for this archive.
    const std::wstring total = std::to_wstring(40000 + 50000);
    // Sent and posted messages keep their own order (a posted progress may
    // arrive after the next sent request); completion comes last.
    std::vector<std::wstring> sent, posted;
    // Lines starting with "progress|" were posted and all others were sent; each group keeps its
    // own order.
    for (const std::wstring& line : w.log) (line.rfind(L"progress|", 0) == 0 ? posted : sent).push_back(line);
    EXPECT_EQ(sent, (std::vector<std::wstring>{L"open|a.txt|" + dir.file(L"a.txt"), L"open|b.bin|" + dir.file(L"b.bin"),
                                               L"completed|0|" + redirected}));
    // A skipped file still counts.
    EXPECT_EQ(posted,
              (std::vector<std::wstring>{L"progress|" + a + L"|" + total, L"progress|" + total + L"|" + total}));
    // The completion names the last file written, which here is the redirected one.
    EXPECT_EQ(w.log.back(), L"completed|0|" + redirected);
    EXPECT_FALSE(nftest::FileExists(dir.file(L"a.txt")));
    EXPECT_TRUE(nftest::ReadFileBytes(redirected) == ReadFixture(L"src\\nonsolid\\b.bin"));

    // NULL keeps the proposal; an entry name with ' arrives as it is.
    nftest::TempDir dir2;
    ExtractWindow keep;
    // Returning nullopt makes the procedure reply 0, the NULL that keeps the proposal.
    keep.answer = [](const std::wstring&, const std::wstring&) { return std::optional<std::wstring>(); };
    ASSERT_EQ(keep.Run(Fixture(L"solid.7z"), dir2.path()), kExtractOk);
    EXPECT_EQ(ReadText(dir2.file(L"it's.txt")), "quote\r\n");
    EXPECT_NE(std::find(keep.log.begin(), keep.log.end(), L"open|it's.txt|" + dir2.file(L"it's.txt")), keep.log.end());
}

TEST(SetupExtract, ExistingFilesAreReplacedAndARunningProgramStaysAsTmp) {
    nftest::TempDir dir;
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"a.txt"), std::string("old")));
    // A .1.tmp left from an earlier run must not block the replacement, and afterwards neither
    // numbered copy remains.
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"a.txt.1.tmp"), std::string("left over")));
    ExtractWindow w;
    ASSERT_EQ(w.Run(Fixture(L"nonsolid.7z"), dir.path()), kExtractOk);
    EXPECT_TRUE(nftest::ReadFileBytes(dir.file(L"a.txt")) == ReadFixture(L"src\\nonsolid\\a.txt"));
    EXPECT_FALSE(nftest::FileExists(dir.file(L"a.txt.1.tmp")));
    EXPECT_FALSE(nftest::FileExists(dir.file(L"a.txt.2.tmp")));

    // A running copy of the program: renamed aside, it cannot be deleted.
    nftest::TempDir dir2;
    const std::wstring prog = dir2.file(L"prog.exe");
    ASSERT_TRUE(::CopyFileW(Fixture(L"stub.exe").c_str(), prog.c_str(), FALSE));
    ASSERT_TRUE(nftest::WriteFileBytes(dir2.file(L"prog.exe.1.tmp"), std::string("left over")));
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    // Run with "wait", the stub keeps running, so its file stays in use while the archive replaces
    // it.
    std::wstring cmd = L"\"" + prog + L"\" wait";
    ASSERT_TRUE(::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ::WaitForInputIdle(pi.hProcess, 2000);
    ::Sleep(300);
    ExtractWindow w2;
    const int result = w2.Run(Fixture(L"bcj2.7z"), dir2.path());
    // Both checks run while prog.exe is still in use. The leftover had taken .1.tmp, so the
    // running file went aside as .2.tmp, and the leftover .1.tmp was deleted.
    const bool leftOver = nftest::FileExists(dir2.file(L"prog.exe.2.tmp"));
    const bool firstGone = !nftest::FileExists(dir2.file(L"prog.exe.1.tmp"));
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    EXPECT_EQ(result, kExtractOk);
    EXPECT_TRUE(leftOver);
    EXPECT_TRUE(firstGone);
    // The archive's prog.exe, which has stub.exe's bytes, now sits in its place.
    EXPECT_TRUE(nftest::ReadFileBytes(prog) == ReadFixture(L"stub.exe"));
}

TEST(SetupExtract, AFileThatCannotBeOpenedIsRetriedSkippedOrStopsTheInstallation) {
    for (bool cancel : {false, true}) {
        nftest::TempDir dir;
        const std::wstring a = dir.file(L"a.txt");
        ASSERT_TRUE(nftest::WriteFileBytes(a, std::string("old")));
        // The file is opened with no sharing, so the thread can neither open nor move a.txt while
        // the handle is held.
        HANDLE held = ::CreateFileW(a.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        ExtractWindow w;
        // Retry fails again because the handle is still held, and Ignore then skips the file;
        // Cancel stops the run at once.
        w.cantOpenAnswers = cancel ? std::deque<LRESULT>{IDCANCEL} : std::deque<LRESULT>{IDRETRY, IDIGNORE};
        const int result = w.Run(Fixture(L"nonsolid.7z"), dir.path());
        ::CloseHandle(held);
        EXPECT_EQ(ReadText(a), "old");
        EXPECT_FALSE(nftest::FileExists(a + L".1.tmp"));
        if (cancel) {
            EXPECT_EQ(result, kExtractOpenFailed);
            // Cancel gives exit code 2 and reports a.txt as the last path; Retry followed by
            // Ignore gives exit code 1.
            EXPECT_EQ(w.exitCode, 2);
            EXPECT_EQ(w.lastPath, a);
            EXPECT_FALSE(nftest::FileExists(dir.file(L"b.bin")));  // nothing after the stop
        } else {
            EXPECT_EQ(result, kExtractOk);
            EXPECT_EQ(w.exitCode, 1);
            EXPECT_EQ(std::count(w.log.begin(), w.log.end(), L"cant|" + a), 2);
            EXPECT_TRUE(nftest::FileExists(dir.file(L"b.bin")));
        }
    }
}

TEST(SetupExtract, AWriteFailureRemovesThePartialFileAndPutsTheOriginalBack) {
    nftest::TempDir dir;
    const std::wstring a = dir.file(L"a.txt");
    ASSERT_TRUE(nftest::WriteFileBytes(a, std::string("old")));
    ExtractWindow w;
    int result;
    {
        FoundationSeamsOverride api;
        // Every write fails with ERROR_DISK_FULL while the override lives. The override ends when
        // Run returns, before the results are checked.
        api->writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) WINAPI -> BOOL {
            *written = 0;
            ::SetLastError(ERROR_DISK_FULL);
            return FALSE;
        };
        result = w.Run(Fixture(L"nonsolid.7z"), dir.path());
    }
    EXPECT_EQ(result, kExtractWriteFailed);
    EXPECT_EQ(w.lastPath, a);
    // The original comes back, and no set-aside copy remains.
    EXPECT_EQ(ReadText(a), "old");
    EXPECT_FALSE(nftest::FileExists(a + L".1.tmp"));
}

TEST(SetupExtract, DamagedOrHostileArchivesEndWithTheSdkCode) {
    {
        nftest::TempDir dir;
        ExtractWindow w;
        const int r = w.Run(Fixture(L"damaged.7z"), dir.path());
        // Either SDK code may come from the damaged data.
        EXPECT_TRUE(r == kExtractSdkBase + 1 || r == kExtractSdkBase + 3) << r;
        // The damage lies in b.bin's data: a.txt before it is complete, b.bin
        // is never opened.
        EXPECT_TRUE(nftest::ReadFileBytes(dir.file(L"a.txt")) == ReadFixture(L"src\\nonsolid\\a.txt"));
        EXPECT_FALSE(nftest::FileExists(dir.file(L"b.bin")));
    }
    {
        nftest::TempDir dir;
        ExtractWindow w;
        // evil.7z is refused with this code before any open request, so the log holds only the
        // completion, and nothing appears beside or inside the target.
        EXPECT_EQ(w.Run(Fixture(L"evil.7z"), dir.file(L"inside")), kExtractSdkBase + 16);
        EXPECT_TRUE(w.log.size() == 1u) << "no file was asked for";
        EXPECT_FALSE(nftest::FileExists(dir.file(L"evil.txt")));
        EXPECT_FALSE(nftest::FileExists(dir.file(L"inside\\ok.txt")));
    }
    {
        // Files listed without the file-name property: refused before any
        // name is read, like the same archive with its names extracts.
        nftest::TempDir dir;
        ExtractWindow w;
        EXPECT_EQ(w.Run(Fixture(L"noname.7z"), dir.path()), kExtractSdkBase + 16);
        EXPECT_EQ(w.log.size(), 1u) << "no file was asked for";
        ExtractWindow named;
        EXPECT_EQ(named.Run(Fixture(L"named.7z"), dir.path()), kExtractOk);
        EXPECT_EQ(ReadText(dir.file(L"a.txt")), "hello\r\n");
    }
    {
        // The archive window one byte off: no 7z signature there.
        CSetupData data;
        SetupSeamsOverride seams;
        // Any message box is answered with OK, so the integrity check cannot wait on a dialog.
        seams->messageBox = [](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; };
        // CheckIntegrity fills payload() with the stub size and the archive size, which the runs
        // below use as the archive window.
        ASSERT_TRUE(data.CheckIntegrity(Fixture(L"pkg.exe").c_str()));
        nftest::TempDir dir;
        ExtractWindow w;
        // A window starting one byte past the stub misses the archive's signature.
        EXPECT_EQ(w.Run(Fixture(L"pkg.exe"), dir.path(), data.payload().stub_size + 1, data.payload().archive_size),
                  kExtractSdkBase + 17);
        // A window that ends before the archive does: its end header lies
        // outside, and the data zip behind the window is never read instead.
        nftest::TempDir cutDir;
        ExtractWindow cut;
        const int r =
            cut.Run(Fixture(L"pkg.exe"), cutDir.path(), data.payload().stub_size, data.payload().archive_size - 64);
        // Either code may come from reading a header that the window cuts off; again, only the
        // completion is logged.
        EXPECT_TRUE(r == kExtractSdkBase + 6 || r == kExtractSdkBase + 8) << r;
        EXPECT_EQ(cut.log.size(), 1u);
        // The right window extracts the package's archive.
        ExtractWindow ok;
        EXPECT_EQ(ok.Run(Fixture(L"pkg.exe"), dir.path(), data.payload().stub_size, data.payload().archive_size),
                  kExtractOk);
        EXPECT_TRUE(nftest::ReadFileBytes(dir.file(L"data\\bin.dat")) == ReadFixture(L"src\\solid\\data\\bin.dat"));
        ::SetFileAttributesW(dir.file(L"ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    {
        nftest::TempDir dir;
        ExtractWindow w;
        // A missing archive file ends the run with this code.
        EXPECT_EQ(w.Run(dir.file(L"no-such-setup.exe"), dir.path()), kExtractSdkBase + 8);
    }
}

TEST(SetupExtract, InstallingOverAnInstallationLeavesNoOriginalsBehind) {
    nftest::TempDir dir;
    ExtractWindow first, second;
    ASSERT_EQ(first.Run(Fixture(L"solid.7z"), dir.path()), kExtractOk);
    // The second run replaces every file the first run made, including the read-only one.
    ASSERT_EQ(second.Run(Fixture(L"solid.7z"), dir.path()), kExtractOk);
    ExpectSameTree(Fixture(L"src\\solid"), dir.path());
    // The read-only file of the first run went aside and was deleted too.
    EXPECT_FALSE(nftest::FileExists(dir.file(L"ro.txt.1.tmp")));
    EXPECT_FALSE(nftest::FileExists(dir.file(L"readme.txt.1.tmp")));
    ::SetFileAttributesW(dir.file(L"ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SetupExtract, AFolderThatCannotBeMadeStopsTheInstallation) {
    nftest::TempDir dir;
    // A plain file takes the name of a folder that the archive holds.
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"emptydir"), std::string("a file in the way")));
    ExtractWindow w;
    EXPECT_EQ(w.Run(Fixture(L"solid.7z"), dir.path()), kExtractFolderFailed);
    EXPECT_EQ(w.lastPath, dir.file(L"emptydir"));
    EXPECT_EQ(ReadText(dir.file(L"emptydir")), "a file in the way");
    // What was written before the stop is complete.
    for (const wchar_t* name : {L"readme.txt", L"data\\bin.dat"}) {
        const std::wstring path = dir.file(name);
        // Whether files before the failing folder were written depends on the archive's order; any
        // that exist must be whole.
        if (nftest::FileExists(path)) {
            EXPECT_TRUE(nftest::ReadFileBytes(path) == ReadFixture((std::wstring(L"src\\solid\\") + name).c_str()));
        }
    }
    ::SetFileAttributesW(dir.file(L"ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SetupExtract, ErrorTextsOfTheResults) {
    XLangTable table;
    const std::string lang =
        "[INSTALLER]\nERR_CANT_CREATE_FOLDER=folder ${str1}\nERR_CANT_OPEN_FILE=Cannot open ${str1}.\n"
        "ERR_NOT_ENOUGH_MEM=memory\n";
    XLangSettings settings;
    ASSERT_TRUE(table.LoadFromMemory({reinterpret_cast<const uint8_t*>(lang.data()), lang.size()}, {}, settings));
    // Codes 1, 2 and 6 map to the table's texts, with ${str1} replaced by the path. Other codes
    // become "ERROR:" plus the code in hex, for example 257 as 0x101.
    EXPECT_EQ(GetExtractErrorText(2, L"C:\\x\\a.txt", table), L"Cannot open C:\\x\\a.txt.");
    EXPECT_EQ(GetExtractErrorText(1, L"C:\\d", table), L"folder C:\\d");
    EXPECT_EQ(GetExtractErrorText(6, L"", table), L"memory");
    EXPECT_EQ(GetExtractErrorText(257, L"C:\\x", table), L"ERROR:0x101");
    EXPECT_EQ(GetExtractErrorText(259, L"C:\\x", table), L"ERROR:0x103");
}

TEST(SetupExtract, ACompletionWithoutRoomForThePathStillEndsAsAFailure) {
    // The window acts only on a completion it finds in its handover: when the
    // last path cannot be copied, the completion still comes, with the
    // handed-over empty text and a failure.
    SetupSeamsOverride seams;
    // Every copy of the last path fails.
    seams->duplicatePath = [](const wchar_t*) -> wchar_t* { return nullptr; };
    {
        nftest::TempDir dir;
        ExtractWindow w;
        // b.bin exists, so the out-of-memory code comes after every file was written; the
        // completion carries an empty path.
        EXPECT_EQ(w.Run(Fixture(L"nonsolid.7z"), dir.path()), kExtractSdkBase + 2);  // out of memory
        EXPECT_EQ(w.lastPath, L"");
        EXPECT_TRUE(nftest::FileExists(dir.file(L"b.bin")));
    }
    {
        // A failure keeps its own code.
        nftest::TempDir dir;
        ExtractWindow w;
        // When the archive itself fails, the run keeps that code instead of the out-of-memory one.
        const int r = w.Run(Fixture(L"damaged.7z"), dir.path());
        EXPECT_TRUE(r == kExtractSdkBase + 1 || r == kExtractSdkBase + 3) << r;
        EXPECT_EQ(w.lastPath, L"");
    }
}

TEST(SetupExtract, EmptyArchiveShowsComplete) {
    nftest::TempDir dir;
    ExtractWindow w;
    ASSERT_EQ(w.Run(Fixture(L"allempty.7z"), dir.path()), kExtractOk);
    // An archive of empty files still reports a nonzero total, and the last progress reaches it.
    EXPECT_GT(w.lastTotal, 0);
    EXPECT_EQ(w.lastDone, static_cast<WPARAM>(w.lastTotal));
    EXPECT_TRUE(nftest::FileExists(dir.file(L"e2.txt")));
}

TEST(SetupExtract, ProgressIsScaledToFit) {
    WPARAM done;
    LPARAM total;
    // Values beyond 32 bits are scaled so that total fits a positive int while the ratio is kept:
    // 3<<32 of 6<<32 stays one half, which is 500 per mille.
    ScaleProgress(3ull << 32, 6ull << 32, &done, &total);
    EXPECT_LE(total, 0x7FFFFFFF);
    EXPECT_EQ(MulDiv(static_cast<int>(done), 1000, static_cast<int>(total)), 500);
    // Zero of zero comes out as complete, with a nonzero total so that MulDiv can divide.
    ScaleProgress(0, 0, &done, &total);
    EXPECT_EQ(MulDiv(static_cast<int>(done), 1000, static_cast<int>(total)), 1000);
}

TEST(SetupExtract, InstallsIntoAFolderReachedThroughALink) {
    // A relocated Program Files: "Program Files" is a Unix link
    // (make_link_fixtures.py), which Wine follows as Windows follows a
    // junction. The install folder below it is made and takes the archive.
    const std::wstring base = setuptest::LinkFixture(L"relocated");
    ExtractWindow w;
    EXPECT_EQ(w.Run(Fixture(L"solid.7z"), base + L"\\inside\\Program Files\\App"), kExtractOk);
    // The files land in the folder the link leads to.
    ExpectSameTree(Fixture(L"src\\solid"), base + L"\\outside\\folder\\App");
    EXPECT_EQ(ReadText(base + L"\\outside\\folder\\bin.dat"), "outside folder\r\n");
}

// The names in a folder ("." and ".." left out).
std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd{};
    XFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &fd));
    // The loop runs only when the first lookup succeeded, so a folder that cannot be listed gives
    // an empty list.
    for (BOOL more = find ? TRUE : FALSE; more; more = ::FindNextFileW(find, &fd))
        if (std::wstring(fd.cFileName) != L"." && std::wstring(fd.cFileName) != L"..") names.push_back(fd.cFileName);
    return names;
}

TEST(SetupExtract, AMissingInstallFolderIsMadePartByPartBelowTheNearestFolderThere) {
    {
        nftest::TempDir dir;
        ExtractWindow w;
        ASSERT_EQ(w.Run(Fixture(L"solid.7z"), dir.file(L"new\\deeper\\App")), kExtractOk);
        ExpectSameTree(Fixture(L"src\\solid"), dir.file(L"new\\deeper\\App"));
        ::SetFileAttributesW(dir.file(L"new\\deeper\\App\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    {
        // Below a link that was there when the folder was chosen (a relocated
        // Program Files): made where the link leads.
        const std::wstring base = setuptest::LinkFixture(L"relocated");
        ExtractWindow w;
        EXPECT_EQ(w.Run(Fixture(L"nonsolid.7z"), base + L"\\inside\\Program Files\\Maker\\App"), kExtractOk);
        ExpectSameTree(Fixture(L"src\\nonsolid"), base + L"\\outside\\folder\\Maker\\App");
    }
    {
        // The folder on the way becomes a link to a folder outside after the
        // install folder was chosen (the folder above it is swapped for one
        // holding that link): nothing is made or written there.
        const std::wstring inside = setuptest::LinkFixture(L"swapped") + L"\\inside";
        ExtractWindow w;
        std::wstring last;
        {
            // The sink takes the chosen path before the swap below, so the link has to be caught
            // when the folders are made and written.
            XExtractSink sink(w.hwnd, inside + L"\\chosen\\mid\\App\\Sub\\", &w.handover);
            ASSERT_TRUE(::MoveFileW((inside + L"\\chosen").c_str(), (inside + L"\\was-chosen").c_str()));
            ASSERT_TRUE(::MoveFileW((inside + L"\\stage").c_str(), (inside + L"\\chosen").c_str()));
            // ExtractArchive runs on this thread with the sink directly and returns its result.
            EXPECT_EQ(ExtractArchive(sink, Fixture(L"solid.7z"), 0, 0, &last), kExtractFolderFailed);
        }
        // The outside folder and the old chosen folder each still hold only their own file, so
        // nothing was made or written through the link.
        EXPECT_EQ(NamesIn(inside + L"\\..\\outside\\folder"), std::vector<std::wstring>{L"bin.dat"});
        EXPECT_EQ(NamesIn(inside + L"\\was-chosen"), std::vector<std::wstring>{L"keep.txt"});
        // These two moves undo the swap, putting the fixture back as it was.
        EXPECT_TRUE(::MoveFileW((inside + L"\\chosen").c_str(), (inside + L"\\stage").c_str()));
        EXPECT_TRUE(::MoveFileW((inside + L"\\was-chosen").c_str(), (inside + L"\\chosen").c_str()));
    }
}

// A handle whose final path ends with the name is reported as a reparse
// point: a junction or link opened as itself, which Wine 8 cannot make.
std::wstring g_linkName;
// Wraps the real query and adds the reparse-point bit for any handle whose final path ends with
// g_linkName. A plain function pointer cannot capture, so the name comes from the global.
BOOL WINAPI InfoWithLink(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
    if (!::GetFileInformationByHandle(handle, info)) return FALSE;
    const std::wstring path = FinalPathOfHandle(handle);
    if (path.size() >= g_linkName.size() &&
        path.compare(path.size() - g_linkName.size(), g_linkName.size(), g_linkName) == 0)
        info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return TRUE;
}

TEST(SetupExtract, NothingIsWrittenThroughALinkOrAHardLink) {
    {
        // Unix links (make_link_fixtures.py), which Wine follows as Windows
        // follows a file link and a junction: "readme.txt" leads to a file
        // outside, "data" to a folder outside. Both are refused; the rest of
        // the archive is written.
        const std::wstring base = setuptest::LinkFixture(L"extract");
        const std::wstring inside = base + L"\\inside";
        ExtractWindow w;
        // Ignore skips the refused readme.txt, but the data folder link still ends the run as a
        // folder failure.
        w.cantOpenAnswers = {IDIGNORE};
        EXPECT_EQ(w.Run(Fixture(L"solid.7z"), inside), kExtractFolderFailed);
        EXPECT_EQ(ReadText(base + L"\\outside\\victim.txt"), "outside file\r\n");
        EXPECT_EQ(ReadText(base + L"\\outside\\folder\\bin.dat"), "outside folder\r\n");
        EXPECT_FALSE(nftest::FileExists(base + L"\\outside\\folder\\sub"));
        EXPECT_FALSE(nftest::FileExists(base + L"\\outside\\victim.txt.1.tmp"));
        // An install folder that leads elsewhere takes nothing.
        ExtractWindow linked;
        // The install folder is itself a link, so the run fails and the outside folder gains
        // nothing.
        EXPECT_NE(linked.Run(Fixture(L"solid.7z"), inside + L"\\install-link"), kExtractOk);
        EXPECT_EQ(NamesIn(base + L"\\outside\\folder"), std::vector<std::wstring>{L"bin.dat"});
    }
    {
        // A second name of a file outside: never truncated, moved or deleted.
        nftest::TempDir dir;
        const std::wstring outside = dir.file(L"outside.txt");
        ASSERT_TRUE(nftest::WriteFileBytes(outside, std::string("outside")));
        ::CreateDirectoryW(dir.file(L"inst").c_str(), nullptr);
        // a.txt in the install folder becomes a second name of outside.txt, so writing it in place
        // would change that file too.
        ASSERT_TRUE(::CreateHardLinkW(dir.file(L"inst\\a.txt").c_str(), outside.c_str(), nullptr));
        ExtractWindow w;
        w.cantOpenAnswers = {IDIGNORE};
        EXPECT_EQ(w.Run(Fixture(L"nonsolid.7z"), dir.file(L"inst")), kExtractOk);
        // Ignoring the refused hard link gives exit code 1, and b.bin is still written.
        EXPECT_EQ(w.exitCode, 1);
        EXPECT_EQ(ReadText(outside), "outside");
        EXPECT_TRUE(nftest::FileExists(dir.file(L"inst\\a.txt")));
        EXPECT_FALSE(nftest::FileExists(dir.file(L"inst\\a.txt.1.tmp")));
        EXPECT_TRUE(nftest::ReadFileBytes(dir.file(L"inst\\b.bin")) == ReadFixture(L"src\\nonsolid\\b.bin"));
    }
    {
        // A file link opened as itself is refused, and so is an install
        // folder that is itself a link.
        nftest::TempDir dir;
        ::CreateDirectoryW(dir.file(L"inst").c_str(), nullptr);
        ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"inst\\a.txt"), std::string("link")));
        FoundationSeamsOverride api;
        api->getFileInformationByHandle = &InfoWithLink;
        g_linkName = L"\\a.txt";
        ExtractWindow w;
        w.cantOpenAnswers = {IDIGNORE};
        // a.txt reported as a link is refused and then ignored, so its content stays.
        EXPECT_EQ(w.Run(Fixture(L"nonsolid.7z"), dir.file(L"inst")), kExtractOk);
        EXPECT_EQ(ReadText(dir.file(L"inst\\a.txt")), "link");
        EXPECT_EQ(w.exitCode, 1);
        // Now the install folder itself looks like a link. With no queued answers the reply is
        // IDCANCEL, so the run ends as an open failure and a.txt is untouched.
        g_linkName = L"\\inst";
        ExtractWindow folder;
        EXPECT_EQ(folder.Run(Fixture(L"nonsolid.7z"), dir.file(L"inst")), kExtractOpenFailed);
        EXPECT_EQ(ReadText(dir.file(L"inst\\a.txt")), "link");
    }
}

TEST(SetupExtract, EntryNamesMustStayInsideTheInstallFolder) {
    // Relative names pass, including ones with ordinary dots, quotes, or a stem that only begins
    // like a device name.
    for (const wchar_t* ok : {L"a.txt", L"dir/sub/b.txt", L"dir\\x..y.txt", L"it's.txt", L"..a", L"CONFIG.txt"})
        EXPECT_TRUE(IsSafeEntryName(ok)) << testing::PrintToString(std::wstring(ok));
    // Refused: parent steps, absolute, drive-relative, UNC and device paths, alternate streams,
    // reserved device names (bare, in a subfolder or with an extension), and the empty name.
    for (const wchar_t* bad : {L"../evil.txt", L"a/../../b", L"..", L"\\abs.txt", L"/abs.txt", L"C:evil.txt",
                               L"C:\\evil.txt", L"\\\\server\\share\\x", L"\\\\?\\C:\\x", L"\\\\.\\pipe\\x",
                               L"file.txt:stream", L"NUL", L"dir/con.txt", L"COM1", L""})
        EXPECT_FALSE(IsSafeEntryName(bad)) << testing::PrintToString(std::wstring(bad));
}

}  // namespace
