// Uninstall.exe itself, run as a program against an install folder, registry
// values and shortcuts laid out here as the installer leaves them.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileUtil.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"
#include "setup/SetupSafeFiles.h"
#include "setup/SetupShell.h"
#include "setup/uninstall/UninstallSteps.h"
#include "tests/setup/SetupTestUtil.h"

namespace {

using setuptest::LinkFixture;

constexpr REGSAM kView = KEY_WOW64_64KEY;
constexpr wchar_t kProductKey[] = L"SOFTWARE\\Nimbrafocus";
constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kSessionKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";

std::wstring BuiltUninstaller(const wchar_t* name) {
#ifdef NF_UNINSTALL_DIR
    return SlashesToBackslashes(L"" NF_UNINSTALL_DIR) + L"\\" + name;
#else
    return name;
#endif
}

void SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    XRegKey k;
    ASSERT_EQ(::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, kView | KEY_SET_VALUE, nullptr, k.put(), nullptr), 0);
    ::RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void SetInt(HKEY root, const std::wstring& key, const wchar_t* name, DWORD value) {
    XRegKey k;
    ASSERT_EQ(::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, kView | KEY_SET_VALUE, nullptr, k.put(), nullptr), 0);
    ::RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool KeyExists(HKEY root, const std::wstring& key) {
    XRegKey k;
    return ::RegOpenKeyExW(root, key.c_str(), 0, kView | KEY_READ, k.put()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::wstring& key, const wchar_t* name) {
    XRegKey k;
    return ::RegOpenKeyExW(root, key.c_str(), 0, kView | KEY_READ, k.put()) == ERROR_SUCCESS &&
           ::RegQueryValueExW(k, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void ClearProductEntries() {
    for (const wchar_t* key : {kProductKey, kAppPathsKey, kUninstallKey}) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    XRegKey run;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, run.put()) == ERROR_SUCCESS)
        ::RegDeleteValueW(run, L"Nimbrafocus");
}

// The pending renames of the next restart (REG_MULTI_SZ), as text.
std::wstring PendingRenames() {
    XRegKey k;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionKey, 0, KEY_READ, k.put()) != ERROR_SUCCESS) return L"";
    DWORD size = 0;
    if (::RegQueryValueExW(k, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return L"";
    std::wstring text(size / sizeof(wchar_t), L'\0');
    ::RegQueryValueExW(k, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
    return text;
}

// Puts the pending renames back as they were, so no later restart of the test
// prefix acts on this test's files.
void RestorePendingRenames(const std::wstring& saved) {
    XRegKey k;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionKey, 0, KEY_SET_VALUE, k.put()) != ERROR_SUCCESS) return;
    if (saved.empty())
        ::RegDeleteValueW(k, L"PendingFileRenameOperations");
    else
        ::RegSetValueExW(k, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(saved.data()),
                         static_cast<DWORD>(saved.size() * sizeof(wchar_t)));
}

std::wstring KnownFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// What the installer leaves: the package's files, Uninstall.exe with its
// texts and file list, the registry values of the scripts and the shortcuts.
class Installation {
public:
    explicit Installation(std::wstring folder) : folder_(std::move(folder)) {}

    const std::wstring& folder() const { return folder_; }
    std::wstring file(const std::wstring& name) const { return folder_ + L"\\" + name; }

    void LayFiles(std::vector<std::wstring> extraListed = {}) {
        listed_ = {L"Nimbrafocus.exe", L"config.ini",     L"langs\\English.lang", L"Skin\\Skin.xml",
                   L"data\\Webvine.x64.dll", L"Uninstall.exe", L"Uninstall.lang",      L"Uninstall.files"};
        listed_.insert(listed_.end(), extraListed.begin(), extraListed.end());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        for (const wchar_t* sub : {L"langs", L"Skin", L"data"}) ::CreateDirectoryW(file(sub).c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW(setuptest::Fixture(L"stub.exe").c_str(), file(L"Nimbrafocus.exe").c_str(), FALSE));
        for (const wchar_t* name : {L"config.ini", L"langs\\English.lang", L"Skin\\Skin.xml", L"data\\Webvine.x64.dll"})
            ASSERT_TRUE(nftest::WriteFileBytes(file(name), std::string("package file")));
        ::SetFileAttributesW(file(L"config.ini").c_str(), FILE_ATTRIBUTE_READONLY);
        for (const wchar_t* name : {L"Uninstall.exe", L"Uninstall.lang"})
            ASSERT_TRUE(::CopyFileW(BuiltUninstaller(name).c_str(), file(name).c_str(), FALSE)) << name;
        std::string list = "\xEF\xBB\xBF";
        for (const std::wstring& name : listed_) list += std::string(name.begin(), name.end()) + "\r\n";
        list += "..\\outside.txt\r\nC:\\Windows\\win.ini\r\n";  // never followed
        ASSERT_TRUE(nftest::WriteFileBytes(file(L"Uninstall.files"), list));
    }

