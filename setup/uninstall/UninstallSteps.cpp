// The removal steps of Uninstall.exe.
#include "setup/uninstall/UninstallSteps.h"

#include <shlobj.h>
#include <tlhelp32.h>
#include <algorithm>
#include <unordered_set>
#include "foundation/FoundationSeams.h"
#include "foundation/XOwners.h"
#include "foundation/XPathUtil.h"
#include "foundation/XUtf8.h"
#include "setup/SetupPath.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupSafeFiles.h"
#include "setup/XExtract.h"

namespace uninst {

namespace {

constexpr REGSAM kView = KEY_WOW64_64KEY;  // the view the installer writes
constexpr wchar_t kProductKey[] = L"SOFTWARE\\Nimbrafocus";
constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nimbrafocus.exe";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nimbrafocus";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kProgramName[] = L"Nimbrafocus.exe";

// The program's window classes, in the order the installer closes them:
// the tray window first, then the main window and its old misspelt class.
constexpr const wchar_t* kWindowClasses[] = {L"NimbrafocusTray", L"NimbrafocusClassTray", L"NimbrafocusClass",
                                             L"NimbrafocsuClass"};

// A path as stored in the registry or a shortcut: quotes, '/' and trailing
// separators do not count.
std::wstring PlainPath(std::wstring path) {
    if (path.size() >= 2 && path.front() == L'"') {
        const size_t close = path.find(L'"', 1);
        path = path.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    }
    path = FromLongPath(SlashesToBackslashes(path));
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

// PlainPath as the file system reaches it now (ResolveFolderPath): the
// registry and the shortcuts name the folder as the installer was given it,
// the uninstaller holds it as it is reached (a relocated Program Files
// through its junction).
std::wstring ReachedPath(const std::wstring& path) {
    const std::wstring plain = PlainPath(path);
    const std::wstring reached = plain.empty() ? plain : ResolveFolderPath(plain);
    return reached.empty() ? plain : reached;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return IsSamePathText(ReachedPath(a), ReachedPath(b)); }

std::wstring ReadString(HKEY root, const wchar_t* key, const wchar_t* name) {
    XRegKey k;
    if (::RegOpenKeyExW(root, key, 0, kView | KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS) return L"";
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(k, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
        return L"";
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return L"";
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

void DeleteValue(HKEY root, const wchar_t* key, const wchar_t* name) {
    XRegKey k;
    if (::RegOpenKeyExW(root, key, 0, kView | KEY_SET_VALUE, k.put()) == ERROR_SUCCESS) ::RegDeleteValueW(k, name);
}

// The key goes only when nothing is left in it.
void DeleteKeyIfEmpty(HKEY root, const wchar_t* key) {
    DWORD subkeys = 1, values = 1;
    {
        XRegKey k;
        if (::RegOpenKeyExW(root, key, 0, kView | KEY_READ, k.put()) != ERROR_SUCCESS) return;
        if (::RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr) != ERROR_SUCCESS)
            return;
    }
    if (subkeys == 0 && values == 0) ::RegDeleteKeyExW(root, key, kView, 0);
}

// A process (other than this one) started from the folder.
struct RunningProgram {
    DWORD id = 0;
    std::wstring exeName;
};

std::vector<RunningProgram> ProgramsRunningFrom(const std::wstring& folder) {
    std::vector<RunningProgram> found;
    XHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == ::GetCurrentProcessId()) continue;
        XHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (!process) continue;
        wchar_t image[32768];
        DWORD size = 32768;
        if (::QueryFullProcessImageNameW(process, 0, image, &size) && IsPathBelow(ReachedPath(image), folder))
            found.push_back({entry.th32ProcessID, entry.szExeFile});
    }
    return found;
}

// Asks the message loops of the processes to end (WM_QUIT to each of their
// threads; a thread without a message queue does not take it).
void EndMessageLoops(const std::vector<RunningProgram>& programs) {
    XHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return;
    THREADENTRY32 entry{sizeof entry};
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        for (const RunningProgram& program : programs)
            if (entry.th32OwnerProcessID == program.id) ::PostThreadMessageW(entry.th32ThreadID, WM_QUIT, 0, 0);
    }
}

std::wstring KnownFolder(int csidl) {
    wchar_t path[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
    return PlainPath(path);
}

// The target a shortcut file names, as written into it.
std::wstring ShortcutTarget(const std::wstring& file) {
    XComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(link.put()))))
        return L"";
    XComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.put()))) ||
        FAILED(persist->Load(file.c_str(), STGM_READ)))
        return L"";
    wchar_t target[MAX_PATH + 1] = {};
    if (FAILED(link->GetPath(target, MAX_PATH + 1, nullptr, SLGP_RAWPATH))) return L"";
    return PlainPath(target);
}

