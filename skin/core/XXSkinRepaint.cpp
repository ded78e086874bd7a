// The skin's repaint and re-layout queues, composition into the buffers,
// the message-only window with its timers, and command delivery. Popup menus
// and tooltip scheduling live in skin/ui.
#include <algorithm>

#include "skin/SkinSeams.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XXSkin.h"

namespace {

// These names are shared by every skin's message window; the property stores the owning XXSkin
// pointer, which XSkinWndProc reads back to route messages.
constexpr wchar_t kClassName[] = L"XSKIN_CLASS";
constexpr wchar_t kWindowName[] = L"XSKIN_NAME";
constexpr wchar_t kPropName[] = L"XSKIN_PROP";

// True only when a and b share some area; rectangles that merely touch along an edge give an empty
// intersection, so abutting dirty rectangles stay separate.
bool Intersects(const RECT& a, const RECT& b) {
    RECT r;
    return ::IntersectRect(&r, &a, &b) != 0;
}

// A rectangle with no width or no height, or an inverted one, counts as empty; Invalidate drops
// such a rectangle before it reaches the queue.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// ---- Message-only window ----

bool XXSkin::CreateMessageWindow() {
    // A skin created without an instance falls back to the executable's module for both the class
    // registration and the window.
    HINSTANCE instance = instance_ ? instance_ : ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = XSkinWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);  // registering again changes nothing
    // HWND_MESSAGE makes the window message-only, so it receives only posted, sent and timer
    // messages. Until SetPropW below runs, XSkinWndProc finds no skin and hands every message,
    // including the creation messages, to DefWindowProcW.
    messageWindow_ = ::CreateWindowExW(0, kClassName, kWindowName, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       instance, this);
    if (!messageWindow_) {
        // Without it nothing repaints or reaches the host: a load error.
        const DWORD system = ::GetLastError();
        // The system error is read before any other call can replace it, and it is written after
        // ReportError so that the stored report carries it.
        ReportError(kSkinErrInternal, kClassName, L"", 0, 0);
        error_.error.sysError = system;
        return false;
    }
    ::SetPropW(messageWindow_, kPropName, this);
    return true;
}

// Returns early when there is no window, so it can run after a failed create or a second time.
// WM_DESTROY then removes the skin property from the window.
void XXSkin::DestroyMessageWindow() {
    if (!messageWindow_) return;
    ::KillTimer(messageWindow_, kSkinTimerTooltipShow);
    ::KillTimer(messageWindow_, kSkinTimerTooltipHide);
    ::KillTimer(messageWindow_, kSkinTimerNextMenu);
    ::DestroyWindow(messageWindow_);
    messageWindow_ = nullptr;
}