    void WriteRegistry(const std::wstring& language = L"English") {
        SetString(HKEY_LOCAL_MACHINE, kAppPathsKey, L"", file(L"Nimbrafocus.exe"));
        SetString(HKEY_LOCAL_MACHINE, kAppPathsKey, L"Path", folder_);
        SetString(HKEY_LOCAL_MACHINE, kProductKey, L"ProgramFolder", folder_);
        SetInt(HKEY_LOCAL_MACHINE, kProductKey, L"AutoReport", 1);
        SetString(HKEY_LOCAL_MACHINE, kProductKey, L"language", language);
        SetString(HKEY_CURRENT_USER, kProductKey, L"language", language);
        SetInt(HKEY_CURRENT_USER, kProductKey, L"bEscExit", 0);  // the user's own setting
        SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", L"Nimbrafocus");
        SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"\"" + file(L"Uninstall.exe") + L"\"");
        SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", folder_);
        SetInt(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoModify", 1);
        SetString(HKEY_CURRENT_USER, kRunKey, L"Nimbrafocus", L"\"" + file(L"Nimbrafocus.exe") + L"\" --startup");
    }

    // Both name forms: the group and desktop shortcuts of an English and of a
    // Korean first install.
    std::vector<std::wstring> MakeShortcuts() {
        std::vector<std::wstring> links;
        const std::wstring programs = KnownFolder(CSIDL_COMMON_PROGRAMS), desktop = KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
        for (const wchar_t* name : {L"Nimbrafocus", L"님브라포커스"}) {
            ::CreateDirectoryW((programs + L"\\" + name).c_str(), nullptr);
            links.push_back(programs + L"\\" + name + L"\\" + name + L".lnk");
            links.push_back(desktop + L"\\" + name + L".lnk");
        }
        XComInit com;
        for (const std::wstring& link : links)
            EXPECT_TRUE(CreateShellLink(link, file(L"Nimbrafocus.exe"), L"", L"")) << testing::PrintToString(link);
        return links;
    }

    const std::vector<std::wstring>& listed() const { return listed_; }

private:
    std::wstring folder_;
    std::vector<std::wstring> listed_;
};

// A started Uninstall.exe.
class Uninstaller {
public:
    // `desktop`: the desktop to start it on ("WinSta0\\name"), else the caller's.
    Uninstaller(const std::wstring& exe, const std::wstring& arguments, std::wstring desktop = L"") {
        STARTUPINFOW si{sizeof si};
        if (!desktop.empty()) si.lpDesktop = desktop.data();
        std::wstring command = L"\"" + exe + L"\" " + arguments;
        started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~Uninstaller() {
        if (!started_) return;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(pi_.hProcess, 99);
        ::CloseHandle(pi_.hProcess);
        ::CloseHandle(pi_.hThread);
    }
    bool started() const { return started_ != FALSE; }
    DWORD pid() const { return pi_.dwProcessId; }

    DWORD Wait(DWORD ms = 60000) {
        DWORD code = 12345;
        if (::WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0) ::GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

    // The message box the uninstaller shows next, with its text.
    HWND WaitForBox(std::wstring* text, DWORD ms = 20000) {
        for (DWORD waited = 0; waited < ms; waited += 50) {
            HWND found = nullptr;
            for (HWND w = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
                 w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                if (pid == pi_.dwProcessId && ::IsWindowVisible(w) && w != last_) found = w;
            }
            if (found) {
                last_ = found;
                text->clear();
                // The longest static text is the message.
                for (HWND c = ::FindWindowExW(found, nullptr, L"Static", nullptr); c;
                     c = ::FindWindowExW(found, c, L"Static", nullptr)) {
                    wchar_t buffer[4096] = {};
                    ::GetWindowTextW(c, buffer, 4096);
                    if (wcslen(buffer) > text->size()) *text = buffer;
                }
                return found;
            }
            if (::WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0) return nullptr;
        }
        return nullptr;
    }

    // Answers the question (the first box) with `id`; the closing box that
    // follows, with its text.
    HWND Answer(int id, std::wstring* text) {
        const HWND ask = WaitForBox(text);
        if (!ask) return nullptr;
        Press(ask, id);
        return WaitForBox(text);
    }

    static void Press(HWND box, int id) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
    }

private:
    BOOL started_ = FALSE;
    PROCESS_INFORMATION pi_{};
    HWND last_ = nullptr;
};

// The copy that removes Uninstall.exe after its end works on its own time.
bool GoneWithin(const std::wstring& path, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
        ::Sleep(50);
    }
    return false;
}

