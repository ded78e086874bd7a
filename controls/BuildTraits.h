#pragma once
// What the controls do differently in the setup program's build, as
// constants that shared code reads (the foundation's are in
// foundation/BuildTraits.h). The setup program has no Region, Splitter,
// SelectionSlider or Scroll and lacks some parts of the other controls:
// those are files of their own in MAIN_ONLY (controls/CMakeLists.txt). Shared
// code calls into such a file only under `if constexpr` on the constant that
// names its job, so the setup build never refers to it.
#include "foundation/BuildTraits.h"

namespace xbuild {

// Images load over the control's clear colour (ClearColor, else the skin's
// default clear value) and a static without image or colour clears to it;
// the setup program's controls take 0 for both.
inline constexpr bool kControlClearColour = !kSetupBuild;
// The setup program's file manager leaves the size checks of strips
// (a width of whole states) and frame images (whole thirds) to the control.
inline constexpr bool kControlChecksImageSizes = kSetupBuild;
// The opacity scan of a row takes four pixels at a time where SSE2 is there.
inline constexpr bool kVectorOpacityScan = !kSetupBuild;
// The standard tags of the main program alone: Region, Splitter,
// SelectionSlider and Scroll (XControlFactoryMainTags.cpp).
inline constexpr bool kMainProgramTags = !kSetupBuild;

// The button's "Color" fill, its "NcHitTest", and Image="menu" (the built-in
// menu button picture); in the setup program "menu" is a file name.
inline constexpr bool kButtonColour = !kSetupBuild;
inline constexpr bool kButtonNcHitTest = !kSetupBuild;
inline constexpr bool kButtonMenuImage = !kSetupBuild;

// The list box's MouseDragMultiSelect with the row tooltips of EnableTooltip
// (XListBoxDragSelect.cpp), and its ListItemCursor.
inline constexpr bool kListBoxDragSelect = !kSetupBuild;
inline constexpr bool kListBoxCursorImage = !kSetupBuild;
// The least time between two immediate list repaints, in milliseconds.
inline constexpr unsigned kListBoxPaintGapMs = kSetupBuild ? 30 : 10;

// The progress bar's fill: rounded half away from zero (as MulDiv) in the
// setup program, cut towards zero in the main program.
inline constexpr bool kProgressRoundedFill = kSetupBuild;

// The slider's disabled images (ImageD, ImageFillD), its "Pos" attribute,
// and the wheel (with ReverseWheel).
inline constexpr bool kSliderDisabledImages = !kSetupBuild;
inline constexpr bool kSliderPosAttribute = !kSetupBuild;
inline constexpr bool kSliderWheel = !kSetupBuild;

// A static's SVG image is rendered again at the control's size
// (XStaticVector.cpp).
inline constexpr bool kStaticVectorImages = !kSetupBuild;

// The hosted windows: the property that finds the colour subclasser of a
// parent, and the rich edit module.
inline constexpr const wchar_t* kSubclasserProperty =
    kSetupBuild ? L"XSKINEDITSUBCLASSERPROP" : L"XSKINCONTROLSUBCLASSERPROP";
inline constexpr const wchar_t* kRichEditModule = kSetupBuild ? L"MSFTEDIT.dll" : L"msftedit.dll";
// The edit inside a combo box takes the combo box's colours.
inline constexpr bool kComboEditColours = !kSetupBuild;
// A dark-mode skin's combo boxes get the dark theme, dark edit colours and
// dark drop-down lists (XWindowDarkMode.cpp).
inline constexpr bool kDarkComboBoxes = !kSetupBuild;

}  // namespace xbuild
