#pragma once
// XButton: the skin's push button. Four visual states (normal, hover,
// pressed, disabled) drawn from one image strip, up to five exchangeable
// strips, cross-fades between states, linked pairs that light up together,
// menu buttons that deliver their command synchronously, and commands for
// the left, right and middle mouse button. XCheckBox and XComboBox derive
// from it. UI thread of the skin's host only.
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "controls/XControlUtil.h"
#include "image/XBitmap.h"
#include "skin/core/AControlBase.h"
#include "skin/image/XSkinBitmap.h"
#include "skin/image/XSkinDrawMode.h"

// The ImageType values of a button: the skin's draw modes (XImageDrawMode)
// less "stretch" and "frame", which are the statics' (3 and 4 never come
// from a skin and draw nothing), and the button's own "follow": the whole
// state picture, then its right half repeated.
inline constexpr int kButtonDrawFollow = kDrawLeftCenter + 1;

// A draw mode name (ParseImageDrawMode) whose mode is one of `allowed`;
// false, with type untouched, for any other text.
bool ParseDrawModeAmong(const wchar_t* text, std::initializer_list<int> allowed, int* type);
// The button's ImageType names; false for any other name.
bool ParseButtonDrawType(const wchar_t* text, int* type);

// The background colour word images are loaded with: the control's
// ClearColor when set, else the skin's default clear value (0 under layered
// composition without a layered root, else opaque white); 0 in the setup
// program.
uint32_t ControlImageBackground(const AControlBase& control);

struct XButtonImageSet {
    std::wstring names[5];
    int32_t lines[5] = {};
    int32_t columns[5] = {};
    uint8_t widthFromImage = 0;
    uint8_t heightFromImage = 0;
    uint8_t hasColour = 0;
    uint32_t colour = 0;  // 0xAABBGGRR, alpha forced to 0xFF
    void Clear();
};

// What a button's Render draws from: while these stay the same, the
// content holds the same drawing.
struct XButtonRenderInputs {
    XControlLook look;
    int32_t display = 0, stateWidth = 0, stateHeight = 0;
    int32_t pictureLeft = 0, pictureTop = 0, pictureRight = 0, pictureBottom = 0;
    uint8_t hasColour = 0;
    uint32_t colour = 0;
    uint8_t rtl = 0;
    bool operator==(const XButtonRenderInputs&) const = default;
};

struct XButtonTransition {
    int32_t running = 0;
    int32_t enabled = 0;
    int32_t speed = 128;     // alpha added per step
    int32_t frameTime = 30;  // milliseconds between steps
    int32_t alpha = 0;
    XBitmap from;
    XBitmap to;
};

class XButton : public AControlBase, public IXSkinButton {
public:
    explicit XButton(XSkinCreateParam* params);
    ~XButton() override;

    // ---- Slots ----
    int SetRect(const RECT* rect) override;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnFontOrDpiChanged() override;
    int OnMouseMove(POINT point, int nonClient) override;
    void OnMouseLeave() override;
    int OnLButtonDown(POINT point, int nonClient) override;
    int OnLButtonUp(POINT point, int nonClient) override;
    int OnRButtonDown(POINT point) override;
    int OnRButtonUp(POINT point) override;
    int OnMButtonDown(POINT point) override;
    int OnMButtonUp(POINT point) override;
    int Render(int flags) override;
    // The button's own drawing only: a class that draws more answers false.
    bool RenderIsCurrent() override;
    int SetState(int index) override;
    int GetState() override { return imageIndex_; }
    int Enable(int enabled) override;
    int SetFocus() override;
    int HitTest(POINT point) override;
    void OnTimer() override;
    AControlBase* GetLinkedControl() override { return GetLinkedButton(); }
    IXSkinButton* AsButton() override { return this; }

    // ---- IXSkinButton (keyboard focus and the menu hand-over) ----
    bool IsMenuButton() const override { return menuButton_ != 0; }
    // 2 presses the button as a press of the left button does; 0 and 1 show
    // the normal and hover look.
    void SetVisualState(int state) override;
    void HoverLinkedButtons() override;