class SetupUninstall : public testing::Test {
protected:
    void SetUp() override {
#ifndef NF_UNINSTALL_DIR
        GTEST_SKIP() << "Uninstall.exe is built in the x86_64 tree only";
#endif
        ClearProductEntries();
        savedRenames_ = PendingRenames();
    }
    void TearDown() override {
        ClearProductEntries();
        RestorePendingRenames(savedRenames_);
    }
    std::wstring savedRenames_;
};

TEST_F(SetupUninstall, SilentRemovalTakesWhatTheInstallerPutAndKeepsTheRest) {
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    install.LayFiles();
    install.WriteRegistry();
    const std::vector<std::wstring> links = install.MakeShortcuts();
    // A file the user put into the folder, a capture in the output folder, and
    // a shortcut of the program's name that is the user's own.
    ASSERT_TRUE(nftest::WriteFileBytes(install.file(L"notes.txt"), std::string("mine")));
    ::CreateDirectoryW(dir.file(L"Captures").c_str(), nullptr);
    const std::wstring capture = dir.file(L"Captures\\Cap 2026-01-02 03-04-05-006.png");
    ASSERT_TRUE(nftest::WriteFileBytes(capture, std::string("picture")));
    SetString(HKEY_CURRENT_USER, kProductKey, L"sTargetPath", dir.file(L"Captures\\"));
    const std::wstring outsideLink = KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Nimbrafocus Notes.lnk";
    {
        XComInit com;
        ASSERT_TRUE(CreateShellLink(outsideLink, install.file(L"notes.txt"), L"", L""));
    }

    Uninstaller run(install.file(L"Uninstall.exe"), L"/S");
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Wait(), 0u);
    EXPECT_TRUE(GoneWithin(install.file(L"Uninstall.exe"), 10000));
    for (const std::wstring& name : install.listed())
        EXPECT_FALSE(nftest::FileExists(install.file(name))) << testing::PrintToString(name);
    for (const wchar_t* sub : {L"langs", L"Skin", L"data"})
        EXPECT_EQ(::GetFileAttributesW(install.file(sub).c_str()), INVALID_FILE_ATTRIBUTES) << sub;
    EXPECT_TRUE(nftest::FileExists(install.file(L"notes.txt")));
    EXPECT_TRUE(nftest::FileExists(capture));

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Nimbrafocus"));
    // "/S" keeps the user's settings; only the installer's language goes.
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kProductKey, L"language"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kProductKey, L"bEscExit"));
    for (const std::wstring& link : links) EXPECT_FALSE(nftest::FileExists(link)) << testing::PrintToString(link);
    for (const wchar_t* group : {L"Nimbrafocus", L"님브라포커스"})
        EXPECT_EQ(::GetFileAttributesW((KnownFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + group).c_str()),
                  INVALID_FILE_ATTRIBUTES);
    // Not one of the installer's shortcut names: the user's own.
    EXPECT_TRUE(nftest::FileExists(outsideLink));
    ::DeleteFileW(outsideLink.c_str());

    // Without the user's file the folder goes too.
    Installation clean(dir.file(L"Clean"));
    clean.LayFiles();
    Uninstaller second(clean.file(L"Uninstall.exe"), L"/S");
    EXPECT_EQ(second.Wait(), 0u);
    EXPECT_TRUE(GoneWithin(clean.folder(), 10000));
}

