// The package scripts' built-ins as units: the dispatch table, the installer
// built-ins over a recording host, and the system built-ins against the real
// registry, files, processes and windows of the test prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/XHttpMessages.h"
#include "foundation/XOwners.h"
#include "foundation/XWinVersion.h"
#include "script/XScriptValue.h"
#include "setup/CCommandLine.h"
#include "setup/CSetupData.h"
#include "setup/SetupBuiltins.h"
#include "setup/SetupCommandIds.h"
#include "setup/SetupMessageLoop.h"
#include "setup/SetupPath.h"
#include "setup/SetupRegistry.h"
#include "setup/SetupSeams.h"
#include "tests/foundation/HttpTestServer.h"
#include "tests/setup/CSetupDataTestPeer.h"
#include "tests/setup/FaultingShellLink.h"
#include "tests/skin/SkinZipWriter.h"
#include "tests/support/TestSupport.h"

namespace {

// Tests the setup scripts' built-ins by calling CSetupBuiltins::Call with a key such as "Name@sig"
// and script values, then checking the handled flag, the result and what the host recorded.
// FakeHost stands in for the setup window: it records message boxes, folder choices, exit requests
// and scripts, posts commands to a hidden popup, and serves a data zip made in memory. Most groups
// run against the real registry, files, processes and windows of the test prefix. Seam overrides
// swap in the clock, the Windows version and the shell link object. The version check test pumps
// messages so that HostProc collects download completions, then passes them to OnHttpComplete.
std::wstring StubPath() { return ModuleFolder() + L"setup_stub.exe"; }

// The download completions the host window received, in order.
std::vector<std::pair<WPARAM, LPARAM>> g_httpCompletions;

// Keeps each WM_XHTTP_COMPLETE's wParam and lParam in arrival order and passes everything else to
// the default procedure; the version test reads them as request id and outcome, feeds them to the
// table and clears the list.
LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_XHTTP_COMPLETE) {
        g_httpCompletions.emplace_back(wp, lp);
        return 0;
    }
    return ::DefWindowProcW(w, m, wp, lp);
}

