// The setup program's entry without its window: the command line, the exit
// codes and traces of real runs of the probe program (with a real "runas"
// restart), and the restart from a temporary copy.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <algorithm>
#include "foundation/XOwners.h"
#include "setup/CCommandLine.h"
#include "setup/SetupPath.h"
#include "setup/SetupSeams.h"
#include "setup/SetupStartup.h"
#include "tests/foundation/TraceViewerWindow.h"
#include "tests/setup/SetupProcessUtil.h"

namespace {

TEST(SetupCommandLine, WordsSwitchesAndParameters) {
    struct {
        const wchar_t* text;
        const wchar_t* folder;
        std::vector<std::wstring> params;
        bool force32, arm, silent, automatic, xp;
    } cases[] = {
        {L"\"/D:C:\\Program Files\\Nimbra Focus\\\" /S", L"C:\\Program Files\\Nimbra Focus", {}, false, false, true, false, false},
        {L"/d:C:\\x /s /update", L"", {}, false, false, false, false, false},  // case-sensitive; others ignored
        {L"a \"b c\" d\"\"e", L"", {L"a", L"b c", L"d\"e"}, false, false, false, false, false},
        {L"/32 /arm /S /auto /xp", L"", {}, true, true, true, true, true},
        {L"/D:C:\\First /D:D:\\Second/", L"D:\\Second", {}, false, false, false, false, false},
        {L" \t\r\n", L"", {}, false, false, false, false, false},
        {L"\"\"", L"", {L"\""}, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // Each case is parsed by its own CCommandLine with a program path given. Traced from the
        // table, the quoted "/D:…\" yields the folder without its final backslash. Lower-case
        // "/d:" and "/s" are ignored, and like "/update" they are not parameters. Of two "/D:"
        // switches the later wins, its trailing slash dropped. A doubled quote inside a word gives
        // one quote, and a lone pair "" gives a single quote character.
        CCommandLine line;
        line.Init(c.text, L"C:\\Setup\\Ketterlin.exe");
        // The case's text printed for the failure messages.
        const std::string what = testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(line.InstallFolder(), c.folder) << what;
        std::vector<std::wstring> params;
        // Parameters are read through ParamCount and GetParam only, so switches never show up
        // among them.
        for (int i = 0; i < line.ParamCount(); ++i) params.push_back(line.GetParam(i));
        EXPECT_EQ(params, c.params) << what;
        EXPECT_EQ(line.Force32(), c.force32) << what;
        EXPECT_EQ(line.Arm(), c.arm) << what;
        EXPECT_EQ(line.Silent(), c.silent) << what;
        EXPECT_EQ(line.Automatic(), c.automatic) << what;
        EXPECT_EQ(line.OldWindows(), c.xp) << what;
    }
    // Without a program path, argument 0 is the running module's path.
    CCommandLine line;
    line.Init(L"  /update \"x y\"");
    // Leading blanks are trimmed from the argument text; the quotes stay.
    EXPECT_EQ(line.ArgumentText(), L"/update \"x y\"");
    EXPECT_EQ(line.GetArg(0), ModulePath());
    EXPECT_EQ(line.GetArg(1), L"/update");
    // GetArg unquotes each word. Indexes past the end, or below zero, give an empty text.
    EXPECT_EQ(line.GetArg(2), L"x y");
    EXPECT_EQ(line.GetArg(3), L"");
    EXPECT_EQ(line.GetArg(-1), L"");
    // "/update" is not a parameter, so "x y" is parameter 0 and index 1 is empty.
    EXPECT_EQ(line.GetParam(1), L"");
}

// Runs the probe's entry, collecting the trace lines this thread receives.
struct EntryRun {
    // Stays -1 unless the probe's wait fills it in.
    int exitCode = -1;
    std::vector<std::wstring> traces;
    // Counts exact matches, because a restart makes both instances trace the same line.
    size_t Count(const std::wstring& line) const { return std::count(traces.begin(), traces.end(), line); }
};
EntryRun RunEntry(const std::wstring& arguments, const std::vector<std::pair<std::wstring, std::wstring>>& env) {
    // The viewer is made before the probe starts, so it catches the probe's first trace.
    nftest::TraceViewerWindow viewer;
    EXPECT_TRUE(viewer.ok());
    // The probe runs its "entry" mode with the given arguments and with extra environment
    // variables that steer its failures.
    setuptest::ProbeProcess probe(L"entry " + arguments, env);
    EXPECT_TRUE(probe.ok());
    EntryRun run;
    run.exitCode = probe.Wait(30000);
    // Queued trace messages reach the viewer only while this thread pumps.
    nftest::PumpMessages(100);
    // Only the setup program's own lines: other test processes may trace too.
    for (const auto& line : viewer.Lines())
        if (line.compare(0, 9, L"Ketterlin") == 0) run.traces.push_back(line);
    // The run is returned by value, with its exit code and filtered traces.
    return run;
}

TEST(SetupEntry, ExitCodesAndTraces) {
    // When elevated, the argument comes back as the exit code, and the three traces appear in this
    // exact order.
    EntryRun elevated = RunEntry(L"7", {});
    EXPECT_EQ(elevated.exitCode, 7);
    EXPECT_EQ(elevated.traces, (std::vector<std::wstring>{L"Ketterlin-start", L"Ketterlin-(IsElevated2() == TRUE )",
                                                          L"Ketterlin exit : 7"}));

    // When COM fails, the probe exits with kExitInitFailed before tracing anything.
    EntryRun noCom = RunEntry(L"7", {{L"NF_PROBE_COM_FAILS", L"1"}});
    EXPECT_EQ(noCom.exitCode, kExitInitFailed);
    EXPECT_TRUE(noCom.traces.empty());

    // The elevation prompt declined: the installer runs unelevated.
    EntryRun refused = RunEntry(L"5", {{L"NF_PROBE_UNELEVATED", L"1"}, {L"NF_PROBE_RUNAS_REFUSED", L"1"}});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_EQ(refused.Count(L"Ketterlin-(IsElevated2() == FALSE )"), 1u);
    // The restart's refusal is traced with its error code, and the run continues unelevated with
    // its own argument as the exit code.
    EXPECT_EQ(refused.Count(L"Ketterlin-(RunElevated() == FALSE ), err=1223"), 1u);
    EXPECT_EQ(refused.Count(L"Ketterlin exit : 5"), 1u);
}

TEST(SetupEntry, TheUnelevatedStartReturnsTheElevatedInstancesExitCode) {
    // A real "runas" restart: Wine starts the second instance (its token is
    // always elevated); the first waits for it and hands on its code.
    EntryRun run = RunEntry(L"42", {{L"NF_PROBE_UNELEVATED", L"1"}});
    EXPECT_EQ(run.exitCode, 42);
    EXPECT_EQ(run.Count(L"Ketterlin-(IsElevated2() == FALSE )"), 1u);
    EXPECT_EQ(run.Count(L"Ketterlin-(IsElevated2() == TRUE )"), 1u);
    // Both instances trace their exit with the elevated instance's code, hence two lines.
    EXPECT_EQ(run.Count(L"Ketterlin exit : 42"), 2u);
    EXPECT_TRUE(IsElevated2());  // Wine's token
}

// ------------------------------------------------------- temporary copy

class SetupRelaunchTest : public testing::Test {
protected:
    void SetUp() override {
        // hadTmp_ tells an unset TMP from a set one, so TearDown can remove TMP again rather than
        // set it to an empty text.
        wchar_t old[MAX_PATH] = {};
        hadTmp_ = ::GetEnvironmentVariableW(L"TMP", old, MAX_PATH) > 0;
        oldTmp_ = old;
        // GetTempPathW reads TMP first: the copies land in this test's folder.
        ::SetEnvironmentVariableW(L"TMP", dir_.path().c_str());
        // started_ is static, shared by every test of the fixture, so each test starts it empty.
        started_.clear();
        // Unelevated restarts go through this seam and are only recorded, never run.
        seams_->shellExecute = &RecordStart;
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"TMP", hadTmp_ ? oldTmp_.c_str() : nullptr);
    }
    // Records "verb|file|params". The returned 42 is above 32, which ShellExecute callers take as
    // success.
    static HINSTANCE WINAPI RecordStart(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR, INT) {
        started_.push_back(std::wstring(verb) + L"|" + file + L"|" + params);
        return reinterpret_cast<HINSTANCE>(42);
    }
    // Keeps the requested DACL as SDDL text and then creates the folder for real with the same
    // attributes. Without attributes, folderSddl_ keeps its old value.
    static BOOL WINAPI RecordFolder(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
        LPWSTR sddl = nullptr;
        if (attributes && ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
                              attributes->lpSecurityDescriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
            folderSddl_ = sddl;
            ::LocalFree(sddl);
        }
        return ::CreateDirectoryW(path, attributes);
    }
    // The stub program beside the test executable stands in for the setup program.
    std::wstring Stub() const { return ModuleFolder() + L"setup_stub.exe"; }
    nftest::TempDir dir_;
    SetupSeamsOverride seams_;
    bool hadTmp_ = false;
    std::wstring oldTmp_;
    // The seams take plain function pointers without context, so what they record lives in static
    // members.
    static inline std::vector<std::wstring> started_;
    static inline std::wstring folderSddl_;
    static inline std::wstring systemTemp_, startInstead_;
    static inline std::vector<std::wstring> attempts_;
    static inline XHandle lastProcess_;

public:
    // Records the start, then tries the rename, write and delete, noting each error code in
    // attempts_. Only then does it start a real process and hand its handle back as ShellExecuteEx
    // would.
    static BOOL StartCopy(SHELLEXECUTEINFOW* info) {
        const std::wstring copy = info->lpFile;
        started_.push_back(std::wstring(info->lpVerb) + L"|" + copy + L"|" + info->lpParameters);
        attempts_.clear();
        // The copy's folder is everything before the last backslash.
        const std::wstring folder = copy.substr(0, copy.rfind(L'\\'));
        ::MoveFileW(folder.c_str(), (folder + L"-moved").c_str());
        attempts_.push_back(L"rename " + std::to_wstring(::GetLastError()));
        XHandle write(::CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
        // 0 when the copy opened for writing, otherwise the error.
        attempts_.push_back(L"write " + std::to_wstring(write ? 0 : ::GetLastError()));
        ::DeleteFileW(copy.c_str());
        attempts_.push_back(L"delete " + std::to_wstring(::GetLastError()));
        // By default the copy itself runs "exit 0"; with startInstead_ set, that image runs with
        // "wait" and keeps running.
        const std::wstring program = startInstead_.empty() ? copy : startInstead_;
        std::wstring line = L"\"" + program + L"\" " + (startInstead_.empty() ? L"exit 0" : L"wait");
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return FALSE;
        ::CloseHandle(pi.hThread);
        // A duplicate keeps the process observable in lastProcess_ whatever the caller does with
        // the handle in info.
        HANDLE mine = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), pi.hProcess, ::GetCurrentProcess(), &mine, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
        lastProcess_.reset(mine);
        info->hProcess = pi.hProcess;
        // 42 is above 32, which reads as success in hInstApp.
        info->hInstApp = reinterpret_cast<HINSTANCE>(42);
        return TRUE;
    }
};

TEST_F(SetupRelaunchTest, CopyNamesCountFromOne) {
    // Index 0 carries no number; any other index is written before the fixed suffix.
    EXPECT_EQ(TempCopyName(L"Nimbrafocus", 0), L"Nimbrafocus~skerl~temp~.exe");
    EXPECT_EQ(TempCopyName(L"Nimbrafocus", 1), L"Nimbrafocus1~skerl~temp~.exe");
    EXPECT_EQ(TempCopyName(L"Nimbrafocus", 9999), L"Nimbrafocus9999~skerl~temp~.exe");
}

TEST_F(SetupRelaunchTest, ARunningCopyMovesTheNextToTheNameWithOne) {
    // The name with index 0 is held by a running stub, which waits until it is terminated.
    const std::wstring busy = dir_.file(TempCopyName(L"Nimbrafocus", 0));
    ASSERT_TRUE(::CopyFileW(Stub().c_str(), busy.c_str(), FALSE));
    std::wstring line = L"\"" + busy + L"\" wait";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    XHandle running(pi.hProcess), thread(pi.hThread);
    ASSERT_TRUE(RelaunchFromTemp(Stub(), L"Nimbrafocus", L"/update /S", false));
    ::TerminateProcess(running, 0);
    ::WaitForSingleObject(running, 5000);
    ASSERT_EQ(started_.size(), 1u);
    // The unelevated relaunch uses "open" with the arguments unchanged, from the copy with index
    // 1.
    EXPECT_EQ(started_[0], L"open|" + dir_.file(TempCopyName(L"Nimbrafocus", 1)) + L"|/update /S");
    EXPECT_TRUE(nftest::FileExists(dir_.file(TempCopyName(L"Nimbrafocus", 1))));
}

TEST_F(SetupRelaunchTest, ACopyNeverRelaunchesItself) {
    // The suffix spelt in other letter cases still marks a copy: the name check ignores case.
    const std::wstring copy = dir_.file(L"Nimbrafocus~SKERL~temp~.exe");
    ASSERT_TRUE(::CopyFileW(Stub().c_str(), copy.c_str(), FALSE));
    EXPECT_FALSE(RelaunchFromTemp(copy, L"Nimbrafocus", L"", false));
    EXPECT_TRUE(started_.empty());
}

// The elevated start of the copy, for real (CreateProcess of the file with
// "exit 0", or of `startInstead_` when set). Before it starts, it tries
// what another process of the user would: rename the folder, write or
// delete the copy.
BOOL WINAPI SetupRelaunchTest_StartCopy(SHELLEXECUTEINFOW* info);

// The elevated path: folder creation is recorded, the start runs StartCopy, and the system
// temporary folder is the test's folder.
TEST_F(SetupRelaunchTest, ElevatedTheCopyGoesIntoAFreshAdminOnlyFolder) {
    seams_->createDirectory = &RecordFolder;
    seams_->shellExecuteEx = &SetupRelaunchTest_StartCopy;
    seams_->systemTempFolder = [] { return systemTemp_; };
    systemTemp_ = dir_.path() + L"\\";
    folderSddl_.clear();
    ASSERT_TRUE(RelaunchFromTemp(Stub(), L"Nimbrafocus", L"", true));
    ASSERT_EQ(started_.size(), 1u);
    // Drops the five-character "verb|" prefix and the final bar left by the empty parameters.
    const std::wstring path = started_[0].substr(5, started_[0].size() - 6);
    const std::wstring folder = path.substr(0, path.rfind(L'\\') + 1);
    EXPECT_EQ(FileNameOfPath(path), TempCopyName(L"Nimbrafocus", 0));
    EXPECT_EQ(folder.compare(0, dir_.path().size(), dir_.path()), 0) << testing::PrintToString(folder);
    // The copy gets a subfolder of its own under the temporary folder.
    EXPECT_NE(folder, dir_.path() + L"\\");  // not the temporary folder itself
    // Until the copy had started, the folder could not be renamed and the
    // copy neither written nor deleted.
    EXPECT_EQ(attempts_, (std::vector<std::wstring>{L"rename 32", L"write 32", L"delete 32"}));
    // The real system temporary folder, unaffected by the seam set above, ends in "\Temp\".
    EXPECT_EQ(SystemTempFolder().substr(SystemTempFolder().size() - 6), L"\\Temp\\");
    // Wine keeps no DACL: what is checked is the one the folder was asked for.
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The recorded SDDL is parsed back so its DACL can be checked entry by entry.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(folderSddl_.c_str(), SDDL_REVISION_1, &sd, nullptr))
        << testing::PrintToString(folderSddl_);
    XLocalMem sdOwner(sd);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(sd, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);  // nothing inherited from the temporary folder
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted));
    ASSERT_TRUE(present && acl);
    const struct {
        WELL_KNOWN_SID_TYPE who;
        DWORD mask;
    } expected[] = {{WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                    {WinLocalSystemSid, FILE_ALL_ACCESS},
                    {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
    // Exactly three entries, in this order: Administrators and SYSTEM with full access, Users with
    // read and execute.
    ASSERT_EQ(acl->AceCount, 3u);
    for (DWORD i = 0; i < 3; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(::GetAce(acl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Mask, expected[i].mask) << i;
        EXPECT_TRUE(::IsWellKnownSid(&ace->SidStart, expected[i].who)) << i;
    }
    // A second run gets a folder of its own.
    ASSERT_TRUE(RelaunchFromTemp(Stub(), L"Nimbrafocus", L"", true));
    ASSERT_EQ(started_.size(), 2u);
    // Each run makes a new folder, so the recorded start differs.
    EXPECT_NE(started_[1], started_[0]);

    // A start that ran another image is refused and that process ended.
    startInstead_ = Stub();
    // The stub started in place of the copy waits, so an exit code of 1 shows the relaunch
    // terminated it after refusing it.
    EXPECT_FALSE(RelaunchFromTemp(Stub(), L"Nimbrafocus", L"", true));
    ASSERT_TRUE(lastProcess_);
    EXPECT_EQ(::WaitForSingleObject(lastProcess_, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ::GetExitCodeProcess(lastProcess_, &code);
    EXPECT_EQ(code, 1u) << "terminated, not ended by itself";
    // Static state is reset so that later tests start a plain copy.
    startInstead_.clear();
    lastProcess_.reset();
}

// A free function with the WINAPI convention for the seam, forwarding to the static member that
// reaches the fixture's statics.
BOOL WINAPI SetupRelaunchTest_StartCopy(SHELLEXECUTEINFOW* info) {
    return SetupRelaunchTest::StartCopy(info);
}

TEST_F(SetupRelaunchTest, TheCopyIsCheckedBeforeItStarts) {
    const std::wstring copy = dir_.file(L"copy.exe");
    ASSERT_TRUE(::CopyFileW(Stub().c_str(), copy.c_str(), FALSE));
    // The file is opened as itself, with reparse points not followed, and shared for reading only.
    auto open = [](const std::wstring& path) {
        return XHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    // An exact copy passes when the handle, the path and the source all agree.
    EXPECT_TRUE(VerifyTempCopy(open(copy), copy, Stub()));
    // Other bytes, another file under the expected name, a second name.
    const std::wstring other = dir_.file(L"other.exe");
    std::vector<uint8_t> bytes = nftest::ReadFileBytes(Stub());
    // Flipping the lowest bit of the middle byte makes a file of the same size with other content.
    bytes[bytes.size() / 2] ^= 1;
    ASSERT_TRUE(nftest::WriteFileBytes(other, bytes.data(), bytes.size()));
    EXPECT_FALSE(VerifyTempCopy(open(other), other, Stub()));
    // A handle on another file, given with the copy's path, is refused.
    EXPECT_FALSE(VerifyTempCopy(open(other), copy, Stub()));
    // This check runs only where a hard link can be made. A file that also has a second name is
    // refused.
    if (::CreateHardLinkW(dir_.file(L"second.exe").c_str(), copy.c_str(), nullptr))
        EXPECT_FALSE(VerifyTempCopy(open(copy), copy, Stub())) << "a file with two names";
}

}  // namespace