TEST_F(SetupUninstall, AnotherInstallationsEntriesStay) {
    // The registry and the shortcuts name another install folder: a copy of
    // the package elsewhere is removed without taking them.
    nftest::TempDir dir;
    Installation current(dir.file(L"Current"));
    current.WriteRegistry();
    const std::vector<std::wstring> links = current.MakeShortcuts();
    Installation old(dir.file(L"Old"));
    old.LayFiles();
    Uninstaller run(old.file(L"Uninstall.exe"), L"/S");
    EXPECT_EQ(run.Wait(), 0u);
    EXPECT_TRUE(GoneWithin(old.folder(), 10000));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
    EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, kProductKey, L"ProgramFolder"));
    EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, kProductKey, L"language"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Nimbrafocus"));
    for (const std::wstring& link : links) {
        EXPECT_TRUE(nftest::FileExists(link)) << testing::PrintToString(link);
        ::DeleteFileW(link.c_str());
    }
    for (const wchar_t* group : {L"Nimbrafocus", L"님브라포커스"})
        ::RemoveDirectoryW((KnownFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + group).c_str());
}

TEST_F(SetupUninstall, TheQuestionComesFirstAndOnlyYesRemovesTheSettings) {
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    install.LayFiles();
    install.WriteRegistry();
    {
        Uninstaller run(install.file(L"Uninstall.exe"), L"");
        std::wstring text;
        const HWND ask = run.WaitForBox(&text);
        ASSERT_NE(ask, nullptr);
        EXPECT_NE(text.find(L"Remove Nimbrafocus"), std::wstring::npos) << testing::PrintToString(text);
        Uninstaller::Press(ask, IDCANCEL);
        EXPECT_EQ(run.Wait(), 1u);
    }
    for (const std::wstring& name : install.listed()) EXPECT_TRUE(nftest::FileExists(install.file(name)));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));

    Uninstaller run(install.file(L"Uninstall.exe"), L"");
    std::wstring text;
    const HWND ask = run.WaitForBox(&text);
    ASSERT_NE(ask, nullptr);
    Uninstaller::Press(ask, IDYES);
    const HWND done = run.WaitForBox(&text);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(text, L"Nimbrafocus was removed.");
    Uninstaller::Press(done, IDOK);
    EXPECT_EQ(run.Wait(), 0u);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_TRUE(GoneWithin(install.folder(), 10000));
}

TEST_F(SetupUninstall, AFileInUseIsScheduledForTheRestartAndNamed) {
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    install.LayFiles();
    const std::wstring held = install.file(L"langs\\English.lang");
    XHandle holder(::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);

    Uninstaller run(install.file(L"Uninstall.exe"), L"");
    std::wstring text;
    const HWND box = run.Answer(IDNO, &text);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(text.find(L"when Windows restarts"), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(held), std::wstring::npos) << testing::PrintToString(text);
    Uninstaller::Press(box, IDOK);
    EXPECT_EQ(run.Wait(), 3010u);
    EXPECT_NE(PendingRenames().find(held), std::wstring::npos);
    EXPECT_TRUE(nftest::FileExists(held));
    EXPECT_FALSE(nftest::FileExists(install.file(L"Nimbrafocus.exe")));
}

LRESULT CALLBACK TrayProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(w, m, wp, lp);
}

// Stands in for the running program: its tray window closes on WM_CLOSE.
void RunTrayWindow(HANDLE ready) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TrayProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NimbrafocusTray";
    ::RegisterClassW(&wc);
    ::CreateWindowExW(0, L"NimbrafocusTray", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ::SetEvent(ready);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
}

TEST_F(SetupUninstall, TheRunningProgramIsClosedOrTheRemovalRefused) {
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    install.LayFiles();
    {
        XHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::thread tray(RunTrayWindow, ready.get());
        ::WaitForSingleObject(ready, 5000);
        ASSERT_NE(::FindWindowW(L"NimbrafocusTray", nullptr), nullptr);
        Uninstaller run(install.file(L"Uninstall.exe"), L"/S");
        EXPECT_EQ(run.Wait(), 0u);
        tray.join();
        EXPECT_EQ(::FindWindowW(L"NimbrafocusTray", nullptr), nullptr);
    }

    // A program started from the folder that does not end: nothing is removed.
    Installation busy(dir.file(L"Busy"));
    busy.LayFiles();
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + busy.file(L"Nimbrafocus.exe") + L"\" wait";
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    Uninstaller run(busy.file(L"Uninstall.exe"), L"/S");
    const DWORD code = run.Wait();
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    EXPECT_EQ(code, 2u);
    for (const std::wstring& name : busy.listed()) EXPECT_TRUE(nftest::FileExists(busy.file(name))) << name;
}

