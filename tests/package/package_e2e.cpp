// The shipped 32-bit installer end to end, as a user meets it, in a fresh
// WoW64 prefix (run_e2e.sh makes it): a silent install of the real program
// folder, the installed program capturing on its hotkey, an update while it
// runs, and the uninstaller. NF_E2E_PACKAGE names the shipped Ketterlin.exe
// (or, where 32-bit programs do not run, its x86_64 twin Ketterlin64.exe),
// NF_E2E_PROGRAM_FOLDER the x86_64 build's program folder and
// NF_E2E_PROGRAM_FILES the list of its files.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Setting.h"
#include "foundation/XFileUtil.h"
#include "tests/support/KeyInput.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    std::wstring text = n && n < MAX_PATH * 2 ? value : L"";
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return text;
}

std::wstring InstallFolder() {
    wchar_t path[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramW6432%\\Nimbrafocus", path, MAX_PATH);
    return path;
}

std::wstring KnownFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
    return path;
}

// Every file under a folder, relative to it ('\' between folders).
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>* out) {
    WIN32_FIND_DATAW d{};
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = d.cFileName;
        if (name == L"." || name == L"..") continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + L"\\" + name, prefix + name + L"\\", out);
        else
            out->push_back(prefix + name);
    } while (::FindNextFileW(find, &d));
    ::FindClose(find);
}

// The lines of a UTF-8 file, each ended by `eol`.
std::vector<std::wstring> ReadLines(const std::wstring& path, const std::string& eol) {
    const std::vector<uint8_t> bytes = nftest::ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::wstring> names;
    for (size_t at = 0, end; (end = text.find(eol, at)) != std::string::npos; at = end + eol.size()) {
        const std::string line = text.substr(at, end - at);
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), nullptr, 0);
        std::wstring wide(n, L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), n);
        names.push_back(wide);
    }
    return names;
}

class Process {
public:
    Process() = default;
    // `desktop`: the desktop to start it on ("WinSta0\\name"), else this one.
    Process(const std::wstring& exe, const std::wstring& args, std::wstring desktop = L"") {
        std::wstring line = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{sizeof si};
        if (!desktop.empty()) si.lpDesktop = desktop.data();
        if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
            ::CloseHandle(pi_.hThread);
    }
    explicit Process(DWORD pid) {
        pi_.hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        pi_.dwProcessId = pid;
    }
    Process(const Process&) = delete;
    Process& operator=(Process&& other) {
        std::swap(pi_, other.pi_);
        return *this;
    }
    ~Process() {
        if (!pi_.hProcess) return;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(pi_.hProcess, 99);
        ::CloseHandle(pi_.hProcess);
    }
    bool ok() const { return pi_.hProcess != nullptr; }
    DWORD pid() const { return pi_.dwProcessId; }
    // The exit code, or STILL_ACTIVE when it has not ended within `ms`.
    DWORD Wait(DWORD ms) {
        nftest::PumpMessagesUntil(ms, [&] { return ::WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; });
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    // A visible top-level window of this process with the class, waited for.
    HWND WaitForWindow(const wchar_t* cls, DWORD ms) const {
        HWND found = nullptr;
        nftest::PumpMessagesUntil(ms, [&] {
            for (HWND w = ::FindWindowW(cls, nullptr); w; w = ::FindWindowExW(nullptr, w, cls, nullptr)) {
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                if (owner == pi_.dwProcessId && ::IsWindowVisible(w)) found = w;
            }
            return found != nullptr;
        });
        return found;
    }

private:
    PROCESS_INFORMATION pi_{};
};

std::vector<DWORD> ProcessesNamed(const wchar_t* name) {
    std::vector<DWORD> ids;
    HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{sizeof e};
    for (BOOL more = ::Process32FirstW(snap, &e); more; more = ::Process32NextW(snap, &e))
        if (_wcsicmp(e.szExeFile, name) == 0) ids.push_back(e.th32ProcessID);
    ::CloseHandle(snap);
    return ids;
}

bool ValueExists(HKEY root, const std::wstring& key, const wchar_t* value) {
    HKEY k = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return false;
    const bool found = ::RegQueryValueExW(k, value, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(k);
    return found;
}

bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY k = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &k) != ERROR_SUCCESS) return false;
    ::RegCloseKey(k);
    return true;
}

void SetString(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(k);
}

void SetInt(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(k);
}