// Each private message is routed to the skin stored in the window's property. A window without
// that property, either before SetPropW or after WM_DESTROY removed it, gets default handling.
LRESULT CALLBACK XXSkin::XSkinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* skin = static_cast<XXSkin*>(::GetPropW(window, kPropName));
    if (!skin) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_XSKIN_INVALIDATE) {
        skin->InvalidateControl();
        return 0;
    }
    if (message == WM_XSKIN_INVALIDATEALIGN) {
        // The align queue is processed, and the message still passes on to DefWindowProcW.
        skin->ProcessAlignQueue();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_XSKIN_PROCESSPOSTCOMMAND) {
        skin->ProcessPostedCommands();
        return 0;
    }
    if (message == WM_XSKIN_PROCESS_NEXTPOPUPMENU) {
        skin->OpenNextMenu();
        return 0;
    }
    if (message == WM_DESTROY) {
        ::RemovePropW(window, kPropName);
        return 0;
    }
    // Timers are handled only for the skin's own message window, and OnTimer dispatches them by
    // id.
    if (message == WM_TIMER && window == skin->messageWindow_) {
        skin->OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The notification goes out on two independent paths: it is posted to the host window when there
// is one, and passed to the callback when one is set, so either, both or neither may receive it.
void XXSkin::PostNotify(UINT message, WPARAM wParam, LPARAM lParam) {
    if (host_) ::PostMessageW(host_, message, wParam, lParam);
    if (params_.callback) params_.callback->OnPostMessage(message, wParam, lParam);
}

// ---- Queues ----

ULONGLONG XXSkin::Tick() { return SkinSeams().tick(); }

namespace {

// The test is inclusive on all sides, so a rectangle equal to outer counts as contained, and
// Invalidate drops an exact repeat.
bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The dirty list merged in queue order: a rectangle joins the first merged
// one it meets, and one that grew absorbs every other it now meets. The
// queue holds at most XXSkin::kMaxDirtyRects rectangles, so this stays linear
// in the number of invalidations.
std::vector<RECT> MergeDirtyRects(const std::vector<RECT>& queued) {
    // Example: queued A (0,0,10,10), B (20,0,30,10) and C (5,0,25,10). A and B are pushed
    // separately. C meets A first and grows it to (0,0,25,10), which now overlaps B, so B is
    // absorbed and erased, leaving one rectangle (0,0,30,10).
    std::vector<RECT> merged;
    for (const RECT& r : queued) {
        // An index one past the end means that no merged rectangle meets r yet.
        size_t into = merged.size();
        for (size_t i = 0; i < merged.size(); ++i)
            if (Intersects(merged[i], r)) {
                into = i;
                break;
            }
        if (into == merged.size()) {
            merged.push_back(r);
            continue;
        }
        ::UnionRect(&merged[into], &merged[into], &r);
        // After each absorption the scan restarts, because the larger rectangle may now meet ones
        // already passed.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t j = 0; j < merged.size(); ++j) {
                if (j == into || !Intersects(merged[into], merged[j])) continue;
                ::UnionRect(&merged[into], &merged[into], &merged[j]);
                merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(j));
                // Erasing an element before into shifts the grown rectangle down by one; into
                // follows it so that it keeps naming that rectangle.
                if (j < into) --into;
                grew = true;
                break;
            }
        }
    }
    return merged;
}

}  // namespace

void XXSkin::Invalidate(const RECT& r) {
    // A child skin draws into its top skin's composition: the top skin
    // queues and composes the rectangle, once.
    if (IsChildSkin() && parentSkin_) {
        parentSkin_->Invalidate(r);
        return;
    }
    // Rectangles with no area, or lying wholly outside the root, are dropped.
    if (IsEmpty(r) || !Intersects(r, root_->Rect())) return;
    // A rectangle inside one already queued adds nothing to the repaint.
    for (const RECT& queued : dirty_)
        if (Contains(queued, r)) return;
    // With the queue full, the new rectangle and every queued one collapse into their bounding
    // rectangle, a single entry. Nothing is posted here, because the queue was already non-empty
    // and a message was posted or marked due when it first filled.
    if (dirty_.size() >= kMaxDirtyRects) {
        // Past the limit, everything queued is composed as one rectangle.
        RECT all = r;
        for (const RECT& queued : dirty_) ::UnionRect(&all, &all, &queued);
        dirty_.assign(1, all);
        return;
    }
    dirty_.push_back(r);
    // Only the step from empty to one rectangle posts WM_XSKIN_INVALIDATE, so any burst of
    // invalidations before it is handled costs one message. While input is being composed, the
    // post is only marked due. firstTick_ records when the queue started filling.
    if (dirty_.size() == 1) {
        if (composingInput_) repaintMessageDue_ = true;
        else if (messageWindow_) ::PostMessageW(messageWindow_, WM_XSKIN_INVALIDATE, 0, 0);
        firstTick_ = Tick();
    }
}

// ComposingInput scopes nest through the counter. Only the outermost destructor posts a held-back
// repaint, and only if rectangles are still queued at that point.
XXSkin::ComposingInput::ComposingInput(XXSkin* s) : skin(s) { ++skin->composingInput_; }

XXSkin::ComposingInput::~ComposingInput() {
    if (--skin->composingInput_ != 0) return;
    const bool due = skin->repaintMessageDue_ && !skin->dirty_.empty();
    skin->repaintMessageDue_ = false;
    if (due && skin->messageWindow_) ::PostMessageW(skin->messageWindow_, WM_XSKIN_INVALIDATE, 0, 0);
}