// What the built-ins need of the window, recorded.
class FakeHost : public ISetupBuiltinHost {
public:
    // The seams are installed before anything else. A later fixture's RegisterClassW fails because
    // the class already exists, but the window is still created from the first registration.
    FakeHost() {
        // The message box is recorded as "caption|text|style" and answered with boxAnswer. With no
        // title set, the text "call SetName() first" and style 0 give "|call SetName() first|0".
        seams_->messageBox = [this](HWND, const wchar_t* text, const wchar_t* caption, UINT style) {
            boxes.push_back(std::wstring(caption) + L"|" + text + L"|" + std::to_wstring(style));
            return boxAnswer;
        };
        // Only the initial folder is kept; returning an empty browseAnswer is how the tests model
        // a cancelled dialog.
        seams_->browseFolder = [this](HWND, const std::wstring& initial, const std::wstring&) {
            browsedFrom = initial;
            return browseAnswer;
        };
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = L"NfBuiltinHost";
        ::RegisterClassW(&wc);
        // A hidden popup that never shows; built-ins post WM_COMMAND to it, and TakeCommands
        // drains them from this thread's queue.
        window_ = ::CreateWindowExW(0, L"NfBuiltinHost", L"builtin host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
        // Defaults: no arguments, and a local version of 0, so CheckVersionAsync makes no request
        // until a test sets another ini.
        SetCommandLine(L"");
        SetLocalVersionIni("[Version]\r\nNo=0\r\n");
    }
    ~FakeHost() override { ::DestroyWindow(window_); }

    void SetCommandLine(const std::wstring& text) {
        // A fresh object first, so arguments of an earlier call cannot remain; the second Init
        // argument is the program path that GetCommandLine@i 0 returns.
        line_ = CCommandLine();
        line_.Init(text, L"C:\\Downloads\\Nimbrafocus_Setup.exe");
    }

    HWND Hwnd() override { return window_; }
    CSetupData& Data() override { return data_; }
    const CCommandLine& CommandLine() const override { return line_; }
    XXSkin* Skin() override { return nullptr; }
    bool IsVisible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    // -1000 marks an exit without a code, so DoExit@v and DoExit@i 5 can be told apart.
    void RequestExit(bool withCode, int code) override { exits.push_back(withCode ? code : -1000); }
    void RunScript(const std::wstring& text) override { scripts.push_back(text); }
    // The package's data zip: bin\\VersionNo.ini with this text.
    void SetLocalVersionIni(const std::string& text) {
        // The reader is closed before package_ is replaced, because it reads the old bytes in
        // place; reopening afterwards points it at the new buffer.
        XZipReader& zip = CSetupDataTestPeer(data_).zip();
        zip.Close();
        package_ = skintest::BuildZip({{"bin/VersionNo.ini", text}}).bytes;
        zip.OpenMemory(package_.data(), package_.size());
    }

    // Commands posted to the window since the last call.
    std::vector<WPARAM> TakeCommands() {
        // Filtering by window and by WM_COMMAND takes only posted commands for this host; each
        // wParam is a command id such as ID_SETUP_START_INSTALL.
        std::vector<WPARAM> ids;
        MSG msg;
        while (::PeekMessageW(&msg, window_, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(msg.wParam);
        return ids;
    }

    // While false, MessageBox and CloseApp with a question show nothing.
    bool visible = true;
    int boxAnswer = IDOK;
    std::wstring browseAnswer, browsedFrom;
    std::vector<std::wstring> boxes, scripts;
    std::vector<int> exits;

private:
    HWND window_ = nullptr;
    // Declared before data_, so the zip inside data_ is destroyed while these bytes still exist.
    std::string package_;  // the data zip's bytes, read in place
    CSetupData data_;
    CCommandLine line_;
    // Destroyed first, as the last member, which puts the seams back before the rest of the host
    // goes.
    SetupSeamsOverride seams_;  // the message boxes and the folder dialog are recorded
};

// One script call: arguments given as texts or ints in call order.
struct Arg {
    // Implicit constructors let a braced list mix texts and ints, such as {L"Go on?", MB_YESNO};
    // an int leaves isText false.
    Arg(const wchar_t* t) : text(t), isText(true) {}
    Arg(int v) : number(v) {}
    std::wstring text;
    int number = 0;
    bool isText = false;
};

struct Outcome {
    int handled = 0;
    // Every Outcome starts with its own empty value, so the result of an unhandled call can still
    // be read.
    std::unique_ptr<XScriptValue> result = std::make_unique<XScriptValue>();
    std::wstring Text() const { return result->ToString(); }
    int Int() const { return result->Int(); }
};

// Each XScriptValue gets its own heap object, so the raw pointers stay valid while the owning
// vector grows; the arguments reach Call in the order given, and with no arguments the count is 0.
Outcome CallBuiltin(CSetupBuiltins& table, const wchar_t* key, std::vector<Arg> args = {}) {
    std::vector<std::unique_ptr<XScriptValue>> values;
    std::vector<XScriptValue*> pointers;
    for (const Arg& a : args) {
        values.push_back(std::make_unique<XScriptValue>());
        if (a.isText) values.back()->SetString(a.text);
        else values.back()->SetInt(a.number);
        pointers.push_back(values.back().get());
    }
    Outcome out;
    // Nonzero only when the key matched a registered built-in.
    out.handled = table.Call(key, pointers.data(), static_cast<int>(pointers.size()), out.result.get());
    return out;
}

class SetupBuiltinsTest : public testing::Test {
protected:
    Outcome Call(const wchar_t* key, std::vector<Arg> args = {}) { return CallBuiltin(table_, key, std::move(args)); }
    FakeHost host_;
    // Declared after host_, so the host exists when the table takes it by reference.
    CSetupBuiltins table_{host_};
};

// ---------------------------------------------------------------- dispatch

TEST_F(SetupBuiltinsTest, TheFirstCallFillsTheTableAndKeysMatchExactly) {
    // The table is filled on the first Call, even a call that matches nothing.
    EXPECT_FALSE(table_.Registered());
    EXPECT_EQ(Call(L"NoSuchFunction@v").handled, 0);
    EXPECT_TRUE(table_.Registered());
    host_.Data().config().app_version = L"5.04";
    EXPECT_NE(Call(L"GetAppVersion@v").handled, 0);
    // Keys match the name and the signature after '@' exactly: case, a missing signature or an
    // extra letter each miss.
    for (const wchar_t* other : {L"getappversion@v", L"GetAppVersion@i", L"GetAppVersion", L"GetAppVersion@vv"})
        EXPECT_EQ(Call(other).handled, 0) << other;
    EXPECT_EQ(Call(L"GetAppVersion@v").Text(), L"5.04");
}

TEST_F(SetupBuiltinsTest, StartInstallNeedsANameAndAValidFolder) {
    // Without a name, the call is not handled and a caption-less box names the missing step.
    EXPECT_EQ(Call(L"StartInstall@v").handled, 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0], L"|call SetName() first|0");
    Call(L"SetName@s", {L"Nimbrafocus"});
    EXPECT_EQ(Call(L"StartInstall@v").handled, 0);
    EXPECT_EQ(host_.boxes.back(), L"|call SetInstallPath() first|0");

    // A drive root is refused as an install folder (0); StartInstall is then handled but returns 0
    // and posts no command.
    EXPECT_EQ(Call(L"SetInstallPath@s", {L"C:\\"}).Int(), 0);
    Outcome refused = Call(L"StartInstall@v");
    EXPECT_NE(refused.handled, 0);
    EXPECT_EQ(refused.Int(), 0);
    EXPECT_TRUE(host_.TakeCommands().empty());

    EXPECT_EQ(Call(L"SetInstallPath@s", {L"C:\\Apps"}).Int(), 1);
    EXPECT_EQ(Call(L"StartInstall@v").Int(), 1);
    EXPECT_EQ(host_.TakeCommands(), std::vector<WPARAM>{ID_SETUP_START_INSTALL});
    // The stored path gains a trailing backslash.
    EXPECT_EQ(Call(L"GetInstallPath@v").Text(), L"C:\\Apps\\");
}

TEST_F(SetupBuiltinsTest, MessageBoxesOnlyWhileVisible) {
    host_.Data().config().title = L"Nimbrafocus Setup";
    host_.boxAnswer = IDNO;
    // MB_YESNO is style 4, and the recorded box's answer is returned as it stands.
    EXPECT_EQ(Call(L"MessageBox@si", {L"Go on?", MB_YESNO}).Int(), IDNO);
    // An int text is shown as its decimal digits.
    Call(L"MessageBox@i", {42});
    EXPECT_EQ(host_.boxes, (std::vector<std::wstring>{L"Nimbrafocus Setup|Go on?|4", L"Nimbrafocus Setup|42|0"}));
    Call(L"ShowMainWindow@i", {0});
    // While hidden, no box is shown and 1 comes back.
    EXPECT_EQ(Call(L"MessageBox@si", {L"Go on?", MB_YESNO}).Int(), 1);
    Call(L"MessageBox@s", {L"hidden"});
    EXPECT_EQ(host_.boxes.size(), 2u);
}

TEST_F(SetupBuiltinsTest, ExitAndLanguageRequests) {
    Call(L"DoExit@v");
    Call(L"DoExit@i", {5});
    EXPECT_EQ(host_.exits, (std::vector<int>{-1000, 5}));
    // A title that matches no file still reloads.
    Call(L"SetLanguage@s", {L"Klingon"});
    EXPECT_EQ(host_.TakeCommands(), std::vector<WPARAM>{ID_SETUP_APPLY_LANGUAGE});
}

// ---------------------------------------------------------------- helpers

TEST_F(SetupBuiltinsTest, TextAndCommandLineHelpers) {
    // A second override inside the host's; the fixed date gives 2025*10000 + 3*100 + 5 = 20250305.
    SetupSeamsOverride seams;
    seams->localTime = [] {
        SYSTEMTIME t{};
        t.wYear = 2025;
        t.wMonth = 3;
        t.wDay = 5;
        return t;
    };
    // GetParam counts only non-switch arguments with quotes removed, so 0 is "first" and 1 is
    // "second one". GetCommandLine counts everything from the program path at 0, so 1 is "/S". The
    // silent and auto tests follow the /S and /auto switches.
    host_.SetCommandLine(L"/S first \"second one\" /auto");
    struct Case {
        const wchar_t* key;
        std::vector<Arg> args;
        const wchar_t* text;  // null: an int result
        int number;
    } cases[] = {
        {L"GetYYYYMMDD@v", {}, nullptr, 20250305},
        {L"Int2HexStr@i", {255}, L"0x000000ff", 0},
        {L"Int2HexStr@i", {-1}, L"0xffffffff", 0},
        {L"RemoveEndBS@s", {L"C:\\Apps\\\\"}, L"C:\\Apps\\", 0},
        {L"RemoveEndBS@s", {L"C:/Apps/"}, L"C:/Apps", 0},
        {L"RemoveEndBS@s", {L"C:\\Apps"}, L"C:\\Apps", 0},
        {L"HasString@ss", {L"Nimbrafocus", L"focus"}, nullptr, 1},
        {L"HasString@ss", {L"Nimbrafocus", L"Focus"}, nullptr, 0},
        {L"IsValidEmail@s", {L"someone@example.org"}, nullptr, 1},
        {L"IsValidEmail@s", {L"  @example.org"}, nullptr, 0},
        {L"GetParam@i", {0}, L"first", 0},
        {L"GetParam@i", {1}, L"second one", 0},
        {L"GetParam@i", {2}, L"", 0},
        {L"GetCommandLine@i", {0}, L"C:\\Downloads\\Nimbrafocus_Setup.exe", 0},
        {L"GetCommandLine@i", {1}, L"/S", 0},
        {L"GetCommandLine@i", {9}, L"", 0},
        {L"GetCommandLine@i", {-1}, L"", 0},
        {L"IsCommandLineSilent@v", {}, nullptr, 1},
        {L"IsCommandLineAuto@v", {}, nullptr, 1},
        {L"SetupFileNameHasString@s", {L"NIMBRAFOCUS_setup"}, nullptr, 1},
        {L"SetupFileNameHasString@s", {L"beta"}, nullptr, 0},
    };
    // Int2HexStr prints eight lower-case digits, so -1 becomes 0xffffffff. RemoveEndBS drops one
    // trailing separator of either kind. HasString is case-sensitive, while the setup file name
    // test is not.
    for (const Case& c : cases) {
        const Outcome out = Call(c.key, c.args);
        EXPECT_NE(out.handled, 0) << c.key;
        if (c.text) EXPECT_EQ(out.Text(), c.text) << c.key;
        else EXPECT_EQ(out.Int(), c.number) << c.key;
    }
}

TEST_F(SetupBuiltinsTest, SelectedFoldersGetTheProductName) {
    // Needed for the product name appended below.
    Call(L"SetName@s", {L"Nimbrafocus"});
    struct Case {
        const wchar_t* chosen;
        const wchar_t* result;
    } cases[] = {
        {L"D:\\", L"D:\\Nimbrafocus"},
        {L"D:\\Tools", L"D:\\Tools\\Nimbrafocus"},
        {L"D:\\Tools\\", L"D:\\Tools\\Nimbrafocus"},
        {L"D:\\Apps\\MyNIMBRAFOCUS 2", L"D:\\Apps\\MyNIMBRAFOCUS 2"},
        {L"", L""},  // cancelled
    };
    for (const Case& c : cases) {
        host_.browseAnswer = c.chosen;
        EXPECT_EQ(Call(L"DoSelectFolder@ss", {L"", L"Pick"}).Text(), c.result) << c.chosen;
    }
    // A missing initial folder starts from its existing parent.
    nftest::TempDir dir;
    // The initial folder does not exist, so the dialog starts from its existing parent with a
    // trailing backslash.
    Call(L"DoSelectFolder@ss", {(dir.path() + L"\\not-yet\\").c_str(), L"Pick"});
    EXPECT_EQ(host_.browsedFrom, dir.path() + L"\\");
}

TEST_F(SetupBuiltinsTest, PackingDateFormatsAndRefusesBadFormats) {
    // Unix seconds for noon UTC, so the year and month do not depend on the time zone.
    CSetupDataTestPeer(host_.Data()).payload().pack_time = 1741176000;  // 5 March 2025, noon UTC
    EXPECT_EQ(Call(L"GetPackingDate@s", {L"%Y-%m"}).Text(), L"2025-03");
    // Only the prefix is checked: how %#d renders the day may differ by run-time library.
    EXPECT_EQ(Call(L"GetPackingDate@s", {L"built %#d %%"}).Text().substr(0, 6), L"built ");
    // Unknown conversions, a lone or trailing '%' and an empty format all give an empty text.
    for (const wchar_t* bad : {L"%Q", L"%", L"%Y%", L"%E", L""})
        EXPECT_EQ(Call(L"GetPackingDate@s", {bad}).Text(), L"") << bad;
}

TEST_F(SetupBuiltinsTest, VersionCheckAnswersOnlyTheNewestRequest) {
    // Static, so one server process serves every run of this test; value= in the query is the
    // version it answers.
    static nftest::HttpTestServer server(L"version_server.py");
    ASSERT_NE(server.port(), 0);
    const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(server.port()) + L"/version.ini?value=";
    auto check = [&](const std::wstring& url) {
        Call(L"CheckVersionAsync@ssssss", {L"bin/VersionNo.ini", L"Version", L"No", url.c_str(), L"Version", L"No"});
    };
    // A local value of 0 makes no request.
    check(base + L"700");
    // A local value of 0 starts no request.
    EXPECT_EQ(table_.PendingVersionRequest(), 0u);

    host_.SetLocalVersionIni("[Version]\r\nNo=500\r\n");
    check(base + L"600&ms=600");
    const uint32_t first = table_.PendingVersionRequest();
    // A second check replaces the pending request id, which makes the first answer stale.
    check(base + L"700");
    EXPECT_NE(table_.PendingVersionRequest(), first);
    int completed = 0;
    // Pumps for up to 15 s so HostProc receives completions, hands each to OnHttpComplete and
    // counts those the table claims, until `expected` are counted.
    auto answer = [&](size_t expected) {
        nftest::PumpMessagesUntil(15000, [&] {
            for (const auto& [id, ok] : g_httpCompletions)
                if (table_.OnHttpComplete(id, ok)) ++completed;
            g_httpCompletions.clear();
            return completed == static_cast<int>(expected);
        });
    };
    // Drops completions left from earlier tests before counting.
    g_httpCompletions.clear();
    answer(2);
    // Both answers are claimed, but only the newest one's script runs, with the server value first
    // and the local value second.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(host_.scripts, std::vector<std::wstring>{L"OnCheckVersion(700, 500);"});

    // A server value of 0 runs nothing.
    host_.scripts.clear();
    // A server answer of 0 is claimed but runs no script.
    check(base + L"0");
    completed = 0;
    answer(1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(host_.scripts.empty());
}

// Rich edit 2.0 must be loaded before its class can be created.
TEST(SetupBuiltinsRtf, RtfBytesReachTheRichEdit) {
    ASSERT_TRUE(LoadRichEditLibrary());
    const HWND edit = ::CreateWindowExW(0, L"RichEdit20W", L"", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    const std::string rtf = "{\\rtf1\\ansi Licence {\\b terms}\\par}";
    EXPECT_TRUE(StreamRtfToWindow(edit, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()));
    wchar_t text[64] = {};
    ::GetWindowTextW(edit, text, 64);
    // The bold group's text is read back without formatting, after the plain word.
    EXPECT_EQ(std::wstring(text).substr(0, 13), L"Licence terms");
    ::DestroyWindow(edit);
}

// ---------------------------------------------------------------- registry

class SetupBuiltinsRegistryTest : public SetupBuiltinsTest {
protected:
    void TearDown() override {
        // Tests write the same key in both views and both roots, so each of the four places is
        // removed.
        for (REGSAM view : {kRegView32, kRegView64}) {
            RegDeleteKeyRecursive(HKEY_CURRENT_USER, L"Software\\NfBuiltinTest", view);
            RegDeleteKeyRecursive(HKEY_LOCAL_MACHINE, L"Software\\NfBuiltinTest", view);
        }
    }
};

TEST_F(SetupBuiltinsRegistryTest, ViewsRootsAndDeletes) {
    EXPECT_EQ(Call(L"SetRegStr@ss", {L"HKLM/Software/NfBuiltinTest/Version", L"thirty-two"}).Int(), 1);
    EXPECT_EQ(Call(L"SetRegStr64@ss", {L"HKLM/Software/NfBuiltinTest/Version", L"sixty-four"}).Int(), 1);
    // The 32-bit and 64-bit views keep separate values at one path, and '/' works as a separator
    // just as '\' does.
    EXPECT_EQ(Call(L"GetRegStr@s", {L"HKLM/Software/NfBuiltinTest/Version"}).Text(), L"thirty-two");
    EXPECT_EQ(Call(L"GetRegStr64@s", {L"HKLM\\Software\\NfBuiltinTest\\Version"}).Text(), L"sixty-four");

    // The full root name and its short form both work, and missing subkeys are created; a missing
    // value reads as 0.
    EXPECT_EQ(Call(L"SetRegInt@si", {L"HKEY_CURRENT_USER\\Software\\NfBuiltinTest\\Sub\\Count", 7}).Int(), 1);
    EXPECT_EQ(Call(L"GetRegInt@s", {L"HKCU\\Software\\NfBuiltinTest\\Sub\\Count"}).Int(), 7);
    EXPECT_EQ(Call(L"GetRegInt@s", {L"HKCU\\Software\\NfBuiltinTest\\Sub\\Missing"}).Int(), 0);

    // Root names must be upper case, and HKU is not accepted: writes give 0 and reads give empty.
    for (const wchar_t* bad : {L"hkcu\\Software\\NfBuiltinTest\\X", L"HKU\\Software\\NfBuiltinTest\\X"}) {
        EXPECT_EQ(Call(L"SetRegStr@ss", {bad, L"no"}).Int(), 0) << bad;
        EXPECT_EQ(Call(L"GetRegStr@s", {bad}).Text(), L"") << bad;
    }
    EXPECT_EQ(Call(L"GetRegStr@s", {L"HKCU\\Software\\NfBuiltinTest\\X"}).Text(), L"");

    // Deleting in the 64-bit view leaves the 32-bit copy in place.
    EXPECT_EQ(Call(L"RegDeleteKey64@s", {L"HKLM\\Software\\NfBuiltinTest"}).Int(), 1);
    EXPECT_EQ(Call(L"GetRegStr64@s", {L"HKLM\\Software\\NfBuiltinTest\\Version"}).Text(), L"");
    EXPECT_EQ(Call(L"GetRegStr@s", {L"HKLM\\Software\\NfBuiltinTest\\Version"}).Text(), L"thirty-two");
}

// ---------------------------------------------------------------- files

TEST_F(SetupBuiltinsTest, FilesAndFolders) {
    nftest::TempDir dir;
    const std::wstring base = dir.path();
    // A pattern that matches nothing still counts as success, and '/' is accepted.
    EXPECT_EQ(Call(L"DeleteFile@s", {(base + L"/*.tmp").c_str()}).Int(), 1);  // nothing matched
    nftest::WriteFileBytes(base + L"\\a.tmp", std::string("a"));
    nftest::WriteFileBytes(base + L"\\b.tmp", std::string("b"));
    nftest::WriteFileBytes(base + L"\\keep.txt", std::string("k"));
    // '?' matches both one-letter .tmp files and leaves keep.txt alone.
    EXPECT_EQ(Call(L"DeleteFile@s", {(base + L"/?.tmp").c_str()}).Int(), 1);
    EXPECT_FALSE(nftest::FileExists(base + L"\\a.tmp"));
    EXPECT_EQ(Call(L"IsFile@s", {(base + L"\\keep.txt").c_str()}).Int(), 1);
    EXPECT_EQ(Call(L"IsFile@s", {base.c_str()}).Int(), 0);
    // An exact name that is no longer there gives 0, unlike an empty pattern.
    EXPECT_EQ(Call(L"DeleteFile@s", {(base + L"\\a.tmp").c_str()}).Int(), 0);

    // Makes every missing level, so the copy into z succeeds.
    Call(L"DigPath@s", {(base + L"/x/y/z").c_str()});
    EXPECT_EQ(Call(L"CopyFile@ss", {(base + L"\\keep.txt").c_str(), (base + L"\\x\\y\\z\\c.txt").c_str()}).Int(), 1);
    // Refused because the folder is not empty; the recursive delete removes it all.
    EXPECT_EQ(Call(L"RemoveDirectory@s", {(base + L"\\x").c_str()}).Int(), 0);  // not empty
    EXPECT_EQ(Call(L"DeleteFolderRec@s", {(base + L"/x").c_str()}).Int(), 1);
    EXPECT_FALSE(nftest::FileExists(base + L"\\x\\y\\z\\c.txt"));

    Call(L"WritePrivateProfileString@ssss", {L"Main", L"Key", L"Value", (base + L"\\s.ini").c_str()});
    EXPECT_EQ(Call(L"GetIniStr@sss", {(base + L"\\s.ini").c_str(), L"Main", L"Key"}).Text(), L"Value");
    EXPECT_EQ(Call(L"GetIniStr@sss", {(base + L"\\none.ini").c_str(), L"Main", L"Key"}).Text(), L"");

    // The marker folder of an empty subfolder is created and never deleted.
    const std::wstring marked = Call(L"GetLocalAppDataPath@s", {L""}).Text();
    // An empty subfolder gives a path with the "!ERR!" marker folder, which is created at once.
    EXPECT_NE(marked.find(L"\\!ERR!\\"), std::wstring::npos) << marked;
    EXPECT_NE(::GetFileAttributesW(marked.c_str()), INVALID_FILE_ATTRIBUTES);
    // The recursive delete refuses the marker folder, so the test removes it itself.
    EXPECT_EQ(Call(L"DeleteFolderRec@s", {marked.c_str()}).Int(), 0);
    ::RemoveDirectoryW(marked.c_str());
    // Refused: parent references, network shares and relative paths.
    for (const wchar_t* bad : {L"C:\\..", L"C:\\x\\..", L"\\\\server\\share", L"relative\\folder"})
        EXPECT_EQ(Call(L"DeleteFolderRec@s", {bad}).Int(), 0) << bad;
}

TEST_F(SetupBuiltinsTest, ARunningProgramIsMovedAside) {
    nftest::TempDir dir;
    const std::wstring copy = dir.file(L"running.exe");
    // A copy in a temporary folder, so the running image can be moved without touching the build
    // output.
    ASSERT_TRUE(::CopyFileW(StubPath().c_str(), copy.c_str(), FALSE));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + copy + L"\" wait";
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The program runs from this file, so the built-in reports success by moving it away, and the
    // original path no longer exists.
    EXPECT_EQ(Call(L"DeleteOrMoveFile@s", {copy.c_str()}).Int(), 1);
    EXPECT_FALSE(nftest::FileExists(copy));
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 5000);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
}

// ---------------------------------------------------------------- processes and windows

TEST_F(SetupBuiltinsTest, ExecWaitGivesTheExitCodeAndTimersTickDuringSleep) {
    // A program that cannot start gives 0, the same as a clean exit with code 0.
    EXPECT_EQ(Call(L"ExecWait@ss", {L"C:\\no\\such\\program.exe", L""}).Int(), 0);
    EXPECT_EQ(Call(L"ExecWait@ss", {StubPath().c_str(), L"exit 3"}).Int(), 3);
    EXPECT_EQ(Call(L"ExecWait@ss", {StubPath().c_str(), L"exit 0"}).Int(), 0);

    // Static because the timer callback is a captureless lambda.
    static int ticks = 0;
    ticks = 0;
    const UINT_PTR timer = ::SetTimer(host_.Hwnd(), 7, 20, [](HWND, UINT, UINT_PTR, DWORD) WINAPI { ++ticks; });
    // The sleep pumps messages, so the 20 ms timer on the host window fires several times within
    // 300 ms.
    Call(L"Sleep@i", {300});
    ::KillTimer(host_.Hwnd(), timer);
    EXPECT_GE(ticks, 3);
}

// A worker given up on (the program quits, or its window is gone) is asked
// to stop and never terminated: ExecWait stops waiting at once, leaves the
// program running and closes its handle; a request the cancel cannot reach
// is waited for only kWorkerCancelWaitMs and then finishes on its own with
// the shared record.
TEST_F(SetupBuiltinsTest, WorkersGivenUpOnStopByThemselves) {
    // Created and destroyed at once, so the handle names a window that no longer exists.
    const HWND gone = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    for (const bool quit : {true, false}) {
        const DWORD handlesBefore = [] {
            DWORD n = 0;
            ::GetProcessHandleCount(::GetCurrentProcess(), &n);
            return n;
        }();
        auto call = std::make_shared<SetupWorkerCall>();
        call->key = L"ExecWait@ss";
        call->text0 = StubPath();
        call->text1 = L"wait";
        // WaitThreadWithPump must see this WM_QUIT, give up and post it again; the check below
        // finds it still queued.
        if (quit) ::PostQuitMessage(4);
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_FALSE(WaitThreadWithPump(call, quit ? host_.Hwnd() : gone)) << quit;
        // A cancelled ExecWait returns well before the bounded wait would end.
        EXPECT_LT(::GetTickCount64() - start, kWorkerCancelWaitMs) << "ended by the cancel, not the bounded wait";
        EXPECT_TRUE(call->finished);
        ASSERT_NE(call->processId, 0u);
        XHandle child(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, call->processId));
        ASSERT_TRUE(child);
        EXPECT_EQ(::WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program still runs";
        ::TerminateProcess(child, 0);
        ::WaitForSingleObject(child, 5000);
        child.reset();
        DWORD handlesAfter = 0;
        ::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter);
        // An equal count shows the worker's thread handle and the program's handle were both
        // closed.
        EXPECT_EQ(handlesAfter, handlesBefore) << "the worker's and the program's handles are closed";
        MSG msg;
        if (quit) EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    {
        // Sleep@i waits on the cancel event.
        auto call = std::make_shared<SetupWorkerCall>();
        call->key = L"Sleep@i";
        // A minute-long sleep returns early because it waits on the cancel event.
        call->int0 = 60000;
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_FALSE(WaitThreadWithPump(call, gone));
        EXPECT_LT(::GetTickCount64() - start, kWorkerCancelWaitMs);
        EXPECT_TRUE(call->finished);
    }
    {
        // A request to a server that stays silent for 4 s.
        static nftest::HttpTestServer server(L"../../foundation/data/http_test_server.py");
        ASSERT_NE(server.port(), 0) << server.error();
        auto call = std::make_shared<SetupWorkerCall>();
        call->key = L"TouchURL@ss";
        call->text0 = L"agent";
        // The cancel cannot interrupt this request, so the wait runs its full bound; 50 ms allows
        // for tick resolution.
        call->text1 = server.Url(L"/silent?ms=4000");
        // Watches the record without keeping it alive.
        std::weak_ptr<SetupWorkerCall> record = call;
        const ULONGLONG start = ::GetTickCount64();
        EXPECT_FALSE(WaitThreadWithPump(call, gone));
        const ULONGLONG waited = ::GetTickCount64() - start;
        EXPECT_GE(waited + 50, kWorkerCancelWaitMs);
        EXPECT_FALSE(call->finished) << "still in its request";
        call.reset();  // the caller is done with it; the worker holds it on
        EXPECT_FALSE(record.expired());
        // Polls for up to 200 × 50 ms = 10 s, enough for the 4 s answer.
        for (int i = 0; i < 200 && !record.expired(); ++i) ::Sleep(50);
        EXPECT_TRUE(record.expired()) << "the worker finished and let the record go";
    }
}

// Ignores WM_CLOSE, so the window survives every polite request.
LRESULT CALLBACK StubbornProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CLOSE) return 0;  // ignores the request
    return ::DefWindowProcW(w, m, wp, lp);
}

TEST_F(SetupBuiltinsTest, WindowsProcessesAndMutexes) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = StubbornProc;
    wc.lpszClassName = L"NfBuiltinStubborn";
    ::RegisterClassW(&wc);
    // DefWindowProcW destroys the window on WM_CLOSE, so CloseApp succeeds on this class.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = L"NfBuiltinPolite";
    ::RegisterClassW(&wc);
    const HWND stubborn = ::CreateWindowExW(0, L"NfBuiltinStubborn", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                            nullptr, nullptr);
    ::CreateWindowExW(0, L"NfBuiltinPolite", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

    // FindWindow gives the handle as an int.
    EXPECT_EQ(Call(L"FindWindow@s", {L"NfBuiltinStubborn"}).Int(),
              static_cast<int>(reinterpret_cast<intptr_t>(stubborn)));
    EXPECT_EQ(Call(L"FindWindow@s", {L"NfNoSuchClass"}).Int(), 0);
    // With no window of that class there is nothing to close, which counts as success.
    EXPECT_EQ(Call(L"CloseApp@s", {L"NfNoSuchClass"}).Int(), 1);
    EXPECT_EQ(Call(L"CloseApp@s", {L"NfBuiltinPolite"}).Int(), 1);
    EXPECT_EQ(Call(L"FindWindow@s", {L"NfBuiltinPolite"}).Int(), 0);

    const DWORD start = ::GetTickCount();
    EXPECT_EQ(Call(L"CloseApp@s", {L"NfBuiltinStubborn"}).Int(), 0);
    // CloseApp waits about three seconds for the stubborn window before giving 0.
    EXPECT_GE(::GetTickCount() - start, 2900u);
    host_.boxAnswer = IDCANCEL;
    EXPECT_EQ(Call(L"CloseApp@ss", {L"NfBuiltinStubborn", L"Close it?"}).Int(), 0);
    ASSERT_EQ(host_.boxes.size(), 1u);
    // The question is asked with style 1 (MB_OKCANCEL); Cancel gives 0 without closing anything.
    EXPECT_NE(host_.boxes[0].find(L"|Close it?|1"), std::wstring::npos);
    // Hidden (a silent install), the question is not asked: the answer is no.
    host_.visible = false;
    host_.boxAnswer = IDOK;
    EXPECT_EQ(Call(L"CloseApp@ss", {L"NfBuiltinStubborn", L"Close it?"}).Int(), 0);
    EXPECT_EQ(host_.boxes.size(), 1u);
    host_.visible = true;
    ::DestroyWindow(stubborn);

    EXPECT_EQ(Call(L"FindProcess@s", {L"NO-SUCH-PROGRAM.EXE"}).Int(), 0);
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The process is found by its executable's file name and its id comes back.
    EXPECT_EQ(static_cast<DWORD>(Call(L"FindProcess@s", {FileNameOfPath(self).c_str()}).Int()),
              ::GetCurrentProcessId());

    EXPECT_EQ(Call(L"MutexExist@s", {L"NfBuiltinTestMutex"}).Int(), 0);
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, L"NfBuiltinTestMutex");
    // Once the test owns the named mutex, it is seen.
    EXPECT_EQ(Call(L"MutexExist@s", {L"NfBuiltinTestMutex"}).Int(), 1);
    ::CloseHandle(mutex);
}