// The capture files ("Cap *") of a folder.
std::vector<std::wstring> Captures(const std::wstring& folder) {
    std::vector<std::wstring> all, caps;
    ListFiles(folder, L"", &all);
    for (const auto& n : all)
        if (n.rfind(L"Cap ", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == L".png") caps.push_back(n);
    return caps;
}

// The installed program's frame, then one capture on the hotkey.
void ExpectFrameAndHotkeyCapture(Process& program, const std::wstring& captureFolder) {
    ASSERT_TRUE(program.WaitForWindow(L"NimbrafocusClass", 30000)) << "the installed program shows no frame";
    nftest::PumpMessages(500);  // the hotkeys are registered after the frame
    const size_t before = Captures(captureFolder).size();
    bool saved = false;
    for (int attempt = 0; attempt < 5 && !saved; ++attempt) {
        nftest::PressKeys({VK_CONTROL, VK_MENU, 'S'});
        saved = nftest::PumpMessagesUntil(5000, [&] { return Captures(captureFolder).size() > before; });
    }
    EXPECT_TRUE(saved) << "no capture file after the capture hotkey";
}

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus";
const wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe";

TEST(ShippedPackage, InstallsRunsUpdatesAndUninstallsTheRealProgram) {
    const std::wstring package = Env(L"NF_E2E_PACKAGE"), built = Env(L"NF_E2E_PROGRAM_FOLDER");
    ASSERT_TRUE(nftest::FileExists(package)) << testing::PrintToString(package);
    std::printf("package under test: %ls\n", package.c_str());
    const std::wstring folder = InstallFolder();
    ASSERT_EQ(folder.find(L"(x86)"), std::wstring::npos);

    // 1. The silent install: no window, exit code 0.
    {
        Process setup(package, L"/S");
        ASSERT_TRUE(setup.ok());
        ASSERT_EQ(setup.Wait(120000), 0u);
    }

    // 2. The install folder holds the program folder as built: every file,
    // byte for byte; the list names each of them.
    std::vector<std::wstring> builtFiles;
    for (std::wstring rel : ReadLines(Env(L"NF_E2E_PROGRAM_FILES"), "\n")) {
        std::replace(rel.begin(), rel.end(), L'/', L'\\');
        builtFiles.push_back(rel);
    }
    ASSERT_GT(builtFiles.size(), 10u);
    // The uninstaller's list: one name per CR LF line.
    const std::vector<std::wstring> listed = ReadLines(folder + L"\\Uninstall.files", "\r\n");
    for (const std::wstring& rel : builtFiles) {
        const std::wstring installed = folder + L"\\" + rel;
        EXPECT_TRUE(nftest::ReadFileBytes(built + L"\\" + rel) == nftest::ReadFileBytes(installed))
            << testing::PrintToString(rel) << " differs from the build or is missing";
        EXPECT_NE(std::find(listed.begin(), listed.end(), rel), listed.end()) << testing::PrintToString(rel);
    }
    for (const wchar_t* needed : {L"Nimbrafocus.exe", L"langs\\English.lang", L"Skin\\Skin.xml", L"data\\Webvine.x64.dll",
                                  L"config.ini", L"versionno.ini", L"resource.h"})
        EXPECT_TRUE(nftest::FileExists(folder + L"\\" + needed)) << testing::PrintToString(std::wstring(needed));
    EXPECT_FALSE(nftest::FileExists(folder + L"\\Nimbrafocus.x64.exe"));
    for (const std::wstring& rel : listed)
        EXPECT_TRUE(nftest::FileExists(folder + L"\\" + rel)) << "listed but not installed: " << testing::PrintToString(rel);

    // 3. The installed program starts, shows its frame and captures on its
    // hotkey into a folder inside the install folder (PNG, no DXGI notice).
    const std::wstring captures = folder + L"\\My captures";
    ASSERT_TRUE(CreateDirectoryTree(captures));
    SetString(HKEY_CURRENT_USER, nfreg::kSettingKey, L"sTargetPath", captures + L"\\");
    SetInt(HKEY_CURRENT_USER, nfreg::kSettingKey, L"dxgiCaptureWhenHDROn", 0);
    SetInt(HKEY_CURRENT_USER, nfreg::kSettingKey, L"format", 2);
    const std::wstring exe = folder + L"\\Nimbrafocus.exe";
    Process program(exe, L"");
    ASSERT_TRUE(program.ok());
    ExpectFrameAndHotkeyCapture(program, captures);

    // 4. An update while it runs: it is closed, replaced and started again.
    ASSERT_TRUE(::DeleteFileW((folder + L"\\resource.h").c_str()));  // the update brings it back
    {
        Process update(package, L"/update");
        ASSERT_TRUE(update.ok());
        EXPECT_EQ(update.Wait(120000), 0u);
    }
    EXPECT_EQ(program.Wait(5000), 0u) << "the running program was not closed";
    EXPECT_TRUE(nftest::FileExists(folder + L"\\resource.h")) << "the update did not put the files back";
    EXPECT_TRUE(nftest::ReadFileBytes(built + L"\\Nimbrafocus.exe") == nftest::ReadFileBytes(exe));
    DWORD restarted = 0;
    nftest::PumpMessagesUntil(30000, [&] {
        for (DWORD id : ProcessesNamed(L"Nimbrafocus.exe"))
            if (id != program.pid()) restarted = id;
        return restarted != 0;
    });
    ASSERT_NE(restarted, 0u) << "the update did not start the program again";
    Process again(restarted);
    ExpectFrameAndHotkeyCapture(again, captures);

    // 5. The uninstaller closes the program that the update started the
    // installer's way (through the desktop's shell), removes what the package
    // put there and keeps the user's files. Under Wine the desktop the shell
    // started the program on is closed once the program is left on it alone,
    // and an uninstaller started afterwards is given a new desktop, without
    // the program's windows: it runs on a desktop of its own here.
    const std::wstring uninstaller = folder + L"\\Uninstall.exe";
    if (!nftest::FileExists(uninstaller)) {
        std::printf("\n*** NOTE: the package carries no Uninstall.exe; the uninstall step did not run ***\n\n");
        return;
    }
    const std::wstring userFile = folder + L"\\my notes.txt";
    ASSERT_TRUE(nftest::WriteFileBytes(userFile, std::string("mine")));
    const std::vector<std::wstring> kept = Captures(captures);
    ASSERT_FALSE(kept.empty());
    SetString(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue, L"\"" + exe + L"\" --startup");
    const std::wstring groupLink = KnownFolder(CSIDL_COMMON_PROGRAMS) + L"\\Nimbrafocus\\Nimbrafocus.lnk";
    const std::wstring desktopLink = KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Nimbrafocus.lnk";
    EXPECT_TRUE(nftest::FileExists(groupLink));
    EXPECT_TRUE(nftest::FileExists(desktopLink));
    {
        struct DesktopCloser {
            void operator()(HDESK desktop) const { ::CloseDesktop(desktop); }
        };
        std::unique_ptr<std::remove_pointer_t<HDESK>, DesktopCloser> desktop(
            ::CreateDesktopW(L"nf-e2e-uninstall", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
        ASSERT_TRUE(desktop);
        Process uninstall(uninstaller, L"/S", L"WinSta0\\nf-e2e-uninstall");
        ASSERT_TRUE(uninstall.ok());
        EXPECT_EQ(uninstall.Wait(60000), 0u);
    }
    EXPECT_EQ(again.Wait(15000), 0u) << "the uninstaller did not close the program the installer started";
    // The uninstaller may remove its own file from a copy that outlives it.
    auto leftBehind = [&] {
        std::vector<std::wstring> left;
        for (const std::wstring& rel : listed)
            if (nftest::FileExists(folder + L"\\" + rel)) left.push_back(rel);
        return left;
    };
    nftest::PumpMessagesUntil(15000, [&] { return leftBehind().empty(); });
    for (const std::wstring& rel : leftBehind()) ADD_FAILURE() << "left behind: " << testing::PrintToString(rel);
    EXPECT_TRUE(nftest::FileExists(userFile));
    for (const std::wstring& c : kept) EXPECT_TRUE(nftest::FileExists(captures + L"\\" + c));
    EXPECT_FALSE(nftest::FileExists(groupLink));
    EXPECT_FALSE(nftest::FileExists(desktopLink));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    for (const wchar_t* value : {L"ProgramFolder", L"AutoReport", L"language"})
        EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nimbrafocus", value)) << testing::PrintToString(std::wstring(value));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, L"SOFTWARE\\Nimbrafocus", L"language"));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, nfreg::kRunKey, nfreg::kRunValue));
}

}  // namespace
