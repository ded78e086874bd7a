#pragma once
// The updater: the version information and the decision to offer an update,
// the update dialog that downloads the new setup program from up to five
// sources, checks its CRC-32, its signature and its signer, and the switch
// dialog for the daily check. A setup program is started only while the
// file that passed the checks is still held open (no one can write, rename
// or delete it in between), and only when its signer's common name is
// exactly the maker's name.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CWebViewHost.h"
#include "foundation/XWndBase.h"

// The common name the setup program's signing certificate must carry.
inline constexpr const wchar_t* kUpdateSignerName = L"Nimbrafocus";

// What the version information says about the download.
struct UpdateInfo {
    std::wstring url[5];
    std::wstring crc32;     // "%x" of the file's CRC-32
    std::wstring fileName;  // a bare file name in the temporary folder
    uint8_t forced = 0;
};

// Reads the version-information INI and decides whether to offer the
// update; fills `info` (URLs, CRC, file name) and clears its forced flag.
// `random0to99` draws the notice-ratio number. False for no bytes or a
// document that does not parse.
bool ParseVersionInfoText(const void* bytes, size_t length, int32_t ownBuild, const std::wstring& ownBuildText,
                          UpdateInfo& info, const std::function<int()>& random0to99);

// A FILENAME from the version information is accepted only as a bare file
// name ending in ".exe" (any case): no separators, no ':', no "..", no
// device name, no characters Windows refuses, and it fits MAX_PATH inside
// `folder`.
bool IsSafeSetupFileName(const std::wstring& name, const std::wstring& folder);

// A setup file held open for reading, writing and deleting denied to others,
// from its CRC check until its start has returned.
class HeldSetupFile {
public:
    HeldSetupFile() = default;
    ~HeldSetupFile() { Close(); }
    HeldSetupFile(const HeldSetupFile&) = delete;
    HeldSetupFile& operator=(const HeldSetupFile&) = delete;
    bool Open(const std::wstring& path);
    void Close();
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    const std::wstring& path() const { return path_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
};

enum class SetupCheck { Passed, Unreadable, CrcMismatch, BadSignature, ForeignSigner };
// CRC-32 of the held file as "%x" equal to `crcText` exactly, then its
// Authenticode signature, then the signer's common name equal to
// kUpdateSignerName.
SetupCheck CheckSetupFile(const HeldSetupFile& file, const std::wstring& crcText);

// Starts the held, checked setup program with "/update" (AppShellOpen while
// the file is held); the shell's answer, > 32 for success.
INT_PTR StartSetupProgram(HeldSetupFile& file);

// The user agents: "Nimbrafocus v<version>(<language lower case>)" for the
// version information, "Nimbrafocus v<version>(XHttpMulti)" for the download.
std::wstring VersionInfoUserAgent();
std::wstring DownloadUserAgent();

class CUpdateDlg : public XModalDialog {
public:
    explicit CUpdateDlg(const UpdateInfo& info);
    ~CUpdateDlg() override;

    INT_PTR DoModal(HWND owner) { return RunModal(139, owner); }
    // The setup file that passed the checks (open after IDOK).
    HeldSetupFile& setupFile() { return setupFile_; }
    const std::wstring& downloadPath() const { return path_; }
    CWebViewHost& webView() { return view_; }

    void StartDownload();
    void OnDownloadDone(LPARAM success);

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnInitDialog();
    void Fail(const wchar_t* trace);
    // CRC, signature and signer of the file at path_; true holds it open.
    bool CheckHeld(bool traceSteps);

    UpdateInfo info_;
    std::wstring path_;
    int downloading_ = 0;
    int64_t contentLength_ = -1;
    CWebViewHost view_;
    std::wstring agent_;
    DialogLook look_;
    HeldSetupFile setupFile_;
};

class CUpdateSettingDlg : public XModalDialog {
public:
    INT_PTR DoModal(HWND owner) { return RunModal(140, owner); }

protected:
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The text of the download error message and its caption.
void ShowUpdateErrorMessage(HWND owner);

// The library check before the update dialog opens (AppSeams' webHostCheck).
bool RunWebHostCheck(HWND owner);
