#pragma once
// Developer trace: a line of text sent to an outside viewer window, a dialog
// (class "#32770") titled "Tamsorel", with WM_COPYDATA. Without the viewer
// nothing is formatted or sent. Lines may start with viewer markers: "@@r"
// errors and notable events, "@@b" phase markers; "@@<" ... "@@>" highlight.
// Safe to call from any thread; the call waits until the viewer took the line.
#include <cstdarg>

void XTrace(const wchar_t* format, ...);
// Formats into 4096 characters; longer texts are cut.
void XTraceV(const wchar_t* format, va_list args);