TEST_F(SetupUninstall, RefusedFoldersAreLeftAlone) {
    // A drive root, a folder in the Windows folder, and a folder that is
    // itself a link.
    const std::wstring windowsCase = KnownFolder(CSIDL_WINDOWS) + L"\\NfUninstallTest";
    const std::wstring viaLink = LinkFixture(L"vialink\\inside\\link");
    for (const std::wstring& folder : {std::wstring(L"C:"), windowsCase, viaLink}) {
        const std::wstring exe = folder + L"\\Uninstall.exe";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(::CopyFileW(BuiltUninstaller(L"Uninstall.exe").c_str(), exe.c_str(), FALSE)) << folder;
        ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\Uninstall.files", std::string("Uninstall.files\r\nkeep.txt\r\n")));
        ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\keep.txt", std::string("keep")));
        Uninstaller run(exe, L"/S");
        EXPECT_EQ(run.Wait(), 2u) << testing::PrintToString(folder);
        EXPECT_TRUE(nftest::FileExists(folder + L"\\keep.txt")) << testing::PrintToString(folder);
        EXPECT_TRUE(nftest::FileExists(folder + L"\\Uninstall.files"));
        for (const wchar_t* name : {L"\\Uninstall.exe", L"\\Uninstall.files", L"\\keep.txt"})
            ::DeleteFileW((folder + name).c_str());
    }
    ::RemoveDirectoryW(windowsCase.c_str());
}

