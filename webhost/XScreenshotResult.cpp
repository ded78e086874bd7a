#include "webhost/XScreenshotResult.h"
#include "foundation/XFileWriteStream.h"

#include <windows.h>
#include <cstdio>
#include <cwchar>

namespace {

// 0..63 for alphabet characters, -1 for anything else ("=" included).
int Base64Value(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

}  // namespace

std::wstring FormatScreenshotParams(int format, int quality) {
    const char* word = format == SCREENSHOT_JPEG ? "jpeg" : format == SCREENSHOT_PNG ? "png" : "err";
    char text[200];
    snprintf(text, sizeof(text),
             " { \"format\": \"%s\", \"quality\" : %d, \"fromSurface\" : true, \"captureBeyondViewport\": true } ",
             word, quality);
    wchar_t wide[200];
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 200);
    return n > 0 ? std::wstring(wide) : std::wstring();
}

bool FindScreenshotData(const wchar_t* answer, const wchar_t** text, size_t* length) {
    if (!answer) return false;
    const wchar_t* p = wcschr(answer, L'"');
    if (p) p = wcsstr(p + 1, L"data");
    if (p) p = wcschr(p + 4, L'"');
    if (p) p = wcschr(p + 1, L':');
    if (p) p = wcschr(p + 1, L'"');
    if (!p) return false;
    const wchar_t* start = p + 1;
    const wchar_t* end = start;
    while (Base64Value(*end) >= 0) ++end;
    *text = start;
    *length = static_cast<size_t>(end - start);
    return true;
}

void Base64Decode(const wchar_t* text, size_t length, std::vector<uint8_t>* out) {
    out->reserve(out->size() + length / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        const int v = Base64Value(text[i]);
        if (v < 0) break;
        group = (group << 6) | uint32_t(v);
        if (++count == 4) {
            out->push_back(uint8_t(group >> 16));
            out->push_back(uint8_t(group >> 8));
            out->push_back(uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 2) {
        out->push_back(uint8_t(group >> 4));
    } else if (count == 3) {
        out->push_back(uint8_t(group >> 10));
        out->push_back(uint8_t(group >> 2));
    }
}

bool SaveScreenshotResult(const wchar_t* answer, const std::wstring& path) {
    const wchar_t* text = nullptr;
    size_t length = 0;
    if (!FindScreenshotData(answer, &text, &length)) return false;
    std::vector<uint8_t> bytes;
    Base64Decode(text, length, &bytes);
    if (bytes.empty()) return false;
    XFileWriteStream file;
    if (!file.Open(path.c_str())) return false;
    const bool written = file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return file.Close() && written;
}
