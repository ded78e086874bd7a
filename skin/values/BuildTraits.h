#pragma once
// What the skin engine does differently in the setup program's build, as
// constants that shared code reads (the foundation's are in
// foundation/BuildTraits.h). Whole files of one build are chosen by the
// source lists in skin/CMakeLists.txt.
#include <cstdint>

#include "foundation/BuildTraits.h"

namespace xbuild {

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
