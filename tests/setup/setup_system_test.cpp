// System helpers of the setup program: registry paths in both views, files
// and the guarded folder delete, processes and pumps, the shell, platform
// and account facts, text checks.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <algorithm>
#include <thread>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupProcess.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupSafeFiles.h"
#include "setup/SetupShell.h"
#include "setup/SetupSysInfo.h"
#include "tests/setup/SetupTestUtil.h"

namespace {

std::wstring StubPath() { return ModuleFolder() + L"setup_stub.exe"; }

bool KeyExists(HKEY root, const wchar_t* path, REGSAM view) {
    XRegKey key;
    return ::RegOpenKeyExW(root, path, 0, KEY_READ | view, key.put()) == ERROR_SUCCESS;
}

// ---------------------------------------------------------------- registry

class SetupRegistryTest : public testing::Test {
protected:
    void TearDown() override {
        RegDeleteKeyRecursive(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest", kRegView32);
        RegDeleteKeyRecursive(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest", kRegView64);
        RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"Software\\NfSetupRegTest", kRegView32);
        RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"Software\\NfSetupRegTest", kRegView64);
        XRegKey root;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_SET_VALUE, root.put()) == ERROR_SUCCESS)
            ::RegDeleteValueW(root, L"NfSetupRootValue");
    }
};

TEST_F(SetupRegistryTest, PathsNameRootKeyAndValue) {
    struct {
        const wchar_t* path;
        bool ok;
        const wchar_t* value;
    } cases[] = {
        {L"HKCU\\Software\\NfSetupRegTest\\Name", true, L"Name"},
        {L"HKEY_CURRENT_USER/Software/NfSetupRegTest/Name", true, L"Name"},
        {L"HKCU\\NfSetupRootValue", true, L"NfSetupRootValue"},
        {L"hkcu\\Software\\NfSetupRegTest\\Name", false, L""},  // root names are case-sensitive
        {L"HKU\\.DEFAULT\\NfSetupRegTest\\Name", false, L""},
        {L"HKCU", false, L""},
    };
    for (const auto& c : cases) {
        XRegKey key;
        std::wstring value;
        EXPECT_EQ(OpenRegPath(key, KEY_READ | kRegView32, c.path, true, &value), c.ok) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(static_cast<bool>(key), c.ok);
    }
    // "HKCU\Name" is a value of the root key itself.
    ASSERT_TRUE(RegSetString(0, L"HKCU\\NfSetupRootValue", L"at the root"));
    EXPECT_EQ(RegGetString(0, L"HKCU\\NfSetupRootValue"), L"at the root");
    // Unknown and lower-case roots write nothing.
    EXPECT_FALSE(RegSetString(0, L"hkcu\\Software\\NfSetupRegTest\\X", L"x"));
    EXPECT_FALSE(RegSetInt(0, L"HKU\\.DEFAULT\\NfSetupRegTest\\X", 1));
    EXPECT_FALSE(KeyExists(HKEY_USERS, L".DEFAULT\\NfSetupRegTest", 0));
    EXPECT_EQ(RegGetString(0, L"HKCU\\Software\\NfSetupRegTest\\X"), L"");
}

