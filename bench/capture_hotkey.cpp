// Hotkey to file: the real program, a 1920x1080 capture area, the capture
// hotkey pressed from this process, and the time until the final file name
// appears (polled every millisecond; in the automatic format, once the
// program has removed the other of its two files). Best and median of 20
// rounds for JPEG,
// PNG and the automatic format, with the time broken down by the program's
// developer trace lines (hotkey arrival, capture done, encode done, file in
// place) received by a trace viewer window of this process. Then the floor
// of the same run (a bare screen read of the area, and with bare
// libjpeg-turbo) with the goals set against it, and the PNG picture saved by
// the program against bare libpng at the same level.
//
// Wants a screen of 2560x1440 of its own and a fresh settings store; run by
// hand with tools/bench_hotkey.sh <name> (a private Xvfb and Wine prefix).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Setting.h"
#include "bench/BenchPictures.h"
#include "bench/BenchUtil.h"
#include "foundation/CDirChangeMonitor.h"
#include "foundation/XTrace.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "image/XCodecConfig.h"
#include "image/XSaveSettings.h"
#include "tests/support/KeyInput.h"

namespace {

using bench::Now;

constexpr int kRounds = 20;
constexpr int kAreaWidth = 1920, kAreaHeight = 1080;
constexpr double kGoalMs = 150;

void PressCaptureKey() { nftest::PressKeys({VK_CONTROL, VK_MENU, 'S'}); }

// ---- the screen under the frame: one window over the whole screen ----

struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // BGRX, top-down
    HWND window = nullptr;
} g_screen;

LRESULT CALLBACK ScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), g_screen.width, -g_screen.height, 1, 32, BI_RGB};
        ::SetDIBitsToDevice(dc, 0, 0, g_screen.width, g_screen.height, 0, 0, 0, g_screen.height,
                            g_screen.pixels.data(), &bi, DIB_RGB_COLORS);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ShowScreen() {
    if (!g_screen.window) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ScreenProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"NfBenchHotkeyScreen";
        ::RegisterClassW(&wc);
        g_screen.window = ::CreateWindowExW(0, wc.lpszClassName, L"screen", WS_POPUP | WS_VISIBLE, 0, 0,
                                            g_screen.width, g_screen.height, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ::InvalidateRect(g_screen.window, nullptr, FALSE);
    ::UpdateWindow(g_screen.window);
    bench::DrainMessages();
}

// Every pixel tells its own screen position: B = x low, G = y low,
// R = x high | y high << 4.
void PaintPositions() {
    for (int y = 0; y < g_screen.height; ++y)
        for (int x = 0; x < g_screen.width; ++x)
            g_screen.pixels[size_t(y) * g_screen.width + x] =
                uint32_t(x & 255) | uint32_t(y & 255) << 8 | uint32_t((x >> 8) | (y >> 8) << 4) << 16;
    ShowScreen();
}
POINT PositionOf(const XBitmap& image, int x, int y) {
    const uint8_t* p = image.Row(y) + x * 4;
    return POINT{p[0] | (p[2] & 15) << 8, p[1] | (p[2] >> 4) << 8};
}

// The picture at (left, top) on a dark desktop.
void PaintPicture(const XBitmap& picture, int left, int top) {
    std::fill(g_screen.pixels.begin(), g_screen.pixels.end(), 0x203040u);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&g_screen.pixels[size_t(top + y) * g_screen.width + left], picture.Row(y), size_t(picture.width) * 4);
    ShowScreen();
}

// ---- the trace viewer: a "#32770" window titled "Tamsorel" on a thread of
// its own that notes when each line arrives ----

struct TraceLine {
    double at;
    std::wstring text;
};

class TraceViewer {
public:
    void Start() {
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { Run(); });
        ::WaitForSingleObject(ready_, 5000);
        ::CloseHandle(ready_);
    }
    void Stop() {
        if (!thread_.joinable()) return;
        ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        thread_.join();
        hwnd_ = nullptr;
    }
    void Clear() {
        std::lock_guard<std::mutex> l(lock_);
        lines_.clear();
    }
    std::vector<TraceLine> Lines() {
        std::lock_guard<std::mutex> l(lock_);
        return lines_;
    }

