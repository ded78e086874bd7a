// The update check and the updater against a loopback server, the real
// registry, the real %TEMP% and the system's signature check. A signed file
// cannot be made trusted in the test prefix, so this executable links the
// fake trust calls and the trusted cases name real certificates; the start
// goes through the shell seam, which records instead of starting.
#include <gtest/gtest.h>

#include <windows.h>
#include <softpub.h>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "CMainWndTestPeer.h"
#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/CMainWnd.h"
#include "app/CTrayWnd.h"
#include "app/CUpdateCheck.h"
#include "app/CUpdateDlg.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "app/resource.h"
#include "foundation/XFileUtil.h"
#include "foundation/XHttpMessages.h"
#include "foundation/XPathUtil.h"
#include "foundation/XSignature.h"
#include "foundation/XSysUtil.h"
#include "tests/foundation/HttpTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/trust/FakeTrustCalls.h"

namespace {

// ---- Seams ----

struct ShellCall {
    // Null arguments are stored as empty strings.
    std::wstring file, params;
};
// Every shell open in call order. SetUp clears it, and some tests clear it mid-way.
std::vector<ShellCall> g_shell;
// Returns 42, above the limit of 32 that shell open results must exceed to count as success, so
// StartSetupProgram sees a start.
HINSTANCE RecordShell(const wchar_t* file, const wchar_t* params, int) {
    g_shell.push_back({file ? file : L"", params ? params : L""});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// Reset in SetUp. The tests read a count above zero as "the update was offered".
int g_webHostChecks = 0;
// Counts the check and refuses the web host.
bool RefuseWebHost(HWND) {
    ++g_webHostChecks;
    return false;
}
// Counts the check and accepts the web host.
bool PassWebHost(HWND) {
    ++g_webHostChecks;
    return true;
}

// Loads a DER certificate from the source tree's signer folder. When the file is missing or empty,
// get() stays null, which the tests assert against.
class SignerCert {
public:
    explicit SignerCert(const wchar_t* name) {
        const auto der = nftest::ReadFileBytes(apptest::SourcePath((std::wstring(L"tests/foundation/data/signers/") + name).c_str()));
        if (!der.empty())
            cert_ = ::CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    }
    // Frees the context only if one was made.
    ~SignerCert() { if (cert_) ::CertFreeCertificateContext(cert_); }
    PCCERT_CONTEXT get() const { return cert_; }
private:
    PCCERT_CONTEXT cert_ = nullptr;
};

using nftest::TrustAs;  // every file looks signed by the certificate while alive (null: the system's check)

// CRC-32 from seed 0, printed as lowercase hex without leading zeros. For example, 0x0001a2b3
// prints as "1a2b3". This is the form the tests pass as the published CRC.
std::wstring CrcText(const std::string& bytes) {
    wchar_t t[16];
    swprintf(t, 16, L"%x", Crc32Update(0, bytes.data(), bytes.size()));
    return t;
}

// GetTempPathW ends the path with a backslash, so file names are appended directly. A failed call
// leaves the string empty.
std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    return temp;
}

// ---- The server and its state folder ----

struct Server {
    // One folder under two names: the /tmp path given to the server and the Z: drive path this
    // process writes through.
    std::wstring stateUnix, stateWin;
    std::unique_ptr<nftest::HttpTestServer> http;
    // Makes the folder, ignoring one left from an earlier run, before starting update_server.py on
    // it.
    Server() {
        const std::wstring name = nftest::HostStateFolderName(L"nf-update");
        stateUnix = std::wstring(L"/tmp/") + name;
        stateWin = std::wstring(L"Z:\\tmp\\") + name;
        ::CreateDirectoryW(stateWin.c_str(), nullptr);
        http = std::make_unique<nftest::HttpTestServer>(L"update_server.py", stateUnix);
    }
    ~Server() {
        http.reset();  // the server stops before its folder goes
        nftest::RemoveTree(stateWin);
    }
    // Files written here are what the server answers with, such as setup.bin and versioninfo.ini.
    void Put(const wchar_t* name, const std::string& bytes) { nftest::WriteFileBytes(stateWin + L"\\" + name, bytes); }
    void Remove(const wchar_t* name) { ::DeleteFileW((stateWin + L"\\" + name).c_str()); }
    // The request lines so far ("<path>\t<agent>").
    std::vector<std::string> Requests() {
        // Splits the log on newlines. A last line without a newline is not returned.
        std::vector<std::string> lines;
        const auto bytes = nftest::ReadFileBytes(stateWin + L"\\requests.log");
        std::string line;
        for (char c : bytes) {
            if (c == '\n') { lines.push_back(line); line.clear(); } else line += c;
        }
        return lines;
    }
    // Later Requests calls see only what was asked after this.
    void ClearLog() { ::DeleteFileW((stateWin + L"\\requests.log").c_str()); }
};
// A function-local static: one server for the whole executable, made on first use and stopped at
// exit. Its files carry over between tests, which is why each test clears the log.
Server& TheServer() {
    static Server server;
    return server;
}

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test when the defaults cannot be set up.
        ASSERT_TRUE(apptest::StartWithDefaults());
        // Stops with the server's own error text when it did not start.
        ASSERT_TRUE(TheServer().http->ok()) << TheServer().http->error();
        const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(TheServer().http->port());
        // Every service, whatever its kind, goes to the loopback server.
        seams_->serviceHost = [base](AppService) { return base; };
        seams_->shellOpen = RecordShell;
        g_shell.clear();
        g_webHostChecks = 0;
        AppConfig& c = GetAppConfig();
        // Version 1.05 build 100 is what the "v1.05" agents and the BuildNo comparisons (100
        // equal, 101 newer) below rely on.
        c.versionText = L"1.05";
        c.buildNo = 100;
        c.buildNoText = L"100";
        c.isBeta = false;
        // The server outlives tests, so its log is emptied for each one.
        TheServer().ClearLog();
    }
    void TearDown() override { apptest::EndWithDefaults(); }
    AppSeamsOverride seams_;
};

