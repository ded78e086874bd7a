/*
 * Builds the parameter text for a DevTools screenshot request and turns the answer into an image
 * file. SaveScreenshotResult handles the answer: FindScreenshotData finds the base64 value by
 * scanning for quotes and a colon rather than parsing JSON. Base64Decode then turns that value
 * into bytes through a 128-entry lookup table built at compile time, and only a non-empty result
 * is written. Nothing is kept between calls.
 */
#include "webhost/XScreenshotResult.h"
#include "foundation/XFileWriteStream.h"

#include <windows.h>
#include <cstdio>
#include <cwchar>

namespace {

// 0..63 for the alphabet, -1 for anything else ("=" included), for the
// characters below 128; all others are outside the alphabet.
struct Base64Table {
    int8_t value[128];
    // Built at compile time, so the table costs nothing at run time. The -1 fill comes first so
    // that letters, digits, '+' and '/' overwrite it.
    constexpr Base64Table() : value() {
        for (int i = 0; i < 128; ++i) value[i] = -1;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = int8_t(i);
            value['a' + i] = int8_t(26 + i);
        }
        for (int i = 0; i < 10; ++i) value['0' + i] = int8_t(52 + i);
        value['+'] = 62;
        value['/'] = 63;
    }
};
constexpr Base64Table kBase64;

// Wide characters of 128 and above would index past the table, so they count as outside the
// alphabet.
inline int Base64Value(wchar_t c) { return c < 128 ? kBase64.value[c] : -1; }

}  // namespace

std::wstring FormatScreenshotParams(int format, int quality) {
    // Any format other than the two enum values yields "err", and the request is still sent with
    // it.
    const char* word = format == SCREENSHOT_JPEG ? "jpeg" : format == SCREENSHOT_PNG ? "png" : "err";
    char text[200];
    snprintf(text, sizeof(text),
             " { \"format\": \"%s\", \"quality\" : %d, \"fromSurface\" : true, \"captureBeyondViewport\": true } ",
             word, quality);
    wchar_t wide[200];
    // A length of -1 converts through the terminator, so n includes it and is positive on success.
    // The text is pure ASCII, so the code page does not change it.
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
    // The scan stops at "=", the closing quote or any other non-alphabet character, so padding is
    // never part of the length.
    const wchar_t* end = start;
    while (Base64Value(*end) >= 0) ++end;
    *text = start;
    *length = static_cast<size_t>(end - start);
    return true;
}

void Base64Decode(const wchar_t* text, size_t length, std::vector<uint8_t>* out) {
    const size_t start = out->size();
    // Room for every full group plus two bytes for a trailing group of three. For a length of 7
    // that is 7/4*3+2 = 5, which is exactly 3+2.
    out->resize(start + length / 4 * 3 + 2);
    uint8_t* p = out->data() + start;
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        const int v = Base64Value(text[i]);
        // The first non-alphabet character ends decoding, even inside the given length.
        if (v < 0) break;
        group = (group << 6) | uint32_t(v);
        if (++count == 4) {
            p[0] = uint8_t(group >> 16);
            p[1] = uint8_t(group >> 8);
            p[2] = uint8_t(group);
            p += 3;
            group = 0;
            count = 0;
        }
    }
    // Leftover bits of a short last group are dropped. For "QQ" the group is 16<<6|16 = 1040, and
    // 1040>>4 = 65 gives one byte. A single leftover character gives nothing.
    if (count == 2) {
        *p++ = uint8_t(group >> 4);
    } else if (count == 3) {
        *p++ = uint8_t(group >> 10);
        *p++ = uint8_t(group >> 2);
    }
    // Shrinks the vector back to the bytes actually written, dropping the unused reserve.
    out->resize(size_t(p - out->data()));
}

bool SaveScreenshotResult(const wchar_t* answer, const std::wstring& path) {
    const wchar_t* text = nullptr;
    size_t length = 0;
    if (!FindScreenshotData(answer, &text, &length)) return false;
    std::vector<uint8_t> bytes;
    Base64Decode(text, length, &bytes);
    // Checked before opening, so an answer without image data creates no file.
    if (bytes.empty()) return false;
    XFileWriteStream file;
    if (!file.Open(path.c_str())) return false;
    const bool written = file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Close runs even after a failed write, and either failure makes the result false.
    return file.Close() && written;
}