private:
    void Run() {
        struct {
            DLGTEMPLATE t;
            WORD menu, cls;
            wchar_t title[9];
        } tpl{};
        tpl.t.style = WS_POPUP;
        tpl.t.cx = tpl.t.cy = 10;
        std::wcscpy(tpl.title, L"Tamsorel");
        hwnd_ = ::CreateDialogIndirectParamW(nullptr, &tpl.t, nullptr, &TraceViewer::Proc, LPARAM(this));
        ::SetEvent(ready_);
        MSG m;
        while (::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
    }
    static INT_PTR CALLBACK Proc(HWND h, UINT m, WPARAM, LPARAM l) {
        if (m == WM_INITDIALOG) {
            ::SetWindowLongPtrW(h, DWLP_USER, l);
            return TRUE;
        }
        auto* self = reinterpret_cast<TraceViewer*>(::GetWindowLongPtrW(h, DWLP_USER));
        if (m == WM_COPYDATA && self) {
            const double at = Now();
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            if (cds->dwData == 1 && cds->cbData >= 2) {
                std::lock_guard<std::mutex> g(self->lock_);
                self->lines_.push_back({at, std::wstring(static_cast<const wchar_t*>(cds->lpData), cds->cbData / 2 - 1)});
            }
            return TRUE;
        }
        if (m == WM_CLOSE) {
            ::DestroyWindow(h);
            ::PostQuitMessage(0);
            return TRUE;
        }
        return FALSE;
    }
    HANDLE ready_ = nullptr;
    HWND hwnd_ = nullptr;
    std::thread thread_;
    std::mutex lock_;
    std::vector<TraceLine> lines_;
};

// ---- the program ----

void FreshSettings() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, nfreg::kSettingKey);
    HKEY run = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, nfreg::kRunKey, 0, KEY_WRITE, &run) == ERROR_SUCCESS) {
        ::RegDeleteValueW(run, nfreg::kRunValue);
        ::RegCloseKey(run);
    }
}

// A fresh store with the target folder, DXGI off (Wine has no output
// duplication: the program would say so before each capture), the format and,
// when given, the window rectangle.
void WriteSettings(const std::wstring& folder, int format, const RECT* window) {
    FreshSettings();
    HKEY key = nullptr;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, nfreg::kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    auto dword = [&](const wchar_t* name, LONG v) { ::RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&v, 4); };
    const std::wstring target = folder + L"\\";
    ::RegSetValueExW(key, L"sTargetPath", 0, REG_SZ, (const BYTE*)target.c_str(), DWORD((target.size() + 1) * 2));
    dword(L"dxgiCaptureWhenHDROn", 0);
    dword(L"format", format);
    if (window) {
        dword(L"l", window->left);
        dword(L"t", window->top);
        dword(L"r", window->right);
        dword(L"b", window->bottom);
    }
    ::RegCloseKey(key);
}

class Program {
public:
    explicit Program(const std::wstring& exe) {
        std::wstring line = L"\"" + exe + L"\"";
        STARTUPINFOW si{sizeof(si)};
        if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_)) return;
        // The visible frame of this process; the hotkeys are registered
        // right after it.
        for (int i = 0; i < 600 && !frame_; ++i) {
            ::EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    auto* self = reinterpret_cast<Program*>(p);
                    DWORD pid = 0;
                    ::GetWindowThreadProcessId(w, &pid);
                    wchar_t name[64] = {};
                    ::GetClassNameW(w, name, 64);
                    if (pid != self->pi_.dwProcessId || wcscmp(name, L"NimbrafocusClass") != 0 || !::IsWindowVisible(w))
                        return TRUE;
                    self->frame_ = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(this));
            if (!frame_) ::Sleep(50);
        }
        Idle(1000);
    }
    ~Program() {
        if (!pi_.hProcess) return;
        if (frame_) ::PostMessageW(frame_, WM_CLOSE, 0, 0);
        DWORD code = 0;
        if (::WaitForSingleObject(pi_.hProcess, 15000) == WAIT_TIMEOUT) {
            std::printf("  the program did not end on WM_CLOSE\n");
            ::TerminateProcess(pi_.hProcess, 99);
        } else if (::GetExitCodeProcess(pi_.hProcess, &code) && code != 0) {
            std::printf("  the program ended with code %lu\n", code);
        }
        ::CloseHandle(pi_.hThread);
        ::CloseHandle(pi_.hProcess);
    }
    HWND frame() const { return frame_; }
    static void Idle(int ms) {
        const double end = Now() + ms / 1000.0;
        while (Now() < end) {
            bench::DrainMessages();
            ::Sleep(5);
        }
    }

private:
    PROCESS_INFORMATION pi_{};
    HWND frame_ = nullptr;
};

