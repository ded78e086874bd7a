/*
 * Carries out an update once the version information has been read. ParseVersionInfoText decides
 * whether to offer it. After its OK button is clicked, CUpdateDlg checks the FILENAME and reuses a
 * passing file already in the temporary folder or downloads one through XHttpMulti. It then checks
 * the CRC-32, signature and signer while keeping the file open. The dialog ends with IDOK only
 * while setupFile_ holds the checked file, ready for StartSetupProgram; each failure path in the
 * dialog goes through Fail, which releases the file, shows the error message and ends with
 * IDCANCEL. CUpdateSettingDlg edits the daily-check setting.
 */
#include "app/CUpdateDlg.h"

#include <cwctype>

#include "app/AppEndpoints.h"
#include "app/AppInit.h"
#include "app/AppSeams.h"
#include "app/Setting.h"
#include "app/WebResource.h"
#include "foundation/XFileUtil.h"
#include "foundation/XHttpMessages.h"
#include "foundation/XHttpMulti.h"
#include "foundation/XIniFile.h"
#include "foundation/XLangTable.h"
#include "foundation/XSignature.h"
#include "foundation/XSysUtil.h"
#include "foundation/XTrace.h"

namespace {

// Lowers only the ASCII letters A to Z; any other character, accented letters included, is copied
// unchanged.
std::wstring AsciiLowerCopy(std::wstring s) {
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

}  // namespace

// ---- Version information ----

bool ParseVersionInfoText(const void* bytes, size_t length, int32_t ownBuild, const std::wstring& ownBuildText,
                          UpdateInfo& info, const std::function<int()>& random0to99) {
    // A null or empty buffer fails before parsing and leaves info untouched, forced flag included.
    if (!bytes || length == 0) return false;
    XIniFile ini;
    if (!ini.LoadMemory(bytes, length)) return false;
    const int32_t remote = ini.GetInt(L"Version", L"BuildNo");
    const std::wstring must = ini.GetString(L"MustUpdate", L"MustUpdateVersions");
    UpdateInfo read;
    read.fileName = ini.GetString(L"DOWNLOAD", L"FILENAME");
    // Keys URL1 to URL5 fill url[0] to url[4] in that order.
    for (int i = 0; i < 5; ++i) {
        const std::wstring key = L"URL" + std::to_wstring(i + 1);
        read.url[i] = ini.GetString(L"DOWNLOAD", key.c_str());
    }
    read.crc32 = ini.GetString(L"DOWNLOAD", L"CRC32");
    int32_t ratio = ini.GetInt(L"DOWNLOAD", L"NOTICE_RATIO");
    // A missing, zero or negative ratio counts as 1, so draws of 0 and 1 still offer the update.
    if (ratio < 1) ratio = 1;

    // The update is mandatory when the own build's text appears anywhere in MustUpdateVersions,
    // for example "1202" in "1201,1202"; an empty own text never matches.
    const bool mustUpdate = !ownBuildText.empty() && must.find(ownBuildText) != std::wstring::npos;
    bool offer = mustUpdate || ownBuild < remote;
    // A found update is offered only when the draw is at most the ratio: with NOTICE_RATIO 30 a
    // draw of 30 offers and 31 does not, and this holds for a mandatory update too.
    if (offer) offer = random0to99() <= ratio;
    // A forced check (info.forced set by the caller before parsing) offers regardless of build and
    // draw, even when the remote build is not newer.
    if (info.forced) offer = true;
    // info is overwritten only after a successful parse, and the copy carries forced cleared, so
    // the next check starts unforced.
    read.forced = 0;
    info = read;
    return offer;
}

bool IsSafeSetupFileName(const std::wstring& name, const std::wstring& folder) {
    if (name.size() < 5) return false;  // at least one character and ".exe"
    for (wchar_t c : name) {
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) return false;
    }
    // Rejects ".." anywhere in the name, not only as a path part, so "setup..exe" fails too.
    if (name.find(L"..") != std::wstring::npos) return false;
    // Windows drops trailing spaces and dots from file names, so such a name would not name the
    // file later opened by its path.
    if (name.front() == L' ' || name.back() == L' ' || name.back() == L'.') return false;
    if (_wcsicmp(name.c_str() + name.size() - 4, L".exe") != 0) return false;
    // Device names stay devices whatever their extension ("nul.exe").
    std::wstring stem = AsciiLowerCopy(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    // The stem runs to the first dot, lowered and without trailing spaces, so "nul.exe", "NUL
    // .x.exe" and "con.setup.exe" all give a device stem.
    static const wchar_t* const kDevices[] = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (const wchar_t* d : kDevices)
        if (stem == d) return false;
    // A four-character stem of "com" or "lpt" plus a character from the listed set, such as
    // "com1.exe" or "lpt9.exe", is refused; "com10.exe" has a five-character stem and passes.
    if (stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0) &&
        ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == 0xB9 || stem[3] == 0xB2 || stem[3] == 0xB3))
        return false;
    // The joined path must stay under MAX_PATH with room for its terminator: a 30-character folder
    // allows names of up to 229 characters.
    return folder.size() + name.size() < MAX_PATH;
}

