/*
 * Keeps a topmost popup moving over the window or UI element under the mouse and paints a frame
 * ring on it. Create makes the window with a zero rectangle. FollowMouse then registers it as a
 * raw mouse input sink, or starts a poll timer if that fails. Each mouse input or timer tick runs
 * OnTimer. It probes a point kProbeOffset left of the cursor and targets the window's client area,
 * narrowed to the UI Automation element there, or the window's frame when the probe is outside the
 * client area. The popup moves only when both sides are at most kMaxTargetSide. Raw input
 * registration is removed on WM_DESTROY and in the destructor.
 */
#include "capture/CFindWnd.h"

#include <dwmapi.h>

#include "capture/FindWindowMessage.h"
#include "capture/FrameRing.h"
#include "foundation/XSysApi.h"
#include "foundation/XTrace.h"

namespace {

constexpr wchar_t kClassName[] = L"CFindWndClass";
constexpr USHORT kUsagePageGeneric = 1;
constexpr USHORT kUsageMouse = 2;

// A VARIANT that is cleared on exit.
struct ScopedVariant {
    VARIANT v;
    ScopedVariant() { ::VariantInit(&v); }
    ~ScopedVariant() { ::VariantClear(&v); }
};

// Includes the right and bottom edges, which PtInRect excludes.
bool PointInRectInclusive(POINT p, const RECT& r) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The UI element's bounding rectangle: four doubles (left, top, width, height).
std::optional<RECT> BoundingRect(uia::IUIAutomationElement* element) {
    ScopedVariant value;
    if (FAILED(element->GetCurrentPropertyValue(uia::kBoundingRectanglePropertyId, &value.v))) return std::nullopt;
    if (value.v.vt != (VT_ARRAY | VT_R8) || !value.v.parray) return std::nullopt;
    SAFEARRAY* array = value.v.parray;
    LONG low = 0, high = -1;
    if (FAILED(::SafeArrayGetLBound(array, 1, &low)) || FAILED(::SafeArrayGetUBound(array, 1, &high)) ||
        high - low + 1 < 4)
        return std::nullopt;
    double d[4] = {};
    for (LONG i = 0; i < 4; ++i) {
        LONG index = low + i;
        if (FAILED(::SafeArrayGetElement(array, &index, &d[i]))) return std::nullopt;
    }
    const LONG left = static_cast<LONG>(d[0]);
    const LONG top = static_cast<LONG>(d[1]);
    return RECT{left, top, left + static_cast<LONG>(d[2]), top + static_cast<LONG>(d[3])};
}

}  // namespace

CFindWnd::CFindWnd(HWND owner, uia::IUIAutomation* automation) : owner_(owner), automation_(automation) {}

CFindWnd::~CFindWnd() {
    StopRawInput();
    DestroyWnd();
}

// Uses DWM's extended frame bounds when that function is present and succeeds, and GetWindowRect
// otherwise.
RECT CFindWnd::WindowFrameBounds(HWND window) {
    RECT r{};
    XSysApi& sys = GetSysApi();
    if (sys.pfnDwmGetWindowAttribute &&
        SUCCEEDED(sys.pfnDwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r))))
        return r;
    ::GetWindowRect(window, &r);
    return r;
}

bool CFindWnd::Create() {
    if (!RegisterWndClass(kClassName, nullptr, ::LoadCursorW(nullptr, IDC_ARROW))) return false;
    return CreateWnd(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"Nimbrafocus", WS_POPUP | WS_VISIBLE, RECT{},
                     owner_) != nullptr;
}

// Returns true only when raw input is registered; on false the poll timer has been started
// instead. It needs the window, so it must be called after Create.
bool CFindWnd::FollowMouse() {
    if (!hwnd()) return false;
    RAWINPUTDEVICE device{kUsagePageGeneric, kUsageMouse, RIDEV_INPUTSINK, hwnd()};
    rawInput_ = ::RegisterRawInputDevices(&device, 1, sizeof(device)) != FALSE;
    if (!rawInput_) ::SetTimer(hwnd(), kPollTimer, kPollIntervalMs, nullptr);
    return rawInput_;
}

