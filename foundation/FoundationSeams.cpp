// The real calls behind the foundation's test seams.
#include "foundation/FoundationSeams.h"

#include "foundation/XSysUtil.h"

FoundationSeamTable::FoundationSeamTable()
    : rtlGetVersion(GetProcAs<RtlGetVersionFn>(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")) {}

FoundationSeamTable& FoundationSeams() {
    static FoundationSeamTable table;
    return table;
}
