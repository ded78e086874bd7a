#pragma once
// AControlBase: the base of every object of a skin (the skinned controls, the
// hosted-window control and the skin root XXSkin). It holds the place in the
// control tree, the rectangle from the layout, the common attributes, the
// text object, the drawing buffers and the virtual slots through which the
// skin routes layout, drawing, input, state and timers. UI thread only.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "skin/layout/XAlignItem.h"
#include "skin/layout/XAlignTarget.h"
#include "skin/core/XSkinControlInterfaces.h"

class XLayoutNode;
class XSkinText;
struct XSkinFontDesc;
class XXmlNode;
class XXSkin;
struct XSkinCreateParam;

// The common attributes of a skin element.
struct XControlCommon {
    uint8_t topLevelItem = 0;
    uint8_t topmostLayer = 0;     // the tooltip's own control only
    std::wstring name;
    std::wstring tooltip;
    std::wstring alt;
    UINT id = 0;
    UINT linkId = 0;
    UINT commandId = 0;
    UINT commandIdR = 0;
    UINT commandIdM = 0;
    int32_t borderWidth = 0;      // pixels
    uint32_t borderColor = 0;     // alpha forced to 0xFF
    int32_t borderRound = 0;      // pixels
    HCURSOR cursor = nullptr;
    int32_t resizeImageWithDpi = 1;
    uint8_t tabStop = 0;
    int32_t enabledLook = 1;
    int32_t enabled = 1;
    uint8_t ignoreMouseEvent = 0;
    uint8_t debug = 0;
    uint8_t autoHideTooltip = 1;
    int32_t alpha = 255;
    int32_t alphaComposition = 0; // 0 normal, 1 add, 2 max
    uint8_t alphaText = 0;
    int32_t blur = 0;
    uint8_t hasClearColor = 0;
    uint32_t clearColor = 0;
};

class AControlBase : public IXAlignTarget {
public:
    explicit AControlBase(XSkinCreateParam* params);
    ~AControlBase() override;
    AControlBase(const AControlBase&) = delete;
    AControlBase& operator=(const AControlBase&) = delete;

