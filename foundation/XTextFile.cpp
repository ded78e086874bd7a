/*
 * Loads a text into one malloc'd, zero-terminated UTF-16 buffer held in text_ and freed through
 * SetText or the destructor. LoadFile reads the whole file into memory and passes it to
 * LoadMemory. LoadMemory lets DetectEncoding classify the bytes, then copies them as UTF-16 or
 * converts them from a code page with MultiByteToWideChar. Detection checks byte order marks
 * first, then an optional walk as the fallback double-byte code page, strict UTF-8, UTF-16 hints,
 * and last a code-page guess from MLang, whose COM object stays in mlang_ for later loads. Each
 * failure leaves no text, the kind kTextNone and an error in error_.
 */
#include "foundation/XTextFile.h"
#include "foundation/FoundationSeams.h"
#include "foundation/XFileReadStream.h"
#include <mlang.h>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
// Declared in <mlang.h> but missing from the import libraries.
const IID kIID_IMultiLanguage2 = {0xDCCFC164, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};
constexpr UINT kCodePageUtf8 = 65001;
constexpr UINT kCodePage1252 = 1252;
}  // namespace

XTextFile::~XTextFile() {
    std::free(text_);
    if (mlang_) mlang_->Release();
}

// Takes ownership of a malloc'd buffer (or null) and frees the previous one.
void XTextFile::SetText(wchar_t* text) {
    std::free(text_);
    text_ = text;
}

bool XTextFile::LoadFile(const wchar_t* path) {
    XFileReadStream stream;
    if (!stream.Open(path)) {
        SetText(nullptr);
        kind_ = kTextNone;
        error_.set(kErrTextOpen, 0);
        return false;
    }
    const int64_t size = stream.GetSize();
    uint8_t* block = nullptr;
    int64_t got = 0;
    // Files of 0xFFFFFFFF bytes or more are refused, and the size plus the two extra bytes must
    // fit in size_t.
    bool ok = size >= 0 && static_cast<uint64_t>(size) <= SIZE_MAX - 2 && size < 0xFFFFFFFFll;
    if (ok) ok = (block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 2))) != nullptr;
    // Read is skipped for an empty file, whose block then holds only the two zeros.
    if (ok) ok = stream.Seek(0) == 0 && (size == 0 || (stream.Read(block, size, &got) && got == size));
    if (!ok) {
        std::free(block);
        SetText(nullptr);
        kind_ = kTextNone;
        error_.set(kErrTextRead, 0);
        return false;
    }
    // Two zero bytes end the block as both a narrow and a wide terminator; they are not counted in
    // size.
    block[size] = block[size + 1] = 0;
    const bool loaded = LoadMemory(block, size, XTextFileOptions{});
    std::free(block);
    return loaded;
}

bool XTextFile::LoadMemory(const void* bytes, int64_t length, const XTextFileOptions& options) {
    options_ = options;
    error_.clear();
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // Null bytes count as empty input, which succeeds with no text.
    if (!p) length = 0;
    kind_ = DetectEncoding(p, length);
    bool ok = false;
    switch (kind_) {
        case kTextEmpty:
            SetText(nullptr);
            kind_ = kTextNone;
            return true;
        case kTextFallbackCodePage: ok = ConvertCodePage(p, length, options_.fallbackCodePage); break;
        // The three UTF-8 mark bytes, and below the two UTF-16 mark bytes, are left out of the
        // text.
        case kTextUtf8Bom: ok = ConvertCodePage(p + 3, length - 3, kCodePageUtf8); break;
        case kTextUtf8: ok = ConvertCodePage(p, length, kCodePageUtf8); break;
        case kTextWindows1252: ok = ConvertCodePage(p, length, kCodePage1252); break;
        case kTextUtf16NoBom: ok = CopyUtf16(p, length); break;
        case kTextUtf16Bom: ok = CopyUtf16(p + 2, length - 2); break;
        default: error_.set(kErrTextEncoding, 0); break;
    }
    if (!ok) {
        // A failed load leaves no text from an earlier one behind.
        SetText(nullptr);
        kind_ = kTextNone;
    }
    return ok;
}