TEST_F(SetupRegistryTest, AReadOfAMissingValueCreatesTheKey) {
    EXPECT_EQ(RegGetString(0, L"HKCU\\Software\\NfSetupRegTest\\Deep\\Missing"), L"");
    EXPECT_EQ(RegGetInt(0, L"HKCU\\Software\\NfSetupRegTest\\Deep\\Missing"), 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest\\Deep", kRegView32));
}

TEST_F(SetupRegistryTest, TheViewWithout64IsThe32BitProgramsView) {
    // HKLM\Software is redirected for 32-bit programs: the two views hold
    // different values under one path, and the test build sees them as the
    // 32-bit setup program does.
    ASSERT_TRUE(RegSetString(0, L"HKLM/Software/NfSetupRegTest/Version", L"thirty-two"));
    ASSERT_TRUE(RegSetString(kRegView64, L"HKLM/Software/NfSetupRegTest/Version", L"sixty-four"));
    EXPECT_EQ(RegGetString(kRegView32, L"HKLM/Software/NfSetupRegTest/Version"), L"thirty-two");
    EXPECT_EQ(RegGetString(kRegView64, L"HKLM/Software/NfSetupRegTest/Version"), L"sixty-four");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\NfSetupRegTest", KEY_WOW64_64KEY));
}

TEST_F(SetupRegistryTest, TypesAndWidthsOfValues) {
    const std::wstring key = L"HKCU\\Software\\NfSetupRegTest\\";
    ASSERT_TRUE(RegSetInt(0, key + L"Number", -5));
    EXPECT_EQ(RegGetInt(0, key + L"Number"), -5);
    EXPECT_EQ(RegGetString(0, key + L"Number"), L"");  // not a text
    ASSERT_TRUE(RegSetString(0, key + L"A", L"a"));
    EXPECT_EQ(RegGetInt(0, key + L"A"), 0x61);  // four bytes of text read as a number
    ASSERT_TRUE(RegSetString(0, key + L"Long", L"longer text"));
    EXPECT_EQ(RegGetInt(0, key + L"Long"), 0);  // more than four bytes
    XRegKey raw;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest", 0, KEY_SET_VALUE | kRegView32, raw.put()), ERROR_SUCCESS);
    const wchar_t multi[] = L"first\0second\0";
    ::RegSetValueExW(raw, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    const wchar_t expand[] = L"%TEMP%\\x";
    ::RegSetValueExW(raw, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof expand);
    const wchar_t unterminated[] = {L'a', L'b'};
    ::RegSetValueExW(raw, L"NoEnd", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated);
    EXPECT_EQ(RegGetString(0, key + L"Multi"), L"first");
    EXPECT_EQ(RegGetString(0, key + L"Expand"), L"%TEMP%\\x");
    EXPECT_EQ(RegGetString(0, key + L"NoEnd"), L"ab");
}

TEST_F(SetupRegistryTest, DeletingAKeyPathRemovesTheTreeInItsView) {
    ASSERT_TRUE(RegSetInt(kRegView64, L"HKCU\\Software\\NfSetupRegTest\\A\\B\\C\\V", 1));
    ASSERT_TRUE(RegSetInt(kRegView64, L"HKCU\\Software\\NfSetupRegTest\\A\\D\\V", 1));
    EXPECT_TRUE(RegDeleteKeyPath(kRegView64, L"HKCU/Software/NfSetupRegTest/A"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest\\A", kRegView64));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest", kRegView64));
    EXPECT_FALSE(RegDeleteKeyPath(kRegView64, L"HKCU\\Software\\NfSetupRegTest\\A"));  // gone already
    for (const wchar_t* refused : {L"HKCU\\", L"HKCU", L"hkcu\\Software\\NfSetupRegTest", L"HKU\\.DEFAULT"})
        EXPECT_FALSE(RegDeleteKeyPath(kRegView64, refused)) << testing::PrintToString(std::wstring(refused));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software\\NfSetupRegTest", kRegView64));
}

// ------------------------------------------------------------------- files

TEST(SetupFiles, TemporaryNamesAndKnownFolders) {
    const std::wstring fresh = GetFreshTempFileName();
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.compare(0, GetTempFolder().size(), GetTempFolder()), 0);
    EXPECT_EQ(::GetFileAttributesW(fresh.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFreshTempFileName(), fresh);

    // The built-in's empty subfolder becomes "!ERR!": a real folder that the
    // folder delete refuses.
    const std::wstring marked = GetKnownFolderPath(CSIDL_LOCAL_APPDATA, kPathErrorMarker);
    wchar_t local[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)));
    EXPECT_EQ(marked, std::wstring(local) + L"\\!ERR!\\");
    EXPECT_TRUE(::PathIsDirectoryW(marked.c_str()));
    EXPECT_FALSE(DeleteFolderRec(true, marked));
    EXPECT_TRUE(::PathIsDirectoryW(marked.c_str()));
    ::RemoveDirectoryW(marked.c_str());
    EXPECT_EQ(GetKnownFolderPath(CSIDL_LOCAL_APPDATA, L""), std::wstring(local) + L"\\");
}

