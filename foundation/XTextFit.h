#pragma once
// Fitting a line of text into a width, measured with a DC's font.
#include <windows.h>
#include <string>

// The width of a line drawn with the DC's font; 0 for an empty line.
int TextLineWidth(HDC dc, const std::wstring& line);

// A line too wide for `maxWidth` keeps its start and its end (a path keeps
// its file name) with an ellipsis between them; a surrogate pair is never
// split. A line that fits is returned as it is.
std::wstring ShortenInTheMiddle(HDC dc, const std::wstring& line, int maxWidth);