bool XTextFile::CopyUtf16(const uint8_t* bytes, int64_t length) {
    // An odd trailing byte is dropped: 7 bytes give 6, so 3 characters with text[3] = 0.
    const int64_t even = length > 0 ? length & ~int64_t{1} : 0;
    if (even == 0) {
        SetText(nullptr);
        kind_ = kTextNone;
        return true;
    }
    // even + 2 must fit in size_t to leave room for the terminator.
    if (static_cast<uint64_t>(even) > SIZE_MAX - 2) {
        error_.set(kErrTextNoMemory, 0);
        return false;
    }
    auto* text = static_cast<wchar_t*>(std::malloc(static_cast<size_t>(even) + 2));
    if (!text) {
        error_.set(kErrTextNoMemory, 0);
        return false;
    }
    std::memcpy(text, bytes, static_cast<size_t>(even));
    text[even / 2] = 0;
    SetText(text);
    return true;
}

bool XTextFile::ConvertCodePage(const void* bytes, int64_t length, UINT codePage) {
    if (length <= 0 || !bytes) {
        SetText(nullptr);
        kind_ = kTextNone;
        return true;
    }
    if (length > INT_MAX) {
        error_.set(kErrCodePageConvert, ERROR_ARITHMETIC_OVERFLOW);
        return false;
    }
    const char* src = static_cast<const char*>(bytes);
    const int srcLen = static_cast<int>(length);
    // First try: one wide character per input byte, which is usually enough; the exact size is
    // asked for only when the system reports the buffer too small.
    int room = srcLen;
    auto* text = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(room) + 1, sizeof(wchar_t)));
    if (!text) {
        error_.set(kErrTextNoMemory, 0);
        return false;
    }
    int n = ::MultiByteToWideChar(codePage, 0, src, srcLen, text, room);
    DWORD err = n ? 0 : ::GetLastError();
    if (!n && err == ERROR_INSUFFICIENT_BUFFER) {
        // A call with a null buffer returns the number of characters needed.
        room = ::MultiByteToWideChar(codePage, 0, src, srcLen, nullptr, 0);
        std::free(text);
        text = room > 0 ? static_cast<wchar_t*>(std::calloc(static_cast<size_t>(room) + 1, sizeof(wchar_t))) : nullptr;
        if (!text && room > 0) {
            error_.set(kErrTextNoMemory, 0);
            return false;
        }
        n = text ? ::MultiByteToWideChar(codePage, 0, src, srcLen, text, room) : 0;
        err = n ? 0 : ::GetLastError();
    }
    if (!n) {
        std::free(text);
        error_.set(kErrCodePageConvert, err);
        return false;
    }
    // calloc reserved room + 1 characters and n is at most room, so the terminator always fits.
    text[n] = 0;
    SetText(text);
    return true;
}

// Well-formed UTF-8 after RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut off at the end. A 0 byte is an
// ordinary character.
bool XTextFile::IsValidUtf8(const uint8_t* s, int64_t length) {
    int64_t i = 0;
    while (i < length) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        uint8_t lo = 0x80, hi = 0xBF;  // range of the first continuation byte
        // Lead bytes C0, C1 and F5..FF, and stray continuation bytes 80..BF, reach the final else
        // and fail.
        if (b >= 0xC2 && b <= 0xDF) more = 1;
        else if (b == 0xE0) { more = 2; lo = 0xA0; }
        else if (b >= 0xE1 && b <= 0xEC) more = 2;
        else if (b == 0xED) { more = 2; hi = 0x9F; }
        else if (b >= 0xEE && b <= 0xEF) more = 2;
        else if (b == 0xF0) { more = 3; lo = 0x90; }
        else if (b >= 0xF1 && b <= 0xF3) more = 3;
        else if (b == 0xF4) { more = 3; hi = 0x8F; }
        else return false;
        // Too few bytes left for the sequence: "E2 82" at the very end lacks its third byte.
        if (length - i - 1 < more) return false;
        // Only the first continuation byte has a narrowed range: after E0 it must be A0..BF, after
        // ED 80..9F, after F0 90..BF and after F4 80..8F.
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (int k = 2; k <= more; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
        }
        i += 1 + more;
    }
    return true;
}

void XTextFile::LeadBytes(UINT codePage, bool (&lead)[256]) {
    for (bool& b : lead) b = false;
    CPINFO info{};
    // A single-byte code page, or one the system cannot describe, leaves every entry false.
    if (!::GetCPInfo(codePage, &info) || info.MaxCharSize < 2) return;
    // LeadByte holds inclusive ranges as byte pairs, ended by a 0,0 pair; a pair 81,9F marks the
    // bytes 129 to 159.
    for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2) {
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead[b] = true;
    }
}

