// Encoding detection and decoding of text files.
#include <gtest/gtest.h>
#include "foundation/FoundationSeams.h"
#include "foundation/XOwners.h"
#include "foundation/XTextFile.h"
#include "tests/support/TestSupport.h"
#include <string>
#include <thread>

class XTextFileTestPeer {
public:
    static bool ProbeAscii16(XTextFile& t, const uint8_t* bytes, int64_t length) {
        return t.ProbeAscii16(bytes, length);
    }
};

namespace {

std::string Bytes(const char* s, size_t n) { return std::string(s, n); }

std::wstring TextOf(const XTextFile& t, size_t units) {
    return t.Text() ? std::wstring(t.Text(), units) : std::wstring();
}

bool RunningOnWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The system probes replaced, to reach each branch after the UTF-8 test.
// The seams answer for the loader made last (loaders nest as scopes do).
class FakeProbes : public XTextFile {
public:
    bool ascii16 = false;
    HRESULT probeResult = E_NOTIMPL;
    UINT probeCodePage = 0;
    int probeCalls = 0;

    FakeProbes() : outer_(current_) {
        current_ = this;
        seams_->isTextUnicode = IsTextUnicode;
        seams_->detectInputCodepage = DetectCodePage;
    }
    ~FakeProbes() { current_ = outer_; }

private:
    static BOOL WINAPI IsTextUnicode(const VOID*, int, LPINT mask) {
        if (!current_->ascii16) return FALSE;
        *mask = IS_TEXT_UNICODE_ASCII16;
        return TRUE;
    }
    static HRESULT DetectCodePage(IMultiLanguage2**, const uint8_t*, int64_t, UINT* cp) {
        FakeProbes& t = *current_;
        ++t.probeCalls;
        if (SUCCEEDED(t.probeResult)) *cp = t.probeCodePage;
        return t.probeResult;
    }

    FoundationSeamsOverride seams_;
    FakeProbes* outer_;
    static inline FakeProbes* current_ = nullptr;
};

struct DecodeCase {
    const char* name;
    std::string bytes;
    uint32_t kind;            // after the load
    std::wstring text;        // compared over its length; empty means a null text
    int probeCalls;           // whether the system detection was asked
};

TEST(TextFile, DetectsAndDecodesByTheFirstMatchingRule) {
    const DecodeCase cases[] = {
        {"empty input", "", kTextNone, L"", 0},
        {"one byte", "A", kTextUtf8, L"A", 0},
        {"one zero byte", Bytes("\0", 1), kTextNone, L"", 0},
        {"only FF FE", "\xFF\xFE", kTextNone, L"", 0},
        {"FF FE and one byte", "\xFF\xFE" "A", kTextNone, L"", 0},
        {"UTF-16 with mark", Bytes("\xFF\xFEh\0i\0", 6), kTextUtf16Bom, L"hi", 0},
        {"UTF-16 with mark, odd tail", Bytes("\xFF\xFEh\0i", 5), kTextUtf16Bom, L"h", 0},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "caf\xC3\xA9", kTextUtf8Bom, L"caf\u00E9", 0},
        {"only the UTF-8 mark", "\xEF\xBB\xBF", kTextNone, L"", 0},
        {"UTF-8 without mark", "\xE2\x82\xAC 5", kTextUtf8, L"\u20AC 5", 0},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", kTextUtf8, L"\xD83D\xDE00", 0},
        // ASCII-only UTF-16 is well-formed UTF-8 with zero characters.
        {"ASCII UTF-16 without mark", Bytes("a\0b\0", 4), kTextUtf8, std::wstring(L"a\0b\0", 4), 0},
        // Not UTF-8, a zero byte before the last: UTF-16.
        {"UTF-16 without mark", Bytes("\xE9\0t\0", 4), kTextUtf16NoBom, L"\u00E9t", 0},
        // A cut sequence at the end goes on to the later tests.
        {"truncated UTF-8", "ab\xE2\x82", kTextFallbackCodePage, L"ab\u00E2\u201A", 1},
        {"overlong form", "\xC0\xAF", kTextFallbackCodePage, L"\u00C0\u00AF", 1},
        {"encoded surrogate", "\xED\xA0\x80", kTextFallbackCodePage, L"\u00ED\u00A0\u20AC", 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kTextFallbackCodePage, L"\u00F4\u0090\u20AC\u20AC", 1},
    };
    for (const DecodeCase& c : cases) {
        FakeProbes t;
        XTextFileOptions o;
        o.fallbackCodePage = 1252;
        ASSERT_TRUE(t.LoadMemory(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), o)) << c.name;
        EXPECT_EQ(t.Kind(), c.kind) << c.name;
        if (c.text.empty()) {
            EXPECT_EQ(t.Text(), nullptr) << c.name;
        } else {
            ASSERT_NE(t.Text(), nullptr) << c.name;
            EXPECT_EQ(TextOf(t, c.text.size() + 1), c.text + L'\0') << c.name;
        }
        EXPECT_EQ(t.probeCalls, c.probeCalls) << c.name;
    }
}