// ---- The held setup file ----

bool HeldSetupFile::Open(const std::wstring& path) {
    // Reopening closes any earlier handle first. The share mode lets others only read, so the file
    // cannot be written, renamed or deleted while it is held.
    Close();
    handle_ = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    // On failure path_ keeps its earlier value, so IsOpen is the test, not path().
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    path_ = path;
    return true;
}

void HeldSetupFile::Close() {
    // A second call finds INVALID_HANDLE_VALUE and does nothing.
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

SetupCheck CheckSetupFile(const HeldSetupFile& file, const std::wstring& crcText) {
    if (!file.IsOpen()) return SetupCheck::Unreadable;
    LARGE_INTEGER zero{};
    // Rewinds first because the handle may already have been read, for example by an earlier
    // check.
    if (!::SetFilePointerEx(file.handle(), zero, nullptr, FILE_BEGIN)) return SetupCheck::Unreadable;
    uint32_t crc = 0;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[1 << 16]);
    // Reads 64 KiB blocks until ReadFile reports zero bytes at end of file; a read error at any
    // point counts as Unreadable.
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.handle(), buffer.get(), 1 << 16, &got, nullptr)) return SetupCheck::Unreadable;
        if (got == 0) break;
        crc = Crc32Update(crc, buffer.get(), got);
    }
    wchar_t text[16];
    // Lowercase hex without leading zeros: a CRC of 0x0A1B2C3D gives "a1b2c3d", and the version
    // information must spell it the same way to pass.
    swprintf(text, 16, L"%x", crc);
    if (crcText != text) return SetupCheck::CrcMismatch;
    if (!::SetFilePointerEx(file.handle(), zero, nullptr, FILE_BEGIN)) return SetupCheck::Unreadable;
    std::wstring commonName;
    // The signature is checked through the path, which still names the held file because the open
    // handle keeps others from renaming or replacing it.
    if (!VerifyExeSignerCommonName(file.path(), &commonName)) return SetupCheck::BadSignature;
    // Only an exact, case-sensitive match of the common name passes.
    if (commonName != kUpdateSignerName) return SetupCheck::ForeignSigner;
    return SetupCheck::Passed;
}

INT_PTR StartSetupProgram(HeldSetupFile& file) {
    if (!file.IsOpen()) return 0;
    // The shell starts the program while the handle is still open; the file is released only after
    // the call returns, whatever its result.
    const INT_PTR result = reinterpret_cast<INT_PTR>(AppShellOpen(file.path().c_str(), L"/update", SW_SHOW));
    file.Close();
    return result;
}

std::wstring VersionInfoUserAgent() {
    // With language "EN" the agent ends in "(en)".
    return L"Nimbrafocus v" + GetAppConfig().versionText + L"(" + AsciiLowerCopy(GetSetting().language) + L")";
}

std::wstring DownloadUserAgent() { return L"Nimbrafocus v" + GetAppConfig().versionText + L"(XHttpMulti)"; }

void ShowUpdateErrorMessage(HWND owner) {
    // A missing text entry shows an empty message rather than failing.
    const wchar_t* text = GetLangTable().GetText(L"TEXT_MSG_UPDATE_DOWNLOAD_ERROR", L"TEXT");
    ::MessageBoxW(owner, text ? text : L"", GetProductName().c_str(), MB_OK);
}

bool RunWebHostCheck(HWND owner) { return AppSeams().webHostCheck(owner); }

// ---- CUpdateDlg ----

CUpdateDlg::CUpdateDlg(const UpdateInfo& info) : info_(info), agent_(DownloadUserAgent()) {}

CUpdateDlg::~CUpdateDlg() {
    // Stop every download and wait (bounded) for the coordinators: they
    // write the file and post to this dialog.
    XHttpMulti::Cancel = -1;
    // Sets the shared cancel flag, then polls every 100 ms for at most 100 rounds (about 10
    // seconds) until no download is active, then waits 100 ms more; members such as setupFile_ are
    // destroyed only after this body.
    for (int i = 0; i < 100 && XHttpMulti::ActiveCount > 0; ++i) ::Sleep(100);
    ::Sleep(100);
}

