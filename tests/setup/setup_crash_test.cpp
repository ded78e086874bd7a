// Crash reports from real crashes of the probe process (an access violation,
// abort(), an invalid argument to the run-time library) and the error report,
// both against a local recording server.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "foundation/XHttp.h"
#include "setup/CrashReport.h"
#include "setup/SetupEndpoints.h"
#include "setup/SetupSeams.h"
#include "tests/setup/SetupRecorder.h"
#include "tests/setup/SetupProcessUtil.h"

using setuptest::Recorder;

namespace {

// Fixture for tests that run the probe as a child process; they share the process-wide recorder,
// whose local server keeps each raw HTTP request it receives.
class SetupCrashTest : public testing::Test {
protected:
    // Stops the test when the recording server did not start, then drains records left by earlier
    // tests so that each test sees only its own requests.
    void SetUp() override {
        ASSERT_TRUE(Recorder::Get().server->ok()) << Recorder::Get().server->error();
        Recorder::Get().Take();
    }
    // Runs a crash of the probe, answers the question and returns the exit code.
    int Crash(const wchar_t* kind, int answer) {
        // The probe gets the recorder's base address through NF_SETUP_TEST_SERVER, so its report
        // goes to the local server and not to the shipped endpoint.
        setuptest::ProbeProcess probe(std::wstring(L"crash ") + kind, {{L"NF_SETUP_TEST_SERVER", Recorder::Get().Base()}});
        EXPECT_TRUE(probe.ok());
        HWND box = probe.FindBox(CrashReport::kCaption, 20000);
        EXPECT_NE(box, nullptr) << "no question for " << testing::PrintToString(std::wstring(kind));
        // -2 comes back when no question appeared within 20 s; no test expects that value, so the
        // caller's exit-code check fails as well.
        if (!box) return -2;
        wchar_t text[512] = {};
        ::GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message box's static text
        // An empty read skips the text check rather than failing it.
        if (text[0]) EXPECT_STREQ(text, CrashReport::kQuestion);
        setuptest::ProbeProcess::Answer(box, answer);
        // Writing the dump and posting it takes 15-25 s on a loaded machine.
        return probe.Wait(90000);
    }
};

// Both the header check and ParseForm search for this boundary verbatim, so it must match the one
// the uploader writes.
const std::string kBoundary = "--==XHTTP_BOUNDARY_2848588jklJKL";

// The parts of a multipart body: name -> (file name, data).
struct Part {
    std::string name, fileName, data;
};
// Splits a multipart/form-data body into its parts, in order. wellFormed is set when the body
// starts with the opening delimiter and ends exactly with the closing "--boundary--", with nothing
// after it.
std::vector<Part> ParseForm(const std::string& body, bool* wellFormed) {
    std::vector<Part> parts;
    const std::string open = "--" + kBoundary + "\r\n";
    *wellFormed = body.compare(0, open.size(), open) == 0 && body.size() >= kBoundary.size() + 4 &&
                  body.compare(body.size() - kBoundary.size() - 4, std::string::npos, "--" + kBoundary + "--") == 0;
    size_t at = 0;
    // A part's header starts after "--boundary\r\n", and its data ends at the next
    // "\r\n--boundary". Moving at to that spot lets the next find land on the following opening
    // delimiter. The closing delimiter is followed by "--" rather than CRLF, so it ends the loop.
    // Example: "--B\r\nContent-Disposition: form-data; name=\"v\"\r\n\r\n42\r\n--B--" gives one
    // part named v with data "42".
    while ((at = body.find(open, at)) != std::string::npos) {
        at += open.size();
        const size_t headEnd = body.find("\r\n\r\n", at);
        const size_t next = body.find("\r\n--" + kBoundary, headEnd);
        // A part with no header end or no following delimiter is dropped, and parsing stops there.
        if (headEnd == std::string::npos || next == std::string::npos) break;
        const std::string head = body.substr(at, headEnd - at);
        Part p;
        // Returns the quoted value after key=" in this part's header, or an empty string when the
        // key is absent. The leading "; " keeps "; name" from matching inside "; filename".
        auto quoted = [&](const std::string& key) {
            const size_t k = head.find(key + "=\"");
            if (k == std::string::npos) return std::string();
            const size_t s = k + key.size() + 2;
            return head.substr(s, head.find('"', s) - s);
        };
        p.name = quoted("; name");
        p.fileName = quoted("; filename");
        p.data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(p);
        at = next;
    }
    return parts;
}

// The exception code in a minidump's exception stream (type 6), 0 when it
// has none.
uint32_t DumpExceptionCode(const std::string& dump) {
    // Input shorter than the 32-byte header, or without the MDMP signature, counts as having no
    // exception.
    if (dump.size() < 32 || dump.compare(0, 4, "MDMP") != 0) return 0;
    auto u32 = [&](size_t o) { uint32_t v = 0; memcpy(&v, dump.data() + o, 4); return v; };
    // In the minidump header, the stream count sits at offset 8 and the directory's offset at 12.
    // Each directory entry takes 12 bytes: type, size, then the stream's offset at +8.
    const uint32_t count = u32(8), dir = u32(12);
    // The loop stops at the first entry that would reach past the end of the dump. For example,
    // with dir 32, entry 1 needs bytes 44 to 56.
    for (uint32_t i = 0; i < count && dir + i * 12 + 12 <= dump.size(); ++i) {
        if (u32(dir + i * 12) != 6) continue;
        const uint32_t at = u32(dir + i * 12 + 8);  // thread id, alignment, then the record's code
        return at + 12 <= dump.size() ? u32(at + 8) : 0;
    }
    return 0;
}
bool HasExceptionStream(const std::string& dump) { return DumpExceptionCode(dump) != 0; }

TEST_F(SetupCrashTest, NoEndsWithExitCodeOneAndSendsNothing) {
    EXPECT_EQ(Crash(L"av", IDNO), 1);
    ::Sleep(300);
    EXPECT_TRUE(Recorder::Get().Take().empty());
}

TEST_F(SetupCrashTest, YesPostsTheDumpAsAMultipartForm) {
    ASSERT_EQ(Crash(L"av", IDYES), 1);
    const auto records = Recorder::Get().Take();
    ASSERT_EQ(records.size(), 1u);
    const std::string& r = records[0];
    // The dump goes up as an HTTP/1.0 POST, and its Content-Length must equal the body length
    // counted after the blank line.
    EXPECT_EQ(r.substr(0, r.find("\r\n")), "POST /dump/upload.php HTTP/1.0");
    const size_t split = r.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    const std::string headers = r.substr(0, split), body = r.substr(split + 4);
    EXPECT_NE(headers.find("Content-Type: multipart/form-data; boundary=" + kBoundary), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Length: " + std::to_string(body.size())), std::string::npos) << headers;
    bool wellFormed = false;
    const auto parts = ParseForm(body, &wellFormed);
    EXPECT_TRUE(wellFormed) << body.size() << " bytes, ending " << testing::PrintToString(body.substr(body.size() > 80 ? body.size() - 80 : 0));
    // Four text fields come first in a fixed order, with the dump file as the fifth part.
    ASSERT_EQ(parts.size(), 5u);
    const std::wstring wideDate = GetBuildDateText();
    // Narrowing each wide character is enough because the build date text must be eight ASCII
    // characters. Both the version and buildDate fields carry it.
    const std::string date(wideDate.begin(), wideDate.end());
    ASSERT_EQ(date.size(), 8u);
    const std::pair<const char*, std::string> fields[] = {{"name", "skerl"}, {"version", date}, {"buildDate", date}, {"param", "crash"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parts[i].name, fields[i].first);
        EXPECT_EQ(parts[i].data, fields[i].second);
        EXPECT_EQ(parts[i].fileName, "");
    }
    EXPECT_EQ(parts[4].name, "user_file");
    EXPECT_EQ(parts[4].fileName, "dump.dmp");
    EXPECT_TRUE(HasExceptionStream(parts[4].data)) << "an access violation's dump carries its exception";
}

TEST_F(SetupCrashTest, TheShortcutGuardTakesAnAccessViolationAndPassesOtherExceptionsOn) {
    // The probe's first shortcut faults with an access violation, which the
    // guard takes; its second runs into an invalid instruction, which goes on
    // to the crash report (an exit code of 3 or 4 would mean it was swallowed).
    ASSERT_EQ(Crash(L"link", IDYES), 1);
    const auto records = Recorder::Get().Take();
    ASSERT_EQ(records.size(), 1u);
    bool wellFormed = false;
    const auto parts = ParseForm(records[0].substr(records[0].find("\r\n\r\n") + 4), &wellFormed);
    ASSERT_EQ(parts.size(), 5u);
    // The dump's exception code shows which fault reached the report: the illegal instruction, not
    // the access violation the guard took.
    EXPECT_EQ(DumpExceptionCode(parts[4].data), static_cast<uint32_t>(EXCEPTION_ILLEGAL_INSTRUCTION));
}

TEST_F(SetupCrashTest, AbortAndInvalidArgumentsAskTheSameQuestion) {
    // Both kinds run one after the other, each draining its own record before the next probe
    // starts.
    for (const wchar_t* kind : {L"abort", L"crt"}) {
        ASSERT_EQ(Crash(kind, IDYES), 1) << testing::PrintToString(std::wstring(kind));
        const auto records = Recorder::Get().Take();
        ASSERT_EQ(records.size(), 1u);
        bool wellFormed = false;
        const auto parts = ParseForm(records[0].substr(records[0].find("\r\n\r\n") + 4), &wellFormed);
        ASSERT_EQ(parts.size(), 5u);
        // The dump still has the minidump signature, but without exception pointers the writer has
        // no exception stream to add.
        EXPECT_EQ(parts[4].data.compare(0, 4, "MDMP"), 0);
        EXPECT_FALSE(HasExceptionStream(parts[4].data)) << "no exception record without exception pointers";
    }
}

TEST(SetupErrorReport, LogCarriesMemoryPathAndSize) {
    SetupSeamsOverride seams;
    // The seam replaces the system memory query. 8192 MiB total and 4096 MiB free come out as
    // "(mem:4096/8192)", so the log gives free before total, in MiB.
    seams->memoryStatus = [](LPMEMORYSTATUSEX m) WINAPI -> BOOL {
        m->ullTotalPhys = 8192ull << 20;
        m->ullAvailPhys = 4096ull << 20;
        return TRUE;
    };
    seams->fileSize = [](const std::wstring&) -> int64_t { return 1000; };
    EXPECT_EQ(BuildErrorReportLog(L"Ketterlin.exe; bad skin"),
              L"Ketterlin.exe; bad skin(mem:4096/8192)(" + ModulePath() + L", size:1000bytes)");
    // With the real size function, the log must hold the size of this test program; only the low
    // 32 bits of that size are compared.
    seams->fileSize = CrashReport::FileSize;  // the real size of this test program
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(ModulePath().c_str(), GetFileExInfoStandard, &data));
    EXPECT_NE(BuildErrorReportLog(L"x").find(L", size:" + std::to_wstring(data.nFileSizeLow) + L"bytes)"), std::wstring::npos);
}

TEST(SetupErrorReport, QueryValuesArePercentEncoded) {
    struct {
        const wchar_t* value;
        const char* encoded;
    } cases[] = {
        {L"plain-Text_1.2~", "plain-Text_1.2~"},
        {L"a&b=c#d+e f", "a%26b%3Dc%23d%2Be%20f"},
        {L"C:\\Program Files\\x?.exe;%", "C%3A%5CProgram%20Files%5Cx%3F.exe%3B%25"},
        {L"\u00e9\u4e2d", "%C3%A9%E4%B8%AD"},
    };
    // Letters, digits, '-', '_', '.' and '~' pass unchanged. Every other character becomes %XX
    // with uppercase hex, and non-ASCII text is encoded as its UTF-8 bytes, for example é as
    // %C3%A9.
    for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.value), c.encoded);
}