TEST(TextFile, SystemJudgementsDecideTheLastSteps) {
    const std::string latin = "caf\xE9 na\xEFve";  // no zero byte, not UTF-8
    XTextFileOptions o;
    o.fallbackCodePage = 437;

    FakeProbes unicode;  // IsTextUnicode answering "ASCII16"
    unicode.ascii16 = true;
    ASSERT_TRUE(unicode.LoadMemory("\x2D\x4E\x87\x65", 4, o));  // no zero byte, not UTF-8
    EXPECT_EQ(unicode.Kind(), kTextUtf16NoBom);
    EXPECT_STREQ(unicode.Text(), L"\u4E2D\u6587");
    EXPECT_EQ(unicode.probeCalls, 0);

    struct Case { HRESULT hr; UINT cp; uint32_t kind; const wchar_t* text; };
    const Case cases[] = {
        {S_OK, 1252, kTextWindows1252, L"caf\u00E9 na\u00EFve"},
        {S_OK, 932, kTextFallbackCodePage, L"caf\u0398 na\u2229ve"},   // anything but 1252: the fallback page
        {E_NOTIMPL, 0, kTextFallbackCodePage, L"caf\u0398 na\u2229ve"},  // what Wine answers
        {HRESULT_FROM_NT(STATUS_IN_PAGE_ERROR), 0, kTextUtf8, L"caf\uFFFD na\uFFFDve"},
    };
    for (const Case& c : cases) {
        FakeProbes t;
        t.probeResult = c.hr;
        t.probeCodePage = c.cp;
        ASSERT_TRUE(t.LoadMemory(latin.data(), static_cast<int64_t>(latin.size()), o)) << std::hex << c.hr;
        EXPECT_EQ(t.Kind(), c.kind) << std::hex << c.hr;
        EXPECT_STREQ(t.Text(), c.text) << std::hex << c.hr;
    }
}

TEST(TextFile, DoubleBytePreCheckTakesTheFallbackCodePage) {
    const std::string sjis = "\x82\xA0\x82\xA2" "ab";  // two kana and ASCII in code page 932
    XTextFileOptions o;
    o.fallbackCodePage = 932;
    o.dbcsPreCheck = 1;
    FakeProbes t;
    ASSERT_TRUE(t.LoadMemory(sjis.data(), static_cast<int64_t>(sjis.size()), o));
    EXPECT_EQ(t.Kind(), kTextFallbackCodePage);
    EXPECT_STREQ(t.Text(), L"\u3042\u3044ab");
    EXPECT_EQ(t.probeCalls, 0);

    // A byte above 0x7E that is no lead byte stops the walk: UTF-8 wins.
    ASSERT_TRUE(t.LoadMemory("\xC3\xA9", 2, o));
    EXPECT_EQ(t.Kind(), kTextUtf8);
    EXPECT_STREQ(t.Text(), L"\u00E9");
}

TEST(TextFile, PreCheckLeadBytesAreTheSystemsOnesReadOnce) {
    // The table answers as the system's per-byte question does, also for
    // code pages the system lacks (all false: such a walk never takes a
    // second byte).
    for (UINT cp : {932u, 936u, 949u, 950u, 1252u, 65001u, 12345u, 0u}) {
        bool lead[256];
        XTextFile::LeadBytes(cp, lead);
        for (int b = 0; b < 256; ++b) {
            ASSERT_EQ(lead[b], ::IsDBCSLeadByteEx(cp, static_cast<BYTE>(b)) != FALSE) << cp << " byte " << b;
        }
    }
    // A long text walked with a code page the system lacks: ASCII passes the
    // walk and the conversion refuses the code page.
    const std::string ascii(21000, 'a');
    XTextFileOptions o;
    o.fallbackCodePage = 12345;
    o.dbcsPreCheck = 1;
    FakeProbes t;
    EXPECT_FALSE(t.LoadMemory(ascii.data(), static_cast<int64_t>(ascii.size()), o));
    EXPECT_EQ(t.LastError().code, kErrCodePageConvert);
}

