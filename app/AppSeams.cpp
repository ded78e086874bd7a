// The real calls behind the program's test seams.
#include "app/AppSeams.h"

#include <commdlg.h>
#include <winspool.h>

#include <cstdlib>
#include <vector>

#include "app/CPrintDlg.h"
#include "app/CUpdateCheck.h"
#include "app/CWebViewHost.h"
#include "capture/Dxgi.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPathUtil.h"
#include "foundation/XShellUtil.h"

namespace {

// The buffer is one wider than nMaxFile and starts zeroed, so the name is always terminated and no
// initial file is proposed. The filter's embedded "\0" plus the literal's own terminator give the
// double null the dialog needs. Returns empty on cancel or error.
std::wstring OpenExecutableDialog(HWND owner) {
    std::vector<wchar_t> buffer(MAX_PATH + 1, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = L"Executable File(*.exe)\0*.exe\0All Files\0*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_DONTADDTORECENT | OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn)) return {};
    return buffer.data();
}

}  // namespace

// Every entry defaults to the real call. The lambdas fix the arguments the program always passes,
// or cast to the non-const strings that the API signatures take.
AppSeamTable::AppSeamTable()
    : notifyIcon(::Shell_NotifyIconW),
      shellOpen([](const wchar_t* file, const wchar_t* params, int show) {
          return ::ShellExecuteW(nullptr, L"open", file, params, nullptr, show);
      }),
      serviceHost(UpdateServiceHost),
      programFolder([] { return GetModuleFolder(); }),
      webHostCheck(CheckWebHostLibrary),
      messageBox(XMessageBox),
      browseForFolder([](HWND owner, const std::wstring& start, const std::wstring& title) {
          return BrowseForFolder(owner, start, title);
      }),
      chooseExecutable(OpenExecutableDialog),
      trackMenu([](HMENU menu, int x, int y, HWND owner) {
          // TPM_RETURNCMD makes TrackPopupMenu return the chosen id (0 for none) instead of
          // posting WM_COMMAND to the owner.
          return static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD, x, y, 0, owner, nullptr));
      }),
      measureText(GetMultiLineTextWidth),
      printDialog(RunPrintDialog),
      printer{[](const wchar_t* name, HANDLE* printer) {
                  return ::OpenPrinterW(const_cast<wchar_t*>(name), printer, nullptr) != FALSE;
              },
              [](HWND owner, HANDLE printer, const wchar_t* name, DEVMODEW* out, DEVMODEW* in, DWORD mode) {
                  return ::DocumentPropertiesW(owner, printer, const_cast<wchar_t*>(name), out, in, mode);
              },
              [](HANDLE printer) { ::ClosePrinter(printer); }},
      isOnline(CUpdateCheck::SystemIsOnline),
      random0to99([] { return std::rand() % 100; }),
      makeDxgi([]() -> std::unique_ptr<IDxgi> { return std::make_unique<Dxgi>(); }) {}

// A function-local static, built with the real calls on first use and shared by the whole process.
AppSeamTable& AppSeams() {
    static AppSeamTable table;
    return table;
}