TEST(SetupErrorReport, TheGetReachesTheLogServerWithEncodedValues) {
    ASSERT_TRUE(Recorder::Get().server->ok());
    Recorder::Get().Take();
    ::SetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", Recorder::Get().Base().c_str());
    {
        SetupSeamsOverride seams;
        seams->fileSize = [](const std::wstring&) -> int64_t { return 1000; };
        EXPECT_EQ(SendErrorReport(L"skerl", L"20201027", L"Ketterlin.exe; Error & #2 + a=b"), 1);
    }
    ::SetEnvironmentVariableW(L"NF_SETUP_TEST_SERVER", nullptr);
    const auto records = Recorder::Get().Take();
    ASSERT_EQ(records.size(), 1u);
    const std::string line = records[0].substr(0, records[0].find("\r\n"));
    const std::wstring wideDate = GetBuildDateText();
    const std::string date(wideDate.begin(), wideDate.end());
    // The query order is name, buildDate, version, log, even though version is the second
    // argument. Both the log's own punctuation and the appended "(mem:" are encoded, for example
    // ';' as %3B and '(' as %28.
    const std::string prefix = "GET /error/app.php?name=skerl&buildDate=" + date +
                               "&version=20201027&log=Ketterlin.exe%3B%20Error%20%26%20%232%20%2B%20a%3Db%28mem%3A";
    EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    // The seam's size of 1000 arrives in the encoded tail ", size:1000bytes)".
    EXPECT_NE(line.find("%2C%20size%3A1000bytes%29 HTTP/1.0"), std::string::npos) << line;
    EXPECT_NE(records[0].find("User-Agent: XHttp"), std::string::npos);
    // The shipped endpoint is under ".invalid" whenever no redirect is set.
    EXPECT_EQ(ServiceUrl(SetupService::LogServer, L"/x").find(L".invalid/x"), ServiceUrl(SetupService::LogServer, L"/x").size() - 10);
}

}  // namespace
