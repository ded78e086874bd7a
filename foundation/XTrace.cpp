/*
 * Formats a trace line only when the viewer window exists, and sends it with WM_COPYDATA, kind 1,
 * waiting for the viewer to take it.
 */
#include "foundation/XTrace.h"

#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The window is looked up on every call, so a viewer that is started or closed later is noticed.
HWND FindTraceViewer() { return ::FindWindowW(L"#32770", L"Tamsorel"); }

void SendTraceLine(HWND viewer, const wchar_t* text, size_t length) { SendCopyDataLine(viewer, 1, text, length); }

}  // namespace

LRESULT SendCopyDataLine(HWND window, ULONG_PTR kind, const wchar_t* text, size_t length) {
    COPYDATASTRUCT cds{};
    cds.dwData = kind;
    // The count includes the terminator, so the receiver gets a string that ends in zero.
    cds.cbData = static_cast<DWORD>((length + 1) * sizeof(wchar_t));
    cds.lpData = const_cast<wchar_t*>(text);
    return ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

void XTrace(const wchar_t* format, ...) {
    HWND viewer = FindTraceViewer();
    if (!viewer || !format) return;
    va_list args;
    va_start(args, format);
    va_list probe;
    // Measuring consumes a va_list, so it runs on a copy and the original stays for the
    // formatting.
    va_copy(probe, args);
    int needed = _vscwprintf(format, probe);
    va_end(probe);
    if (needed < 0) {
        va_end(args);
        return;
    }
    // One more unit for the terminator: needed 12 gives 13.
    std::vector<wchar_t> text(static_cast<size_t>(needed) + 1);
    _vsnwprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.back() = 0;
    SendTraceLine(viewer, text.data(), wcslen(text.data()));
}

void XTraceV(const wchar_t* format, va_list args) {
    HWND viewer = FindTraceViewer();
    if (!viewer || !format) return;
    wchar_t text[4096];
    _vsnwprintf(text, 4096, format, args);
    text[4095] = 0;  // the CRT leaves no terminator when the text is cut
    SendTraceLine(viewer, text, wcslen(text));
}
