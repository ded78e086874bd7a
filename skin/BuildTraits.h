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

// Values, layout, text, cursors and the host window.
// Skin error codes: the main program's are 0xBADB... numbers; the setup
// program keeps the low 12 bits (1 for "failed to open file", 0x100 for
// "invalid root tag", ...).
inline constexpr uint32_t kSkinErrorFamily = kSetupBuild ? 0u : 0xBADB000u;

// The registered name of the message that runs the posted commands.
inline constexpr const wchar_t* kSkinCommandMessageName =
    kSetupBuild ? L"WM_XSKIN_PROCESSCOMMAND" : L"WM_XSKIN_PROCESSPOSTCOMMAND";

// The main program composes controls as layers: it reads AlphaComposition,
// TopLevelItem and ClearColor, and its tooltips use them. The setup program
// reads none of them (and its image library has no "max" blend).
inline constexpr bool kSkinLayerAttributes = !kSetupBuild;
// "MenuText": a command and its shortcut, split at a tab, left and right.
inline constexpr bool kSkinMenuText = !kSetupBuild;

// Built-in images: the main program draws "button_default" with the visual
// style when the skin asks for it, and has "button_menu".
inline constexpr bool kSkinThemedDefaultButton = !kSetupBuild;
inline constexpr bool kSkinMenuButtonImage = !kSetupBuild;
// DPI scaling of images: the main program re-renders SVG sources and doubles
// pixels only at an explicit 192 DPI; the setup program doubles them
// whenever the system runs at 192 DPI.
inline constexpr bool kSkinSvgSources = !kSetupBuild;
inline constexpr bool kSkinDoubleAtSystemDpi = kSetupBuild;

// Layout: the largest default width and height of an item (the installer's
// skins rely on items that may grow past 65535 pixels); percent widths are
// rounded in the main program and cut in the setup program; fixed items are
// mirrored in right-to-left layouts only in the main program.
inline constexpr float kSkinDefaultMaxExtent = kSetupBuild ? 1073741824.0f : 65535.0f;
inline constexpr bool kSkinRoundPercentWidths = !kSetupBuild;
inline constexpr bool kSkinMirrorFixedItems = !kSetupBuild;

// Name tables: the main program centres multi-line text vertically (its own
// flag 0x80000000: "vcentermulti", and part of "center", which the setup
// program makes single-line), and knows the combo-box and up-down styles,
// LVA_DEFAULT and LVS_EX_FULLROWSELECT.
inline constexpr bool kSkinMultiLineCentre = !kSetupBuild;
inline constexpr bool kSkinControlStyleNames = !kSetupBuild;

// Cursor files of the skin ("Cursor" attribute): the setup program knows the
// system cursor names only.
inline constexpr bool kSkinCursorFiles = !kSetupBuild;
// Fonts: the setup program draws all text with GDI, a GDI+ font included.
inline constexpr bool kSkinGdiPlusFonts = !kSetupBuild;

// Drop-down lists follow the skin's dark mode in the main program; the setup
// program's always take the system colours.
inline constexpr bool kSkinDarkLists = !kSetupBuild;

// A frameless window's frame: in the setup program the whole window is
// client area and the non-client painting and mouse moves are always
// swallowed; the main program insets the client area by the frame thickness
// and swallows the painting when the behaviour flags ask for it.
inline constexpr bool kSkinWholeWindowClient = kSetupBuild;

// The host window: the installer's window takes only client-area presses of
// the left and right buttons, moves and the vertical wheel, and the skin
// always paints it.
// Middle-button presses and releases go to the controls.
inline constexpr bool kHostMiddleButton = !kSetupBuild;
// The horizontal wheel goes to the control under the cursor.
inline constexpr bool kHostHorizontalWheel = !kSetupBuild;
// Moves and left-button presses over the non-client area are routed as well.
inline constexpr bool kHostNonClientMouse = !kSetupBuild;
// WM_DPICHANGED moves the window to the suggested rectangle and scales the
// skin (when the host asked to follow DPI changes).
inline constexpr bool kHostFollowsDpi = !kSetupBuild;
// The host paints itself unless the skin is asked to; otherwise the skin
// paints every WM_PAINT.
inline constexpr bool kHostPaintsUnlessAsked = !kSetupBuild;
// A press on a resize border is left to the system's sizing.
inline constexpr bool kHostBorderPressSizes = !kSetupBuild;

}  // namespace xbuild