uint32_t XTextFile::DetectEncoding(const void* bytes, int64_t length) {
    const uint8_t* s = static_cast<const uint8_t*>(bytes);
    if (!s || length <= 0) return kTextEmpty;
    // A lone byte counts as UTF-8 unless it is 0.
    if (length == 1) return s[0] ? kTextUtf8 : kTextEmpty;
    if (s[0] == 0xFF && s[1] == 0xFE) return kTextUtf16Bom;
    if (length >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) return kTextUtf8Bom;

    if (options_.dbcsPreCheck) {
        // Text that walks cleanly as the fallback double-byte code page is
        // taken as such. The lead bytes come from one table: asking the
        // system per byte costs a code-page lookup each time (a quarter of
        // a millisecond per byte under Wine for a code page it lacks).
        bool leadBytes[256];
        LeadBytes(options_.fallbackCodePage, leadBytes);
        const uint8_t* p = s;
        const uint8_t* end = s + length;
        while (p < end) {
            const uint8_t b = *p;
            // A 0 byte ends the walk early, so the text goes on to the other checks.
            if (b == 0) break;
            const bool lead = leadBytes[b];
            // A lead byte with at least one byte after it steps over the pair, or over itself
            // alone when the next byte is 0; a lead byte in the very last position steps alone and
            // still passes.
            if (lead && end - p >= 2) {
                p += p[1] ? 2 : 1;  // as CharNextExA steps
            } else if (b > 0x7E && !lead) {
                break;
            } else {
                ++p;
            }
        }
        // Reaching the end means every byte fitted the fallback code page.
        if (p >= end) return kTextFallbackCodePage;
    }

    if (IsValidUtf8(s, length)) return kTextUtf8;
    // IsTextUnicode must report exactly ASCII16 and nothing else.
    if (ProbeAscii16(s, length)) return kTextUtf16NoBom;
    // A 0 byte anywhere but the last position means UTF-16; a single 0 at the very end is allowed
    // in byte text.
    if (std::memchr(s, 0, static_cast<size_t>(length - 1))) return kTextUtf16NoBom;

    UINT codePage = 0;
    const HRESULT hr = ProbeCodePage(s, length, &codePage);
    // This particular failure from the probe counts as UTF-8, not as the fallback code page.
    if (hr == HRESULT_FROM_NT(STATUS_IN_PAGE_ERROR)) return kTextUtf8;
    if (SUCCEEDED(hr) && codePage == kCodePage1252) return kTextWindows1252;
    // Any other probe failure or detected code page uses the fallback code page.
    return kTextFallbackCodePage;
}

bool XTextFile::ProbeAscii16(const uint8_t* bytes, int64_t length) {
    INT mask = 0;
    // The length is cut to INT_MAX, so larger input is judged by its first INT_MAX bytes.
    const int len = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    return FoundationSeams().isTextUnicode(bytes, len, &mask) && mask == IS_TEXT_UNICODE_ASCII16;
}

HRESULT XTextFile::ProbeCodePage(const uint8_t* bytes, int64_t length, UINT* codePage) {
    // FoundationSeams chooses the detector; the COM object it creates stays in mlang_ until the
    // destructor releases it.
    return FoundationSeams().detectInputCodepage(&mlang_, bytes, length, codePage);
}

HRESULT DetectInputCodepageWithMLang(IMultiLanguage2** mlang, const uint8_t* bytes, int64_t length, UINT* codePage) {
    // Without COM on this thread the object cannot be made and the text
    // falls back to the fallback code page.
    if (!*mlang) {
        // Created only on first use; on failure *mlang stays null, so a later call tries again.
        const HRESULT hr = ::CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER,
                                              kIID_IMultiLanguage2, reinterpret_cast<void**>(mlang));
        if (FAILED(hr)) {
            *mlang = nullptr;
            return hr;
        }
    }
    // DetectInputCodepage takes an INT length, so larger input is cut to INT_MAX bytes.
    INT len = length > INT_MAX ? INT_MAX : static_cast<INT>(length);
    DetectEncodingInfo info[3] = {};
    INT count = 3;
    // Up to three candidates are requested, and only the first one is used.
    const HRESULT hr = (*mlang)->DetectInputCodepage(0, 0, reinterpret_cast<CHAR*>(const_cast<uint8_t*>(bytes)),
                                                     &len, info, &count);
    if (FAILED(hr)) return hr;
    if (count < 1) return E_FAIL;
    *codePage = info[0].nCodePage;
    return S_OK;
}
