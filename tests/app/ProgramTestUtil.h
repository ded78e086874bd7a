#pragma once
// What the tests of the real Nimbrafocus.exe share: the started process and
// its windows, a screen painted with a grid of known colours, the finished
// capture files of a folder and the check of a picture against the grid.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/resource.h"
#include "foundation/XOwners.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/support/TestSupport.h"

namespace programtest {

class Process {
public:
    Process(const std::wstring& exe, const std::wstring& args) {
        std::wstring line = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{sizeof(si)};
        started_ = ::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~Process() {
        if (!started_) return;
        if (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            PostToTray(WM_COMMAND, CMD_QUIT, 0);
            if (::WaitForSingleObject(pi_.hProcess, 10000) == WAIT_TIMEOUT) ::TerminateProcess(pi_.hProcess, 99);
        }
        ::CloseHandle(pi_.hThread);
        ::CloseHandle(pi_.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool started() const { return started_ != FALSE; }
    DWORD pid() const { return pi_.dwProcessId; }
    // The exit code, or STILL_ACTIVE when it did not end within `ms`.
    DWORD WaitExit(DWORD ms) {
        const DWORD start = ::GetTickCount();
        while (::WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT && ::GetTickCount() - start < ms)
            nftest::PumpMessages(20);
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    // A top-level window of this process with the class.
    HWND Find(const wchar_t* cls, bool visibleOnly) const {
        struct Data {
            DWORD pid;
            const wchar_t* cls;
            bool visible;
            HWND found;
        } d{pi_.dwProcessId, cls, visibleOnly, nullptr};
        ::EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                Data* d = reinterpret_cast<Data*>(p);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                wchar_t name[128] = {};
                ::GetClassNameW(w, name, 128);
                if (pid != d->pid || wcscmp(name, d->cls) != 0 || (d->visible && !::IsWindowVisible(w))) return TRUE;
                d->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&d));
        return d.found;
    }
    HWND WaitFor(const wchar_t* cls, bool visibleOnly, DWORD ms = 15000) const {
        return apptest::WaitForWindow(ms, [&] { return Find(cls, visibleOnly); });
    }
    void PostToTray(UINT msg, WPARAM wParam, LPARAM lParam) const {
        if (HWND tray = Find(L"NimbrafocusTray", false)) ::PostMessageW(tray, msg, wParam, lParam);
    }

private:
    PROCESS_INFORMATION pi_{};
    BOOL started_ = FALSE;
};

inline const std::wstring& ProgramExe() {
    static const std::wstring exe = apptest::ProgramFolder() + L"Nimbrafocus.exe";
    return exe;
}

// A grid of 40-pixel cells, each of its own colour, over the whole screen;
// `shift` gives every cell another colour (the same grid, repainted).
inline COLORREF GridColour(int cx, int cy, int shift = 0) { return RGB(cx * 5, cy * 9, 77 + shift); }

inline LRESULT CALLBACK FullGridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        const int shift = static_cast<int>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        for (int y = 0; y < 1080 / 40 + 1; ++y)
            for (int x = 0; x < 1920 / 40 + 1; ++x) {
                HBRUSH b = ::CreateSolidBrush(GridColour(x, y, shift));
                RECT cell{x * 40, y * 40, x * 40 + 40, y * 40 + 40};
                ::FillRect(dc, &cell, b);
                ::DeleteObject(b);
            }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The grid window, shown and painted (not top-most: the frame stays above).
inline XWindowOwner FullGridWindow() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = FullGridProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"NfProgramGrid";
        return ::RegisterClassW(&wc);
    }();
    (void)atom;
    XWindowOwner grid(::CreateWindowExW(0, L"NfProgramGrid", L"grid", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080,
                                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ::UpdateWindow(grid.get());
    nftest::PumpMessages(100);
    return grid;
}

// The capture files ("Cap *.jpg" or "Cap *.png") once the folder holds
// `count` of them and no temporary file; empty after `ms`.
inline std::vector<std::wstring> WaitForCaptureFiles(const std::wstring& folder, size_t count, DWORD ms) {
    std::vector<std::wstring> found;
    nftest::PumpMessagesUntil(ms, [&] {
        std::vector<std::wstring> names = apptest::CaptureFiles(folder);
        if (names.size() != count) return false;
        for (const std::wstring& n : names) {
            const std::wstring ext = n.size() > 4 ? n.substr(n.size() - 4) : L"";
            if (ext != L".jpg" && ext != L".png") return false;
        }
        std::sort(names.begin(), names.end());
        found.clear();
        for (const std::wstring& n : names) found.push_back(folder + L"\\" + n);
        return true;
    });
    return found;
}

// The one finished capture file of the folder, or empty.
inline std::wstring WaitForCaptureFile(const std::wstring& folder, DWORD ms) {
    const std::vector<std::wstring> files = WaitForCaptureFiles(folder, 1, ms);
    return files.empty() ? std::wstring() : files[0];
}

// The picture of a capture file, 32 bpp.
inline bool LoadPicture(const std::wstring& file, XBitmap& image) {
    XBitmapLoadOptions options;
    options.requestedBpp = 32;
    return image.LoadFromFile(file.c_str(), options);
}

// Checks a picture of the grid: where on the screen it was taken (found
// from the first cell boundaries in its first row and column), that this
// lies inside `within`, and that every pixel has its cell's colour
// (exactly for PNG, within 40 for JPEG). Pixels inside `skip` are left out.
// The screen position of the picture's first pixel, or {-1, -1}.
inline POINT CheckGridPicture(const std::wstring& file, const RECT& within, const RECT& skip = RECT{}) {
    XBitmap image;
    EXPECT_TRUE(LoadPicture(file, image)) << testing::PrintToString(file);
    if (image.width < 2 || image.height < 2) return POINT{-1, -1};
    auto at = [&](int x, int y) {
        const uint8_t* q = image.Row(y) + x * 4;
        return RGB(q[2], q[1], q[0]);
    };
    const bool png = file.substr(file.size() - 4) == L".png";
    // Red grows by 5 from cell to cell across, green by 9 down (JPEG keeps
    // them within 2 and 4).
    int x1 = 1, y1 = 1;
    while (x1 < image.width && std::abs(GetRValue(at(x1, 0)) - GetRValue(at(0, 0))) < 3) ++x1;
    while (y1 < image.height && std::abs(GetGValue(at(0, y1)) - GetGValue(at(0, 0))) < 5) ++y1;
    const int left = ((GetRValue(at(x1 < image.width ? x1 : 0, 0)) + 2) / 5) * 40 - x1;
    const int top = ((GetGValue(at(0, y1 < image.height ? y1 : 0)) + 4) / 9) * 40 - y1;
    EXPECT_GE(left, within.left);
    EXPECT_GE(top, within.top);
    EXPECT_LE(left + image.width, within.right);
    EXPECT_LE(top + image.height, within.bottom);
    int wrong = 0, worst = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int sx = left + x, sy = top + y;
            const POINT p{sx, sy};
            if (::PtInRect(&skip, p)) continue;
            const COLORREF want = GridColour(sx / 40, sy / 40), got = at(x, y);
            const int d = std::max({std::abs(GetRValue(want) - GetRValue(got)),
                                    std::abs(GetGValue(want) - GetGValue(got)),
                                    std::abs(GetBValue(want) - GetBValue(got))});
            worst = std::max(worst, d);
            if (png ? d != 0 : d > 40) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "worst " << worst << " in " << testing::PrintToString(file);
    return POINT{left, top};
}

}  // namespace programtest
