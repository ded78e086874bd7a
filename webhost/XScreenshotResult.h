#pragma once
// Page screenshots through the browser's DevTools protocol: the request's
// parameter text, and the answer (JSON with the image as base64 "data")
// decoded in one pass and written to the target file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum EScreenshotFormat { SCREENSHOT_JPEG = 0, SCREENSHOT_PNG = 1 };

// " { "format": "jpeg", "quality" : 90, "fromSurface" : true, "captureBeyondViewport": true } "
// with "png" for format 1 and "err" for an unknown format.
std::wstring FormatScreenshotParams(int format, int quality);

// The base64 text of the answer's "data" value: after the first double quote,
// the letters "data", the next double quote, the next colon and the next
// double quote. Its length runs to the first character outside the base64
// alphabet. False when a piece is missing.
bool FindScreenshotData(const wchar_t* answer, const wchar_t** text, size_t* length);

// Standard base64 (RFC 4648): stops at the first "=" or at the first
// character outside the alphabet; a last group of two or three characters
// gives one or two bytes. Appends to `out`, which grows once.
void Base64Decode(const wchar_t* text, size_t length, std::vector<uint8_t>* out);

// Decodes the answer's image into `path` (the write stream's rules: a
// read-only file is replaced). No file when the answer has no data or
// decodes to nothing; false then and when the file cannot be written.
bool SaveScreenshotResult(const wchar_t* answer, const std::wstring& path);