// A child skin forwards the control to its parent's queue and also queues it itself. A control
// already last in the queue is not added twice in a row, and a message is posted only when the
// queue goes from empty to non-empty.
void XXSkin::InvalidateAlign(AControlBase* control) {
    if (IsChildSkin() && parentSkin_) parentSkin_->InvalidateAlign(control);
    if (!alignQueue_.empty() && alignQueue_.back() == control) return;
    if (alignQueue_.empty() && messageWindow_) ::PostMessageW(messageWindow_, WM_XSKIN_INVALIDATEALIGN, 0, 0);
    alignQueue_.push_back(control);
    if (alignQueue_.size() == 1) firstTick_ = Tick();
}

// This handles WM_XSKIN_INVALIDATE. Pending layout runs first, so rectangles are composed at the
// controls' new positions, and the rectangles that layout queues are included in the same pass.
void XXSkin::InvalidateControl() {
    lastInvalidateTick_ = Tick();
    if (!alignQueue_.empty()) ProcessAlignQueue();
    // Composing may queue more: those are merged and composed in turn.
    while (!dirty_.empty()) {
        // The queue is swapped out before composing. Rectangles queued while composing land in the
        // now empty dirty_, and the next pass of the loop takes them.
        std::vector<RECT> queued;
        queued.swap(dirty_);
        for (RECT r : MergeDirtyRects(queued)) {
            // Each merged rectangle first grows to cover every see-through or text-bearing control
            // it touches, so those controls are composed whole.
            UnionOverlapping(root_, r);
            ComposeTopLevelItems(r);
        }
    }
}

// Shows or hides a control through its layout entry, and re-lays out what a
// change of its size can move.
void XXSkin::SetControlVisible(AControlBase* control, bool visible) {
    // Controls without a layout node are ignored.
    if (!control || !control->LayoutNode()) return;
    XAlignSpec& spec = control->LayoutNode()->spec;
    // Only a real change of visibility invalidates and re-lays out, while the focus window's
    // visibility is set in either case. Hiding invalidates the old rectangle first, so the area
    // the control covered is repainted.
    if ((spec.visible == 1) != visible) {
        if (!visible && !control->IsEmptyRect()) Invalidate(control->Rect());
        spec.visible = visible ? 1 : 0;
        control->Show(visible ? 1 : 0);
        InvalidateAlign(control);
        // When the parent sizes itself to its children, that parent's own parent is re-laid out
        // too, or the parent itself when it has none.
        AControlBase* up = control->Parent();
        if (up && up->LayoutNode() && (up->LayoutNode()->spec.widthFitChild || up->LayoutNode()->spec.heightFitChild))
            InvalidateAlign(up->Parent() ? up->Parent() : up);
    }
    if (control->FocusWindow()) control->FocusWindow()->SetVisible(visible);
}

void XXSkin::ProcessAlignQueue() {
    if (alignQueue_.empty()) return;
    // The whole layout is arranged once for the root rectangle, and then each queued control
    // decides what is repainted.
    layout_.ArrangeRect(root_->Rect());
    FinishRegionPass();
    std::vector<AControlBase*> queued;
    queued.swap(alignQueue_);
    for (AControlBase* control : queued) {
        const XLayoutNode* node = control->LayoutNode();
        const bool docks = node && node->spec.align >= kAlignClient && node->spec.align <= kAlignBottom;
        // A control that has no node, is hidden, or is docked (align from kAlignClient to
        // kAlignBottom) under a parent has its parent's whole rectangle invalidated in the
        // parent's skin. A parentless child skin invalidates this skin's root. Any other control
        // invalidates only its own rectangle.
        if (!node || node->spec.visible != 1 || (docks && control->Parent())) {
            if (AControlBase* p = control->Parent()) {
                if (XXSkin* s = p->Skin()) s->Invalidate(p->Rect());
            } else if (XXSkin* s = control->AsSkin(); s && s->IsChildSkin()) {
                Invalidate(root_->Rect());
            }
        } else if (XXSkin* s = control->Skin()) {
            s->Invalidate(control->Rect());
        }
    }
}

