// Uninstall.exe: reading its file list and removing the listed files and
// folders (none of which exist here, so every name costs its lookups) for a
// hostile list of 20,000 nested parts, a large plain list, and lists of
// names at the depth and length bounds in growing sizes: the time grows with
// the list's size.
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <string>
#include <vector>
#include "bench/BenchUtil.h"
#include "foundation/XFileUtil.h"
#include "setup/SetupSafeFiles.h"
#include "setup/uninstall/UninstallSteps.h"

namespace {

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Reads the list and removes what it names; the names read.
size_t ReadAndRemove(const XContainedFolder& root, const std::wstring& listFile) {
    std::vector<std::wstring> names;
    uninst::ReadFileList(listFile, &names);
    uninst::Report report;
    uninst::RemoveListedFiles(root, names, L"Uninstall.exe", &report);
    return names.size();
}

void Run(const char* what, const XContainedFolder& root, const std::wstring& listFile, const std::string& list) {
    bench::WriteBytes(listFile, list);
    size_t names = 0;
    const bench::Figure f = bench::Rounds(3, [&] { names = ReadAndRemove(root, listFile); });
    std::printf("%-44s %8.1f KB %7zu names  best %8.1f ms  median %8.1f ms  peak %6.1f MB\n", what,
                double(list.size()) / 1024.0, names, f.best * 1000.0, f.median * 1000.0, PeakMegabytes());
}

// `count` names of the deepest kind the bounds allow: 31 folders of
// distinct names and a file name, each line about `length` characters.
std::string BoundedList(size_t count, size_t length) {
    std::string list;
    const size_t part = (length - 8) / (uninst::kMaxListedParts - 1);
    for (size_t i = 0; i < count; ++i) {
        std::string line;
        for (size_t depth = 0; depth + 1 < uninst::kMaxListedParts; ++depth) {
            std::string name = std::to_string(i) + "-" + std::to_string(depth) + "-";
            name.resize(part - 1, 'd');
            line += name + "\\";
        }
        list += line + "f.txt\r\n";
    }
    return list;
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"nf-bench-uninstall-" + std::to_wstring(::GetCurrentProcessId());
    CreateDirectoryTree(folder);
    XContainedFolder root;
    if (!root.Open(folder, true)) {
        std::printf("cannot open %ls\n", folder.c_str());
        return 1;
    }
    const std::wstring listFile = folder + L"\\Uninstall.files";

    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "a\\";
    Run("one line of 20,000 nested parts (dropped)", root, listFile, nested + "f.txt\r\n");

    std::string plain;
    for (int i = 0; i < 20000; ++i)
        plain += "folder" + std::to_string(i % 100) + "\\sub" + std::to_string(i % 7) + "\\file" + std::to_string(i) + ".dat\r\n";
    Run("20,000 names in 700 folders", root, listFile, plain);

    for (size_t count : {64u, 128u, 256u}) {
        const std::string what = std::to_string(count) + " names of 32 parts, 4,000 characters";
        Run(what.c_str(), root, listFile, BoundedList(count, 4000));
    }
    for (size_t count : {2000u, 4000u, 8000u}) {
        const std::string what = std::to_string(count) + " names of 32 parts, 200 characters";
        Run(what.c_str(), root, listFile, BoundedList(count, 200));
    }

    ::DeleteFileW(listFile.c_str());
    root.CloseAndRemoveIfEmpty();
    return 0;
}