// ---------------------------------------------------------------- shortcuts

TEST_F(SetupBuiltinsTest, CreateShortcutGivesZeroWhenTheLinkObjectFaults) {
    using setuptest::FaultingShellLink;
    using setuptest::LinkFault;
    // COM is needed for the shell's real link object at the end.
    XComInit com;
    nftest::TempDir dir;
    const std::wstring link = dir.file(L"Stub.lnk");
    {
        SetupSeamsOverride seams;
        // Every shortcut in this block gets the faulting object.
        seams->createShellLink = &FaultingShellLink::Create;
        const struct {
            LinkFault fault;
            int result;
        } cases[] = {{LinkFault::kAccessViolation, 0},
                     {LinkFault::kInPageError, 0},
                     {LinkFault::kAccessViolationHandledInside, 1},  // the object's own handler comes first
                     {LinkFault::kNone, 1}};
        for (const auto& c : cases) {
            FaultingShellLink::fault = c.fault;
            FaultingShellLink::references = 0;
            FaultingShellLink::saves = 0;
            // Time after time: each fault leaves the thread's handlers as they were.
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(Call(L"CreateShortcut@ssss", {link.c_str(), StubPath().c_str(), L"", L"Stub"}).Int(),
                          c.result)
                    << static_cast<int>(c.fault) << " call " << i;
            // Save is reached on every call, whatever the fault.
            EXPECT_EQ(FaultingShellLink::saves, 20);
            // An object that faulted is not called again, not even to be released.
            EXPECT_EQ(FaultingShellLink::references, c.result ? 0 : 2 * 20) << static_cast<int>(c.fault);
        }
    }
    // The shell's own link object afterwards.
    EXPECT_EQ(Call(L"CreateShortcut@ssss", {link.c_str(), StubPath().c_str(), L"", L"Stub"}).Int(), 1);
    // Checked only for the real link object, which writes the file.
    EXPECT_TRUE(nftest::FileExists(link));
}