void RemoveShortcut(const XContainedFolder& place, const std::wstring& file, const std::wstring& installFolder,
                    Report* report) {
    if (FoundationSeams().getFileAttributes(file.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // A shortcut of the same name that leads elsewhere is the user's own.
    if (!IsPathBelow(ReachedPath(ShortcutTarget(file)), installFolder)) return;
    const ContainedResult r = DeleteContainedFile(place, file);
    if (r != ContainedResult::ok && r != ContainedResult::missing) report->kept.push_back(file);
}

}  // namespace

bool IsListableName(const std::wstring& name) {
    return !name.empty() && name.size() <= kMaxListedNameLength &&
           static_cast<size_t>(std::count(name.begin(), name.end(), L'\\')) < kMaxListedParts;
}

bool ReadFileList(const std::wstring& path, std::vector<std::wstring>* names) {
    names->clear();
    XHandle file(FoundationSeams().createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file, &size) || size.QuadPart > 16 * 1024 * 1024) return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size()))
        return false;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const std::wstring text = Utf8ToWide(bytes);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t')) line.pop_back();
        line = SlashesToBackslashes(line);
        if (IsListableName(line) && IsSafeEntryName(line)) names->push_back(line);
    }
    return true;
}

std::wstring CloseRunningProgram(const std::wstring& installFolder) {
    for (const wchar_t* windowClass : kWindowClasses) {
        for (;;) {
            const HWND window = ::FindWindowW(windowClass, nullptr);
            if (!window) break;
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
            for (int waited = 0; waited < 3000 && ::IsWindow(window); waited += 100) ::Sleep(100);
            if (::IsWindow(window)) return kProgramName;
        }
    }
    // The program saves its settings after its windows are gone. A program
    // still running from the folder whose windows were not found here has
    // them on another desktop (under Wine, the desktop that the desktop's
    // shell started a program on is closed once that program is left on it
    // alone, and a program started later is given a new one). Its message
    // loop is reached through its threads instead; it ends as it does when
    // its tray window closes.
    std::vector<DWORD> asked;
    std::vector<RunningProgram> running;
    for (int waited = 0; waited <= 5000; waited += 200) {
        running = ProgramsRunningFrom(installFolder);
        if (running.empty()) break;
        std::vector<RunningProgram> fresh;
        for (const RunningProgram& program : running) {
            if (std::find(asked.begin(), asked.end(), program.id) != asked.end()) continue;
            asked.push_back(program.id);
            fresh.push_back(program);
        }
        EndMessageLoops(fresh);
        ::Sleep(200);
    }
    return running.empty() ? std::wstring() : running.front().exeName;
}

