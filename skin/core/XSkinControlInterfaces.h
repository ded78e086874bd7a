#pragma once
// What the skin engine needs of particular control classes (the controls
// library implements these; skin/ never includes controls/), and the hooks
// through which that library and a host hand controls to a skin.
#include <windows.h>

class AControlBase;
class XXSkin;

// Visual states of a button.
enum : int {
    kSkinButtonNormal = 0,
    kSkinButtonHover = 1,
    kSkinButtonPressed = 2,
    kSkinButtonDisabled = 3,
    kSkinButtonFocused = 4,
};

// A push button (also a menu button or a check box's base).
struct IXSkinButton {
    // The button opens a popup menu on release ("MenuButton").
    virtual bool IsMenuButton() const = 0;
    // Shows the button in a visual state (0 normal, 1 hover, 2 pressed, ...)
    // as a click would.
    virtual void SetVisualState(int state) = 0;
    // Gives the buttons linked to this one the hover look.
    virtual void HoverLinkedButtons() = 0;
    // What the keyboard focus window asks (defaults for buttons without it):
    // a click as a full press and release would give,
    virtual void PerformClick() {}
    // the state the button shows now (kSkinButton*),
    virtual int VisualState() const { return kSkinButtonNormal; }
    // and the focus look over the shown state (focused: hover look).
    virtual void SetFocusLook(int shownState, int focused) { SetVisualState(focused ? kSkinButtonHover : shownState); }

protected:
    ~IXSkinButton() = default;
};

// A check box. The frame hit test never answers for one.
struct IXSkinCheckBox {
    virtual int GetCheck() const = 0;
    virtual void SetCheck(int check) = 0;

protected:
    ~IXSkinCheckBox() = default;
};

// A control that hosts a native child window.
struct IXSkinWindow {
    virtual HWND GetWindowHandle() const = 0;

protected:
    ~IXSkinWindow() = default;
};

// A static (image or text) control: what the inline tooltip is built from.
struct IXSkinStatic {
    // Selects the image cell shown (0..8).
    virtual void SetImageIndex(int index) = 0;

protected:
    ~IXSkinStatic() = default;
};

// The invisible window a focusable control owns for keyboard focus.
struct IXSkinFocusWindow {
    virtual ~IXSkinFocusWindow() = default;
    virtual HWND Handle() const = 0;
    virtual void SetTitle(const wchar_t* title) = 0;
    // Moves the window over the control's rectangle (with repaint).
    virtual void MoveTo(const RECT& rect) = 0;
    // Visibility as last set through SetVisible.
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
};

// The skin's tooltip (a control inside the skin or a top-most window).
struct IXSkinTooltip {
    virtual ~IXSkinTooltip() = default;
    virtual void Show(AControlBase* control, const wchar_t* text) = 0;
    virtual void Hide() = 0;
    // The text shown last.
    virtual const wchar_t* GetText() const = 0;
    // 0 control, 1 window, 2 hide.
    virtual int Style() const = 0;
};

// Creates the unbound control of a standard tag ("Static", "Button", ...);
// null for a tag it does not know. The skin then binds it (skin, parent,
// LoadAttributes) and deletes it when binding fails. Installed once per
// process by the controls library.
using XSkinStandardTagFactory = AControlBase* (*)(const wchar_t* tag, XXSkin* skin);
void SetSkinStandardTagFactory(XSkinStandardTagFactory factory);
XSkinStandardTagFactory GetSkinStandardTagFactory();

// Creates the unbound control of a custom tag (XXSkin::RegisterCustomTag).
using XSkinCustomTagCreator = AControlBase* (*)(void* context, XXSkin* skin);

// What a skin's tooltip is built with (CreateSkinTooltip, skin/ui/XSkinTooltip.h).
struct XSkinTooltipSettings {
    int style = 0;
    int position = 0;
    COLORREF color = 0x00BCFFF1;
    COLORREF textColor = 0;
    int showDelay = 0;
    int dpi = 96;
    POINT cursor{-1, -1};
    int layered = 0;
};
