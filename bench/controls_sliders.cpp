// Sliders, the scroll container and hosted windows on a real host window:
//  - a thumb drag across a 1920 px slider, each move posted and its paint
//    dispatched (route, render, invalidate, paint), beside the floor of
//    the same move and rectangle on a plain window and where the time goes;
//  - a scroll container of 200 children: one wheel notch (offset, layout,
//    render, paint) and a thumb drag of 100 moves;
//  - a layout pass that moves 50 hosted edit boxes.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "BenchBlit.h"
#include "BenchPhases.h"
#include "BenchUtil.h"
#include "controls/XControlFactory.h"
#include "controls/XScroll.h"
#include "controls/XSlider.h"
#include "image/XCodecConfig.h"
#include "skin/SkinSeams.h"
#include "skin/core/XXSkin.h"
#include "tests/support/StoredPng.h"

namespace {

// Folder where every section writes its Skin.xml and images. main sets it before the first Write,
// and each section overwrites the same file names.
std::wstring g_folder;

// Creates or truncates g_folder\name and writes the bytes. If the file cannot be opened it returns
// without reporting, so a later Load reads whatever file is already there.
void Write(const std::wstring& name, const std::string& bytes) {
    HANDLE file = ::CreateFileW((g_folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Converts in two passes: the first call, with no buffer, returns the byte count and the second
// fills a string of that size. The explicit length means no terminating null is counted in the
// result.
std::string Utf8(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// PNG bytes of a w x h 32-bit bitmap filled with a single colour.
std::string Flat(int w, int h, uint32_t colour) {
    XBitmap b;
    b.Create(w, h, 32);
    b.Fill(colour);
    return nftest::PngOf(b);
}

// PNG of four fw-wide frames side by side, each filled with 0xFF202020 + 0x10 * i. For example, fw
// 16 and h 16 give a 64 x 16 image with frames starting at x 0, 16, 32 and 48.
std::string Strip(int fw, int h) {
    XBitmap b;
    b.Create(fw * 4, h, 32);
    for (int i = 0; i < 4; ++i) b.FillRect(RECT{i * fw, 0, (i + 1) * fw, h}, 0xFF202020u + 0x10 * i);
    return nftest::PngOf(b);
}

// Registers a class that uses DefWindowProcW, so only the skin's own handling acts on messages.
// The window is a visible popup at 0,0, which makes client and screen coordinates match for the
// coordinates packed into messages below.
HWND MakeHost(int w, int h) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NfBenchControls2Host";
    ::RegisterClassExW(&wc);
    return ::CreateWindowExW(0, L"NfBenchControls2Host", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Wraps body in the XSkin document with tooltips hidden, writes it as Skin.xml and loads it with
// paint set to 1. On failure it prints the loader's error detail and returns false without
// resizing.
bool Load(XXSkin& skin, HWND host, const std::wstring& body, int w, int h) {
    Write(L"Skin.xml", Utf8(L"<XSkin><Head><Style TooltipStyle=\"hide\"/></Head><Body>" + body + L"</Body></XSkin>"));
    XSkinCreateParam params;
    params.paint = 1;
    if (!skin.LoadFromFileMan(::GetModuleHandleW(nullptr), host, g_folder.c_str(), L"Skin.xml", L"", params)) {
        std::printf("load failed: %ls\n", skin.ErrorInfo().detail.c_str());
        return false;
    }
    skin.Resize(w, h, true);
    return true;
}

// Depth-first search, parent before children, that returns the first control whose name matches or
// nullptr. Callers cast the result without a null check.
AControlBase* Find(AControlBase* root, const wchar_t* name) {
    for (AControlBase* c : root->Children()) {
        if (c->Common().name == name) return c;
        if (AControlBase* d = Find(c, name)) return d;
    }
    return nullptr;
}

// Dispatches until the queue is empty, without translating keys.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

POINT g_cursor{};
// Stands in for the cursor-position query while installed: it reports g_cursor and always
// succeeds, so wheel handling sees the pointer at a fixed place whatever the real mouse does.
BOOL Cursor(POINT* p) {
    *p = g_cursor;
    return TRUE;
}

void SliderDrag(HWND host) {
    XXSkin skin;
    Write(L"track.png", Flat(1920, 20, 0xFF0000A0u));
    Write(L"fill.png", Flat(1920, 20, 0xFF00A000u));
    Write(L"thumb.png", Strip(16, 16));
    if (!Load(skin, host, L"<Slider Name='s' Image='track.png' ImageFill='fill.png' ThumbImage='thumb.png' "
                          L"Max='1000' Align='fixed' Left='0' Top='0' Width='1920' Height='20'/>",
              1920, 200))
        return;
    auto* slider = static_cast<XSlider*>(Find(&skin, L"s"));
    // Clears messages left by the load so they are not counted in the first timed move.
    Pump();
    const int moves = 1000;
    // Each move as the system delivers it during a drag (posted to the
    // window holding the capture, the queue run until the paint is done).
    // The figure is taken without the phase clock, whose own subclass on
    // the host would add a window-property lookup to every message (a server
    // round trip on Wine) that the floor's window does not pay; a second
    // pass with the clock says where the time goes.
    const auto drag = [&](int rounds, auto deliver) {
        // Each round presses at x 0, moves across the track and releases at x 1919, then drains
        // the queue before the next round.
        for (int round = 0; round < rounds; ++round) {
            ::SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 10));
            // x = i * 1919 / 1000 with integer division, so i 1 gives 1 and i 2 gives 3: steps of
            // 1 or 2 px, ending at 1917.
            for (int i = 0; i < moves; ++i) deliver(POINT{(i * 1919) / moves, 10});
            ::SendMessageW(host, WM_LBUTTONUP, 0, MAKELPARAM(1919, 10));
            Pump();
        }
    };
    std::vector<double> times;
    // Three rounds give 3000 samples for the best, median and mean.
    drag(3, [&](POINT at) {
        const double t0 = bench::Now();
        bench::DeliverMove(host, at, MK_LBUTTON);
        times.push_back(bench::Now() - t0);
    });
    double sum = 0;
    for (double t : times) sum += t;
    const bench::Figure figure = bench::FigureOf(times);
    // The empty check guards the division when no move was delivered.
    const double mean = times.empty() ? 0.0 : sum / static_cast<double>(times.size());
    bench::PhaseClock clock(host);
    drag(1, [&](POINT at) { clock.Time([&] { bench::DeliverMove(host, at, MK_LBUTTON); }); });
    XBitmap target;
    target.Create(1920, 20, 32);
    // Best of 200 copies of the slider's whole content into a same-size bitmap, a reference for
    // the cost of moving its pixels.
    const double copy = bench::BestOf(200, [&] { slider->Content().DrawTo(target, 0, 0, 0, 0, 1920, 20); });
    // What one move repaints: the thumb's old and new places, 2 px apart.
    const RECT stretch{960, 0, 960 + 16 + 2, 20};
    const bench::Figure floorPaint = bench::PaintedBlit(1920, 200, 200, &stretch);
    const bench::Figure floorMove = bench::MoveRepaintFloor(1920, 200, stretch, 200, true);
    std::printf("slider drag 1920 px, %d moves x 3 (route, render, invalidate, paint): best %.1f us, median %.1f us, "
                "mean %.1f us per move (goal 200 us); one DrawTo of the whole slider %.2f us\n",
                moves, figure.best * 1e6, figure.median * 1e6, mean * 1e6, copy * 1e6);
    clock.Print();
    std::printf("  floor: bare BitBlt of the repainted stretch (18 x 20) in WM_PAINT best %.1f us, median %.1f us; "
                "the same move to a plain window holding the capture that repaints it best %.1f us, median %.1f us\n",
                floorPaint.best * 1e6, floorPaint.median * 1e6, floorMove.best * 1e6, floorMove.median * 1e6);
    bench::PrintRatioToFloor("  drag against the same move to the plain window", figure, floorMove, 1.5);
}

void ScrollWheelAndDrag(HWND host) {
    XXSkin skin;
    Write(L"bg.png", Flat(12, 12, 0xFF404040u));
    Write(L"sthumb.png", Strip(12, 12));
    Write(L"up.png", Strip(12, 10));
    Write(L"dn.png", Strip(12, 10));
    std::wstring children;
    for (int i = 0; i < 200; ++i)
        children += L"<Static Align='top' Height='40' Color='#" + std::wstring(i % 2 ? L"808080" : L"a0a0a0") + L"'/>";
    if (!Load(skin, host,
              L"<Scroll Name='sc' ScrollBarBkgnd='bg.png' ScrollBarThumb='sthumb.png' ScrollBarBtnUp='up.png' "
              L"ScrollBarBtnDn='dn.png' ScrollHeight='fit2child' Align='client'>" + children + L"</Scroll>",
              1920, 1080))
        return;
    auto* scroll = static_cast<XScroll*>(Find(&skin, L"sc"));
    Pump();
    g_cursor = POINT{500, 500};
    // The cursor override exists only for the wheel runs; reset releases it before the drag, which
    // passes its positions in the messages.
    std::optional<SkinSeamsOverride> seams(std::in_place);
    (*seams)->cursorPos = Cursor;
    // The sign flips after each run: runs one and three scroll 50 notches one way, run two scrolls
    // back. The offset read afterwards is therefore where three alternating runs leave it.
    int direction = -120;
    const int notches = 50;
    const double wheel = bench::BestOf(3, [&] {
        for (int i = 0; i < notches; ++i) {
            ::SendMessageW(host, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(direction)), MAKELPARAM(500, 500));
            // Runs the pending layout before UpdateWindow, so each notch's timing covers layout as
            // well as paint.
            skin.ProcessAlignQueue();
            ::UpdateWindow(host);
        }
        direction = -direction;
    });
    seams.reset();
    const int offsetAfterWheel = scroll->Offset();
    const RECT thumb = scroll->ThumbRect();
    // Presses 2 px below the thumb's top edge, at its centre, so the press lands on the thumb.
    const int x = (thumb.left + thumb.right) / 2, y = thumb.top + 2;
    const int moves = 100;
    const double drag = bench::BestOf(3, [&] {
        ::SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        // Steps of 8 px, 100 moves, carry the pointer down to 792 px below the press point.
        for (int i = 0; i < moves; ++i) {
            ::SendMessageW(host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + i * 8));
            ::UpdateWindow(host);
        }
        ::SendMessageW(host, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        skin.ProcessAlignQueue();
        ::UpdateWindow(host);
        Pump();
    });
    std::printf("scroll container, 200 children, 1920 x 1080: one wheel notch %.2f ms (offset, layout, render, "
                "paint; offset %d after the runs); thumb drag of 100 moves %.1f ms (%.2f ms per move)\n",
                wheel / notches * 1e3, offsetAfterWheel, drag * 1e3, drag / moves * 1e3);
}

void HostedEdits(HWND host) {
    XXSkin skin;
    std::wstring edits;
    // Fifty 20 px edit windows aligned right take 1000 px of the 1200 px width.
    for (int i = 0; i < 50; ++i) edits += L"<Window WindowClass='Edit' WindowText='x' Align='right' Width='20'/>";
    if (!Load(skin, host, edits, 1200, 100)) return;
    Pump();
    int width = 1200;
    const int passes = 20;
    const double layout = bench::BestOf(3, [&] {
        for (int i = 0; i < passes; ++i) {
            // Alternating 1200 and 1210 makes every Resize a real size change, so each pass moves
            // the hosted windows.
            width = width == 1200 ? 1210 : 1200;
            skin.Resize(width, 100, true);
        }
    });
    std::printf("layout pass moving 50 hosted edit boxes: %.2f ms\n", layout / passes * 1e3);
}

}  // namespace

int main() {
    // The allocator is installed before anything encodes PNGs, and InstallSkinControls before any
    // skin is loaded. The sections share one host window, each with its own XXSkin that is
    // destroyed when its function returns.
    XCodecInstallDefaultAllocator();
    InstallSkinControls();
    g_folder = bench::TempFolder(L"nf_bench_controls2");
    HWND host = MakeHost(1920, 1080);
    SliderDrag(host);
    ScrollWheelAndDrag(host);
    HostedEdits(host);
    ::DestroyWindow(host);
    return 0;
}
