#pragma once
// The program's calls at its boundary that tests replace: the notification
// icon, the shell, the update services' hosts, the online test and the
// notice draw, the program folder, the web-view library check, message
// boxes, the settings' choosers and text measure, the print dialog and the
// spooler, and the DXGI entry points. Process-wide; the defaults
// (AppSeams.cpp) are the real calls, and tests replace entries only through
// AppSeamsOverride. Checks of trust (signatures, checksums, the
// system-folder load) are never here.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>

#include "app/AppEndpoints.h"
#include "foundation/XScopedOverride.h"

class IDxgi;
class XBitmap;

// The spooler calls the print dialog makes for the driver's settings.
struct PrinterCalls {
    bool (*open)(const wchar_t* name, HANDLE* printer);
    LONG (*documentProperties)(HWND owner, HANDLE printer, const wchar_t* name, DEVMODEW* out, DEVMODEW* in,
                               DWORD mode);
    void (*close)(HANDLE printer);
};

struct AppSeamTable {
    AppSeamTable();

    // Shell_NotifyIconW.
    std::function<BOOL(DWORD message, PNOTIFYICONDATAW data)> notifyIcon;
    // ShellExecuteW (null, "open", file, params, null, show).
    std::function<HINSTANCE(const wchar_t* file, const wchar_t* params, int show)> shellOpen;
    // "scheme://host" of an update service (version information, notice,
    // usage); the web site is not replaceable.
    std::function<std::wstring(AppService service)> serviceHost;
    // The folder of the program's files (the program's own folder).
    std::function<std::wstring()> programFolder;
    // Whether the web-view library and its runtime are there, telling the
    // user when not (CheckWebHostLibrary).
    std::function<bool(HWND owner)> webHostCheck;
    // The capture flow's boxes and the settings dialog's question
    // (XMessageBox); the box's result.
    std::function<int(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)> messageBox;
    // The settings' choosers, which wait for the user: the folder dialog
    // (BrowseForFolder) and the program file dialog (GetOpenFileNameW; empty
    // on cancel).
    std::function<std::wstring(HWND owner, const std::wstring& start, const std::wstring& title)> browseForFolder;
    std::function<std::wstring(HWND owner)> chooseExecutable;
    // TrackPopupMenu (TPM_RETURNCMD) of the settings' editor menu: the
    // chosen id or 0.
    std::function<UINT(HMENU menu, int x, int y, HWND owner)> trackMenu;
    // The width of a text's longest line (GetMultiLineTextWidth) in the
    // settings' translators list.
    std::function<int(HDC dc, const wchar_t* text)> measureText;
    // The print dialog over a captured picture and its saved path.
    std::function<INT_PTR(HWND owner, const XBitmap& image, const std::wstring& path)> printDialog;
    // OpenPrinterW, DocumentPropertiesW and ClosePrinter (the test prefix has
    // no printer).
    PrinterCalls printer;
    // Whether the system is online, before the update check asks
    // (CUpdateCheck::SystemIsOnline).
    std::function<bool()> isOnline;
    // A number from 0 to 99: the update notice's draw against its ratio.
    std::function<int()> random0to99;
    // The DXGI entry points the duplication engine uses.
    std::function<std::unique_ptr<IDxgi>()> makeDxgi;
};

AppSeamTable& AppSeams();

// Restores the process-wide table on scope exit.
using AppSeamsOverride = XScopedOverride<AppSeamTable, AppSeams>;
