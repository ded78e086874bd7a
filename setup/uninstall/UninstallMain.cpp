// Uninstall.exe: removes Nimbrafocus from the machine.
//
//   Uninstall.exe        asks once (program only, or program and settings)
//   Uninstall.exe /S     asks nothing, keeps the user's settings
//
// Exit codes: 0 removed; 3010 removed, but files in use go only when Windows
// restarts; 3 removed, but listed files were left in place (links, or files
// that could neither be removed nor marked for the restart; named in the
// closing message); 1 the user cancelled; 2 nothing was removed (the folder
// is refused, the file list is missing or the program could not be closed).
//
// The uninstaller lies in the folder it removes, and a running program's
// file cannot be deleted. It holds its folder and its own file from the start
// (nobody renames or replaces them meanwhile). When everything else is done
// it copies itself, from the file it holds, into a new folder under the
// Windows temporary folder that only administrators and the system can open,
// starts that copy with its own process handle and exits; the copy waits for
// it to end, deletes Uninstall.exe and the then empty install folder (with
// the same link checks), and marks itself and its folder for deletion at the
// next restart. Where no copy can be started, Uninstall.exe and the folder
// are marked for deletion at restart instead, while they are still held.
// Whatever is marked is named by the final path of the handle it was checked
// on.
//
// Shipped beside it: Uninstall.lang (its texts); the package adds
// Uninstall.files (the list of the package's files).
#include <windows.h>
#include <sddl.h>
#include <shellapi.h>
#include <algorithm>
#include <string>
#include <vector>
#include "foundation/XIniFile.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"
#include "foundation/XSysUtil.h"
#include "foundation/XTextFit.h"
#include "setup/SetupFiles.h"
#include "setup/SetupPath.h"
#include "setup/SetupSafeFiles.h"
#include "setup/uninstall/UninstallSteps.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitCancelled = 1;
constexpr int kExitRefused = 2;
constexpr int kExitFilesKept = 3;
constexpr int kExitRestart = 3010;  // ERROR_SUCCESS_REBOOT_REQUIRED

// The texts, from Uninstall.lang (section: the installed language, else
// English); these are used where the file or a key is missing.
struct Texts {
    std::wstring title = L"Nimbrafocus Uninstall";
    std::wstring ask =
        L"Remove Nimbrafocus from this computer?[br][br]Yes: remove the program and your settings.[br]"
        L"No: remove the program and keep your settings.[br]Cancel: remove nothing.[br][br]"
        L"Your captured pictures are not touched.";
    std::wstring refused = L"The uninstaller does not remove files from \"${str1}\". Nothing was removed.";
    std::wstring noList = L"The list of installed files (${str1}) is missing. Nothing was removed.";
    std::wstring running =
        L"Nimbrafocus (${str1}) is still running and could not be closed. Close it and run the uninstaller "
        L"again. Nothing was removed.";
    std::wstring done = L"Nimbrafocus was removed.";
    std::wstring restart = L"Nimbrafocus was removed. These files are in use and will be removed when Windows "
                           L"restarts:[br]${str1}";
    std::wstring kept = L"These files were left in place (links, or files that could not be removed):[br]${str1}";
    std::wstring folderKept = L"The folder \"${str1}\" was kept because it holds files that were not installed "
                              L"with Nimbrafocus.";
};

std::wstring Fill(std::wstring text, const std::wstring& value) {
    for (size_t at = text.find(L"${str1}"); at != std::wstring::npos; at = text.find(L"${str1}", at + value.size()))
        text.replace(at, 7, value);
    for (size_t at = text.find(L"[br]"); at != std::wstring::npos; at = text.find(L"[br]", at + 2))
        text.replace(at, 4, L"\r\n");
    return text;
}

std::wstring Lines(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (const std::wstring& item : items) text += (text.empty() ? L"" : L"\r\n") + item;
    return text;
}