    // ---- Slots, in order ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    int SetRect(const RECT* rect) override;
    // (the virtual destructor)
    virtual int SetText(const std::wstring& text);
    virtual std::wstring GetText();
    // The common attributes; derived controls call it first.
    virtual bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec);
    virtual void Reset();
    virtual void OnFontOrDpiChanged();
    virtual int Draw(const RECT* dirty, XBitmap* target, const RECT* targetRect, const RECT* clip);
    // Points are relative to the control (mirrored in a right-to-left skin).
    virtual int OnMouseMove(POINT point, int nonClient);
    virtual void OnMouseLeave();
    virtual int OnMouseWheel(UINT keys, short delta, POINT point);
    virtual int OnMouseHWheel(UINT keys, short delta, POINT point);
    virtual int OnLButtonDown(POINT point, int nonClient);
    virtual int OnLButtonUp(POINT point, int nonClient);
    virtual int OnLButtonDblClk(POINT point);
    virtual int OnRButtonDown(POINT point);
    virtual int OnRButtonUp(POINT point);
    virtual int Reserved20();
    virtual int OnMButtonDown(POINT point);
    virtual int OnMButtonUp(POINT point);
    virtual int Reserved23();
    virtual int OnSetCursor(POINT point);
    virtual int OnKeyDown(UINT key, UINT repeat, UINT flags);
    // The point is in skin coordinates.
    virtual int GetNcHitTest(POINT point);
    virtual void Show(int visible);
    virtual int Render(int flags);
    virtual int SetState(int state);
    virtual int GetState();
    virtual int Enable(int enabled);
    virtual void OnEnableChanged();
    virtual void AttachControl(AControlBase* child);
    virtual void LoadData(const XXmlNode* element);
    virtual int SetFocus();
    virtual void KillFocus();
    // The point is in skin coordinates.
    virtual int HitTest(POINT point);
    virtual void OnTimer();
    virtual AControlBase* GetLinkedControl();

    // What the engine asks of particular control classes; null here.
    virtual IXSkinButton* AsButton() { return nullptr; }
    virtual IXSkinCheckBox* AsCheckBox() { return nullptr; }
    virtual IXSkinWindow* AsWindow() { return nullptr; }
    virtual IXSkinStatic* AsStatic() { return nullptr; }
    // The skin root answers itself.
    virtual XXSkin* AsSkin() { return nullptr; }
    // The text object was just replaced (new font); the old one, and its
    // GDI font, is released right after this returns.
    virtual void OnTextObjectReplaced() {}
    // Whether content still holds what Render would draw now, so that a
    // full redraw need only compose it again. False here; a control that
    // records what its last Render drew from answers by comparing.
    virtual bool RenderIsCurrent() { return false; }

    // ---- Non-virtual operations ----
    void ReportError(DWORD code, const wchar_t* attribute, const wchar_t* value, int line, int column);
    // "$" alone: the fallback key's language text ("$" when it has none);
    // "$key": the key's language text; anything else unchanged.
    std::wstring ResolveText(const std::wstring& value, const std::wstring& fallbackKey);
    void SetTooltip(const std::wstring& tooltip);
    // Mode 0: cursor search (controls that take mouse events); mode 1: mouse
    // events (enabled controls or controls with a tooltip).
    AControlBase* ChildFromPoint(POINT point, int mode);
    void CaptureMouse();
    void MoveTo(float left, float top, float width, float height);
    int SetBold(int bold);
    int SetUnderline(int underline);
    SIZE GetTextExtent();
    void RelayoutText(XLayoutNode* node);
    // Renders the control and its subtree, each control whose content is
    // not current (RenderIsCurrent).
    void RenderSubtree();
    // Draws control and its subtree into target (whose pixel (0, 0) is at
    // targetRect's top-left in skin coordinates); counter counts the calls.
    static void Compose(AControlBase* control, int* counter, const RECT* dirty, XBitmap* target,
                        const RECT* targetRect, const RECT* clip);
    int DrawSelf(const RECT* dirty, XBitmap* source, const RECT* sourceRect, XBitmap* dest, const RECT* destRect,
                 const RECT* clip, int alpha, int withText);
    void DrawTextOn(XBitmap* dest, const RECT* destRect, const RECT* clip, int alpha);
    bool IsAreaCovered(const RECT* area);
    // A timer of the skin's time manager; OnTimer is called at every tick.
    int SetTimer(UINT milliseconds);
    void KillTimer();
    // Drops the control's timers and fades (the destructor calls it).
    void ForgetTimers();
    // Sets the alpha (0..255) when it differs: buffers prepared, repainted.
    void ApplyAlpha(int alpha);

    // ---- State the skin, the layout and the controls read ----
    // The settings the control was made with (the skin's).
    const XSkinCreateParam* CreateParams() const { return createParams_; }
    // The common attributes ("Name", "ID", "Tooltip", "Enable", "Alpha", ...).
    const XControlCommon& Common() const { return common_; }
    // The skin draws a top-level item into a buffer of its own; the
    // tooltip's own control lies above the rest.
    void SetTopLevelItem(bool value) { common_.topLevelItem = value ? 1 : 0; }
    void SetTopmostLayer(bool value) { common_.topmostLayer = value ? 1 : 0; }
    // The rectangle from the layout, in skin coordinates.
    const RECT& Rect() const { return rect_; }
    // The control's node in the skin's layout tree (null before the load
    // places it).
    XLayoutNode* LayoutNode() const { return layoutNode_; }
    void SetLayoutNode(XLayoutNode* node) { layoutNode_ = node; }
    // The child controls, in drawing order (owned).
    const std::vector<AControlBase*>& Children() const { return children_; }
    // The loader appends a child it made (the control takes the reference).
    void AddChild(AControlBase* child) { children_.push_back(child); }
    // The control's own drawing, and the buffer its subtree is composed into
    // before its alpha.
    XBitmap& Content() { return content_; }
    const XBitmap& Content() const { return content_; }
    XBitmap& Composition() { return composition_; }
    const XBitmap& Composition() const { return composition_; }
    // The parent control (null for a skin root at the top).
    AControlBase* Parent() const { return parent_; }
    // The loader places a control: the skin that owns it and its parent.
    void SetOwnerSkin(XXSkin* owner) { skin_ = owner; }
    void SetParentControl(AControlBase* control) { parent_ = control; }
    // The control's own non-client hit-test value (-2: none).
    int OwnNcHitTest() const { return ncHitTest_; }
    // Whether the control draws nothing of its own (text aside).
    bool DrawsNothing() const { return empty_ != 0; }
    // Whether its own image fills its rectangle with opaque pixels, and
    // whether it draws its text only (the composition reads both).
    bool IsOpaque() const { return opaque_ != 0; }
    bool IsTextOnly() const { return textOnly_ != 0; }
    bool IsChildSkin() const { return childSkin_ != 0; }
    // The keyboard stand-in window of a control with TabStop (null without).
    IXSkinFocusWindow* FocusWindow() const { return focusWindow_.get(); }
    void SetFocusWindow(std::unique_ptr<IXSkinFocusWindow> window) { focusWindow_ = std::move(window); }

    // Helpers of the skin and the controls.
    // Counts the times content was made anew (and so lost its drawing).
    uint32_t ContentBuilds() const { return contentBuilds_; }
    bool IsVisible() const;
    bool IsMouseTarget() const { return common_.enabled != 0 || !common_.tooltip.empty(); }
    bool IsEmptyRect() const { return rect_.right <= rect_.left || rect_.bottom <= rect_.top; }
    XSkinText* Text() const { return text_.get(); }
    // The skin that owns the control (the control itself for a skin root).
    XXSkin* Skin() const { return skin_; }
    int Dpi() const;
    // The next "NonameControl-%d" number (process-wide, from 1).
    static int NextNonameNumber();
    // A weak reference that expires when the control is destroyed: a caller
    // that hands control to outside code (a host's WM_COMMAND) checks it
    // before touching the control again.
    std::weak_ptr<void> Liveness() const { return liveness_; }

