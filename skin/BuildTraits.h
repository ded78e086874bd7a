#pragma once
// What the skin engine does differently in the setup program's build, as
// constants that shared code reads (the foundation's are in
// foundation/BuildTraits.h, the script language's in script/BuildTraits.h).
#include <cstdint>

#include "foundation/BuildTraits.h"

namespace xbuild {

// Loading.
// A load with debugMode set warns in a message box first (main program).
inline constexpr bool kSkinDebugModeWarning = !kSetupBuild;
// The host styles a custom frame keeps from the window's own style.
inline constexpr uint32_t kSkinCustomFrameKeptStyles = kSetupBuild ? 0x1E740000u : 0x3E7C0000u;

// Images.
// The image cache's key holds the colour word and the requested size of
// the decode parameters besides the name, kind and DPI scaling (main
// program); the setup program's key has the name, kind and scaling only.
inline constexpr bool kSkinImageKeyHasDecodeParams = !kSetupBuild;
// A four-state image whose width is not a multiple of 4 fails the load of
// the image (main program); the setup program leaves that to the control.
inline constexpr bool kSkinFourStateWidthCheck = !kSetupBuild;

// Tooltips and menus.
// Child skins show their parent's tooltip, and a control may ask for its
// tooltip at once (main program); the setup program's child skins show no
// tooltips of their parents and every tooltip waits for the delay.
inline constexpr bool kSkinSharedTooltips = !kSetupBuild;
// Moving onto the next menu button while a popup menu is open presses it
// as a mouse button would (setup program); the main program focuses it and
// shows it pressed.
inline constexpr bool kSkinNextMenuByButtonDown = kSetupBuild;

// Scripts.
// The built-ins that find controls by name or change their alpha or font
// (Enable@s, Disable@s, SetAlpha, SetBold, SetUnderline) exist in the main
// program only.
inline constexpr bool kSkinNamedBuiltins = !kSetupBuild;
// The head of a failed script's error record (code, hint, line, column,
// token type): the setup program's codes in decimal, the main program's in
// hex.
inline constexpr const wchar_t* kSkinScriptErrorHead = kSetupBuild
                                                           ? L"ErrCode:%d ErrHint:'%ls' Line:%d Col:%d Tok:%ls"
                                                           : L"ErrCode:0x%x ErrHint:'%ls' Line:%d Col:%d Tok:%ls";

}  // namespace xbuild