std::wstring InstalledLanguage() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        wchar_t value[64] = {};
        DWORD size = sizeof value - sizeof(wchar_t);
        if (::RegGetValueW(root, L"SOFTWARE\\Nimbrafocus", L"language", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr,
                           value, &size) == ERROR_SUCCESS &&
            value[0])
            return value;
    }
    return L"English";
}

Texts LoadTexts(const std::wstring& file) {
    Texts texts;
    XIniFile ini;
    if (!ini.LoadFile(file.c_str())) return texts;
    const std::wstring language = InstalledLanguage();
    auto take = [&](const wchar_t* key, std::wstring* text) {
        std::wstring value;
        for (const std::wstring& section : {language, std::wstring(L"English")}) {
            if (ini.TryGetString(section.c_str(), key, &value) && !value.empty()) {
                *text = value;
                return;
            }
        }
    };
    take(L"TITLE", &texts.title);
    take(L"ASK", &texts.ask);
    take(L"REFUSED_FOLDER", &texts.refused);
    take(L"NO_FILE_LIST", &texts.noList);
    take(L"STILL_RUNNING", &texts.running);
    take(L"DONE", &texts.done);
    take(L"DONE_RESTART", &texts.restart);
    take(L"KEPT", &texts.kept);
    take(L"FOLDER_KEPT", &texts.folderKept);
    return texts;
}

// The message box grows with its longest line where that cannot be wrapped
// (a long path): a line wider than the screen allows is shortened in its
// middle, so the path keeps its start and its file name.
std::wstring FitLinesToScreen(const std::wstring& text) {
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return text;
    XFontHandle font(::CreateFontIndirectW(&metrics.lfMessageFont));
    HDC dc = ::GetDC(nullptr);
    if (!font || !dc) {
        if (dc) ::ReleaseDC(nullptr, dc);
        return text;
    }
    // The box's frame, icon and margins take the rest of the width.
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSX);
    const int room = (work.right - work.left) - ::GetSystemMetrics(SM_CXICON) - ::MulDiv(160, dpi, 96);
    const int maxWidth = std::max(room, ::MulDiv(200, dpi, 96));
    const HGDIOBJ old = ::SelectObject(dc, font.get());
    std::wstring fitted;
    for (size_t start = 0;;) {
        const size_t end = text.find(L"\r\n", start);
        fitted += ShortenInTheMiddle(dc, text.substr(start, end == std::wstring::npos ? end : end - start), maxWidth);
        if (end == std::wstring::npos) break;
        fitted += L"\r\n";
        start = end + 2;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return fitted;
}

int Message(bool silent, const Texts& texts, const std::wstring& text, UINT type) {
    if (silent) return 0;
    return ::MessageBoxW(nullptr, FitLinesToScreen(text).c_str(), texts.title.c_str(), type | MB_SETFOREGROUND);
}

std::wstring ParentFolder(std::wstring path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// This program is the copy HandOffSelfRemoval made.
bool IsHandOffCopy() {
    wchar_t windows[MAX_PATH + 1] = {};
    if (!::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1)) return false;
    const std::wstring prefix = std::wstring(windows) + L"\\Temp\\nf-uninstall-";
    const std::wstring self = ModulePath();
    return self.size() > prefix.size() && IsSamePathText(self.substr(0, prefix.size()), prefix);
}

// Runs in the copy: waits for the uninstaller, removes its file and the
// folder when that is empty, and lets the restart remove the copy.
int FinishRemoval(HANDLE parent, const std::wstring& folder, const std::wstring& uninstaller) {
    ::WaitForSingleObject(parent, INFINITE);
    ::CloseHandle(parent);
    XContainedFolder root;
    if (!DeletableFolder(folder).empty() && ParentFolder(uninstaller) == folder && root.Open(folder, true)) {
        // The ended process's image may be released a moment later.
        for (int attempt = 0; attempt < 50; ++attempt) {
            const ContainedResult r = DeleteContainedFile(root, ToLongPath(uninstaller));
            if (r == ContainedResult::ok || r == ContainedResult::missing || r == ContainedResult::refused) break;
            ::Sleep(100);
        }
        root.CloseAndRemoveIfEmpty();
    }
    // The copy and its folder, checked and named by their final paths.
    const std::wstring self = ModulePath();
    XContainedFolder place;
    if (place.Open(ParentFolder(self))) {
        ScheduleContainedFileRemoval(place, ToLongPath(self));
        ScheduleContainedFolderRemoval(place);
    }
    return 0;
}