// ---------------------------------------------------------------- facts

TEST_F(SetupBuiltinsTest, SystemFactsFollowSwitchesAndVersionCodes) {
    // These facts come from the test prefix: 64-bit and an administrator account.
    EXPECT_EQ(Call(L"GetPlatform@v").Text(), L"x64");
    EXPECT_EQ(Call(L"Is64BitOS@v").Int(), 1);
    EXPECT_EQ(Call(L"GetAccountType@v").Text(), L"Admin");
    host_.SetCommandLine(L"/arm");
    EXPECT_EQ(Call(L"GetPlatform@v").Text(), L"ARM64");
    // /32 wins over /arm, and it also makes the system count as 32-bit.
    host_.SetCommandLine(L"/32 /arm");
    EXPECT_EQ(Call(L"GetPlatform@v").Text(), L"x86");
    EXPECT_EQ(Call(L"Is64BitOS@v").Int(), 0);

    static int version = 0;
    // Kept on the heap so it can be reset partway through the test; `version` is static so the
    // captureless lambda can read it.
    auto seams = std::make_unique<SetupSeamsOverride>();
    (*seams)->windowsVersion = [] { return version; };
    struct Case {
        int code;
        int xp, vista, win10, win11;
    } cases[] = {
        {xwin::WinVerXPSP3, 1, 1, 0, 0},
        {xwin::WinVerVistaSP2, 0, 1, 0, 0},
        {xwin::WinVer7, 0, 0, 0, 0},
        {xwin::WinVer10, 0, 0, 1, 0},
        {xwin::WinVer11, 0, 0, 1, 1},
        {xwin::WinVerUnknown, 0, 0, 1, 1},
    };
    host_.SetCommandLine(L"");
    for (const Case& c : cases) {
        version = c.code;
        EXPECT_EQ(Call(L"IsXPOrLess@v").Int(), c.xp) << c.code;
        EXPECT_EQ(Call(L"IsVistaOrLess@v").Int(), c.vista) << c.code;
        EXPECT_EQ(Call(L"IsWin10OrLater@v").Int(), c.win10) << c.code;
        EXPECT_EQ(Call(L"IsWin11OrLater@v").Int(), c.win11) << c.code;
    }
    // /xp forces the XP answer whatever version is reported.
    host_.SetCommandLine(L"/xp");
    version = xwin::WinVer10;
    EXPECT_EQ(Call(L"IsXPOrLess@v").Int(), 1);
    seams.reset();  // the real version again
    // Without the override the real version is read, and the test prefix reports Windows 10.
    EXPECT_EQ(Call(L"IsWin11OrLater@v").Int(), 0);  // the win10 prefix
}

}  // namespace