void CUpdateDlg::OnInitDialog() {
    // Runs at creation and again on each DPI change, so the view is recreated each time; Create
    // tears down the earlier one.
    GetLangTable().TranslateDialog(hwnd(), IDD_UPDATE);
    look_.MakeBold(::GetDlgItem(hwnd(), IDC_STATIC_MESSAGE1));
    look_.MakeBold(::GetDlgItem(hwnd(), IDC_STATIC_MESSAGE2));
    RECT place{};
    // The static control only marks the place: its screen rectangle is mapped into dialog
    // coordinates and the view, created at a fixed 500 by 500, is moved over it.
    HWND placeholder = ::GetDlgItem(hwnd(), IDC_STATIC_NOTICE);
    ::GetWindowRect(placeholder, &place);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&place), 2);
    view_.Create(GetWebHostDllPath(), MakeWebViewParams(hwnd(), RECT{0, 0, 500, 500}), nullptr);
    view_.Move(place);
    view_.Navigate(GetUpdateInfoUrl());
}

// Releases the held file before the message so nothing stays locked once the dialog ends with
// IDCANCEL.
void CUpdateDlg::Fail(const wchar_t* trace) {
    if (trace) XTrace(L"%ls", trace);
    setupFile_.Close();
    ShowUpdateErrorMessage(hwnd());
    ::EndDialog(hwnd(), IDCANCEL);
}

bool CUpdateDlg::CheckHeld(bool traceSteps) {
    // A file that cannot be opened is traced with the same text as an unreadable one.
    if (!setupFile_.Open(path_)) {
        if (traceSteps) XTrace(L"updater - CRC check failed");
        return false;
    }
    const SetupCheck result = CheckSetupFile(setupFile_, info_.crc32);
    if (traceSteps) {
        switch (result) {
        case SetupCheck::Unreadable: XTrace(L"updater - CRC check failed"); break;
        case SetupCheck::CrcMismatch: XTrace(L"updater - CRC differs"); break;
        case SetupCheck::BadSignature: XTrace(L"updater - VerifyExeSignature() failed"); break;
        case SetupCheck::ForeignSigner: XTrace(L"updater - invalid signer"); break;
        case SetupCheck::Passed: XTrace(L"updater - valid signer"); break;
        }
    }
    // Only a fully passed file stays open; any other result releases it, so an open setupFile_
    // means the last check passed.
    if (result != SetupCheck::Passed) {
        setupFile_.Close();
        return false;
    }
    return true;
}

void CUpdateDlg::StartDownload() {
    // A second start while a download runs is ignored.
    if (downloading_) return;
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns the length without the terminator, or the needed size when the buffer
    // is too small; anything outside 1 to MAX_PATH leaves the folder empty and refuses the update.
    // The path ends in a backslash, so the name is appended directly.
    const std::wstring folder = (n > 0 && n <= MAX_PATH) ? std::wstring(temp, n) : std::wstring();
    if (folder.empty() || !IsSafeSetupFileName(info_.fileName, folder)) {
        Fail(L"updater - refused file name");
        return;
    }
    path_ = folder + info_.fileName;
    if (::GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // A file already there passes the same checks as a download, or it
        // is deleted and downloaded again.
        if (CheckHeld(false)) {
            XTrace(L"updater - a checked file (crc 0x%ls) is already there", info_.crc32.c_str());
            ::EndDialog(hwnd(), IDOK);
            return;
        }
        ::DeleteFileW(path_.c_str());
    }
    XTrace(L"HttpGetFile - download: %ls, %ls", info_.url[0].c_str(), path_.c_str());
    XHttpMultiRequest request;
    for (int i = 0; i < 5; ++i) request.urls[i] = info_.url[i];
    request.targetPath = path_;
    // The owner is this dialog, whose HandleMessage takes WM_XHTTP_START, WM_XHTTP_PROGRESS and
    // WM_XHTTP_COMPLETE for this download.
    request.owner = hwnd();
    request.agent = agent_;
    request.pauseMs = 0;
    // When the start fails, downloading_ stays 0 and the dialog closes through Fail.
    if (!XHttpMulti::Start(request)) {
        XTrace(L"updater - download failed: %ls, %ls", info_.url[0].c_str(), path_.c_str());
        Fail(nullptr);
        return;
    }
    downloading_ = 1;
}