TEST(SetupFiles, ListFilesSkipsFoldersAndAppendsOnRequest) {
    nftest::TempDir dir;
    nftest::WriteFileBytes(dir.file(L"a.txt"), "a");
    nftest::WriteFileBytes(dir.file(L"b.txt"), "b");
    nftest::WriteFileBytes(dir.file(L"c.log"), "c");
    ::CreateDirectoryW(dir.file(L"d.txt").c_str(), nullptr);
    std::vector<std::wstring> list{L"old"};
    ListFiles(false, list, SlashesToBackslashes(dir.path()) + L"/*.txt");
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::wstring>{dir.file(L"a.txt"), dir.file(L"b.txt")}));
    ListFiles(true, list, dir.file(L"*.log"));
    EXPECT_EQ(list.size(), 3u);
    ListFiles(true, list, dir.file(L"*.none"));
    EXPECT_EQ(list.size(), 3u);
}

TEST(SetupFiles, FolderDeleteRefusesRootsAndRelativePaths) {
    // The checks apply to the path the file system would see.
    struct {
        const wchar_t* path;
        const wchar_t* deletes;  // empty: refused
    } cases[] = {
        {L"C:\\..", L""},
        {L"C:\\x\\..", L""},
        {L"C:\\x\\y\\..\\..", L""},
        {L"C:/x/../", L""},
        {L"\\\\?\\C:\\x\\..", L""},
        {L"C:\\", L""},
        {L"C:", L""},
        {L"C:\\a", L""},  // too short
        {L"\\\\server\\share", L""},
        {L"\\\\server\\share\\", L""},
        {L"\\\\server\\share\\x\\..", L""},
        {L"\\\\?\\UNC\\server\\share", L""},
        {L"\\\\.\\C:\\folder", L""},
        {L"relative\\folder", L""},
        {L"\\rooted\\folder", L""},
        {L"C:folder\\x", L""},
        {L"C:\\Apps\\!ERR!\\x", L""},
        {L"C:\\Apps\\Nimbrafocus", L"C:\\Apps\\Nimbrafocus"},
        {L"C:/Apps/Old/../Nimbrafocus/", L"C:\\Apps\\Nimbrafocus"},
        {L"\\\\?\\C:\\Apps\\Nimbrafocus", L"C:\\Apps\\Nimbrafocus"},
        {L"\\\\server\\share\\Nimbrafocus", L"\\\\server\\share\\Nimbrafocus"},
        {L"\\\\?\\UNC\\server\\share\\Nimbrafocus", L"\\\\server\\share\\Nimbrafocus"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeletableFolder(c.path), c.deletes) << testing::PrintToString(std::wstring(c.path));
    EXPECT_FALSE(DeleteFolderRec(true, L"C:\\windows\\.."));
    EXPECT_TRUE(::PathIsDirectoryW(L"C:\\windows"));
}

TEST(SetupFiles, FolderDeleteRemovesTheTreeAndReadOnlyFiles) {
    nftest::TempDir dir;
    const std::wstring tree = dir.file(L"tree");
    ASSERT_TRUE(CreateDirectoryTree(tree + L"\\sub\\deeper"));
    nftest::WriteFileBytes(tree + L"\\top.txt", "t");
    nftest::WriteFileBytes(tree + L"\\sub\\deeper\\ro.txt", "r");
    ::SetFileAttributesW((tree + L"\\sub\\deeper\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFolderRec(true, tree + L"\\sub\\..\\"));  // resolves to the tree itself
    EXPECT_EQ(::GetFileAttributesW(tree.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFolderRecursive(tree));  // nothing to search
}

// Wine 8 makes no links of its own (CreateSymbolicLinkW succeeds without a
// link, junctions are refused), so two kinds of fixture stand in: Unix links
// made by make_link_fixtures.py, which Wine follows as Windows follows a
// junction or file link, and, for a link opened as itself (which Wine cannot
// show), a folder whose handle the file seam reports as a reparse point.
BOOL WINAPI InfoWithLink(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
    if (!::GetFileInformationByHandle(handle, info)) return FALSE;
    const std::wstring path = FinalPathOfHandle(handle);
    if (path.size() >= 7 && path.compare(path.size() - 7, 7, L"\\linked") == 0)
        info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return TRUE;
}

TEST(SetupFiles, FolderDeleteNeverDeletesThroughALink) {
    {
        // Unix links: "linked" leads to a folder outside, "file-link.txt" to a
        // file outside. The links stay (Wine cannot remove them as links), and
        // so does the tree; nothing outside is touched.
        const std::wstring base = setuptest::LinkFixture(L"delete");
        const std::wstring tree = base + L"\\inside\\tree";
        EXPECT_FALSE(DeleteFolderRec(true, tree));
        EXPECT_EQ(nftest::ReadFileBytes(base + L"\\outside\\victim.txt").size(), 14u);
        EXPECT_TRUE(nftest::FileExists(base + L"\\outside\\folder\\bin.dat"));
        EXPECT_FALSE(nftest::FileExists(tree + L"\\top.txt"));
        EXPECT_FALSE(nftest::FileExists(tree + L"\\plain\\mine.txt"));
    }
    {
        // A junction opened as itself: not entered; its removal as a link
        // fails here (a real folder with content stands in for it).
        nftest::TempDir dir;
        const std::wstring tree = dir.file(L"tree");
        ASSERT_TRUE(CreateDirectoryTree(tree + L"\\linked"));
        ASSERT_TRUE(CreateDirectoryTree(tree + L"\\plain"));
        const std::wstring behind = tree + L"\\linked\\someone-elses.txt";
        nftest::WriteFileBytes(behind, "keep");
        nftest::WriteFileBytes(tree + L"\\plain\\mine.txt", "mine");
        FoundationSeamsOverride api;
        api->getFileInformationByHandle = &InfoWithLink;
        EXPECT_FALSE(DeleteFolderRec(true, tree));
        EXPECT_TRUE(nftest::FileExists(behind));
        EXPECT_FALSE(nftest::FileExists(tree + L"\\plain\\mine.txt"));
        // A link given as the folder itself goes only as a link.
        EXPECT_FALSE(DeleteFolderRec(true, tree + L"\\linked"));
        EXPECT_TRUE(nftest::FileExists(behind));
    }
    {
        // A second name of a file outside: left, and the file keeps its data.
        nftest::TempDir dir;
        const std::wstring outside = dir.file(L"outside.txt"), tree = dir.file(L"tree");
        nftest::WriteFileBytes(outside, "outside");
        ASSERT_TRUE(CreateDirectoryTree(tree));
        ASSERT_TRUE(::CreateHardLinkW((tree + L"\\hard.txt").c_str(), outside.c_str(), nullptr));
        EXPECT_FALSE(DeleteFolderRec(true, tree));
        EXPECT_TRUE(nftest::FileExists(tree + L"\\hard.txt"));
        EXPECT_EQ(nftest::ReadFileBytes(outside).size(), 7u);
    }
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(SetupSafeFiles, FoldersAreCreatedInTheHeldFolderNotByItsPath) {
    // Wine lets the folder above a held folder be renamed (Windows does not):
    // the held folder's path then leads to another folder put there. A new
    // folder goes into the held folder, never where its path leads now, and
    // as it is then no longer below the folder's path, nothing more is made.
    nftest::TempDir dir;
    ASSERT_TRUE(CreateDirectoryTree(dir.file(L"base\\inst")));
    XContainedFolder folder;
    ASSERT_TRUE(folder.Open(dir.file(L"base\\inst")));
    ASSERT_TRUE(::MoveFileW(dir.file(L"base").c_str(), dir.file(L"moved").c_str()));
    ASSERT_TRUE(CreateDirectoryTree(dir.file(L"base\\inst")));
    EXPECT_FALSE(CreateContainedFolder(folder, L"sub\\deeper"));
    EXPECT_FALSE(IsFolder(dir.file(L"base\\inst\\sub")));
    EXPECT_TRUE(IsFolder(dir.file(L"moved\\inst\\sub")));
    EXPECT_FALSE(IsFolder(dir.file(L"moved\\inst\\sub\\deeper")));
}

TEST(SetupSafeFiles, AFolderReachedThroughALinkIsHeldAsItWasResolved) {
    // "Program Files" is a Unix link (make_link_fixtures.py) to "outside\folder",
    // as a relocated Program Files is a junction.
    const std::wstring base = setuptest::LinkFixture(L"relocated");
    const std::wstring viaLink = base + L"\\inside\\Program Files\\Held";
    const std::wstring real = base + L"\\outside\\folder\\Held";
    ASSERT_TRUE(CreateDirectoryTree(real));

    const std::wstring resolved = ResolveFolderPath(viaLink);
    EXPECT_PRED2(IsSamePathText, resolved, real);
    // A folder not made yet: below the nearest folder that is there.
    EXPECT_PRED2(IsSamePathText, ResolveFolderPath(viaLink + L"\\new\\deeper\\"), real + L"\\new\\deeper");
    EXPECT_EQ(ResolveFolderPath(L"relative\\folder"), L"");

    XContainedFolder folder;
    EXPECT_TRUE(folder.Open(viaLink, false, resolved));
    EXPECT_PRED2(IsSamePathText, folder.Path(), real);
    ASSERT_TRUE(CreateContainedFolder(folder, L"made"));
    EXPECT_TRUE(IsFolder(real + L"\\made"));
    // Without the resolved path nothing may lie on the way; a folder that
    // leads elsewhere than it did when it was chosen is refused.
    EXPECT_FALSE(folder.Open(viaLink));
    EXPECT_FALSE(folder.Open(viaLink, false, viaLink));
    // The folder itself a link: the resolution does not follow it.
    const std::wstring link = base + L"\\inside\\Program Files";
    EXPECT_FALSE(folder.Open(link, false, ResolveFolderPath(link)));
    EXPECT_FALSE(folder.IsOpen());
}

// --------------------------------------------------------------- processes

TEST(SetupProcesses, ExecWaitReturnsTheProcessAndItsExitCode) {
    DWORD code = 99;
    EXPECT_EQ(ExecWait(ModuleFolder() + L"no-such-program.exe", L"", &code), 0u);
    EXPECT_EQ(code, 99u);
    EXPECT_NE(ExecWait(StubPath(), L"exit 3", &code), 0u);
    EXPECT_EQ(code, 3u);
    nftest::TempDir dir;  // a blank in the program's folder needs the quotes
    const std::wstring spaced = dir.file(L"with blank.exe");
    ASSERT_TRUE(::CopyFileW(StubPath().c_str(), spaced.c_str(), FALSE));
    EXPECT_NE(ExecWait(spaced, L"exit 7", &code), 0u);
    EXPECT_EQ(code, 7u);
}

// A DLL named like a system DLL beside a program: the probe loads that name
// and reports whether a module from its own folder was loaded.
TEST(SetupProcesses, APlantedSystemDllNameIsNotLoadedFromTheProgramsFolder) {
    nftest::TempDir dir;
    const std::wstring here = ModuleFolder();
    const std::wstring probe = dir.file(L"probe.exe");
    ASSERT_TRUE(::CopyFileW((here + L"dll_search_probe.exe").c_str(), probe.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((here + L"planted_dll.dll").c_str(), dir.file(L"msimg32.dll").c_str(), FALSE));
    auto run = [&](const wchar_t* mode) {
        std::wstring line = L"\"" + probe + L"\" " + mode + L" msimg32.dll";
        STARTUPINFOW si{sizeof si};
        PROCESS_INFORMATION pi{};
        // Started from the planted folder as its current directory too.
        if (!::CreateProcessW(probe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.path().c_str(), &si,
                              &pi))
            return -1;
        ::WaitForSingleObject(pi.hProcess, 30000);
        DWORD code = 99;
        ::GetExitCodeProcess(pi.hProcess, &code);
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(pi.hThread);
        return static_cast<int>(code);
    };
    EXPECT_EQ(run(L"restrict"), 0) << "the system's msimg32.dll, not the planted one";
    // Without the restriction the planted DLL is what the loader takes.
    EXPECT_EQ(run(L"plain"), 1);
}

TEST(SetupProcesses, FindProcessByNameIgnoresLetterCase) {
    wchar_t own[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring name = FileNameOfPath(own);
    for (auto& c : name) c = static_cast<wchar_t>(::towupper(c));
    EXPECT_NE(FindProcessByName(name), 0u);
    EXPECT_EQ(FindProcessByName(L"nf-no-such-process.exe"), 0u);
}

TEST(SetupProcesses, NestedPumpDispatchesAndHandsWmQuitBack) {
    static int seen = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) WINAPI -> LRESULT {
        if (m == WM_APP) ++seen;
        return ::DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"NfSetupPumpTest";
    ::RegisterClassW(&wc);
    XWindowOwner window(::CreateWindowW(L"NfSetupPumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    ::PostMessageW(window, WM_APP, 0, 0);
    EXPECT_TRUE(PumpMessagesFor10ms());
    EXPECT_EQ(seen, 1);
    ::PostQuitMessage(5);
    EXPECT_FALSE(PumpMessagesFor10ms());
    MSG msg;  // the outer loop still gets it
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST(SetupProcesses, WindowsAreMovedIntoTheWorkArea) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    XWindowOwner window(::CreateWindowW(L"STATIC", L"", WS_POPUP, work.right - 50, work.top + 10, 200, 100, nullptr,
                                        nullptr, nullptr, nullptr));
    ASSERT_TRUE(window) << ::GetLastError();
    FitWindowToWorkArea(window);
    RECT r{};
    ASSERT_TRUE(::GetWindowRect(window, &r)) << ::GetLastError();
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.top, work.top + 10);
}

// ------------------------------------------------------------------- shell

class SetupShellTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(com_.result())); }
    static bool WaitForFile(const std::wstring& path, DWORD ms) {
        for (DWORD waited = 0; waited < ms; waited += 50) {
            if (nftest::FileExists(path)) return true;
            ::Sleep(50);
        }
        return false;
    }
    XComInit com_;
    nftest::TempDir dir_;
};

TEST_F(SetupShellTest, ShortcutsAreWrittenAndReadBack) {
    const std::wstring link = dir_.file(L"Stub.lnk");
    ASSERT_TRUE(CreateShellLink(SlashesToBackslashes(link), StubPath(), L"marker x.txt", L"The stand-in"));
    XComPtr<IShellLinkW> shell;
    ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shell.putVoid())));
    XComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(shell->QueryInterface(IID_IPersistFile, file.putVoid())));
    ASSERT_TRUE(SUCCEEDED(file->Load(link.c_str(), STGM_READ)));
    wchar_t text[MAX_PATH] = {};
    shell->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    EXPECT_EQ(_wcsicmp(text, StubPath().c_str()), 0) << testing::PrintToString(std::wstring(text));
    shell->GetArguments(text, MAX_PATH);
    EXPECT_STREQ(text, L"marker x.txt");
    shell->GetDescription(text, MAX_PATH);
    EXPECT_STREQ(text, L"The stand-in");
    shell->GetWorkingDirectory(text, MAX_PATH);
    EXPECT_EQ(_wcsicmp(text, ModuleFolder().c_str()), 0) << testing::PrintToString(std::wstring(text));
    EXPECT_FALSE(CreateShellLink(dir_.file(L"no-folder\\x.lnk"), StubPath(), L"", L""));
}

TEST_F(SetupShellTest, TheDesktopShellStartsTheProgram) {
    const std::wstring marker = dir_.file(L"desktop.txt");
    const HRESULT hr = ShellExecInExplorerProcess(StubPath(), L"marker \"" + marker + L"\"", ModuleFolder());
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << static_cast<unsigned long>(hr);
    EXPECT_TRUE(WaitForFile(marker, 10000));
}

TEST_F(SetupShellTest, ExplorerWithALinkStartsTheProgramAndTheLinkGoes) {
    const std::wstring marker = dir_.file(L"explorer.txt");
    const std::wstring folder = dir_.path() + L"\\";
    EXPECT_TRUE(RunNonElevatedViaExplorer(folder, StubPath(), L"marker \"" + marker + L"\""));
    EXPECT_TRUE(WaitForFile(marker, 10000));
    EXPECT_FALSE(nftest::FileExists(folder + L"~temp.lnk"));
    EXPECT_FALSE(RunNonElevatedViaExplorer(dir_.file(L"missing\\"), StubPath(), L""));
}

TEST_F(SetupShellTest, PinningFailsWhereTheTaskbandObjectIsMissing) {
    PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(StubPath().c_str());
    ASSERT_NE(item, nullptr);
    // Wine registers no taskband-pin class (0x80040154).
    EXPECT_FALSE(PinCurrentAppToTaskbarImpl(item));
    ::ILFree(item);
}

// ------------------------------------------------------------------- facts

struct FakePlatform {
    static inline USHORT native = 0;
    static inline WORD arch = 0;
    static BOOL WINAPI Wow64(HANDLE, USHORT* process, USHORT* nativeMachine) {
        *process = 0;
        *nativeMachine = native;
        return TRUE;
    }
    static void WINAPI Info(SYSTEM_INFO* info) {
        *info = SYSTEM_INFO{};
        info->wProcessorArchitecture = arch;
    }
};

TEST(SetupFacts, NativePlatformFromTheMachineNotTheProgram) {
    struct {
        bool wow64;
        USHORT native;
        bool info;
        WORD arch;
        const wchar_t* platform;
        bool is64;
    } cases[] = {
        {true, 0xAA64, true, PROCESSOR_ARCHITECTURE_ARM64, L"ARM64", false},
        {true, 0x8664, true, PROCESSOR_ARCHITECTURE_AMD64, L"x64", true},
        {true, 0x014C, true, PROCESSOR_ARCHITECTURE_INTEL, L"x86", false},
        {true, 0x0200, true, PROCESSOR_ARCHITECTURE_AMD64, L"x64", true},  // another machine: system info
        {false, 0, true, PROCESSOR_ARCHITECTURE_AMD64, L"x64", true},
        {false, 0, true, PROCESSOR_ARCHITECTURE_ARM64, L"x86", false},
        {false, 0, false, 0, L"x86", false},
    };
    for (const auto& c : cases) {
        FakePlatform::native = c.native;
        FakePlatform::arch = c.arch;
        XPlatformApi api;
        if (c.wow64) api.isWow64Process2 = &FakePlatform::Wow64;
        if (c.info) api.getNativeSystemInfo = &FakePlatform::Info;
        EXPECT_EQ(DetectNativePlatform(api), c.platform) << c.native << " " << c.arch;
        EXPECT_EQ(DetectIs64BitOS(api), c.is64) << c.native << " " << c.arch;
    }
    // The real answers of this x64 machine (IsWow64Process2 present).
    EXPECT_NE(XPlatformApi::Bind().isWow64Process2, nullptr);
    EXPECT_EQ(GetNativePlatform(), L"x64");
    EXPECT_TRUE(Is64BitOS());
}

TEST(SetupFacts, AccountTypeIsTheLastGroupInOrder) {
    struct {
        unsigned groups;  // bit per group: 1 users, 2 guests, 4 power users, 8 administrators
        const wchar_t* type;
    } cases[] = {{0, L""}, {1, L"User"}, {2, L"Guest"}, {3, L"Guest"}, {5, L"Power"}, {9, L"Admin"}, {15, L"Admin"}};
    for (const auto& c : cases) {
        unsigned groups = c.groups;
        auto member = [](DWORD rid, void* context) {
            const unsigned bits = *static_cast<unsigned*>(context);
            switch (rid) {
            case DOMAIN_ALIAS_RID_USERS: return (bits & 1) != 0;
            case DOMAIN_ALIAS_RID_GUESTS: return (bits & 2) != 0;
            case DOMAIN_ALIAS_RID_POWER_USERS: return (bits & 4) != 0;
            case DOMAIN_ALIAS_RID_ADMINS: return (bits & 8) != 0;
            }
            return false;
        };
        EXPECT_EQ(AccountTypeFromGroups(member, &groups), c.type) << c.groups;
    }
    EXPECT_EQ(GetAccountType(), L"Admin");
}

TEST(SetupFacts, NetworkTestIsSafeFromTwoThreads) {
    bool other = false;
    std::thread worker([&] { other = setupnet::IsNetworkAlive(); });
    const bool here = setupnet::IsNetworkAlive();
    worker.join();
    EXPECT_EQ(here, other);
}

TEST(SetupFacts, EmailsAndMonthNames) {
    for (const wchar_t* ok : {L"a@b", L"  user@example.invalid", L"x@", L"\tname@@host"})
        EXPECT_TRUE(IsValidEmail(ok)) << testing::PrintToString(std::wstring(ok));
    for (const wchar_t* bad : {L"", L"@host", L"   @host", L"no-at-sign"})
        EXPECT_FALSE(IsValidEmail(bad)) << testing::PrintToString(std::wstring(bad));
    struct {
        const char* text;
        int index;
    } months[] = {{"Jan", 0}, {"Jul 18 2025", 6}, {"Dec", 11}, {"jan", -1}, {"JUL", -1}, {"Ju", -1}, {"", -1}, {nullptr, -1}};
    for (const auto& m : months) EXPECT_EQ(MonthIndex(m.text), m.index) << (m.text ? m.text : "(null)");
}

}  // namespace
