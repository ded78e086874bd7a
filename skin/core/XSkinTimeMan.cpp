// The skin's time manager: control timers, script timers and the alpha
// transitions (fades) of controls, on message-only windows of its own class.
#include "skin/core/XSkinTimeMan.h"

#include <algorithm>
#include <cstdio>

#include "skin/layout/XLayout.h"
#include "skin/core/XXSkin.h"

namespace {

// One window class serves all three timer windows; the property is how WndProc finds the time
// manager that owns a window.
constexpr wchar_t kClassName[] = L"XSKIN_TIMEMAN_CLASS";
constexpr wchar_t kWindowName[] = L"XSKIN_TIMEMAN_NAME";
constexpr wchar_t kPropName[] = L"XSKIN_TIMEMAN_PROP";

}  // namespace

XSkinTimeMan::XSkinTimeMan(XXSkin* skin) : skin_(skin) {}

XSkinTimeMan::~XSkinTimeMan() {
    Shutdown();
}

// Runs once: a set instance makes later calls return at once. A null instance falls back to the
// executable's module.
void XSkinTimeMan::Init(HINSTANCE instance) {
    if (instance_) return;
    instance_ = instance ? instance : ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance_;
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);  // a second registration changes nothing
}

// A message-only window gets no paint or broadcast messages, only timers and posted messages. The
// property is set after CreateWindowExW returns, so the messages sent during creation find none
// and get default handling.
HWND XSkinTimeMan::MakeWindow() {
    if (!instance_) Init(nullptr);
    HWND window = ::CreateWindowExW(0, kClassName, kWindowName, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance_, this);
    if (window) ::SetPropW(window, kPropName, this);
    return window;
}

// ---- Control and script timers ----

int XSkinTimeMan::SetControlTimer(AControlBase* control, UINT milliseconds) {
    if (!controlWindow_) controlWindow_ = MakeWindow();
    if (!controlWindow_) return 0;
    // Ids only grow until Shutdown, and each call takes a new one even for a control that already
    // has a timer, so one control may hold several.
    const UINT id = ++lastTimerId_;
    controlTimers_[id] = control;
    // With a window given, SetTimer answers nonzero when the timer started and 0 when it did not.
    return static_cast<int>(::SetTimer(controlWindow_, id, milliseconds, nullptr));
}

void XSkinTimeMan::KillControlTimer(AControlBase* control) {
    // Only the first match in the map's order is stopped, and the loop returns right after the
    // erase, so the erased iterator is never advanced.
    for (auto it = controlTimers_.begin(); it != controlTimers_.end(); ++it) {
        if (it->second != control) continue;
        if (controlWindow_) ::KillTimer(controlWindow_, it->first);
        controlTimers_.erase(it);
        return;
    }
}

// The caller picks script timer ids and nothing records them. Setting an id already running on the
// same window replaces that timer with the new period.
bool XSkinTimeMan::SetScriptTimer(UINT id, UINT milliseconds) {
    if (!scriptWindow_) scriptWindow_ = MakeWindow();
    return scriptWindow_ && ::SetTimer(scriptWindow_, id, milliseconds, nullptr) != 0;
}

void XSkinTimeMan::KillScriptTimer(UINT id) {
    if (scriptWindow_) ::KillTimer(scriptWindow_, id);
}

// ---- Alpha transitions ----

void XSkinTimeMan::SetControlAlpha(AControlBase* control, int alpha) { control->ApplyAlpha(alpha); }

// The fade timer starts with the first fade and ticks until Shutdown, even when no fades run. A
// running fade of the same id in the same direction is kept (0). One in the other direction is
// dropped, and the new fade starts over. Showing at speed 25 goes 25, 50, ..., 250, then 255,
// where it ends: 11 ticks, about 220 ms.
int XSkinTimeMan::AlphaTransition(UINT controlId, int showing, int speed) {
    if (speed <= 0) return 0;
    if (!transitionWindow_) {
        transitionWindow_ = MakeWindow();
        if (transitionWindow_) ::SetTimer(transitionWindow_, kTransitionTimerId, kTransitionPeriod, nullptr);
    }
    for (auto it = transitions_.begin(); it != transitions_.end(); ++it) {
        if (it->controlId != controlId) continue;
        if ((it->showing != 0) == (showing != 0)) return 0;
        transitions_.erase(it);
        break;
    }
    AControlBase* control = skin_->Ids().FindControl(controlId);
    if (!control) return 0;
    int start;
    if (showing) {
        if (control->LayoutNode()) {
            // The control is already visible and opaque, so there is nothing to fade in.
            if (control->LayoutNode()->spec.visible == 1 && control->Common().alpha == 255) return 0;
            skin_->SetControlVisible(control, true);
        }
        start = 0;
        SetControlAlpha(control, 0);
    } else {
        // A fade-out starts from the alpha the control has now, whether or not it has a layout
        // item.
        start = control->Common().alpha;
    }
    // Both directions share the limit 255. A fade-out never reaches it, because its step is
    // negative, so it ends only when the value drops below zero.
    transitions_.push_back(Transition{controlId, control, showing ? 1u : 0u, showing ? speed : -speed, start, 255});
    return 1;
}