TEST_F(SetupUninstall, RemovesAnInstallationReachedThroughALink) {
    // A relocated Program Files: the folder above the install folder is a link
    // (a Unix link, which Wine follows as Windows follows a junction); the
    // registry and the shortcuts name the folder as it was installed.
    const std::wstring base = LinkFixture(L"relocated");
    Installation install(base + L"\\inside\\Program Files\\Nimbrafocus");
    install.LayFiles();
    install.WriteRegistry();
    const std::vector<std::wstring> links = install.MakeShortcuts();

    Uninstaller run(install.file(L"Uninstall.exe"), L"/S");
    EXPECT_EQ(run.Wait(), 0u);
    EXPECT_TRUE(GoneWithin(base + L"\\outside\\folder\\Nimbrafocus", 10000));
    EXPECT_TRUE(nftest::FileExists(base + L"\\outside\\folder\\bin.dat"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Nimbrafocus"));
    for (const std::wstring& link : links) EXPECT_FALSE(nftest::FileExists(link)) << testing::PrintToString(link);
}

TEST_F(SetupUninstall, LinksInTheFolderAreNeverFollowed) {
    // "linked" leads to a folder outside, "sneaky.txt" to a file outside
    // (Unix links, which Wine treats as a junction and a file link), and
    // "hard.txt" shares its data with a file outside.
    const std::wstring base = LinkFixture(L"uninstall");
    Installation install(base + L"\\inside\\Nimbrafocus");
    const std::wstring outside = base + L"\\outside";
    ASSERT_TRUE(::CreateHardLinkW(install.file(L"hard.txt").c_str(), (outside + L"\\victim.txt").c_str(), nullptr));
    install.LayFiles({L"linked\\bin.dat", L"sneaky.txt", L"hard.txt", L"plain.txt"});

    // The hard link is left in place: a silent run says so by its exit code.
    Uninstaller run(install.file(L"Uninstall.exe"), L"/S");
    EXPECT_EQ(run.Wait(), 3u);
    EXPECT_TRUE(GoneWithin(install.file(L"Uninstall.exe"), 10000));
    EXPECT_EQ(nftest::ReadFileBytes(outside + L"\\victim.txt").size(), 14u);
    EXPECT_TRUE(nftest::FileExists(outside + L"\\folder\\bin.dat"));
    EXPECT_FALSE(nftest::FileExists(install.file(L"plain.txt")));
    EXPECT_FALSE(nftest::FileExists(install.file(L"Nimbrafocus.exe")));
    EXPECT_TRUE(nftest::FileExists(install.file(L"hard.txt")));  // left as it is
    ::DeleteFileW(install.file(L"hard.txt").c_str());
}

// A listed name deeper than MAX_PATH allows, below the install folder.
std::wstring LongName(const wchar_t* file) {
    return L"deep\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\" + file;
}

TEST_F(SetupUninstall, LongPathsGoAndAKeptOneIsShortenedInTheBox) {
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    const std::wstring longFile = LongName(L"long file.txt"), longShared = LongName(L"shared.txt");
    install.LayFiles({longFile, longShared});
    const std::wstring deepest = ToLongPath(install.file(longFile.substr(0, longFile.rfind(L'\\'))));
    for (size_t at = deepest.find(L'\\', ToLongPath(install.folder()).size() + 1); at != std::wstring::npos;
         at = deepest.find(L'\\', at + 1))
        ::CreateDirectoryW(deepest.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(::CreateDirectoryW(deepest.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_GT(install.file(longFile).size(), 300u);
    ASSERT_TRUE(nftest::WriteFileBytes(ToLongPath(install.file(longFile)), std::string("package file")));
    // A listed file that shares its data with one outside stays, and the
    // closing box names it.
    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"outside.txt"), std::string("outside")));
    ASSERT_TRUE(::CreateHardLinkW(ToLongPath(install.file(longShared)).c_str(), dir.file(L"outside.txt").c_str(), nullptr));

    Uninstaller run(install.file(L"Uninstall.exe"), L"");
    std::wstring text;
    const HWND box = run.Answer(IDNO, &text);
    ASSERT_NE(box, nullptr);
    RECT frame{}, work{};
    ::GetWindowRect(box, &frame);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(frame.left, work.left);
    EXPECT_LE(frame.right, work.right);
    // The kept path keeps its start and its file name.
    const size_t shortened = text.find(L"\u2026");
    EXPECT_NE(shortened, std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(install.folder()), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(L"\\shared.txt", shortened), std::wstring::npos) << testing::PrintToString(text);
    Uninstaller::Press(box, IDOK);
    EXPECT_EQ(run.Wait(), 3u);

    EXPECT_FALSE(nftest::FileExists(ToLongPath(install.file(longFile))));
    EXPECT_TRUE(nftest::FileExists(ToLongPath(install.file(longShared))));
    EXPECT_EQ(nftest::ReadFileBytes(dir.file(L"outside.txt")).size(), 7u);
    ::DeleteFileW(ToLongPath(install.file(longShared)).c_str());
    for (size_t at = deepest.size(); at > ToLongPath(install.folder()).size(); at = deepest.rfind(L'\\', at - 1))
        ::RemoveDirectoryW(deepest.substr(0, at).c_str());
}

// ------------------------------------------------------- the steps in-process

// Writes the list as UTF-8 lines and reads it back through ReadFileList.
std::vector<std::wstring> ReadBack(const nftest::TempDir& dir, const std::vector<std::wstring>& lines) {
    std::string bytes;
    for (const std::wstring& line : lines) bytes += std::string(line.begin(), line.end()) + "\r\n";
    EXPECT_TRUE(nftest::WriteFileBytes(dir.file(L"Uninstall.files"), bytes));
    std::vector<std::wstring> names;
    EXPECT_TRUE(uninst::ReadFileList(dir.file(L"Uninstall.files"), &names));
    return names;
}

// `parts` folder names of one letter each, then the file name.
std::wstring Nested(size_t parts, const wchar_t* file = L"f.txt") {
    std::wstring name;
    for (size_t i = 0; i < parts; ++i) name += L"a\\";
    return name + file;
}

TEST(UninstallSteps, ListedNamesBeyondTheDepthAndLengthBoundsAreDropped) {
    nftest::TempDir dir;
    const std::wstring deepest = Nested(uninst::kMaxListedParts - 1);
    const std::wstring longest = L"dir\\" + std::wstring(uninst::kMaxListedNameLength - 4, L'n');
    // A 40 KB line of 20,000 nested parts, as a hostile list may hold.
    const std::vector<std::wstring> names = ReadBack(
        dir, {L"Nimbrafocus.exe", deepest, Nested(uninst::kMaxListedParts), longest, longest + L"x", Nested(20000)});
    const std::vector<std::wstring> expected{L"Nimbrafocus.exe", deepest, longest};
    EXPECT_TRUE(names == expected) << names.size() << " names read";
}

// Counts the folders the removal opens for deletion.
std::map<std::wstring, int>* gFolderOpens = nullptr;
HANDLE WINAPI CountingCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD how,
                                 DWORD flags, HANDLE tmpl) {
    if (gFolderOpens && (access & FILE_LIST_DIRECTORY) && (access & DELETE)) ++(*gFolderOpens)[FromLongPath(path)];
    return ::CreateFileW(path, access, share, security, how, flags, tmpl);
}

TEST(UninstallSteps, EachListedFolderIsTriedOnceDeepestFirstAndEmptiedOnesGo) {
    nftest::TempDir dir;
    const std::wstring folder = dir.file(L"Nimbrafocus");
    const std::wstring deep = Nested(uninst::kMaxListedParts - 1);
    ASSERT_TRUE(CreateDirectoryTree(folder + L"\\" + deep.substr(0, deep.rfind(L'\\'))));
    ASSERT_TRUE(CreateDirectoryTree(folder + L"\\a\\mine"));
    ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\" + deep, std::string("x")));
    ASSERT_TRUE(nftest::WriteFileBytes(folder + L"\\a\\b.txt", std::string("x")));
    ASSERT_TRUE(CreateDirectoryTree(folder + L"\\empty\\inner"));
    XContainedFolder root;
    ASSERT_TRUE(root.Open(folder, true));

    std::map<std::wstring, int> opens;
    gFolderOpens = &opens;
    uninst::Report report;
    {
        FoundationSeamsOverride api;
        api->createFile = &CountingCreateFile;
        // "empty" is listed as a folder of its own.
        uninst::RemoveListedFiles(root, {deep, L"a\\b.txt", L"a\\b.txt", L"empty\\inner", L"empty"}, L"", &report);
    }
    gFolderOpens = nullptr;
    EXPECT_TRUE(report.kept.empty());
    EXPECT_FALSE(nftest::FileExists(folder + L"\\" + deep));
    // Every folder of the deep name went, up to "a", which holds the user's
    // own folder; each was tried once.
    EXPECT_EQ(::GetFileAttributesW((folder + L"\\a\\a").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW((folder + L"\\a\\mine").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((folder + L"\\empty").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(opens.size(), uninst::kMaxListedParts - 1 + 2);
    for (const auto& [path, count] : opens) EXPECT_EQ(count, 1) << testing::PrintToString(path);
}

// Records what is marked for the restart instead of marking it.
std::vector<std::wstring>* gMarked = nullptr;
BOOL WINAPI RecordingMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (gMarked && !to && (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
        gMarked->push_back(FromLongPath(from));
        return TRUE;
    }
    return ::MoveFileExW(from, to, flags);
}

TEST(UninstallSteps, AFileInUseIsMarkedUnderItsOwnPathNeverThroughALink) {
    // "alias" is a link to the install folder's own "real" folder: the file
    // in use is found through it but marked where it lies, so that what the
    // restart removes does not depend on where the link leads by then.
    const std::wstring folder = LinkFixture(L"uninstall-alias\\inside\\Nimbrafocus");
    const std::wstring real = folder + L"\\real\\held.dat";
    XHandle holder(::CreateFileW(real.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    XContainedFolder root;
    ASSERT_TRUE(root.Open(folder));
    std::vector<std::wstring> marked;
    gMarked = &marked;
    uninst::Report report;
    {
        FoundationSeamsOverride api;
        api->moveFileEx = &RecordingMoveFileEx;
        uninst::RemoveListedFiles(root, {L"alias\\held.dat"}, L"", &report);
        // A file that is no longer inside the folder is not marked at all.
        EXPECT_EQ(ScheduleContainedFileRemoval(root, LinkFixture(L"uninstall-alias\\outside\\victim.txt")), L"");
    }
    gMarked = nullptr;
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_TRUE(IsSamePathText(marked[0], real)) << testing::PrintToString(marked[0]);
    EXPECT_EQ(report.scheduled, marked);
    EXPECT_TRUE(report.kept.empty());
    EXPECT_TRUE(nftest::FileExists(real));
}

// The folders the uninstaller's copies were made in (they stay until the
// restart).
std::vector<std::wstring> CopyFolders() {
    wchar_t windows[MAX_PATH] = {};
    ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring temp = std::wstring(windows) + L"\\Temp\\";
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((temp + L"nf-uninstall-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return folders;
    do folders.push_back(temp + found.cFileName);
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return folders;
}

TEST_F(SetupUninstall, TheCopyThatRunsIsTheUninstallerNeverAFilePutInItsPlace) {
    // While the uninstaller asks its question, someone who may write the
    // install folder moves Uninstall.exe aside and puts another program under
    // its name; the copy that runs with full rights must still be the
    // uninstaller.
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    install.LayFiles();
    const std::wstring exe = install.file(L"Uninstall.exe");
    const std::vector<std::wstring> before = CopyFolders();
    Uninstaller run(exe, L"");
    std::wstring text;
    const HWND ask = run.WaitForBox(&text);
    ASSERT_NE(ask, nullptr);
    if (::MoveFileExW(exe.c_str(), install.file(L"Uninstall.old").c_str(), 0))
        ::CopyFileW(setuptest::Fixture(L"stub.exe").c_str(), exe.c_str(), FALSE);
    Uninstaller::Press(ask, IDNO);
    const HWND done = run.WaitForBox(&text);
    ASSERT_NE(done, nullptr);
    Uninstaller::Press(done, IDOK);
    run.Wait();

    std::vector<std::wstring> made;
    for (const std::wstring& folder : CopyFolders())
        if (std::find(before.begin(), before.end(), folder) == before.end()) made.push_back(folder);
    ASSERT_EQ(made.size(), 1u) << "the copy was not made once";
    const std::vector<uint8_t> copy = nftest::ReadFileBytes(made[0] + L"\\Uninstall.exe");
    EXPECT_TRUE(copy == nftest::ReadFileBytes(BuiltUninstaller(L"Uninstall.exe")));
    EXPECT_FALSE(copy == nftest::ReadFileBytes(setuptest::Fixture(L"stub.exe")));
}

TEST_F(SetupUninstall, AProgramTheDesktopShellStartedIsClosedFromAnotherDesktop) {
    // The program started as the installer's finished page starts it: by the
    // desktop's shell. Under Wine the shell's desktop is closed once the
    // program is left on it alone, and an uninstaller started later is given
    // a new desktop that does not hold the program's windows; the uninstaller
    // runs on a desktop of its own here.
    nftest::TempDir dir;
    Installation install(dir.file(L"Nimbrafocus"));
    install.LayFiles();
    {
        XComInit com;
        const HRESULT hr = ShellExecInExplorerProcess(install.file(L"Nimbrafocus.exe"), L"window NimbrafocusTray",
                                                      install.folder());
        ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << static_cast<unsigned long>(hr);
    }
    HWND tray = nullptr;
    for (int waited = 0; waited < 10000 && !tray; waited += 50, ::Sleep(50))
        tray = ::FindWindowW(L"NimbrafocusTray", nullptr);
    ASSERT_NE(tray, nullptr);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(tray, &pid);
    XHandle program(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    ASSERT_TRUE(program);

    const std::wstring desktopName = L"nf-uninstall-" + std::to_wstring(::GetCurrentProcessId());
    struct DesktopCloser {
        void operator()(HDESK desktop) const { ::CloseDesktop(desktop); }
    };
    std::unique_ptr<std::remove_pointer_t<HDESK>, DesktopCloser> desktop(
        ::CreateDesktopW(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr));
    ASSERT_TRUE(desktop);
    const DWORD started = ::GetTickCount();
    Uninstaller run(install.file(L"Uninstall.exe"), L"/S", L"WinSta0\\" + desktopName);
    const DWORD code = run.Wait();
    const bool ended = ::WaitForSingleObject(program, 5000) == WAIT_OBJECT_0;
    if (!ended) ::TerminateProcess(program, 0);
    EXPECT_EQ(code, 0u) << "after " << ::GetTickCount() - started << " ms";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(GoneWithin(install.folder(), 10000));
}

}  // namespace