    // ---- Operations ----
    // The one place the picture changes: the logical state becomes
    // newState (release clears the pressed flag); false when the state shown
    // stays oldDisplay.
    bool SetVisualState(int oldDisplay, int newState, int release);
    // The same steps as a left click (Space on a focused button).
    void PerformClick() override;
    // What the focus window shows over: 2 while pressed, else the logical state.
    int VisualState() const override { return pressed_ ? kSkinButtonPressed : state_; }
    // Focus gives the hover look, focus loss the normal one.
    void SetFocusLook(int shownState, int focused) override;
    XButton* GetLinkedButton();
    // False only when the host window or this button (or its linked
    // button) vanished while a menu button's command was delivered; then
    // nothing of this button may be touched any more.
    bool SendCommand(UINT id);
    // The state shown: 3 disabled, else 2 while pressed, else the logical state.
    int DisplayState() const;

    // What tests and the engine read.
    int LogicalState() const { return state_; }
    bool IsPressed() const { return pressed_ != 0; }
    bool IsInCommand() const { return inCommand_ != 0; }
    int DrawType() const { return drawType_; }
    SIZE StateSize() const { return SIZE{stateWidth_, stateHeight_}; }
    const XButtonTransition& Transition() const { return transition_; }
    bool HoldsTimer() const { return timerHeld_ != 0; }

protected:
    friend class XButtonTestPeer;

    // Where the state picture goes inside (0, 0, w, h): all of it here; a
    // check box aligns its box vertically.
    virtual RECT PictureArea(int w, int h) const { return RECT{0, 0, w, h}; }
    // Steps 2 to 5 of Render (clear, picture, colour, border) into target
    // over (0, 0, w, h) for a display state.
    void RenderState(XBitmap& target, int display, int w, int h);
    // The display state's column drawn by the draw type into area.
    void DrawState(XBitmap& target, int display, const RECT& area);
    // Loads the image set (XButton::LoadImages); false with the error reported.
    bool LoadImages();
    // One image strip; null with the error reported.
    std::shared_ptr<XSkinBitmap> LoadStrip(const std::wstring& name, int line, int column);
    // A release of a button kind (0 left, 1 right, 2 middle): the click when
    // it went through. wentThrough (may be null) tells whether the button had
    // been pressed; sent whether a command id was delivered; alive false when
    // the button must not be touched any more.
    int Release(int kind, bool* wentThrough, bool* sent, bool* alive);
    // Press shared by the three buttons and PerformClick.
    void Press();
    // A left press from the mouse holds the mouse (CaptureMouse) until the
    // press ends. GiveBackMouse lets go of it. EndHeldPress, at a left
    // release, lets go too and tells whether the press still stands: not
    // when the release came off the button or another window took the
    // mouse meanwhile; the press is then cancelled as leaving cancels it.
    void GiveBackMouse();
    bool EndHeldPress(POINT point);
    void StopTransition();
    void TransitionStep();
    void StartTimer();
    void StopTimer();
    void RunClickScript();
    void ClearHoverOf(XButton* button, bool linked);
    // What Render would draw from now.
    XButtonRenderInputs RenderInputs() const;
    // Whether the content holds the drawing of the last Render and nothing
    // changed what it would draw since.
    bool RenderedContentCurrent() const;
    // Records the element's position of the first image (its attribute loads).
    void SetImagePosition(int index, const XXmlNode* element);

    XButtonImageSet set_;
    std::shared_ptr<XSkinBitmap> current_;
    std::shared_ptr<XSkinBitmap> images_[5];
    int32_t imageIndex_ = 0;
    int32_t drawType_ = 0;
    int32_t state_ = 0;
    int32_t stateWidth_ = 0;
    int32_t stateHeight_ = 0;
    int32_t pressed_ = 0;
    int32_t menuButton_ = 0;
    int32_t inCommand_ = 0;
    int32_t alphaRegion_ = 0;
    std::wstring onClick_;
    XButtonTransition transition_;
    // What the last Render drew from; unset while the content holds
    // anything else (a cross-fade).
    XButtonRenderInputs rendered_;
    bool renderedSet_ = false;
    uint8_t linkedHover_ = 0;
    uint8_t timerHeld_ = 0;
    int timersStarted_ = 0;  // timers set over the button's life
};