// ---- Deciding to offer ----

TEST(UpdateParse, VersionInformationDecidesTheOffer) {
    // The version text, the random draw, the forced flag going in, and whether an offer is
    // expected.
    struct Case {
        const char* ini;
        int random;
        bool forced;
        bool offer;
    };
    // With a newer build, the random draw against NOTICE_RATIO decides. The draw 99 passes ratio
    // 100. The draw 1 passes a missing ratio, and 2 does not. The draw 0 passes ratio 0, and 2
    // does not. Section and key names match in any case.
    const Case cases[] = {
        {"[Version]\nBuildNo=101\n[DOWNLOAD]\nNOTICE_RATIO=100\n", 99, false, true},  // 100 always offers
        {"[Version]\nBuildNo=101\n", 1, false, true},                                   // missing ratio counts as 1
        {"[Version]\nBuildNo=101\n", 2, false, false},
        {"[Version]\nBuildNo=101\n[DOWNLOAD]\nNOTICE_RATIO=0\n", 0, false, true},
        {"[Version]\nBuildNo=101\n[DOWNLOAD]\nNOTICE_RATIO=0\n", 2, false, false},
        {"[Version]\nBuildNo=100\n[DOWNLOAD]\nNOTICE_RATIO=100\n", 0, false, false},    // equal build
        {"[version]\nbuildno=50\n[MustUpdate]\nMustUpdateVersions=99,1001\n[download]\nnotice_ratio=100\n", 50, false,
         true},                                                                        // "100" found in "1001"
        {"[DOWNLOAD]\nNOTICE_RATIO=100\n", 0, false, false},                            // no BuildNo: build 0
        {"[DOWNLOAD]\nNOTICE_RATIO=100\n", 99, true, true},                             // forced always offers
    };
    // A fresh UpdateInfo for each case, so no case sees another's fields.
    for (const Case& c : cases) {
        UpdateInfo info;
        info.forced = c.forced;
        const std::string ini = c.ini;
        // The draw comes from the lambda, which makes each case repeatable.
        EXPECT_EQ(ParseVersionInfoText(ini.data(), ini.size(), 100, L"100", info, [&] { return c.random; }), c.offer)
            << c.ini << " r=" << c.random;
        // The parse clears forced in every case, including those that set it.
        EXPECT_EQ(info.forced, 0);
    }
    UpdateInfo info;
    // Starts with a UTF-8 byte order mark and gives only URL1 and URL5.
    const std::string full =
        "\xEF\xBB\xBF[DOWNLOAD]\nFILENAME=NfSetup.exe\nURL1=http://a/1\nURL5=http://e/5\nCRC32=1a2b\n";
    ParseVersionInfoText(full.data(), full.size(), 100, L"100", info, [] { return 0; });
    EXPECT_EQ(info.fileName, L"NfSetup.exe");
    // URLn fills url[n-1]: URL1 goes to index 0, and the missing URL2 leaves index 1 empty.
    EXPECT_EQ(info.url[0], L"http://a/1");
    EXPECT_EQ(info.url[1], L"");
    EXPECT_EQ(info.url[4], L"http://e/5");
    EXPECT_EQ(info.crc32, L"1a2b");
    // No text, or an unfinished section header, gives no offer.
    EXPECT_FALSE(ParseVersionInfoText(nullptr, 0, 100, L"100", info, [] { return 0; }));
    EXPECT_FALSE(ParseVersionInfoText("[", 1, 100, L"100", info, [] { return 0; }));
}

