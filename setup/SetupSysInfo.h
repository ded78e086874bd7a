#pragma once
// Facts about the machine and the account for the setup scripts, the
// network test and two small text checks.
#include <windows.h>
#include <string>
#include "foundation/XSysUtil.h"  // MonthIndex

// The system functions the platform answers come from, bound by name (null
// when the system lacks them). Tests pass their own to the Detect functions.
struct XPlatformApi {
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT* processMachine, USHORT* nativeMachine);
    using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
    IsWow64Process2Fn isWow64Process2 = nullptr;
    GetNativeSystemInfoFn getNativeSystemInfo = nullptr;
    static XPlatformApi Bind();
};

// x64 Windows only (ARM64 answers false); computed once.
bool Is64BitOS();
bool DetectIs64BitOS(const XPlatformApi& api);
// "x86", "x64" or "ARM64" of the machine, whatever this program is built
// for; computed once.
const std::wstring& GetNativePlatform();
std::wstring DetectNativePlatform(const XPlatformApi& api);

// The most privileged built-in group of the user: "Admin", "Power", "Guest",
// "User", or empty when none or when the token cannot be read.
std::wstring GetAccountType();
// The same with another membership test (RID of a built-in group -> member).
using GroupMemberFn = bool (*)(DWORD rid, void* context);
std::wstring AccountTypeFromGroups(GroupMemberFn isMember, void* context);

namespace setupnet {
// True unless the system says there is no network: wininet's connected
// state, then SensApi's test. Missing libraries count as a network. In a
// namespace: <sensapi.h> declares a global function of this name.
bool IsNetworkAlive();
}  // namespace setupnet

// Leading white space dropped: an '@' that is not the first character.
bool IsValidEmail(const std::wstring& text);