// The one finished "Cap *.jpg"/"Cap *.png" of the folder (no temporary file
// or second picture beside it), or empty.
std::wstring FinishedFile(const std::wstring& folder) {
    std::wstring name;
    int count = 0;
    WIN32_FIND_DATAW d;
    HANDLE f = ::FindFirstFileW((folder + L"\\Cap *").c_str(), &d);
    if (f == INVALID_HANDLE_VALUE) return {};
    do {
        name = d.cFileName;
        ++count;
    } while (::FindNextFileW(f, &d));
    ::FindClose(f);
    if (count != 1) return {};
    const std::wstring ext = name.size() > 4 ? name.substr(name.size() - 4) : L"";
    return ext == L".jpg" || ext == L".png" ? folder + L"\\" + name : std::wstring();
}

// The files removed from the capture folder, as the folder monitor reports
// them. The automatic format writes a JPEG and a PNG and then removes one:
// the JPEG alone in the folder is not yet the result, and a poll may miss
// the moment both are there, so the removal is what ends such a round.
class RemovalWatch {
public:
    bool Start(const std::wstring& folder) {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NfBenchRemovalWatch";
            return ::RegisterClassW(&wc);
        }();
        (void)atom;
        window_ = ::CreateWindowExW(0, L"NfBenchRemovalWatch", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        if (!window_) return false;
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return monitor_.Start(window_, folder);
    }
    ~RemovalWatch() {
        monitor_.Stop();
        if (window_) ::DestroyWindow(window_);
    }
    void Clear() { removed_.clear(); }
    bool Removed(const std::wstring& path) const {
        return std::find(removed_.begin(), removed_.end(), path) != removed_.end();
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == RegisterDirChangeMonitorMessage()) {
            auto* self = reinterpret_cast<RemovalWatch*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            const auto* info = reinterpret_cast<const DirChangeInfo*>(lParam);
            if (self && info && info->tag == kDirChangeInfoTag && info->action == FILE_ACTION_REMOVED)
                self->removed_.push_back(info->path);
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND window_ = nullptr;
    CDirChangeMonitor monitor_;
    std::vector<std::wstring> removed_;
};

// The file's other picture of an automatic save ("x.jpg" for "x.png").
std::wstring Sibling(const std::wstring& path) {
    const std::wstring stem = path.substr(0, path.size() - 4);
    return stem + (path.compare(path.size() - 4, 4, L".jpg") == 0 ? L".png" : L".jpg");
}

void RemoveCaptureFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW d;
    HANDLE f = ::FindFirstFileW((folder + L"\\Cap *").c_str(), &d);
    if (f == INVALID_HANDLE_VALUE) return;
    do ::DeleteFileW((folder + L"\\" + d.cFileName).c_str());
    while (::FindNextFileW(f, &d));
    ::FindClose(f);
}

// Presses the capture key and polls every millisecond for the file (with a
// removal watch: until the other picture of the pair is gone too); the time
// in ms, or a negative value after `timeout` seconds.
double CaptureRound(const std::wstring& folder, double timeout, std::wstring& file, RemovalWatch* pair = nullptr) {
    if (pair) pair->Clear();
    const double t0 = Now();
    PressCaptureKey();
    for (;;) {
        file = FinishedFile(folder);
        if (!file.empty() && (!pair || pair->Removed(Sibling(file)))) break;
        if (Now() - t0 > timeout) return -1;
        ::SleepEx(1, TRUE);  // alertable: the folder monitor's completions run here
    }
    return (Now() - t0) * 1000;
}

bool Load(const std::wstring& file, XBitmap& image) {
    XBitmapLoadOptions options;
    options.requestedBpp = 32;
    return image.LoadFromFile(file.c_str(), options);
}