void RemoveListedFiles(const XContainedFolder& root, const std::vector<std::wstring>& names, const std::wstring& skip,
                       Report* report) {
    // The folders of the listed names, each once with its depth (counted
    // once, when it is first met), in one bucket per depth. A name's folders
    // are walked from the deepest up and the walk stops at the first one
    // already known, since its parents are known too: the work grows with the
    // list's size, not with the square of a name's depth. Each folder's text
    // is kept once, in the set (whose elements stay where they are); the
    // buckets point to them.
    std::unordered_set<std::wstring> known;
    std::vector<std::vector<const std::wstring*>> byDepth(kMaxListedParts + 1);
    auto addFolder = [&](std::wstring folder, size_t depth) {
        const auto added = known.insert(std::move(folder));
        if (!added.second) return false;
        byDepth[depth].push_back(&*added.first);
        return true;
    };
    std::vector<size_t> separators;
    for (const std::wstring& name : names) {
        if (!IsListableName(name)) continue;
        separators.clear();
        for (size_t at = name.find(L'\\'); at != std::wstring::npos; at = name.find(L'\\', at + 1))
            separators.push_back(at);
        for (size_t i = separators.size(); i > 0; --i)
            if (!addFolder(name.substr(0, separators[i - 1]), i)) break;
        if (IsSamePathText(name, skip)) continue;
        const std::wstring path = root.Path() + L"\\" + name;
        const std::wstring longPath = ToLongPath(path);
        const DWORD attributes = FoundationSeams().getFileAttributes(longPath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            addFolder(name, separators.size() + 1);  // a listed folder goes when it is empty
            continue;
        }
        switch (DeleteContainedFile(root, longPath)) {
        case ContainedResult::ok:
        case ContainedResult::missing: break;
        case ContainedResult::inUse: {
            // Removed when Windows restarts: only a plain file still inside
            // the folder, named by its own final path.
            const std::wstring scheduled = ScheduleContainedFileRemoval(root, longPath);
            if (!scheduled.empty())
                report->scheduled.push_back(scheduled);
            else
                report->kept.push_back(path);
            break;
        }
        default: report->kept.push_back(path); break;
        }
    }
    // Deepest first, so a folder's subfolders have gone before it is tried.
    for (size_t depth = byDepth.size(); depth-- > 0;)
        for (const std::wstring* folder : byDepth[depth])
            RemoveContainedFolderIfEmpty(root, ToLongPath(root.Path() + L"\\" + *folder));
}

void RemoveRegistryEntries(const std::wstring& installFolder, const std::wstring& uninstaller, bool removeSettings) {
    const std::wstring program = installFolder + L"\\" + kProgramName;

    if (SamePath(ReadString(HKEY_LOCAL_MACHINE, kAppPathsKey, L""), program) ||
        SamePath(ReadString(HKEY_LOCAL_MACHINE, kAppPathsKey, L"Path"), installFolder))
        RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, kAppPathsKey, kView);

    // The machine's product values belong to the installation they name.
    const std::wstring recorded = ReadString(HKEY_LOCAL_MACHINE, kProductKey, L"ProgramFolder");
    if (recorded.empty() || SamePath(recorded, installFolder)) {
        for (const wchar_t* name : {L"ProgramFolder", L"AutoReport", L"language"})
            DeleteValue(HKEY_LOCAL_MACHINE, kProductKey, name);
        DeleteKeyIfEmpty(HKEY_LOCAL_MACHINE, kProductKey);
    }

    if (SamePath(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), installFolder) ||
        SamePath(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), uninstaller))
        RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, kUninstallKey, kView);

    if (removeSettings) {
        RegDeleteKeyRecursive(HKEY_CURRENT_USER, kProductKey, kView);
    } else {
        DeleteValue(HKEY_CURRENT_USER, kProductKey, L"language");
        DeleteKeyIfEmpty(HKEY_CURRENT_USER, kProductKey);
    }

    // "\"...\\Nimbrafocus.exe\" --startup": only this installation's program.
    if (SamePath(ReadString(HKEY_CURRENT_USER, kRunKey, L"Nimbrafocus"), program))
        DeleteValue(HKEY_CURRENT_USER, kRunKey, L"Nimbrafocus");
}

void RemoveShortcuts(const std::wstring& installFolder, Report* report) {
    struct Form {
        const wchar_t* group;
        const wchar_t* link;
        const wchar_t* uninstallLink;
    };
    static const Form kForms[] = {{L"Nimbrafocus", L"Nimbrafocus", L"Uninstall"},
                                  {L"님브라포커스", L"님브라포커스", L"프로그램 제거"}};
    const std::wstring programs = KnownFolder(CSIDL_COMMON_PROGRAMS);
    const std::wstring desktop = KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    for (const Form& form : kForms) {
        const std::wstring group = programs + L"\\" + form.group;
        XContainedFolder groupFolder;
        if (!programs.empty() && groupFolder.Open(group, true)) {
            for (const wchar_t* link : {form.link, form.uninstallLink})
                RemoveShortcut(groupFolder, group + L"\\" + link + L".lnk", installFolder, report);
            groupFolder.CloseAndRemoveIfEmpty();
        }
        XContainedFolder desktopFolder;
        if (!desktop.empty() && desktopFolder.Open(desktop))
            RemoveShortcut(desktopFolder, desktop + L"\\" + form.link + L".lnk", installFolder, report);
    }
}

}  // namespace uninst