private:
    friend class AControlBaseTestPeer;

    volatile LONG refCount_ = 0;
    XSkinCreateParam* createParams_;
    XBitmap content_;       // the control's own drawing
    XBitmap composition_;   // the control and its subtree before its alpha
    RECT rect_{};
    std::vector<AControlBase*> children_;  // owned
    uint32_t line_ = 0;
    AControlBase* parent_ = nullptr;
    XLayoutNode* layoutNode_ = nullptr;
    uint32_t mouseOver_ = 0;
    std::unique_ptr<XSkinText> text_;
    int32_t ncHitTest_ = -2;  // -2: none
    uint32_t hoverLook_ = 0;
    uint32_t derivedState_ = 1;
    uint8_t childSkin_ = 0;
    uint8_t empty_ = 0;
    uint8_t opaque_ = 0;
    uint8_t textOnly_ = 0;
    XControlCommon common_;
    uint32_t capture_ = 0;
    XXSkin* skin_ = nullptr;
    std::unique_ptr<IXSkinFocusWindow> focusWindow_;
    // Whether the cursor came from a skin file (shared system cursors are
    // never destroyed).
    uint8_t ownsCursor_ = 0;

    std::shared_ptr<int> liveness_ = std::make_shared<int>(0);
    // While Compose draws the control: parts (skin coordinates) its own
    // image need not be blended over, since opaque children paint them whole.
    const std::vector<RECT>* blendHoles_ = nullptr;
    uint32_t contentBuilds_ = 0;

    // The colour a new composition is filled with; whether it is filled.
    bool CompositionFill(uint32_t* colour) const;

protected:
    // Keeps a rectangle as it is: no buffers, focus window or checks as in
    // SetRect (an empty one makes the next SetRect draw anew).
    void StoreRect(const RECT& r) { rect_ = r; }
    // What a control sets about itself while it loads and draws.
    void SetControlName(const std::wstring& name) { common_.name = name; }
    void SetControlId(UINT id) { common_.id = id; }
    void SetTabStop(bool value) { common_.tabStop = value ? 1 : 0; }
    // The "Enable" value and the enabled look, kept as they are (Enable
    // also repaints).
    void StoreEnabled(int32_t value) { common_.enabled = value; }
    void StoreEnabledLook(int32_t value) { common_.enabledLook = value; }
    // The tooltip text as it is (SetTooltip also updates a tooltip shown).
    void StoreTooltip(const std::wstring& tooltip) { common_.tooltip = tooltip; }
    void SetNcHitTest(int value) { ncHitTest_ = value; }
    void SetDrawsNothing(bool value) { empty_ = value ? 1 : 0; }
    void SetOpaque(bool value) { opaque_ = value ? 1 : 0; }
    void SetTextOnly(bool value) { textOnly_ = value ? 1 : 0; }
    void SetChildSkin(bool value) { childSkin_ = value ? 1 : 0; }
    void SetHoverLook(bool value) { hoverLook_ = value ? 1 : 0; }
    // Whether the control holds the mouse (CaptureMouse sets it); a control
    // clears it when its button comes up.
    bool HasCapture() const { return capture_ != 0; }
    void ClearCapture() { capture_ = 0; }
    // Drops the control's cursor and takes a shared system cursor (never
    // destroyed by the control).
    void SetSharedCursor(HCURSOR cursor);
    // Grows the buffers for the current rectangle.
    void PrepareBuffers();
    // Sets the composition back to what it was made with under the
    // controls about to be composed into it, within area (skin
    // coordinates), leaving out what an opaque one paints whole: a plain
    // skin's layers are blended over that, never over the frame before.
    void ClearCompositionUnder(const std::vector<AControlBase*>& controls, const RECT& area);
    // Creates the text object as LoadAttributes does (element may be null).
    bool CreateTextObject(const XXmlNode* element);
    // Lets go of every child and empties the list.
    void ReleaseChildren();
    // The base part of Reset (the destructor calls it directly).
    void ResetBase();
    void DestroyCursor();
    // The "Cursor" attribute: a system cursor or a cursor file of the skin.
    void ReadCursor(const std::wstring& value);
    void InvalidateSelf();
    bool SetFontFlag(int32_t XSkinFontDesc::*flag, int value);
    // A text object like the current one with another font takes its place.
    void ReplaceTextFont(const XSkinFontDesc& font);
    // Text measured as GetTextExtent does, wrapped to width (markup: the
    // renderer's wrap width); only the height is used.
    int WrappedTextHeight(int width);
};
