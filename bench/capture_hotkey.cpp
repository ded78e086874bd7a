// Hotkey to file: the real program started with a fresh settings store and
// its window over the whole screen; per round the capture hotkey is pressed
// from this process and the time until the final file name appears is taken
// (polled every millisecond). Best and median of 20 rounds for JPEG, PNG and
// the automatic format. Run by hand: tools/dev.sh run <name> bench_capture_hotkey
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchUtil.h"

namespace {

const wchar_t* kKey = L"SOFTWARE\\Nimbrafocus";

void Press() {
    const WORD keys[] = {VK_CONTROL, VK_MENU, 'S'};
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        in.push_back(i);
    }
    for (int n = 2; n >= 0; --n) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = keys[n];
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    ::SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
}

// The one finished "Cap *.jpg"/"Cap *.png" of the folder, or empty.
std::wstring FinishedFile(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW d;
    HANDLE f = ::FindFirstFileW((folder + L"\\Cap *").c_str(), &d);
    if (f == INVALID_HANDLE_VALUE) return {};
    do names.push_back(d.cFileName);
    while (::FindNextFileW(f, &d));
    ::FindClose(f);
    if (names.size() != 1) return {};
    const std::wstring& n = names[0];
    const std::wstring ext = n.size() > 4 ? n.substr(n.size() - 4) : L"";
    return ext == L".jpg" || ext == L".png" ? folder + L"\\" + n : std::wstring();
}

void WriteSettings(const std::wstring& folder, int format) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    auto dword = [&](const wchar_t* name, DWORD v) { ::RegSetValueExW(key, name, 0, REG_DWORD, (BYTE*)&v, 4); };
    const std::wstring target = folder + L"\\";
    ::RegSetValueExW(key, L"sTargetPath", 0, REG_SZ, (const BYTE*)target.c_str(), DWORD((target.size() + 1) * 2));
    dword(L"dxgiCaptureWhenHDROn", 0);
    dword(L"format", format);
    dword(L"l", 0);
    dword(L"t", 0);
    dword(L"r", ::GetSystemMetrics(SM_CXSCREEN));
    dword(L"b", ::GetSystemMetrics(SM_CYSCREEN));
    ::RegCloseKey(key);
}

}  // namespace

int main() {
    std::wstring exe = L"" NF_PROGRAM_DIR "/Nimbrafocus.exe";
    const std::wstring folder = bench::TempFolder(L"nf_bench_hotkey");
    Press();  // warms the sender (the first SendInput of a process is slow)
    ::Sleep(100);

    for (int format : {1, 2, 0}) {
        WriteSettings(folder, format);
        std::wstring line = L"\"" + exe + L"\"";
        STARTUPINFOW si{sizeof(si)};
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            std::printf("cannot start %ls\n", exe.c_str());
            return 1;
        }
        HWND frame = nullptr;
        for (int i = 0; i < 300 && !(frame = ::FindWindowW(L"NimbrafocusClass", nullptr)); ++i) ::Sleep(50);
        ::Sleep(1500);
        std::vector<double> times;
        int width = 0;
        for (int round = 0; round < 21; ++round) {
            const double t0 = bench::Now();
            Press();
            std::wstring file;
            while ((file = FinishedFile(folder)).empty() && bench::Now() - t0 < 10) ::Sleep(1);
            const double t = bench::Now() - t0;
            if (file.empty()) {
                std::printf("format %d: no file\n", format);
                break;
            }
            if (round > 0) times.push_back(t * 1000);  // the first round starts the encoders' tables
            ::Sleep(100);
            ::DeleteFileW(file.c_str());
            width = 1;
        }
        if (frame) ::PostMessageW(frame, WM_CLOSE, 0, 0);
        ::WaitForSingleObject(pi.hProcess, 15000);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        if (!width || times.empty()) continue;
        std::sort(times.begin(), times.end());
        std::printf("format %d (%s): best %.1f ms, median %.1f ms over %zu rounds\n", format,
                    format == 1 ? "JPEG" : format == 2 ? "PNG" : "automatic", times.front(), times[times.size() / 2],
                    times.size());
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