// ---- figures ----

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The marks of one traced round, in ms after the key press (negative when
// the line did not come).
struct Marks {
    double hotkey = -1, captured = -1, encodedJpeg = -1, encodedPng = -1, encoded = -1, placed = -1, seen = -1;
};

bool Starts(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }
bool EndsWith(const std::wstring& text, const wchar_t* suffix) {
    const size_t n = wcslen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

Marks MarksOf(const std::vector<TraceLine>& lines, double t0, double seenMs) {
    Marks m;
    m.seen = seenMs;
    for (const TraceLine& l : lines) {
        const double at = (l.at - t0) * 1000;
        if (Starts(l.text, L"@@bhotkey") && m.hotkey < 0) m.hotkey = at;
        else if (Starts(l.text, L"capture done") && m.captured < 0) m.captured = at;
        else if (Starts(l.text, L"encode done")) {
            (EndsWith(l.text, L".jpg") ? m.encodedJpeg : m.encodedPng) = at;
            m.encoded = std::max(m.encoded, at);
        } else if (Starts(l.text, L"file in place")) m.placed = std::max(m.placed, at);
    }
    return m;
}

struct FormatFigures {
    std::vector<double> plain, traced;
    std::vector<Marks> marks;
    int wrongSize = 0, missed = 0;
    XBitmap lastImage;
};

void PrintFormat(const char* name, const FormatFigures& f) {
    std::printf("%s: best %.1f ms, median %.1f ms over %zu rounds (goal %.0f ms: median %+.1f ms)\n", name,
                Best(f.plain), Median(f.plain), f.plain.size(), kGoalMs, Median(f.plain) - kGoalMs);
    std::printf("  with the trace viewer listening: best %.1f ms, median %.1f ms over %zu rounds\n", Best(f.traced),
                Median(f.traced), f.traced.size());
    if (f.wrongSize || f.missed) std::printf("  files not 1920x1080: %d, rounds without a file: %d\n", f.wrongSize, f.missed);
    if (f.marks.empty()) return;
    // Each stage's median over the traced rounds, and its share of their
    // median total. The last stage is the poll's delay: it can be slightly
    // negative when the poll sees the name before the line has arrived.
    struct Stage {
        const char* name;
        double Marks::*from;
        double Marks::*to;
    } stages[] = {
        {"key press -> hotkey arrival", nullptr, &Marks::hotkey},
        {"hotkey arrival -> capture done", &Marks::hotkey, &Marks::captured},
        {"capture done -> encode done", &Marks::captured, &Marks::encoded},
        {"encode done -> file in place", &Marks::encoded, &Marks::placed},
        {"file in place -> name seen", &Marks::placed, &Marks::seen},
    };
    const double total = Median(f.traced);
    for (const Stage& s : stages) {
        std::vector<double> d;
        for (const Marks& m : f.marks) {
            const double from = s.from ? m.*(s.from) : 0, to = m.*(s.to);
            if ((s.from && from < 0) || to < 0) continue;
            d.push_back(to - from);
        }
        std::printf("  %-32s median %6.1f ms (%4.1f %%), best %6.1f ms, %zu rounds\n", s.name, Median(d),
                    total > 0 ? 100 * Median(d) / total : 0, Best(d), d.size());
    }
    std::vector<double> jpeg, png;
    for (const Marks& m : f.marks) {
        if (m.captured >= 0 && m.encodedJpeg >= 0) jpeg.push_back(m.encodedJpeg - m.captured);
        if (m.captured >= 0 && m.encodedPng >= 0) png.push_back(m.encodedPng - m.captured);
    }
    if (!jpeg.empty() && !png.empty())
        std::printf("  capture done -> JPEG encoded %.1f ms, -> PNG encoded %.1f ms (medians; the JPEG a pool task beside the PNG writer)\n",
                    Median(jpeg), Median(png));
}

FormatFigures RunFormat(const std::wstring& exe, const std::wstring& folder, int format, const RECT& window,
                        TraceViewer& viewer) {
    FormatFigures f;
    WriteSettings(folder, format, &window);
    Program program(exe);
    if (!program.frame()) {
        std::printf("format %d: the program's frame did not show\n", format);
        return f;
    }
    RemovalWatch watch;
    RemovalWatch* pair = nullptr;
    if (format == 0) {
        if (!watch.Start(folder)) {
            std::printf("format 0: the capture folder cannot be watched\n");
            return f;
        }
        pair = &watch;
    }
    // A first capture fills the encoders' tables and the file system's caches.
    std::wstring file;
    for (int attempt = 0; attempt < 5 && CaptureRound(folder, 5, file, pair) < 0; ++attempt) {
    }
    if (!file.empty()) ::DeleteFileW(file.c_str());
    Program::Idle(200);
    // Plain and traced rounds take turns, so both see the same machine load.
    for (int round = 0; round < 2 * kRounds; ++round) {
        const bool traced = round % 2 == 1;
        if (traced) {
            viewer.Start();
            viewer.Clear();
        }
        const double t0 = Now();
        const double ms = CaptureRound(folder, 10, file, pair);
        if (traced) {
            Program::Idle(ms < 0 ? 0 : 50);  // lines of a worker may come after the name
            viewer.Stop();
        }
        if (ms < 0) {
            ++f.missed;
            // Late files must not count for the next round.
            Program::Idle(2000);
            RemoveCaptureFiles(folder);
            continue;
        }
        (traced ? f.traced : f.plain).push_back(ms);
        if (traced) f.marks.push_back(MarksOf(viewer.Lines(), t0, ms));
        XBitmap image;
        if (!Load(file, image) || image.width != kAreaWidth || image.height != kAreaHeight) ++f.wrongSize;
        if (round == 2 * kRounds - 1) f.lastImage.Copy(image);
        ::DeleteFileW(file.c_str());
        Program::Idle(100);
    }
    return f;
}

XSaveSettings ProgramSaveSettings() { return XSaveSettings{}; }  // the program's defaults: quality 90, no palette

}  // namespace

int main() {
    XCodecInstallDefaultAllocator();
    SetSaveSettingsProvider(ProgramSaveSettings);
    const std::wstring exe = L"" NF_PROGRAM_DIR "/Nimbrafocus.exe";
    const std::wstring folder = bench::TempFolder(L"nf_bench_hotkey");
    g_screen.width = ::GetSystemMetrics(SM_CXSCREEN);
    g_screen.height = ::GetSystemMetrics(SM_CYSCREEN);
    g_screen.pixels.resize(size_t(g_screen.width) * g_screen.height);
    std::printf("screen %dx%d\n", g_screen.width, g_screen.height);
    if (g_screen.width != 2560 || g_screen.height != 1440)
        std::printf("(the figures are meant for a 2560x1440 screen of its own: tools/bench_hotkey.sh)\n");

    // What a trace line costs the program when no viewer listens.
    {
        const int n = 500;
        const double best = bench::BestOf(5, [] {
            for (int i = 0; i < n; ++i) XTrace(L"capture done %dx%d", 1920, 1080);
        });
        std::printf("a trace line without a viewer: %.1f us (best of 5 x %d)\n", best / n * 1e6, n);
    }

    nftest::PressKeys({VK_SHIFT});  // warms the sender: the first SendInput of a process is slow to arrive
    Program::Idle(100);

    // First start at the default place: the frame's margins from the window
    // size minus the saved picture's size, and where the capture area lies
    // in the window from the pixels' own positions.
    PaintPositions();
    RECT window{};
    {
        WriteSettings(folder, 2, nullptr);
        Program program(exe);
        if (!program.frame()) {
            std::printf("the program's frame did not show\n");
            return 1;
        }
        std::wstring file;
        for (int attempt = 0; attempt < 5 && CaptureRound(folder, 5, file) < 0; ++attempt) {
        }
        XBitmap image;
        if (file.empty() || !Load(file, image)) {
            std::printf("no picture from the first start\n");
            return 1;
        }
        ::DeleteFileW(file.c_str());
        RECT frame{};
        ::GetWindowRect(program.frame(), &frame);
        const POINT first = PositionOf(image, 0, 0), last = PositionOf(image, image.width - 1, image.height - 1);
        if (last.x - first.x != image.width - 1 || last.y - first.y != image.height - 1) {
            std::printf("the first picture is not the screen under the frame\n");
            return 1;
        }
        const int marginX = (frame.right - frame.left) - image.width, marginY = (frame.bottom - frame.top) - image.height;
        const int inX = first.x - frame.left, inY = first.y - frame.top;
        std::printf("first start: window %ldx%ld, picture %dx%d, margins %dx%d, capture area at +%d,+%d\n",
                    frame.right - frame.left, frame.bottom - frame.top, image.width, image.height, marginX, marginY,
                    inX, inY);
        // The capture area in the middle of the screen.
        const int areaX = (g_screen.width - kAreaWidth) / 2, areaY = (g_screen.height - kAreaHeight) / 2;
        window = RECT{areaX - inX, areaY - inY, areaX - inX + kAreaWidth + marginX, areaY - inY + kAreaHeight + marginY};
        if (window.left < 0 || window.top < 0 || window.right > g_screen.width || window.bottom > g_screen.height) {
            std::printf("a 1920x1080 capture area with its frame does not fit on this screen\n");
            return 1;
        }
    }
    XBitmap picture;
    bench::MakeScreenshot(picture);
    PaintPicture(picture, (g_screen.width - kAreaWidth) / 2, (g_screen.height - kAreaHeight) / 2);
    std::printf("window l %ld t %ld r %ld b %ld; %d rounds per format; times from before SendInput to the final "
                "name in the folder\n",
                window.left, window.top, window.right, window.bottom, kRounds);

    TraceViewer viewer;
    const struct {
        int format;
        const char* name;
    } formats[] = {{1, "JPEG"}, {2, "PNG"}, {0, "automatic"}};
    XBitmap pngPicture;
    double medians[3] = {};  // JPEG, PNG, automatic
    for (size_t i = 0; i < std::size(formats); ++i) {
        FormatFigures f = RunFormat(exe, folder, formats[i].format, window, viewer);
        PrintFormat(formats[i].name, f);
        medians[i] = Median(f.plain);
        if (formats[i].format == 2) pngPicture.Copy(f.lastImage);
        std::fflush(stdout);
    }
    FreshSettings();

    // The floor in the same run: a bare BitBlt + GetDIBits of the capture
    // area, alone and followed by bare libjpeg-turbo writing the JPEG.
    {
        const int areaX = (g_screen.width - kAreaWidth) / 2, areaY = (g_screen.height - kAreaHeight) / 2;
        bench::BareScreenRead read(RECT{areaX, areaY, areaX + kAreaWidth, areaY + kAreaHeight});
        const std::wstring jpeg = folder + L"\\bare.jpg";
        std::vector<double> floorMs, jpegMs;
        read.Read();
        for (int i = 0; i < kRounds; ++i) {
            double t0 = Now();
            read.Read();
            floorMs.push_back((Now() - t0) * 1000);
            t0 = Now();
            read.Read();
            XBitmap picture;
            read.Picture(picture);
            bench::BareJpegSave(picture, jpeg);
            jpegMs.push_back((Now() - t0) * 1000);
        }
        ::DeleteFileW(jpeg.c_str());
        const double floor = Median(floorMs), bareJpeg = Median(jpegMs);
        std::printf("capture floor (bare BitBlt + GetDIBits of the area): median %.1f ms; with bare libjpeg-turbo "
                    "writing the JPEG: median %.1f ms\n", floor, bareJpeg);
        std::printf("  JPEG %.1f ms against bare capture + libjpeg-turbo: ratio %.2f\n", medians[0], medians[0] / bareJpeg);
        std::printf("  PNG %.1f ms = floor %+.1f ms (goal: floor + 75 ms)\n", medians[1], medians[1] - floor);
        std::printf("  automatic %.1f ms = PNG %+.1f ms (goal: PNG + 15 ms)\n", medians[2], medians[2] - medians[1]);
        std::printf("  processors the program may use: %u\n", GetCodecConfig().processorCount);
    }

    // The program's PNG save against bare libpng, both at level 9 on the
    // picture the program saved, taking turns.
    if (!pngPicture.IsEmpty()) {
        int differing = 0;
        for (int y = 0; y < kAreaHeight; ++y)
            for (int x = 0; x < kAreaWidth; ++x)
                if ((reinterpret_cast<const uint32_t*>(pngPicture.Row(y))[x] ^
                     reinterpret_cast<const uint32_t*>(picture.Row(y))[x]) & 0xFFFFFF)
                    ++differing;
        std::printf("the saved PNG against the picture on screen: %d pixels differ\n", differing);
        const std::wstring ours = folder + L"\\ours.png", bare = folder + L"\\bare.png";
        std::vector<double> oursMs, bareMs;
        for (int i = 0; i < 5; ++i) {
            double t0 = Now();
            pngPicture.SaveToFile(ours.c_str(), 2, nullptr);
            oursMs.push_back((Now() - t0) * 1000);
            t0 = Now();
            bench::BarePngSave(pngPicture, bare);
            bareMs.push_back((Now() - t0) * 1000);
        }
        WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
        ::GetFileAttributesExW(ours.c_str(), GetFileExInfoStandard, &a);
        ::GetFileAttributesExW(bare.c_str(), GetFileExInfoStandard, &b);
        std::printf("PNG level 9 of that picture, best/median of 5: the program's save (SaveToFile) %.1f/%.1f ms, "
                    "%lu bytes; bare libpng %.1f/%.1f ms, %lu bytes; ratio %.2f\n",
                    Best(oursMs), Median(oursMs), a.nFileSizeLow, Best(bareMs), Median(bareMs), b.nFileSizeLow,
                    Median(oursMs) / Median(bareMs));
        ::DeleteFileW(ours.c_str());
        ::DeleteFileW(bare.c_str());
    }
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
