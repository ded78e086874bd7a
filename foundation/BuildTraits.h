#pragma once
// What the foundation does differently in the setup program's build, as
// constants that shared code reads: the one place here that tests
// NF_SETUP_BUILD outside declarations of one build. Whole files of one build
// are chosen by the source lists (nf_add_subsystem in cmake/NfTargets.cmake).
#include <cstdint>

namespace xbuild {

#ifdef NF_SETUP_BUILD
inline constexpr bool kSetupBuild = true;
#else
inline constexpr bool kSetupBuild = false;
#endif

// Error codes: the main program's families are 0xBAD... numbers; the setup
// program keeps the same names with small decimal numbers.
inline constexpr bool kDecimalErrorCodes = kSetupBuild;
// The first XML parse error code.
inline constexpr uint32_t kXmlErrBase = kSetupBuild ? 258 : 0xBAD60000;
// A request that fails on the server's certificate reports the setup
// program's certificate code rather than the send error.
inline constexpr bool kHttpCertificateCode = kSetupBuild;

// The build date (FormatBuildDate): "yyyymmdd" in the setup program,
// "yyyy/mm/dd" in the main program.
inline constexpr const wchar_t* kBuildDateFormat = kSetupBuild ? L"%04d%02d%02d" : L"%04d/%02d/%02d";

// Files: the main program's folder checks take paths of 260 characters and
// more in the long form; the setup program asks with the path as given.
inline constexpr bool kLongPathFolderCheck = !kSetupBuild;
// A file write that wrote only part of a piece: the main program fails with
// ERROR_WRITE_FAULT; the setup program goes on with the rest, and gives a
// piece that wrote nothing one more chance after a pause.
inline constexpr bool kContinueShortWrites = kSetupBuild;

// The language table.
// The section of GetTextWithArg and the message texts.
inline constexpr const wchar_t* kLangMessageSection = kSetupBuild ? L"INSTALLER" : L"TEXT";
// The dialog font of the settings record before a load sets one.
inline constexpr const wchar_t* kLangDefaultFontName = kSetupBuild ? L"MS Shell Dlg" : L"MS Shell Dlg 2";
// The main program's resource.h ends its ids at the line
// "// Next default values for new objects"; the setup program reads on.
inline constexpr bool kLangIdsEndAtDefaults = !kSetupBuild;
// The main program's skins write "$" names (a missing "$KEY" is also looked
// up as "KEY"), and a missing CMD text is null like a missing MENU text.
inline constexpr bool kLangSkinKeys = !kSetupBuild;

}  // namespace xbuild