TEST(UpdateParse, OnlyABareExeNameIsASetupFileName) {
    // 17 characters, ending in a backslash, so the length limit below counts from there.
    const std::wstring folder = L"C:\\users\\me\\Temp\\";
    struct Case { std::wstring name; bool ok; };
    // Only a plain name ending in .exe (in any case) is accepted, spaces inside included. Refused:
    // paths of any kind, drive prefixes, streams, shares, a double dot, other extensions, a
    // trailing dot or space, device names even with further dots, wildcards, empty names, a bare
    // extension and overlong names.
    const Case cases[] = {
        {L"NfSetup.exe", true}, {L"Nf Setup 1.05.EXE", true},
        {L"..\\..\\x.exe", false}, {L"../x.exe", false}, {L"sub\\x.exe", false},
        {L"C:\\Windows\\x.exe", false}, {L"C:x.exe", false}, {L"x.exe:stream", false},
        {L"\\\\server\\share\\x.exe", false}, {L"a..exe", false}, {L"setup.msi", false}, {L"setup.exe.", false},
        {L"setup.exe ", false}, {L"nul.exe", false}, {L"COM1.exe", false}, {L"lpt9.exe", false},
        {L"con.setup.exe", false}, {L"x?.exe", false}, {L"", false}, {L".exe", false},
        {std::wstring(300, L'a') + L".exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeSetupFileName(c.name, folder), c.ok) << c.name.substr(0, 40);
    // A name of 243 characters with this 17-character folder makes exactly MAX_PATH (260) and is
    // refused.
    EXPECT_FALSE(IsSafeSetupFileName(std::wstring(MAX_PATH - folder.size() - 4, L'b') + L".exe", folder));
    // One character shorter (259 in all) is accepted.
    EXPECT_TRUE(IsSafeSetupFileName(std::wstring(MAX_PATH - folder.size() - 5, L'b') + L".exe", folder));
}

// ---- The checks on the held file ----

TEST_F(UpdateTest, HeldFileIsCheckedByCrcSignatureAndExactSigner) {
    nftest::TempDir dir;
    // Plain bytes, not a signed program, so only the trust calls can make it pass.
    const std::string body = "MZ stand-in setup program";
    const std::wstring path = dir.file(L"NfSetup.exe");
    ASSERT_TRUE(nftest::WriteFileBytes(path, body));
    const std::wstring crc = CrcText(body);
    std::wstring upper = crc;
    for (auto& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
    // Makes sure the CRC has letters, so the capitals case really differs.
    ASSERT_NE(upper, crc);

    HeldSetupFile held;
    ASSERT_TRUE(held.Open(path));
    // The CRC is compared as text: capitals do not match.
    EXPECT_EQ(CheckSetupFile(held, upper), SetupCheck::CrcMismatch);
    // A leading zero does not match either.
    EXPECT_EQ(CheckSetupFile(held, L"0" + crc), SetupCheck::CrcMismatch);
    // The real system check on a real unsigned program (this test itself).
    // Wine's WinVerifyTrust now and then answers 0 for an unsigned program
    // (measured: in some runs of this executable, never in others); such a
    // file has no signer, so the signer check refuses it all the same.
    {
        const std::wstring program = dir.file(L"Unsigned.exe");
        ASSERT_TRUE(::CopyFileW(GetModulePath().c_str(), program.c_str(), FALSE));
        const auto bytes = nftest::ReadFileBytes(program);
        HeldSetupFile unsigned_;
        ASSERT_TRUE(unsigned_.Open(program));
        wchar_t programCrc[16];
        // The CRC is computed as CrcText does, so only the signature decides the result.
        swprintf(programCrc, 16, L"%x", Crc32Update(0, bytes.data(), bytes.size()));
        const SetupCheck check = CheckSetupFile(unsigned_, programCrc);
        EXPECT_TRUE(check == SetupCheck::BadSignature || check == SetupCheck::ForeignSigner);
    }
    // Without TrustAs the system check runs on the unsigned file.
    const SetupCheck plain = CheckSetupFile(held, crc);
    EXPECT_TRUE(plain == SetupCheck::BadSignature || plain == SetupCheck::ForeignSigner);

    // Only the exact signer passes. The other two certificates are refused as foreign.
    SignerCert exact(L"exact.der"), suffix(L"suffix.der"), orgOnly(L"orgonly.der");
    ASSERT_TRUE(exact.get() && suffix.get() && orgOnly.get());
    struct Case { PCCERT_CONTEXT cert; SetupCheck result; };
    for (Case c : {Case{exact.get(), SetupCheck::Passed}, Case{suffix.get(), SetupCheck::ForeignSigner},
                   Case{orgOnly.get(), SetupCheck::ForeignSigner}}) {
        // Trust holds only for this loop pass.
        TrustAs trust(c.cert);
        EXPECT_EQ(CheckSetupFile(held, crc), c.result);
    }

    // While held, nobody can change, replace or delete the checked file.
    HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    // The held file refuses a writer even when the writer offers full sharing.
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
    EXPECT_FALSE(::DeleteFileW(path.c_str()));
    EXPECT_FALSE(::MoveFileW(path.c_str(), dir.file(L"moved.exe").c_str()));

    // Starts through the recording shell seam with "/update" and gets back 42.
    EXPECT_GT(StartSetupProgram(held), 32);
    ASSERT_EQ(g_shell.size(), 1u);
    EXPECT_EQ(g_shell[0].file, path);
    EXPECT_EQ(g_shell[0].params, L"/update");
    // The start gives up the hold.
    EXPECT_FALSE(held.IsOpen());
    EXPECT_TRUE(::DeleteFileW(path.c_str()));  // released after the start returned
    // Nothing held any more, so the result is 0 and the shell is not called.
    EXPECT_EQ(StartSetupProgram(held), 0);     // nothing held: nothing started
    EXPECT_EQ(g_shell.size(), 1u);
}

// ---- The update dialog against the server ----

struct DialogRun {
    // What DialogModal returned.
    INT_PTR result = 0;
    std::vector<std::wstring> okTexts;  // the OK button's texts seen
    std::vector<std::wstring> boxes;    // message boxes shown
    // True when the dialog ended with IDOK and the setup program's start succeeded.
    bool started = false;
};

// Set only while RunDialog's modal loop runs, so the timer does nothing otherwise.
CUpdateDlg* g_dialog = nullptr;
bool g_pressOk = true;
bool g_cancelWhenPercent = false;
std::vector<std::wstring>* g_okTexts = nullptr;
// Makes sure OK is pressed only once per run.
bool g_okPressed = false;

// Runs every 10 ms inside the modal loop. It records the OK button's text whenever it changes and
// presses OK once. In cancel mode it also cancels once the text holds a percent other than "0%".
// "-1%" qualifies as well.
void CALLBACK DriveDialog(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_dialog || !g_dialog->hwnd()) return;
    HWND ok = ::GetDlgItem(g_dialog->hwnd(), IDOK);
    wchar_t text[64] = {};
    ::GetWindowTextW(ok, text, 64);
    // Repeated texts are stored once, so okTexts keeps only the changes.
    if (g_okTexts->empty() || g_okTexts->back() != text) g_okTexts->push_back(text);
    if (g_pressOk && !g_okPressed) {
        g_okPressed = true;
        ::PostMessageW(g_dialog->hwnd(), WM_COMMAND, IDOK, 0);
    }
    if (g_cancelWhenPercent && g_okPressed && wcschr(text, L'%') && wcscmp(text, L"0%") != 0)
        ::PostMessageW(g_dialog->hwnd(), WM_COMMAND, IDCANCEL, 0);
}

// Sets the globals before the dialog exists, because the timer starts firing inside DoModal.
DialogRun RunDialog(const UpdateInfo& info, bool cancelDuringDownload = false) {
    DialogRun run;
    g_okPressed = false;
    g_pressOk = true;
    g_cancelWhenPercent = cancelDuringDownload;
    g_okTexts = &run.okTexts;
    {
        apptest::BoxCatcher boxes(L"Nimbrafocus", true);
        {
            CUpdateDlg dlg(info);
            g_dialog = &dlg;
            const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, DriveDialog);
            run.result = dlg.DoModal(nullptr);
            ::KillTimer(nullptr, timer);
            g_dialog = nullptr;
            // Starts while dlg is alive, since the held setup file belongs to the dialog.
            if (run.result == IDOK) run.started = StartSetupProgram(dlg.setupFile()) > 32;
        }
        // Read after the dialog is gone, so boxes shown while it closed are counted too.
        run.boxes = boxes.texts();
    }
    return run;
}

// One URL per kind, in order, at /dl/<kind>/<fileName>. There must be no more kinds than url
// slots, and the tests use at most three.
UpdateInfo InfoFor(const std::wstring& fileName, const std::string& body, std::initializer_list<const wchar_t*> kinds) {
    UpdateInfo info;
    info.fileName = fileName;
    info.crc32 = CrcText(body);
    int i = 0;
    // The CRC always matches body, so failures come only from names, sources or signatures.
    for (const wchar_t* kind : kinds) info.url[i++] = TheServer().http->Url(std::wstring(L"/dl/") + kind + L"/" + fileName);
    return info;
}

// Downloads of files whose name holds `name` (earlier tests' late sources
// are not counted).
size_t DownloadRequests(const std::string& agent, const std::string& name) {
    size_t n = 0;
    for (const std::string& line : TheServer().Requests())
        if (line.rfind("/dl/", 0) == 0 && line.find(name) != std::string::npos) {
            ++n;
            EXPECT_EQ(line.substr(line.find('\t') + 1), agent);
        }
    return n;
}

TEST_F(UpdateTest, DownloadedSetupStartsOnlyWhenSignedByTheMaker) {
    // 20000 bytes.
    const std::string body(20000, 'S');
    TheServer().Put(L"setup.bin", body);
    const std::wstring name = L"NfUpdateTest1.exe";
    // Where the dialog keeps the file. The test expects the shell to be given exactly this path.
    const std::wstring path = TempFolder() + name;
    ::DeleteFileW(path.c_str());

    SignerCert exact(L"exact.der"), suffix(L"suffix.der");
    {
        TrustAs trust(exact.get());
        // The failing source comes first, so at least one of the others must supply the file.
        const DialogRun run = RunDialog(InfoFor(name, body, {L"fail", L"ok", L"slow"}));
        EXPECT_EQ(run.result, IDOK);
        EXPECT_TRUE(run.started);
        EXPECT_TRUE(run.boxes.empty());
        ASSERT_EQ(g_shell.size(), 1u);
        EXPECT_EQ(g_shell[0].file, path);
        EXPECT_EQ(g_shell[0].params, L"/update");
        // Every download carries the v1.05 multi-download agent.
        EXPECT_GE(DownloadRequests("Nimbrafocus v1.05(XHttpMulti)", "NfUpdateTest"), 1u);
    }
    // The same file, now signed by someone else (the cached copy is checked
    // again, fails, is deleted and downloaded again, and fails again).
    g_shell.clear();
    TheServer().ClearLog();
    {
        TrustAs trust(suffix.get());
        // The cached copy from the first pass is refused, deleted and downloaded once more, and
        // the new copy is refused too.
        const DialogRun run = RunDialog(InfoFor(name, body, {L"ok"}));
        EXPECT_EQ(run.result, IDCANCEL);
        EXPECT_TRUE(g_shell.empty());
        ASSERT_FALSE(run.boxes.empty());
        EXPECT_NE(run.boxes[0].find(L"could not be downloaded or verified"), std::wstring::npos);
        EXPECT_EQ(DownloadRequests("Nimbrafocus v1.05(XHttpMulti)", "NfUpdateTest"), 1u);
    }
    ::DeleteFileW(path.c_str());
}

TEST_F(UpdateTest, CachedFileWithTheRightCrcGoesThroughTheSameChecks) {
    // A file an attacker planted in %TEMP% with the published CRC, unsigned:
    // deleted, downloaded again, and the download (also unsigned) refused.
    const std::string body = "planted program";
    TheServer().Put(L"setup.bin", body);
    const std::wstring name = L"NfUpdateTest2.exe";
    const std::wstring path = TempFolder() + name;
    // The cached copy already has the right CRC before the dialog opens.
    ASSERT_TRUE(nftest::WriteFileBytes(path, body));
    const DialogRun run = RunDialog(InfoFor(name, body, {L"ok"}));
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_TRUE(g_shell.empty());
    EXPECT_FALSE(run.boxes.empty());
    // Exactly one download after the cached copy was refused.
    EXPECT_EQ(DownloadRequests("Nimbrafocus v1.05(XHttpMulti)", "NfUpdateTest"), 1u);

    // Signed by the maker: the cached file starts without a download.
    TheServer().ClearLog();
    SignerCert exact(L"exact.der");
    // Trust lasts to the end of the test.
    TrustAs trust(exact.get());
    const DialogRun cached = RunDialog(InfoFor(name, body, {L"ok"}));
    EXPECT_EQ(cached.result, IDOK);
    EXPECT_TRUE(cached.started);
    // No matching lines, so the empty agent is never compared.
    EXPECT_EQ(DownloadRequests("", "NfUpdateTest2"), 0u);
    ::DeleteFileW(path.c_str());
}

TEST_F(UpdateTest, BadFileNamesAndCrcsEndWithTheMessageAndNothingStarted) {
    const std::string body = "setup";
    TheServer().Put(L"setup.bin", body);
    SignerCert exact(L"exact.der");
    TrustAs trust(exact.get());
    // Paths and a non-.exe name are refused before any download.
    for (const wchar_t* hostile : {L"..\\NfEvil.exe", L"C:\\NfEvil.exe", L"NfEvil.bat"}) {
        const DialogRun run = RunDialog(InfoFor(hostile, body, {L"ok"}));
        EXPECT_EQ(run.result, IDCANCEL) << hostile;
        EXPECT_FALSE(run.boxes.empty()) << hostile;
        EXPECT_EQ(DownloadRequests("", "NfEvil"), 0u) << hostile;  // nothing downloaded
    }
    // A CRC in capitals never matches.
    UpdateInfo info = InfoFor(L"NfUpdateTest3.exe", body, {L"ok"});
    // The same capitals rule as the held-file test, here through the dialog.
    for (auto& ch : info.crc32) ch = static_cast<wchar_t>(towupper(ch));
    const DialogRun run = RunDialog(info);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_FALSE(run.boxes.empty());
    EXPECT_TRUE(g_shell.empty());
    ::DeleteFileW((TempFolder() + L"NfUpdateTest3.exe").c_str());
    // No source that answers: the message, nothing started.
    const DialogRun failed = RunDialog(InfoFor(L"NfUpdateTest4.exe", body, {L"fail"}));
    EXPECT_EQ(failed.result, IDCANCEL);
    EXPECT_FALSE(failed.boxes.empty());
    EXPECT_FALSE(nftest::FileExists(TempFolder() + L"NfUpdateTest4.exe"));
}

TEST_F(UpdateTest, ProgressShowsPercentOrMinusOneAndCancelDeletesThePartialFile) {
    // 30000 bytes, so the slow source shows percents between 0 and 100.
    const std::string body(30000, 'P');
    TheServer().Put(L"setup.bin", body);
    SignerCert exact(L"exact.der");
    TrustAs trust(exact.get());
    // Without a length the button reads -1%; the multi-source download
    // never accepts a body of unknown length, so it ends with the message.
    const DialogRun unknown = RunDialog(InfoFor(L"NfUpdateTest5.exe", body, {L"nolen"}));
    EXPECT_NE(std::find(unknown.okTexts.begin(), unknown.okTexts.end(), L"-1%"), unknown.okTexts.end());
    EXPECT_EQ(unknown.result, IDCANCEL);
    EXPECT_FALSE(unknown.boxes.empty());
    EXPECT_FALSE(nftest::FileExists(TempFolder() + L"NfUpdateTest5.exe"));

    // Cancel mode: the timer cancels at the first percent it sees after OK.
    const DialogRun cancelled = RunDialog(InfoFor(L"NfUpdateTest6.exe", body, {L"slow"}), true);
    EXPECT_EQ(cancelled.result, IDCANCEL);
    EXPECT_TRUE(cancelled.boxes.empty());  // the user's own cancel: no message
    EXPECT_TRUE(g_shell.empty());
    bool percent = false;
    for (const auto& t : cancelled.okTexts)
        if (t.size() > 1 && t.back() == L'%' && t != L"0%" && t != L"-1%") percent = true;
    EXPECT_TRUE(percent);
    // Cancelling deletes the partial file.
    EXPECT_FALSE(nftest::FileExists(TempFolder() + L"NfUpdateTest6.exe"));
}

// ---- The main window's check ----

LRESULT CALLBACK CheckWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The check that receives completions. Set before requests are made and cleared after.
CUpdateCheck* g_check = nullptr;
LRESULT CALLBACK CheckWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only HTTP completions go to the check. Everything else goes to the default procedure.
    if (msg == WM_XHTTP_COMPLETE && g_check) {
        g_check->OnHttpComplete(wParam, lParam);
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registration fails after the first time, but the class stays registered, so later windows are
// still made.
class CheckWindow {
public:
    CheckWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CheckWndProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"NfUpdateCheckTest";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowW(L"NfUpdateCheckTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~CheckWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd;
};

// Every versioninfo request must have this exact path and the given agent.
size_t VersionRequests(const std::string& agent) {
    size_t n = 0;
    for (const std::string& line : TheServer().Requests())
        if (line.find("versioninfo.ini") != std::string::npos) {
            ++n;
            EXPECT_EQ(line.substr(0, line.find('\t')), "/nimbrafocus/versioninfo.ini");
            EXPECT_EQ(line.substr(line.find('\t') + 1), agent);
        }
    return n;
}

// The ratio is 100 and the draw is fixed at 0 below, so any answer that arrives offers the update.
TEST_F(UpdateTest, CheckGatesAndOneRequestPerWindow) {
    TheServer().Put(L"versioninfo.ini", "[Version]\nBuildNo=101\n[DOWNLOAD]\nNOTICE_RATIO=100\nFILENAME=NfSetup.exe\n");
    seams_->webHostCheck = RefuseWebHost;
    Setting& s = GetSetting();
    // Today as a number, the form dayOfLastUpdateCheck is stored in.
    const int today = static_cast<int>(std::wcstol(GetTodayString().c_str(), nullptr, 10));
    CheckWindow window;
    {
        // Checks off: not even the forced command asks.
        CUpdateCheck check(window.hwnd);
        seams_->isOnline = [] { return true; };
        s.bCheckUpdate = 0;
        // With checks turned off, even a forced check starts nothing.
        check.CheckUpdate(true);
        EXPECT_FALSE(check.started());
        // Offline: nothing asked, the date not recorded.
        s.bCheckUpdate = 1;
        s.dayOfLastUpdateCheck = 0;
        seams_->isOnline = [] { return false; };
        // Offline, nothing starts and the date stays 0.
        check.CheckUpdate(false);
        EXPECT_FALSE(check.started());
        EXPECT_EQ(s.dayOfLastUpdateCheck, 0);
        nftest::PumpMessages(300);
        // Pumped first, so a late request would have been logged.
        EXPECT_EQ(VersionRequests(""), 0u);
    }
    CUpdateCheck check(window.hwnd);
    g_check = &check;
    seams_->isOnline = [] { return true; };
    seams_->random0to99 = [] { return 0; };
    // Online and not yet checked today: the date is recorded and the request starts.
    check.CheckUpdate(false);
    EXPECT_EQ(s.dayOfLastUpdateCheck, today);
    ASSERT_NE(check.usageView(), nullptr);  // the hidden usage page (no runtime: the help window)
    // Waits until the answer has reached the web host check.
    nftest::PumpMessagesUntil(5000, [] { return g_webHostChecks > 0; });
    EXPECT_EQ(g_webHostChecks, 1);  // the answer offered the update
    // Same day: nothing; forced: the date again, but still one request.
    check.CheckUpdate(false);
    // Forced, and RequestVersionInfo asked directly, yet the server still logs a single request.
    check.CheckUpdate(true);
    check.RequestVersionInfo();
    nftest::PumpMessages(300);
    // The agent carries the version and the language, lowercased.
    EXPECT_EQ(VersionRequests("Nimbrafocus v1.05(english)"), 1u);
    bool usage = false;
    for (const std::string& line : TheServer().Requests())
        if (line.rfind("/nimbrafocus/gl.html?v=1.05&b=", 0) == 0) usage = true;
    EXPECT_FALSE(usage);  // the view has no runtime here: the page is never fetched
    // The usage page address carries the version, the build and the language.
    EXPECT_NE(CUpdateCheck::UsagePageUrl().find(L"/nimbrafocus/gl.html?v=1.05&b="), std::wstring::npos);
    EXPECT_NE(CUpdateCheck::UsagePageUrl().find(L"&l=english"), std::wstring::npos);
    g_check = nullptr;
}

TEST_F(UpdateTest, FailedOrEmptyAnswersOfferNothing) {
    seams_->webHostCheck = PassWebHost;
    GetSetting().bCheckUpdate = 1;
    CheckWindow window;
    for (int variant = 0; variant < 2; ++variant) {
        // Variant 0 gives a missing file (404). Variant 1 gives an empty answer.
        if (variant == 0) TheServer().Remove(L"versioninfo.ini");  // 404
        else TheServer().Put(L"versioninfo.ini", "");                // empty
        CUpdateCheck check(window.hwnd);
        g_check = &check;
        seams_->isOnline = [] { return true; };
        seams_->random0to99 = [] { return 0; };
        check.CheckUpdate(true);
        // Long enough for the answer to arrive and be handled.
        nftest::PumpMessages(1500);
        // Neither answer reaches the web host check.
        EXPECT_EQ(g_webHostChecks, 0) << variant;
        g_check = nullptr;
    }
}

TEST_F(UpdateTest, SettingDialogStoresTheSwitchOnlyWithOk) {
    struct Case { bool ok; int before; int after; };
    for (Case c : {Case{true, 0, 1}, Case{false, 0, 0}}) {
        GetSetting().bCheckUpdate = c.before;
        // Static, so the captureless lambda below can read it and still convert to a timer
        // procedure.
        static bool pressOk;
        pressOk = c.ok;
        // Each tick looks for the dialog by its class and title, ticks the switch, and posts OK or
        // Cancel.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND box = ::FindWindowW(L"#32770", L"Update settings");
            if (!box) return;
            ::CheckDlgButton(box, IDC_CHK_DO_UPDATE_CHECK, BST_CHECKED);
            ::PostMessageW(box, WM_COMMAND, pressOk ? IDOK : IDCANCEL, 0);
        });
        CUpdateSettingDlg dlg;
        EXPECT_EQ(dlg.DoModal(nullptr), c.ok ? IDOK : IDCANCEL);
        ::KillTimer(nullptr, timer);
        // Only OK stores the ticked switch. Cancel leaves the value from before.
        EXPECT_EQ(GetSetting().bCheckUpdate, c.after);
    }
}

TEST_F(UpdateTest, TheRealMainWindowAsksOnceWithItsAgent) {
    // Equal to the build, so nothing is newer.
    TheServer().Put(L"versioninfo.ini", "[Version]\nBuildNo=100\n");  // nothing newer
    seams_->webHostCheck = RefuseWebHost;
    Setting& s = GetSetting();
    s.bCheckUpdate = 1;
    s.dayOfLastUpdateCheck = 0;
    CTrayWnd tray;
    ASSERT_TRUE(tray.CreateTrayWindow());
    CMainWnd main;
    // Create reports success as 1.
    ASSERT_EQ(main.Create(tray.hwnd(), 0), 1);
    seams_->isOnline = [] { return true; };
    // The forced command, then the daily timer 12 of the window (300 ms).
    ::PostMessageW(main.hwnd(), WM_COMMAND, CMD_FORCE_UPDATE_CHECK, 0);
    // Waits for the forced command's request.
    nftest::PumpMessagesUntil(5000, [] { return VersionRequests("Nimbrafocus v1.05(english)") >= 1; });
    // Long enough for the 300 ms daily timer to fire as well.
    nftest::PumpMessages(800);
    ::PostMessageW(main.hwnd(), WM_COMMAND, CMD_VERSION_INFO, 0);
    nftest::PumpMessages(300);
    // The timer and the version-info command add no second request.
    EXPECT_EQ(VersionRequests("Nimbrafocus v1.05(english)"), 1u);
    EXPECT_EQ(s.dayOfLastUpdateCheck, static_cast<int>(std::wcstol(GetTodayString().c_str(), nullptr, 10)));
    EXPECT_TRUE(Peer(main).updateCheck().started());
    // The forced check offered the update although the answer held nothing newer.
    EXPECT_EQ(g_webHostChecks, 1);  // forced: offered although nothing is newer
    main.DestroyWnd();
}

}  // namespace
