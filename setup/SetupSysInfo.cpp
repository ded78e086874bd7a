// Facts about the machine and the account, the network test, text checks.
#include "setup/SetupSysInfo.h"

#include <cwctype>
#include <mutex>
#include "foundation/XLazyModuleCache.h"
#include "foundation/XOwners.h"

// Looks both functions up in kernel32, which is already loaded. A function the system lacks stays
// null, and the Detect functions fall back on the other one or on a default.
XPlatformApi XPlatformApi::Bind() {
    XPlatformApi api;
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return api;
    api.isWow64Process2 = GetProcAs<IsWow64Process2Fn>(kernel, "IsWow64Process2");
    api.getNativeSystemInfo = GetProcAs<GetNativeSystemInfoFn>(kernel, "GetNativeSystemInfo");
    return api;
}

bool DetectIs64BitOS(const XPlatformApi& api) {
    // Without GetNativeSystemInfo the answer is false.
    if (!api.getNativeSystemInfo) return false;
    SYSTEM_INFO info{};
    api.getNativeSystemInfo(&info);
    // Only AMD64 counts, so ARM64 and x86 machines both give false.
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

bool Is64BitOS() {
    // Computed on the first call and kept. C++11 makes the initialisation of this static
    // thread-safe.
    static const bool answer = DetectIs64BitOS(XPlatformApi::Bind());
    return answer;
}

std::wstring DetectNativePlatform(const XPlatformApi& api) {
    USHORT processMachine = 0, nativeMachine = 0;
    // IsWow64Process2 gives the machine's own type as an image machine constant. The three
    // constants tested here map to names; any other value falls through to GetNativeSystemInfo.
    if (api.isWow64Process2 && api.isWow64Process2(::GetCurrentProcess(), &processMachine, &nativeMachine)) {
        if (nativeMachine == 0xAA64) return L"ARM64";
        if (nativeMachine == 0x8664) return L"x64";
        if (nativeMachine == 0x014C) return L"x86";
    }
    if (api.getNativeSystemInfo) {
        SYSTEM_INFO info{};
        api.getNativeSystemInfo(&info);
        // On this path every architecture other than AMD64, ARM64 included, reads as "x86".
        return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? L"x64" : L"x86";
    }
    // With neither function bound, the answer is "x86".
    return L"x86";
}

const std::wstring& GetNativePlatform() {
    static const std::wstring answer = DetectNativePlatform(XPlatformApi::Bind());
    return answer;
}

std::wstring AccountTypeFromGroups(GroupMemberFn isMember, void* context) {
    struct Group {
        DWORD rid;
        const wchar_t* name;
    };
    // In this order, so the last group the user belongs to wins: an
    // administrator who is also a user is "Admin".
    static const Group kGroups[] = {{DOMAIN_ALIAS_RID_USERS, L"User"},
                                    {DOMAIN_ALIAS_RID_GUESTS, L"Guest"},
                                    {DOMAIN_ALIAS_RID_POWER_USERS, L"Power"},
                                    {DOMAIN_ALIAS_RID_ADMINS, L"Admin"}};
    // Starts empty, so a user in none of the four groups gets an empty text. Example: a member of
    // Users and Power Users gets "User", then "Power", and ends with "Power".
    std::wstring type;
    for (const Group& g : kGroups)
        if (isMember(g.rid, context)) type = g.name;
    return type;
}

namespace {

// State for the membership test: CheckTokenMembership when the system has it, else the token's
// group list.
struct TokenGroupsTest {
    using CheckTokenMembershipFn = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
    CheckTokenMembershipFn checkMembership = nullptr;
    TOKEN_GROUPS* groups = nullptr;
};

// Builds the SID of the built-in group with that RID under the NT authority and the built-in
// domain, tests it, and frees it again on each call.
bool IsTokenMember(DWORD rid, void* context) {
    auto* test = static_cast<TokenGroupsTest*>(context);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0, &sid)) return false;
    bool member = false;
    if (test->checkMembership) {
        BOOL is = FALSE;
        // A null token makes CheckTokenMembership test the calling thread's token: its
        // impersonation token if it has one, else the process token.
        member = test->checkMembership(nullptr, sid, &is) && is;
    } else if (test->groups) {
        // Without that function, membership means a SID equal to one of the token's groups.
        for (DWORD i = 0; i < test->groups->GroupCount && !member; ++i)
            member = ::EqualSid(sid, test->groups->Groups[i].Sid) != FALSE;
    }
    ::FreeSid(sid);
    return member;
}

}  // namespace

std::wstring GetAccountType() {
    if (::GetVersion() & 0x80000000u) return L"Admin";  // Windows 9x knows no accounts
    XHandle token;
    // Tries the thread's token first, for a thread that impersonates; TRUE opens it with the
    // process's own rights. Otherwise the process token is used.
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, token.put()) &&
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()))
        return L"";
    TokenGroupsTest test;
    HMODULE advapi = ::GetModuleHandleW(L"ADVAPI32");
    if (advapi)
        test.checkMembership =
            GetProcAs<TokenGroupsTest::CheckTokenMembershipFn>(advapi, "CheckTokenMembership");
    HGLOBAL groupsMemory = nullptr;
    if (!test.checkMembership) {
        DWORD size = 0;
        ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
        groupsMemory = size ? ::GlobalAlloc(GPTR, size) : nullptr;
        if (!groupsMemory) return L"";
        test.groups = static_cast<TOKEN_GROUPS*>(groupsMemory);
        if (!::GetTokenInformation(token, TokenGroups, test.groups, size, &size)) {
            ::GlobalFree(groupsMemory);
            return L"";
        }
    }
    std::wstring type = AccountTypeFromGroups(&IsTokenMember, &test);
    // The group list is freed only after the membership tests that read it have run.
    if (groupsMemory) ::GlobalFree(groupsMemory);
    return type;
}

namespace setupnet {

bool IsNetworkAlive() {
    // The worker thread of a script request may be the first caller while
    // the UI thread asks too: the module cache is filled under a lock.
    static std::mutex lock;
    HMODULE wininet = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        wininet = GetLazyModuleCache().Wininet();
    }
    using ConnectedStateFn = BOOL(WINAPI*)(DWORD*, DWORD);
    auto connected =
        wininet ? GetProcAs<ConnectedStateFn>(wininet, "InternetGetConnectedState") : nullptr;
    // Without wininet's function, the network is assumed to be present.
    if (!connected) return true;
    DWORD flags = 0;
    // A connection reported by wininet ends the test with true.
    if (connected(&flags, 0)) return true;
    HMODULE sensapi = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        sensapi = GetLazyModuleCache().SensApi();
    }
    using NetworkAliveFn = BOOL(WINAPI*)(DWORD*);
    auto alive = sensapi ? GetProcAs<NetworkAliveFn>(sensapi, "IsNetworkAlive") : nullptr;
    // Reached only when wininet reports no connection. The result is then true only when SensApi's
    // function exists and returns TRUE (1).
    return alive && alive(&flags) == 1;
}

}  // namespace setupnet

// Examples: "  a@b" gives start 2 with '@' at 3, so true. " @x" has its '@' at start, so false.
// "abc" has no '@', so false.
bool IsValidEmail(const std::wstring& text) {
    size_t start = 0;
    while (start < text.size() && std::iswspace(text[start])) ++start;
    const size_t at = text.find(L'@', start);
    return at != std::wstring::npos && at != start;
}