void CFindWnd::StopRawInput() {
    if (!rawInput_) return;
    // Mouse input of the process would otherwise keep going to a dead window.
    RAWINPUTDEVICE device{kUsagePageGeneric, kUsageMouse, RIDEV_REMOVE, nullptr};
    ::RegisterRawInputDevices(&device, 1, sizeof(device));
    rawInput_ = false;
}

// For a Window-type element with a native handle, returns that window's frame bounds without
// checking the point. For any other element, returns its bounds only if they contain the point.
std::optional<RECT> CFindWnd::GetElementRect(POINT point) const {
    if (!automation_) return std::nullopt;
    XComPtr<uia::IUIAutomationElement> element;
    if (FAILED(automation_->ElementFromPoint(point, element.put())) || !element) return std::nullopt;

    ScopedVariant type;
    if (SUCCEEDED(element->GetCurrentPropertyValue(uia::kControlTypePropertyId, &type.v)) && type.v.vt == VT_I4 &&
        type.v.lVal == uia::kWindowControlTypeId) {
        ScopedVariant handle;
        if (SUCCEEDED(element->GetCurrentPropertyValue(uia::kNativeWindowHandlePropertyId, &handle.v)) &&
            handle.v.vt == VT_I4 && handle.v.lVal != 0) {
            HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle.v.lVal));
            return WindowFrameBounds(window);
        }
    }
    std::optional<RECT> bounds = BoundingRect(element.get());
    if (bounds && PointInRectInclusive(point, *bounds)) return bounds;
    return std::nullopt;
}

void CFindWnd::OnTimer() {
    POINT cursor{};
    if (!::GetCursorPos(&cursor)) return;
    const POINT probe{cursor.x - kProbeOffset, cursor.y};
    HWND window = ::WindowFromPoint(probe);
    // Over the owner, the sub window or the desktop, the popup stays where it is.
    if (!window || window == owner_ || window == sub_.hwnd() || window == ::GetDesktopWindow()) return;

    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT target{};
    if (::PtInRect(&client, probe)) {
        target = client;
        if (std::optional<RECT> element = GetElementRect(probe)) {
            // With no overlap the target is an empty RECT, so the popup is moved to 0,0 with zero
            // size.
            if (!::IntersectRect(&target, &*element, &client)) target = RECT{};
        }
    } else {
        target = WindowFrameBounds(window);
    }
    const LONG w = target.right - target.left;
    const LONG h = target.bottom - target.top;
    // Larger targets leave the popup where it was.
    if (w <= kMaxTargetSide && h <= kMaxTargetSide) ::MoveWindow(hwnd(), target.left, target.top, w, h, TRUE);
}

void CFindWnd::OnInput(HRAWINPUT input) {
    RAWINPUTHEADER header{};
    UINT size = sizeof(header);
    // Only the header is read; it is enough to tell mouse input from other input.
    if (::GetRawInputData(input, RID_HEADER, &header, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1))
        return;
    if (header.dwType == RIM_TYPEMOUSE) OnTimer();
}

void CFindWnd::OnFindWindowClicked(WPARAM wParam, LPARAM lParam) {
    XTrace(L"CFindWnd::OnFindWindowClicked");
    if (owner_) ::PostMessageW(owner_, GetFindWindowClickedMessage(), wParam, lParam);
}

LRESULT CFindWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A registered message id is not a constant, so it is checked before the switch.
    if (msg == GetFindWindowClickedMessage()) {
        OnFindWindowClicked(wParam, lParam);
        return 0;
    }
    switch (msg) {
    case WM_SIZE:
        ApplyFrameRingRegion(hwnd());
        return 0;
    case WM_PAINT:
        PaintFrameRing(hwnd());
        return 0;
    case WM_TIMER:
        if (wParam == kPollTimer) OnTimer();
        return 0;
    case WM_INPUT:
        OnInput(reinterpret_cast<HRAWINPUT>(lParam));
        return DefaultHandling(msg, wParam, lParam);  // lets the system free the input
    case WM_DESTROY:
        StopRawInput();
        return 0;
    default:
        return DefaultHandling(msg, wParam, lParam);
    }
}
