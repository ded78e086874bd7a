#pragma once
// The standard-tag factory of the skin engine: "Button", "CheckBox",
// "Static", ... become the control classes of this library. The skin engine
// binds what it returns (skin, parent, attributes) and handles "ChildSkin"
// and the custom tags itself.
class AControlBase;
struct XSkinCreateParam;
class XXSkin;

// The unbound control of a standard tag (exact, case-sensitive name); null
// for any other tag. The control keeps the skin's creation parameters.
AControlBase* CreateStandardControl(const wchar_t* tag, XXSkin* skin);
// The tags of the main program alone (Region, Splitter, SelectionSlider,
// Scroll), asked by CreateStandardControl after the shared ones; null for
// any other tag. Main program only (XControlFactoryMainTags.cpp).
AControlBase* CreateMainProgramControl(const wchar_t* tag, XSkinCreateParam* params);

// Installs CreateStandardControl in the skin engine's process-wide hook.
// Every program (and test) that loads skins calls it once at start-up.
void InstallSkinControls();