// ---- Composition ----

void XXSkin::UnionOverlapping(AControlBase* control, RECT& r) {
    // r grows while the walk goes on, so a later child can match only because an earlier one
    // widened it. Every child is descended into, whether or not it matched. Alpha 255 with no blur
    // counts as opaque.
    for (AControlBase* child : control->Children()) {
        if (child->IsVisible() && !child->IsEmptyRect() && Intersects(child->Rect(), r)) {
            const bool seeThrough = child->Common().alpha != 255 || child->Common().blur != 0;
            const bool hasText = child->Text() && !child->GetText().empty();
            if (seeThrough || hasText) ::UnionRect(&r, &r, &child->Rect());
        }
        UnionOverlapping(child, r);
    }
}

// The list is built once and reused until topLevel_ is emptied. The walk is breadth-first from the
// root, so items appear level by level, and a topmostLayer item is appended after all the others.
const std::vector<AControlBase*>& XXSkin::GetTopLevelItems() {
    if (!topLevel_.empty()) return topLevel_;
    AControlBase* topmost = nullptr;
    std::vector<AControlBase*> queue{root_};
    for (size_t i = 0; i < queue.size(); ++i) {
        AControlBase* c = queue[i];
        if (c->Common().topLevelItem) {
            if (c->Common().topmostLayer) topmost = c;
            else topLevel_.push_back(c);
        }
        for (AControlBase* child : c->Children()) queue.push_back(child);
    }
    if (topmost) topLevel_.push_back(topmost);
    // With rootAsLayer set, a root not yet marked as top-level is marked and appended last.
    if (params_.rootAsLayer && !root_->Common().topLevelItem) {
        root_->SetTopLevelItem(true);
        topLevel_.push_back(root_);
    }
    return topLevel_;
}

// Collects the outermost controls that touch r and draw something. A control that misses r or
// draws nothing is passed through to its children, and zero-size controls are skipped along with
// their whole subtree.
void XXSkin::RepaintRegion(std::vector<AControlBase*>& out, AControlBase* control, const RECT& r) {
    for (AControlBase* child : control->Children()) {
        if (child->IsEmptyRect()) continue;
        if (Intersects(child->Rect(), r) && !child->DrawsNothing()) out.push_back(child);
        else RepaintRegion(out, child, r);
    }
}

void XXSkin::ComposeTopLevelItems(const RECT& area) {
    RECT r = area;
    int counter = 0;
    // In layered composition, each top-level item that meets the area is composed whole into its
    // own composition. When none meets the area, only the host is invalidated.
    if (params_.layeredComposition) {
        std::vector<AControlBase*> items;
        for (AControlBase* item : GetTopLevelItems())
            if (Intersects(item->Rect(), r)) items.push_back(item);
        if (items.empty()) {
            InvalidateHost(&r);
            return;
        }
        for (AControlBase* item : items)
            AControlBase::Compose(item, &counter, &item->Rect(), &item->Composition(), &item->Rect(), &item->Rect());
    } else {
        std::vector<AControlBase*> list;
        RepaintRegion(list, root_, r);
        if (list.empty()) return;
        std::vector<AControlBase*> targets;
        for (AControlBase* c : list) {
            AControlBase* target = c;
            while (target && !target->Common().topLevelItem && target->Parent() != root_) target = target->Parent();
            if (!target || target == root_) return;
            if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
        }
        // Each control is composed once: blending the same pixels twice
        // would darken soft edges. So a layer found under a control that
        // draws nothing goes with its ancestor when that is composed too.
        auto composedWithAncestor = [&](const AControlBase* c) {
            for (const AControlBase* up = c->Parent(); up && up != root_; up = up->Parent())
                if (std::find(targets.begin(), targets.end(), up) != targets.end()) return true;
            return false;
        };
        // Every control under r is composed again over the background.
        ClearCompositionUnder(list, r);
        for (AControlBase* target : targets)
            if (!composedWithAncestor(target))
                AControlBase::Compose(target, &counter, &r, &root_->Composition(), &root_->Rect(), &r);
    }
    if (params_.rtl) {
        // Mirrored, the rectangle's sides swap: (W - right, W - left).
        const LONG w = root_->Rect().right - root_->Rect().left;
        const LONG left = w - r.right, right = w - r.left;
        r.left = left;
        r.right = right;
    }
    InvalidateHost(&r);
    // The host is painted at once in direct composition, or while capturing_ is set, instead of
    // waiting for its next WM_PAINT.
    if (host_ && (!params_.layeredComposition || capturing_)) ::UpdateWindow(host_);
}