// Writes everything `source` holds into the new file `target`.
bool CopyFromHandle(HANDLE source, const std::wstring& target) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return false;
    XHandle out(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return false;
    std::vector<uint8_t> buffer(256 * 1024);
    for (;;) {
        DWORD read = 0, written = 0;
        if (!::ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        if (read == 0) return true;
        if (!::WriteFile(out, buffer.data(), read, &written, nullptr) || written != read) return false;
    }
}

// Starts the copy that removes Uninstall.exe once this process has ended.
// The copy is made from `self`, the uninstaller's own file as it is held.
bool HandOffSelfRemoval(const std::wstring& folder, const std::wstring& uninstaller, HANDLE self) {
    wchar_t windows[MAX_PATH + 1] = {};
    if (!::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1)) return false;
    // Administrators and the system only: nobody else can put another program
    // in the copy's place before it starts.
    XLocalMem descriptor;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                                reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
                                                                nullptr))
        return false;
    security.lpSecurityDescriptor = descriptor.get();
    std::wstring place;
    for (int attempt = 0; attempt < 20 && place.empty(); ++attempt) {
        const std::wstring candidate = std::wstring(windows) + L"\\Temp\\nf-uninstall-" +
                                       std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(::GetTickCount() + attempt);
        if (::CreateDirectoryW(candidate.c_str(), &security)) place = candidate;
        else if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    if (place.empty()) return false;
    const std::wstring copy = place + L"\\Uninstall.exe";
    HANDLE process = nullptr;
    if (!CopyFromHandle(self, copy) ||
        !::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &process, SYNCHRONIZE,
                           TRUE, 0)) {
        ::DeleteFileW(copy.c_str());
        ::RemoveDirectoryW(place.c_str());
        return false;
    }
    XHandle processOwner(process);
    // Only the process handle is inherited.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<uint8_t> attributes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    if (::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
        ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &process, sizeof process, nullptr,
                                    nullptr))
        startup.lpAttributeList = list;
    std::wstring command = L"\"" + copy + L"\" /finish " +
                           std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(process))) +
                           L" \"" + folder + L"\" \"" + uninstaller + L"\"";
    PROCESS_INFORMATION started{};
    const BOOL ok =
        ::CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, TRUE,
                         (startup.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0) | CREATE_NO_WINDOW, nullptr,
                         place.c_str(), &startup.StartupInfo, &started);
    if (startup.lpAttributeList) ::DeleteProcThreadAttributeList(list);
    if (!ok) {
        ::DeleteFileW(copy.c_str());
        ::RemoveDirectoryW(place.c_str());
        return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
}

