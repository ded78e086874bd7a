// The real calls behind the foundation's test seams.
#include "foundation/FoundationSeams.h"

#include <shlobj.h>
#include <shellapi.h>

#include "foundation/XSysUtil.h"
#include "foundation/XTextFile.h"

FoundationSeamTable::FoundationSeamTable()
    : rtlGetVersion(GetProcAs<RtlGetVersionFn>(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")) {
#ifndef NF_SETUP_BUILD
    detectInputCodepage = DetectInputCodepageWithMLang;
    openFolderAndSelectItems = ::SHOpenFolderAndSelectItems;
    shellExecute = ::ShellExecuteW;
#endif
}

FoundationSeamTable& FoundationSeams() {
    static FoundationSeamTable table;
    return table;
}
