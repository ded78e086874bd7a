// The real calls behind the setup program's test seams.
#include "setup/SetupSeams.h"

#include "foundation/XShellUtil.h"
#include "foundation/XWinVersion.h"
#include "setup/CrashReport.h"
#include "setup/SetupShell.h"
#include "setup/SetupStartup.h"

// Each entry starts as the real call. uiLanguage, localTime and windowsVersion go through
// captureless lambdas, which convert to the table's plain function-pointer types: GetLocalTime
// fills an out parameter, while the table returns the SYSTEMTIME by value, and the version code is
// cast to int.
SetupSeamTable::SetupSeamTable()
    : isElevated(TokenIsElevated),
      coInitialize(::CoInitialize),
      shellExecuteEx(::ShellExecuteExW),
      createDirectory(::CreateDirectoryW),
      shellExecute(::ShellExecuteW),
      createShellLink(CreateShellLinkObject),
      systemTempFolder(SystemTempFolder),
      messageBox(::MessageBoxW),
      browseFolder(::BrowseForFolder),
      askCrashReport(CrashReport::AskUser),
      memoryStatus(::GlobalMemoryStatusEx),
      fileSize(CrashReport::FileSize),
      uiLanguage([] { return ::GetUserDefaultUILanguage(); }),
      localTime([] {
          SYSTEMTIME now{};
          ::GetLocalTime(&now);
          return now;
      }),
      windowsVersion([] { return static_cast<int>(xwin::GetWindowsVersion()); }),
      duplicatePath(::_wcsdup) {}

// A function-local static, built on the first call, so the real defaults exist before any test
// swaps an entry. Every caller shares this one table, which SetupSeamsOverride saves and restores.
SetupSeamTable& SetupSeams() {
    static SetupSeamTable table;
    return table;
}
