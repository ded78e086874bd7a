#pragma once
// XSkinTimeMan: the timers of a skin's controls and scripts and the fade-in
// and fade-out of controls. It works through hidden message-only windows of
// its own class, so timers work whatever window hosts the skin. One per
// XXSkin; UI thread only.
#include <windows.h>
#include <cstdint>
#include <unordered_map>
#include <vector>

class AControlBase;
class XXSkin;

class XSkinTimeMan {
public:
    // Fades step once per this many milliseconds.
    static constexpr UINT kTransitionTimerId = 3;
    static constexpr UINT kTransitionPeriod = 20;

    explicit XSkinTimeMan(XXSkin* skin);
    ~XSkinTimeMan();
    XSkinTimeMan(const XSkinTimeMan&) = delete;
    XSkinTimeMan& operator=(const XSkinTimeMan&) = delete;

    // Gives the time manager its instance and registers the window class,
    // once (load step of the skin).
    void Init(HINSTANCE instance);
    HINSTANCE Instance() const { return instance_; }

    // A new control timer (ids 1, 2, ... while the skin stays loaded): the
    // result of SetTimer, 0 when no window could be made.
    int SetControlTimer(AControlBase* control, UINT milliseconds);
    // Stops one timer of the control (the first met in the map).
    void KillControlTimer(AControlBase* control);
    // The script's own timers ("OnTimer(id);" runs at each tick).
    bool SetScriptTimer(UINT id, UINT milliseconds);
    void KillScriptTimer(UINT id);
    // Starts a fade of the control with that id: 1 started, 0 not.
    int AlphaTransition(UINT controlId, int showing, int speed);
    // One 20 ms step of every running fade.
    void StepTransitions();
    // Drops what refers to a control about to be destroyed.
    void ForgetControl(AControlBase* control);
    // Empties the timer map and the fade list (no timer killed).
    void Clear();
    // Unload: kills the fade timer, destroys the windows, ids start at 1 again.
    void Shutdown();

    // The hidden window whose timers run the skin's scripts.
    HWND ScriptWindow() const { return scriptWindow_; }

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class XSkinTimeManTestPeer;

    struct Transition {
        UINT controlId;
        AControlBase* control;
        uint32_t showing;
        int32_t step;
        int32_t value;
        int32_t limit;
    };

    HWND MakeWindow();
    void SetControlAlpha(AControlBase* control, int alpha);

    XXSkin* skin_;
    std::vector<Transition> transitions_;
    HWND transitionWindow_ = nullptr;
    HWND scriptWindow_ = nullptr;
    HWND controlWindow_ = nullptr;
    HINSTANCE instance_ = nullptr;
    UINT lastTimerId_ = 0;
    std::unordered_map<UINT, AControlBase*> controlTimers_;
};
