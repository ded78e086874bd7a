#pragma once
// What the script language does differently in the setup program's build, as
// constants that shared code reads (the foundation's are in
// foundation/BuildTraits.h).
#include "foundation/BuildTraits.h"

namespace xbuild {

// The error report a script callback receives (type of token, code name,
// code, line, column, hint): the setup program shows its decimal codes as
// such, the main program its 0xBADD codes in hex.
inline constexpr const wchar_t* kScriptErrorFormat =
    kSetupBuild ? L"Script Error: %ls (code:%ls(%d), line:%d, col:%d, hint:'%ls')"
                : L"Script Error: %ls (code:%ls(0x%x), line:%d, col:%d, hint:'%ls')";

}  // namespace xbuild
