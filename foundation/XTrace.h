#pragma once
// Developer trace: a line of text sent to an outside viewer window, a dialog
// (class "#32770") titled "Tamsorel", with WM_COPYDATA. Without the viewer
// nothing is formatted or sent. Lines may start with viewer markers: "@@r"
// errors and notable events, "@@b" phase markers; "@@<" ... "@@>" highlight.
// Safe to call from any thread; the call waits until the viewer took the line.
#include <windows.h>
#include <cstdarg>
#include <cstddef>

void XTrace(const wchar_t* format, ...);
// Formats into 4096 characters; longer texts are cut.
void XTraceV(const wchar_t* format, va_list args);

// Sends one line to a viewer-style window as WM_COPYDATA: dwData = kind,
// cbData = (length + 1) * 2, lpData = the text with its terminator. The
// result of SendMessageW.
LRESULT SendCopyDataLine(HWND window, ULONG_PTR kind, const wchar_t* text, size_t length);