void XXSkin::InvalidateHost(const RECT* r) {
    SkinSeams().invalidateHost(host_, r);
}

// Every control is rendered again and the whole root is queued. The queue is then composed at
// once, by the top skin for a child skin and by this skin otherwise, rather than waiting for the
// posted message.
void XXSkin::RedrawAll() {
    root_->Render(0);
    for (AControlBase* child : root_->Children()) child->RenderSubtree();
    Invalidate(root_->Rect());
    if (IsChildSkin()) RepaintRootSkin(this);
    else InvalidateControl();
}

void RepaintRootSkin(XXSkin* skin) {
    // A null skin does nothing.
    if (skin) skin->TopSkin()->InvalidateControl();
}

// ---- Hit searches ----

AControlBase* XXSkin::MouseSearch(POINT point) {
    // Children are tried from the last to the first. A hit child returns its deepest match from
    // ChildFromPoint, or else itself only if it is a mouse target; otherwise the search goes on
    // with earlier siblings.
    for (auto it = root_->Children().rbegin(); it != root_->Children().rend(); ++it) {
        AControlBase* child = *it;
        if (!child->IsVisible() || !child->HitTest(point)) continue;
        if (AControlBase* deeper = child->ChildFromPoint(point, 1)) return deeper;
        if (child->IsMouseTarget()) return child;
    }
    return nullptr;
}

AControlBase* XXSkin::CursorSearch(POINT point) {
    for (auto it = root_->Children().rbegin(); it != root_->Children().rend(); ++it) {
        AControlBase* child = *it;
        if (!child->IsVisible() || !child->HitTest(point)) continue;
        // The walk is the same as in MouseSearch, but ChildFromPoint gets 0, and a hit child
        // stands for itself unless it ignores mouse events.
        if (AControlBase* deeper = child->ChildFromPoint(point, 0)) return deeper;
        if (!child->Common().ignoreMouseEvent) return child;
    }
    return nullptr;
}

// ---- Commands ----

void XXSkin::PostCommand(UINT id) {
    commands_.push_back(id);
    // Each call posts one message, but the first handled message drains the whole queue, so later
    // messages may find it empty.
    if (messageWindow_) ::PostMessageW(messageWindow_, WM_XSKIN_PROCESSPOSTCOMMAND, 0, 0);
}

void XXSkin::ProcessPostedCommands() {
    // Until the skin is loaded, commands stay queued for a later message.
    if (!loaded_) return;
    std::vector<UINT> queued;
    queued.swap(commands_);
    for (UINT id : queued) {
        // The host gets every id when postCommands is set, but the callback hears only about ids
        // that have a non-empty name.
        if (params_.postCommands && host_) ::PostMessageW(host_, WM_COMMAND, id, 0);
        if (params_.callback) {
            const wchar_t* name = ids_->GetNameById(id);
            if (name && *name) params_.callback->OnCommand(id, name);
        }
    }
}

// ---- Timers ----

void XXSkin::OnTimer(UINT_PTR id) {
    switch (id) {
    case kSkinTimerDeferredUnload:
        ::KillTimer(messageWindow_, kSkinTimerDeferredUnload);
        if (unloadDeferred_ && !IsBusy()) Unload(false);
        break;
    case kSkinTimerTooltipShow:
    case kSkinTimerTooltipHide:
        OnTooltipTimer(id);
        break;
    case kSkinTimerNextMenu:
        OnNextMenuTimer();
        break;
    default:
        break;
    }
}