int Run(bool silent) {
    const std::wstring started = ModulePath();
    const std::wstring folder = ParentFolder(started);
    const Texts texts = LoadTexts(folder + L"\\Uninstall.lang");

    // The folder passes the installer's folder checks (no drive root, no
    // system folder) as named and as reached (resolved once, now: a relocated
    // Program Files is reached through a junction), and is no link itself. It
    // is held until the end, and so is the uninstaller's own file: nobody
    // renames or replaces either before the copy that removes the file is
    // made from it.
    const std::wstring resolved = ResolveFolderPath(folder);
    XContainedFolder root;
    if (DeletableFolder(folder).empty() || DeletableFolder(resolved).empty() || !root.Open(folder, true, resolved)) {
        Message(silent, texts, Fill(texts.refused, folder), MB_OK | MB_ICONERROR);
        return kExitRefused;
    }
    XHandle self(OpenContainedForRead(root, ToLongPath(started)));
    // The uninstaller as the folder names it (the path it was started by may
    // be a short one).
    std::wstring uninstaller = self ? FinalPathOfHandle(self) : std::wstring();
    if (!IsPathBelow(uninstaller, root.Path())) uninstaller = root.Path() + started.substr(folder.size());
    const std::wstring ownName = uninstaller.substr(root.Path().size() + 1);

    const std::wstring listFile = root.Path() + L"\\Uninstall.files";
    std::vector<std::wstring> names;
    if (!uninst::ReadFileList(ToLongPath(listFile), &names)) {
        Message(silent, texts, Fill(texts.noList, listFile), MB_OK | MB_ICONERROR);
        return kExitRefused;
    }

    bool removeSettings = false;  // "/S" keeps them
    if (!silent) {
        const int answer = Message(silent, texts, Fill(texts.ask, L""), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer != IDYES && answer != IDNO) return kExitCancelled;
        removeSettings = answer == IDYES;
    }

    const std::wstring running = uninst::CloseRunningProgram(root.Path());
    if (!running.empty()) {
        Message(silent, texts, Fill(texts.running, running), MB_OK | MB_ICONERROR);
        return kExitRefused;
    }

    uninst::Report report;
    uninst::RemoveListedFiles(root, names, ownName, &report);
    uninst::RemoveRegistryEntries(root.Path(), uninstaller, removeSettings);
    {
        XComInit com;
        uninst::RemoveShortcuts(root.Path(), &report);
    }

    // What is left besides the uninstaller is not the package's.
    std::vector<XFolderEntry> left;
    ListFolderEntries(root.Handle(), left);
    for (const XFolderEntry& entry : left)
        if (!IsSamePathText(entry.name, ownName)) report.folderKept = true;
    // The copy removes the uninstaller and the folder (it gets the folder as
    // it was reached); without one, both are marked for the restart while
    // they are still held.
    if (!self || !HandOffSelfRemoval(root.Path(), uninstaller, self)) {
        const std::wstring marked = ScheduleContainedFileRemoval(root, ToLongPath(uninstaller));
        if (!marked.empty()) report.scheduled.push_back(marked);
        else report.kept.push_back(uninstaller);
        if (!report.folderKept) ScheduleContainedFolderRemoval(root);
    }
    self.reset();
    root.Close();

    std::wstring text = report.scheduled.empty() ? Fill(texts.done, L"") : Fill(texts.restart, Lines(report.scheduled));
    if (!report.kept.empty()) text += L"\r\n\r\n" + Fill(texts.kept, Lines(report.kept));
    if (report.folderKept) text += L"\r\n\r\n" + Fill(texts.folderKept, folder);
    const bool clean = report.scheduled.empty() && report.kept.empty();
    Message(silent, texts, text, MB_OK | (clean ? MB_ICONINFORMATION : MB_ICONWARNING));
    if (!report.kept.empty()) return kExitFilesKept;
    return report.scheduled.empty() ? kExitDone : kExitRestart;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // System libraries from the system folder only; nothing from the folder
    // the program lies in or the current one, which is left at once.
    RestrictDllSearchToSystem();
    wchar_t system[MAX_PATH + 1] = {};
    if (::GetSystemDirectoryW(system, MAX_PATH + 1)) ::SetCurrentDirectoryW(system);

    int count = 0;
    XLocalMem argsOwner;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    argsOwner.reset(args);
    if (count == 5 && std::wstring(args[1]) == L"/finish" && IsHandOffCopy()) {
        const auto parent = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(_wcstoui64(args[2], nullptr, 10)));
        return FinishRemoval(parent, args[3], args[4]);
    }
    bool silent = false;
    for (int i = 1; i < count; ++i)
        if (::CompareStringOrdinal(args[i], -1, L"/S", -1, TRUE) == CSTR_EQUAL) silent = true;
    return Run(silent);
}