void CUpdateDlg::OnDownloadDone(LPARAM success) {
    if (!success) {
        ::DeleteFileW(path_.c_str());  // nothing partial stays behind
        Fail(L"updater - download failed");
        return;
    }
    // The downloaded file gets the same CRC, signature and signer checks, traced step by step; a
    // file that fails is not held when the dialog ends.
    if (!CheckHeld(true)) {
        Fail(nullptr);
        return;
    }
    ::EndDialog(hwnd(), IDOK);
}

INT_PTR CUpdateDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_XHTTP_START) {
        // Kept for the percentages below; a negative value makes the button show "-1%".
        contentLength_ = lParam;
        return TRUE;
    }
    if (msg == WM_XHTTP_PROGRESS) {
        // Example: 512000 of 2048000 bytes gives MulDiv(512000, 100, 2048000) = 25 and the OK
        // button shows "25%"; a zero length divides by 1, and both values are cut to int.
        const int percent = contentLength_ < 0 ? -1
                                               : ::MulDiv(static_cast<int>(lParam), 100,
                                                          static_cast<int>(contentLength_ > 0 ? contentLength_ : 1));
        wchar_t text[32];
        swprintf(text, 32, L"%d%%", percent);
        ::SetDlgItemTextW(hwnd(), IDOK, text);
        return TRUE;
    }
    if (msg == WM_XHTTP_COMPLETE) {
        OnDownloadDone(lParam);
        return TRUE;
    }
    switch (msg) {
    case WM_INITDIALOG: {
        CenterWindowOnOwner(hwnd(), ::GetWindow(hwnd(), GW_OWNER));
        // Icon resource 128 is loaded at the default large size and at 16 by 16; with LR_SHARED
        // these icons are not destroyed by this dialog.
        HICON big = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128), IMAGE_ICON,
                                                    0, 0, LR_DEFAULTSIZE | LR_SHARED));
        HICON small = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128),
                                                      IMAGE_ICON, 16, 16, LR_SHARED));
        ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        OnInitDialog();
        return TRUE;
    }
    case WM_COMMAND:
        // Only notification code 0, a button click or menu command, is handled.
        if (HIWORD(wParam) != 0) return FALSE;
        switch (LOWORD(wParam)) {
        // The click only disables the button and arms timer 1; the download starts from WM_TIMER
        // 100 ms later, which kills the timer so it runs once.
        case IDOK:
            ::EnableWindow(::GetDlgItem(hwnd(), IDOK), FALSE);
            ::SetDlgItemTextW(hwnd(), IDOK, L"0%");
            ::SetTimer(hwnd(), 1, 100, nullptr);
            return TRUE;
        case IDCANCEL: ::EndDialog(hwnd(), IDCANCEL); return TRUE;
        case IDC_BTN_UPDATE_SETTING: {
            CUpdateSettingDlg setting;
            setting.DoModal(::GetActiveWindow());
            return TRUE;
        }
        default: return FALSE;
        }
    case WM_TIMER:
        if (wParam != 1) return FALSE;
        ::KillTimer(hwnd(), 1);
        StartDownload();
        return TRUE;
    case WM_MOVE:
        // Forwards the move to the view when one exists; returning FALSE leaves default processing
        // in place.
        if (view_.view()) view_.view()->OnParentMoved();
        return FALSE;
    case WM_DPICHANGED: OnInitDialog(); return TRUE;
    // The view is destroyed while the dialog window still exists, before the object's destructor
    // runs.
    case WM_DESTROY: view_.DestroyView(); return FALSE;
    default: return FALSE;
    }
}

// ---- CUpdateSettingDlg ----

INT_PTR CUpdateSettingDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        CenterWindowOnOwner(hwnd(), ::GetWindow(hwnd(), GW_OWNER));
        GetLangTable().TranslateDialog(hwnd(), IDD_UPDATE_SETTING);
        ::CheckDlgButton(hwnd(), IDC_CHK_DO_UPDATE_CHECK, GetSetting().bCheckUpdate ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != 0) return FALSE;
        if (LOWORD(wParam) == IDOK) {
            // The setting changes only on OK; Cancel and closing leave bCheckUpdate as it was.
            GetSetting().bCheckUpdate = ::IsDlgButtonChecked(hwnd(), IDC_CHK_DO_UPDATE_CHECK) == BST_CHECKED;
            ::EndDialog(hwnd(), IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(hwnd(), IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_DPICHANGED: GetLangTable().TranslateDialog(hwnd(), IDD_UPDATE_SETTING); return TRUE;
    default: return FALSE;
    }
}
