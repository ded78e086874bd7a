// The real calls behind the program's test seams.
#include "app/AppSeams.h"

#include "app/CMainWnd.h"
#include "app/CPrintDlg.h"
#include "app/CWebViewHost.h"
#include "capture/Dxgi.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPathUtil.h"

AppSeamTable::AppSeamTable()
    : notifyIcon(::Shell_NotifyIconW),
      shellOpen([](const wchar_t* file, const wchar_t* params, int show) {
          return ::ShellExecuteW(nullptr, L"open", file, params, nullptr, show);
      }),
      serviceHost(UpdateServiceHost),
      programFolder([] { return GetModuleFolder(); }),
      webHostCheck(CheckWebHostLibrary),
      messageBox(XMessageBox),
      printDialog(RunPrintDialog),
      makeDxgi([]() -> std::unique_ptr<IDxgi> { return std::make_unique<Dxgi>(); }),
      captureScreen([](CMainWnd& frame, const RECT& rect, int drawCursor, int toClipboard, int quiet) {
          return frame.Capture(rect, drawCursor, toClipboard, quiet);
      }) {}

AppSeamTable& AppSeams() {
    static AppSeamTable table;
    return table;
}