// The real system probes. On Wine, IsTextUnicode says no and MLang cannot
// detect code pages, so undecided text takes the fallback code page.
// The code-page detection is the real one, watched for what it answered.
class RealProbes : public XTextFile {
public:
    HRESULT lastProbe = S_FALSE;

    RealProbes() : outer_(current_) {
        current_ = this;
        seams_->detectInputCodepage = DetectCodePage;
    }
    ~RealProbes() { current_ = outer_; }
    bool Ascii16(const std::string& s) {
        return XTextFileTestPeer::ProbeAscii16(*this, reinterpret_cast<const uint8_t*>(s.data()),
                                               static_cast<int64_t>(s.size()));
    }

private:
    static HRESULT DetectCodePage(IMultiLanguage2** mlang, const uint8_t* b, int64_t n, UINT* cp) {
        return current_->lastProbe = DetectInputCodepageWithMLang(mlang, b, n, cp);
    }

    FoundationSeamsOverride seams_;
    RealProbes* outer_;
    static inline RealProbes* current_ = nullptr;
};

TEST(TextFile, RealDetectionFallsBackWhereTheSystemCannotTell) {
    XComInit com;
    const std::string latin = "caf\xE9 na\xEFve";
    XTextFileOptions o;
    o.fallbackCodePage = 1252;
    RealProbes t;
    ASSERT_TRUE(t.LoadMemory(latin.data(), static_cast<int64_t>(latin.size()), o));
    EXPECT_STREQ(t.Text(), L"caf\u00E9 na\u00EFve");
    if (FAILED(t.lastProbe)) EXPECT_EQ(t.Kind(), kTextFallbackCodePage);
    else EXPECT_TRUE(t.Kind() == kTextWindows1252 || t.Kind() == kTextFallbackCodePage);
    if (RunningOnWine()) {
        EXPECT_EQ(t.lastProbe, E_NOTIMPL);
        EXPECT_FALSE(t.Ascii16(std::string("a\0b\0c\0d\0", 8)));
        // BOM-less UTF-16 still decodes through the zero-byte rule.
        ASSERT_TRUE(t.LoadMemory("\xE9\0t\0", 4, o));
        EXPECT_EQ(t.Kind(), kTextUtf16NoBom);
    }
}

TEST(TextFile, WithoutComTheDetectionFallsBack) {
    HRESULT probe = S_OK;
    uint32_t kind = 0;
    std::thread([&] {  // a fresh thread: COM not initialised
        RealProbes t;
        XTextFileOptions o;
        o.fallbackCodePage = 1252;
        t.LoadMemory("caf\xE9", 4, o);
        probe = t.lastProbe;
        kind = t.Kind();
    }).join();
    EXPECT_TRUE(FAILED(probe));
    EXPECT_EQ(kind, kTextFallbackCodePage);
}

TEST(TextFile, LoadFileReadsTheWholeFile) {
    nftest::TempDir dir;
    const std::wstring path = dir.file(L"t.txt");
    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("\xEF\xBB\xBF" "line 1\r\n\xEC\x95\x88")));
    XTextFile t;
    ASSERT_TRUE(t.LoadFile(path.c_str()));
    EXPECT_EQ(t.Kind(), kTextUtf8Bom);
    EXPECT_STREQ(t.Text(), L"line 1\r\n\uC548");

    ASSERT_TRUE(nftest::WriteFileBytes(dir.file(L"empty.txt"), std::string()));
    ASSERT_TRUE(t.LoadFile(dir.file(L"empty.txt").c_str()));
    EXPECT_EQ(t.Text(), nullptr);
    EXPECT_EQ(t.Kind(), kTextNone);
    EXPECT_FALSE(t.LastError().failed());

    ASSERT_TRUE(nftest::WriteFileBytes(path, std::string("A")));
    ASSERT_TRUE(t.LoadFile(path.c_str()));
    EXPECT_STREQ(t.Text(), L"A");
    EXPECT_FALSE(t.LoadFile(dir.file(L"missing.txt").c_str()));
    EXPECT_EQ(t.LastError(), XErrorPair(kErrTextOpen, 0));
    EXPECT_EQ(t.Text(), nullptr);  // no text of an earlier load is left
}

TEST(TextFile, ConversionFailureKeepsTheSystemError) {
    XTextFile t;
    EXPECT_FALSE(t.ConvertCodePage("abc", 3, 12345));  // no such code page
    EXPECT_EQ(t.LastError().code, kErrCodePageConvert);
    EXPECT_EQ(t.LastError().sysError, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(t.ConvertCodePage("abc", 0, 1252));
    EXPECT_EQ(t.Text(), nullptr);
}

}  // namespace