void XSkinTimeMan::StepTransitions() {
    // Hiding a hosted window sends it messages, and whatever runs there may
    // start or stop fades: the list is read again after every outside call
    // and never held across one.
    std::vector<UINT> ids;
    ids.reserve(transitions_.size());
    for (const Transition& t : transitions_) ids.push_back(t.controlId);
    for (UINT id : ids) {
        auto it = std::find_if(transitions_.begin(), transitions_.end(),
                               [id](const Transition& t) { return t.controlId == id; });
        if (it == transitions_.end()) continue;
        // Fading out from 255 at speed 51 gives 204, 153, 102, 51, 0 and then -51. Zero alone does
        // not end it, so it ends on the sixth tick with alpha clamped to 0.
        it->value = std::min(it->value + it->step, it->limit);
        // The entry is copied before it is erased, because the erase invalidates the iterator.
        const Transition step = *it;
        const bool finished = step.value < 0 || (step.step > 0 && step.value >= step.limit);
        if (finished) transitions_.erase(it);
        SetControlAlpha(step.control, std::clamp(step.value, 0, 255));
        // Only a finished fade-out goes on to hide the control.
        if (!finished || step.showing) continue;
        if (step.control->LayoutNode()) skin_->SetControlVisible(step.control, false);
        // Opaque again when it is shown next, unless it went with the hiding.
        if (skin_->Ids().FindControl(id) == step.control) SetControlAlpha(step.control, 255);
    }
}

// ---- Lifetime ----

void XSkinTimeMan::ForgetControl(AControlBase* control) {
    // Unlike KillControlTimer, every timer of the control is stopped.
    for (auto it = controlTimers_.begin(); it != controlTimers_.end();) {
        if (it->second == control) {
            if (controlWindow_) ::KillTimer(controlWindow_, it->first);
            it = controlTimers_.erase(it);
        } else {
            ++it;
        }
    }
    transitions_.erase(std::remove_if(transitions_.begin(), transitions_.end(),
                                      [control](const Transition& t) { return t.control == control; }),
                       transitions_.end());
}

// The system timers keep running. WndProc ignores a tick whose id is no longer in the map.
void XSkinTimeMan::Clear() {
    controlTimers_.clear();
    transitions_.clear();
}

// Destroying a window drops its timers, so only the fade timer, which has a fixed id, is killed by
// name. instance_ stays set, so a later Init returns early and the class is not registered again.
void XSkinTimeMan::Shutdown() {
    if (transitionWindow_) {
        ::KillTimer(transitionWindow_, kTransitionTimerId);
        ::DestroyWindow(transitionWindow_);
        transitionWindow_ = nullptr;
    }
    for (HWND* w : {&controlWindow_, &scriptWindow_}) {
        if (*w) ::DestroyWindow(*w);
        *w = nullptr;
    }
    lastTimerId_ = 0;
    Clear();
}

LRESULT CALLBACK XSkinTimeMan::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window without the property has none during creation and loses it on WM_DESTROY, so it
    // gets default handling only.
    auto* self = static_cast<XSkinTimeMan*>(::GetPropW(window, kPropName));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
        ::RemovePropW(window, kPropName);
    } else if (message == WM_TIMER) {
        const UINT id = static_cast<UINT>(wParam);
        if (window == self->controlWindow_) {
            auto it = self->controlTimers_.find(id);
            // A tick for a timer killed or cleared from the map is ignored.
            if (it != self->controlTimers_.end()) it->second->OnTimer();
        } else if (window == self->scriptWindow_) {
            // A tick that comes while a script runs is dropped, not queued.
            if (!self->skin_->IsScriptRunning()) {
                wchar_t code[32];
                // Id 7 gives "OnTimer(7);". 32 characters hold any int.
                std::swprintf(code, 32, L"OnTimer(%d);", static_cast<int>(id));
                XScript& script = self->skin_->Script();
                // A handler that ran out of steps would stall the window on
                // every tick: its timer stops, with the error reported once.
                if (!self->skin_->DoScript(code) && script.StepsTaken() > script.budget.maxSteps)
                    ::KillTimer(window, id);
            }
        } else if (window == self->transitionWindow_) {
            // wParam is not checked here, because kTransitionTimerId is the only timer set on this
            // window.
            self->StepTransitions();
        }
    }
    // Every message, handled or not, also goes to DefWindowProcW.
    return ::DefWindowProcW(window, message, wParam, lParam);
}
