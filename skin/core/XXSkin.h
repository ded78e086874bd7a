#pragma once
// XXSkin: the root of one skin. A host window hands it a skin folder or zip
// and a file name; the skin builds its control tree from the file's Body,
// lays it out, composes it into buffers, paints and routes the host window's
// input, delivers commands, and can itself be nested in another skin as a
// control (ChildSkin). UI thread of the host window only.
//
// Files: XXSkin.cpp (construction, load, unload, errors, lookups, the
// script members), XXSkinRepaint.cpp (queues, composition, message-only
// window, commands), XXSkinMenus.cpp (popup menus), XXSkinTooltips.cpp
// (tooltip scheduling), XXSkinHost.cpp (host subclass, input routing, frame
// hit test, resize and DPI). The script host and the tooltip window live in
// the rooms above (skin/script, skin/ui), reached through
// skin/core/XSkinUpperRooms.h.
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XXmlDoc.h"
#include "script/IXScriptCallback.h"
#include "script/XScript.h"
#include "foundation/XByteBuffer.h"
#include "skin/core/IXSkinCallback.h"
#include "skin/core/AControlBase.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinContext.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/values/XSkinError.h"
#include "skin/text/XSkinFontDesc.h"
#include "skin/values/XSkinIdMap.h"
#include "skin/core/XSkinUpperRooms.h"

class XLangTable;
class XSkinFileMan;               // skin/image/XSkinFileMan.h
class XSkinMainWindowSubClasser;  // host subclass (XXSkinHost.cpp)
class XFullscreenHandler;         // frame subclass (XXSkinHost.cpp)
class XSkinTimeMan;               // timers and fades (XSkinTimeMan.cpp)

// One entry of the custom-tag registry.
struct XSkinCustomTag {
    std::wstring tag;
    XSkinCustomTagCreator creator = nullptr;
    void* context = nullptr;
};

// Check boxes grouped by name (radio groups).
using XRadioGroupMap = std::map<std::wstring, std::vector<AControlBase*>>;

// Indexes of the script event handlers.
enum : int {
    kSkinEventOnSize = 1,
    kSkinEventOnInit = 2,
    kSkinEventOnGuiInit = 3,
    kSkinEventOnEditChange = 4,
};

// Message-only window timers.
enum : UINT_PTR {
    kSkinTimerTooltipShow = 1,
    kSkinTimerTooltipHide = 2,
    kSkinTimerNextMenu = 4,
    kSkinTimerNoise = 5,
    kSkinTimerDeferredUnload = 6,
};

class XXSkin : public AControlBase, public IXScriptCallback, public IXSkinContext {
public:
    // The steps one run of a skin script may take: scripts run on the UI
    // thread, and this ends an endless loop in about a tenth of a second
    // (the interpreter's own default would block the window for seconds).
    static constexpr uint64_t kScriptStepBudget = 2'000'000;
    // The dirty-rectangle queue holds at most this many rectangles; past it
    // they are composed as their bounding rectangle.
    static constexpr size_t kMaxDirtyRects = 64;

    XXSkin();
    ~XXSkin() override;

    // ---- Loading (XXSkin.cpp) ----
    // The hosts' entry point: opens the source (a folder or a zip file) and
    // loads a top skin. fileName may name a sub-folder with "\".
    bool LoadFromFileMan(HINSTANCE instance, HWND host, const wchar_t* sourcePath, const wchar_t* fileName,
                         const wchar_t* idFileName, const XSkinCreateParam& params);
#ifdef NF_SETUP_BUILD
    // The setup program's skins come from a zip held in memory ("MemoryBuffer").
    bool LoadSkinFromMemory(HINSTANCE instance, HWND host, const void* zip, size_t size, const wchar_t* fileName,
                            const wchar_t* idFileName, const XSkinCreateParam& params);
    // LoadFromFileMan, then script (empty in every caller) after the script elements.
    bool Create(HINSTANCE instance, HWND host, const wchar_t* sourcePath, const wchar_t* fileName,
                const wchar_t* idFileName, const XSkinCreateParam& params, const wchar_t* script);
#endif
    bool Load(HINSTANCE instance, HWND host, const std::shared_ptr<XSkinFileMan>& files, const wchar_t* fileName,
              const wchar_t* idFileName, const XSkinCreateParam& params, bool child);
    // Unload(false) asked for while the skin is busy (see IsBusy) only marks
    // the unload: it happens from the message loop once the skin is idle.
    void Unload(bool final);
    // A script of this skin tree runs, or the skin is inside a modal loop of
    // its own (a message box, a popup menu): an unload now would free what
    // the interrupted code still uses. Hosts wait before they reload.
    bool IsBusy() const;
    bool UnloadDeferred() const { return unloadDeferred_ != 0; }
    bool LoadHead(const XXmlNode* head, int* width, int* height);
    bool LoadBody(AControlBase* parent, const XXmlNode* element);
    bool LoadChildren(AControlBase* parent, XLayoutNode* parentNode, const XXmlNode* node);
    // The nesting level, in the whole control tree, of a control placed
    // under parentControl (a control of this skin, or its root).
    int LevelBelow(const AControlBase* parentControl) const;
    // The control of one element (standard tags through the process-wide
    // factory, then the custom tags, ChildSkin here); null with the error
    // recorded.
    AControlBase* CreateControl(const XXmlNode* element, AControlBase* parent, XAlignSpec* spec);
    XXSkin* CreateChildSkin(const XXmlNode* element, AControlBase* parent, XAlignSpec* spec);
    static bool LoadChildSkin(XXSkin* child, XXSkin* parentSkin, const wchar_t* fileName, const XXmlNode* element,
                              XAlignSpec* spec);
    bool CreateTooltip();
    void ReportXmlError(const wchar_t* fileName, const XErrorPair& xmlError, int line, int column);
    // Custom tags: register before each load (Unload empties the registry).
    void RegisterCustomTag(const wchar_t* tag, XSkinCustomTagCreator creator, void* context);
    void ClearCustomTags();
    bool FindCustomTag(const wchar_t* tag, XSkinCustomTag* entry, bool searchParents);

    // ---- IXSkinContext ----
    void ReportError(DWORD code, const wchar_t* detail, const wchar_t* second, int line, int column) override;
    bool Localize(const wchar_t* key, std::wstring& text) override;
    int GetDpi() const override;
    const XSkinCreateParam& GetCreateParam() const override { return params_; }
    const wchar_t* GetSkinFileName() const override { return skinFileName_.c_str(); }
    const XSkinFontDesc* GetDefaultFont() const override { return &defaultFont_; }
    // The language text of a key (a leading "$" is skipped); may be empty.
    std::wstring Localize(const wchar_t* key);
    bool LoadLayoutAttributes(XAlignSpec* spec, const XXmlNode* element);
    bool LoadIdFile(const wchar_t* fileName);

    // ---- Scripts (the script host of skin/script; a skin made without one
    // runs no scripts) ----
    int CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) override;
    void Print(const wchar_t* text) override;
    void Debug(const wchar_t* text) override;
    void OnError(const wchar_t* text) override;
    // Runs the file a script element names.
    bool RunScriptElement(const XXmlNode* element);
    // Runs a script text; a failure records 0xBADB400. A call from inside a
    // running DoScript returns false and records nothing.
    bool DoScript(const wchar_t* text);
    void BuildScriptPrelude();
    void EnableControlByName(const wchar_t* name, int enable);
    // The interpreter's last result (a reference followed), null before any run.
    const XScriptValue* GetScriptResult() const;
    // Whether the skin is inside a script run right now.
    bool IsScriptRunning() const;
    // Runs an event handler text unless a script runs (ONINIT and ONGUIINIT
    // are cleared after their run).
    void RunEventHandler(int event);
    const std::wstring& EventHandler(int event) const;
    // Shows or hides a control through its layout node, queues the re-layout
    // (also of the grandparent when the parent fits its children) and moves
    // the focus window along; nothing when the flag already matches.
    void SetControlVisible(AControlBase* control, bool visible);
    XSkinTimeMan& TimeMan() { return *timeMan_; }
    // The built-ins' message box (SkinSeams().messageBox).
    static int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

    // ---- Repaint, commands, timers (XXSkinRepaint.cpp) ----
    void Invalidate(const RECT& rect);
    void InvalidateAlign(AControlBase* control);
    void InvalidateControl();
    void ProcessAlignQueue();
    void UnionOverlapping(AControlBase* control, RECT& rect);
    void ComposeTopLevelItems(const RECT& rect);
    void RepaintRegion(std::vector<AControlBase*>& out, AControlBase* control, const RECT& rect);
    const std::vector<AControlBase*>& GetTopLevelItems();
    void RedrawAll();
    // Buttons queue their command ids here (a message follows).
    void PostCommand(UINT id);
    void ProcessPostedCommands();
    int TrackPopupMenu(UINT id, HWND owner, HMENU destroyAfter, HMENU menu);
    void OnTimer(UINT_PTR id);
    using AControlBase::OnTimer;
    void ScheduleTooltip(AControlBase* control, int show, int autoHide, int immediate);
    std::shared_ptr<IXSkinTooltip> GetTooltip();
    AControlBase* FindControlByName(const wchar_t* name);
    int SetControlText(UINT id, const std::wstring& text);
    XRadioGroupMap& GetRadioGroups();
    // Posts a WM_XSKINNOTIFY_ message to the host and hands it to the callback.
    void PostNotify(UINT message, WPARAM wParam, LPARAM lParam);
    // The control under a point (skin coordinates) that takes mouse events,
    // and the one that sets the cursor; null when none.
    AControlBase* MouseSearch(POINT point);
    AControlBase* CursorSearch(POINT point);
    static LRESULT CALLBACK XSkinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Host window and input (XXSkinHost.cpp) ----
    bool OnHostSize();
    bool Resize(int width, int height, bool force);
    int SetRect(const RECT* rect) override;
    void Show(int visible) override;
    int OnMouseMove(POINT point, int nonClient) override;
    void OnMouseLeave() override;
    int OnLButtonDown(POINT point, int nonClient) override;
    int OnLButtonUp(POINT point, int nonClient) override;
    int OnLButtonDblClk(POINT point) override;
    int OnRButtonDown(POINT point) override;
    int OnRButtonUp(POINT point) override;
    int OnMButtonDown(POINT point) override;
    int OnMButtonUp(POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    int GetNcHitTest(POINT point) override;
    int DispatchButtonDown(POINT point, int button, int nonClient);
    int DispatchButtonUp(POINT point, int kind, int nonClient);
    int OnMouseWheel(UINT keys, short delta, bool horizontal);
    using AControlBase::OnMouseWheel;
    int NcHitTest(POINT point);
    void AddHoverControl(AControlBase* control);
    void UpdateHover(const POINT* point);
    BOOL SetCapture(AControlBase* control);
    // The host lost the mouse capture to another window: the captured
    // control gets its button release (at the cursor) and the capture ends.
    void OnCaptureLost();
    void SetFocusControl(AControlBase* control);
    void OnDpiChanged(int dpi);
    void ApplyDpi(int dpi, XLayoutNode* node, bool toDevice);
    // x becomes (skin width - x) in a right-to-left skin.
    POINT Mirror(POINT point) const;
    // The host's full-screen handler, null without one.
    const XFullscreenHandler* FullscreenHandler() const;
    // The cursor position as the skin reads it (SkinSeams().cursorPos): the
    // wheel, the leave and the cursor search.
    static BOOL CursorPosition(POINT* point);
    // The skin's clock (SkinSeams().tick, GetTickCount64). The paint ticks
    // (LastInvalidateTick, FirstQueueTick) and the controls' throttles read
    // it.
    static ULONGLONG Tick();
    // Load step 6: the host subclass and the full-screen handler.
    void AttachHost();
    // Removes every subclass still attached to the host (also at destruction).
    void DetachHost();

    // ---- Slots ----
    void Reset() override;
    XXSkin* AsSkin() override { return this; }

    // ---- State the hosts, controls and tests read ----
    bool IsLoaded() const { return loaded_ != 0; }
    HWND HostWindow() const { return host_; }
    // The module instance the host passed to the load.
    HINSTANCE Instance() const { return instance_; }
    HWND MessageWindow() const { return messageWindow_; }
    const XSkinErrorInfo& ErrorInfo() const { return error_; }
    XSkinIdMap& Ids() { return *ids_; }
    XLayout& Layout() { return layout_; }
    XSkinCreateParam& Params() { return params_; }
    XXSkin* ParentSkin() const { return parentSkin_; }
    XXSkin* TopSkin();
    const std::shared_ptr<XSkinFileMan>& FileMan() const { return fileMan_; }
    IXSkinCallback* Callback() const { return params_.callback; }
    AControlBase* FocusControl() const { return focus_; }
    AControlBase* CaptureControl() const { return captureControl_; }
    XScript& Script() { return script_; }
    int WindowWidth() const { return windowWidth_; }
    int WindowHeight() const { return windowHeight_; }
    bool HeightFitsChildren() const { return heightFitChild_ != 0; }
    int TooltipStyle() const { return tooltipSettings_.style; }
    const XSkinTooltipSettings& TooltipSettings() const { return tooltipSettings_; }
    bool DebugFrames() const { return debug_ != 0; }
    size_t DirtyCount() const { return dirty_.size(); }
    const std::vector<RECT>& DirtyList() const { return dirty_; }
    size_t AlignQueueCount() const { return alignQueue_.size(); }
    ULONGLONG FirstQueueTick() const { return firstTick_; }
    ULONGLONG LastInvalidateTick() const { return lastInvalidateTick_; }
    AControlBase* TooltipControl() const { return tooltipControl_; }
    HWND PopupOwner() const { return popupOwner_; }
    UINT PopupId() const { return popupId_; }
    AControlBase* NextMenuButton() const { return nextMenuButton_; }
    // The window region a region control builds; applied at the next resize.
    void SetPendingRegion(HRGN region);
    // Hands the pending region to the host window after a layout pass (or
    // drops it without a host); a pass without one takes back the shape the
    // Regions set before.
    void ApplyPendingRegion();
    // Ends a queued layout pass of this skin: a top skin applies the pending
    // region; a child skin drops it (its pass saw only its own controls).
    void FinishRegionPass();
    HRGN PendingRegion() const { return pendingRegion_; }
    void SetTooltipsEnabled(bool enabled) { tooltipsEnabled_ = enabled ? 1 : 0; }

private:
    friend class XSkinMainWindowSubClasser;
    friend class XFullscreenHandler;

    void InvalidateHost(const RECT* rect);
    // Input is routed by a top skin whose root is enabled.
    bool RoutesInput() const;
    // The next menu button opens its menu (WM_XSKIN_PROCESS_NEXTPOPUPMENU).
    void OpenNextMenu();
    void OnNextMenuTimer();
    void OnTooltipTimer(UINT_PTR id);
    // Hides this skin's tooltip and drops a pending one (a popup menu opens).
    void CancelTooltip();
    // Load steps after the file is parsed (root tag to the first layout).
    bool LoadDocument(const XXmlNode& root);
    // Releases what a failed load left (windows, controls, layout, the
    // id-to-control bindings); the registered names stay.
    void ReleaseLeftovers();
    void ApplyCustomFrame();
    void ExtendFrameForShadow();
    static bool SkinDwmIsCompositionEnabled(BOOL* enabled);
    bool CreateMessageWindow();
    void DestroyMessageWindow();
    void ResetTooltipState();
    void SetDefaultFontFromSystem();
    // The script elements and processing instructions (the script host
    // finishes this; until then a skin with scripts loads without running them).
    bool RunSkinScripts(const XXmlNode* root);
    void CopyErrorFrom(const XXSkin& other);
    bool LoadFromOpenedSource(HINSTANCE instance, HWND host, const std::shared_ptr<XSkinFileMan>& files,
                              const wchar_t* fileName, const wchar_t* idFileName, const XSkinCreateParam& params);
    void FindTopLevelItems();

    XSkinCreateParam params_;
    HWND host_ = nullptr;
    HINSTANCE instance_ = nullptr;
    XSkinMainWindowSubClasser* subclass_ = nullptr;
    XFullscreenHandler* fullscreen_ = nullptr;
    HRGN pendingRegion_ = nullptr;
    int regionApplied_ = 0;
    HWND messageWindow_ = nullptr;
    int loaded_ = 0;
    AControlBase* root_;
    XLayout layout_;
    std::shared_ptr<XSkinFileMan> fileMan_;
    std::wstring skinFileName_;
    XSkinErrorInfo error_;
    std::unique_ptr<XSkinIdMap> ids_;
    XScript script_;
    std::unique_ptr<IXSkinScriptHost> scriptHost_;
    // Scripts and modal loops of the skin tree running now (kept on the top
    // skin), and an unload asked for meanwhile.
    int busy_ = 0;
    int unloadDeferred_ = 0;
    friend class XSkinBusyScope;
    int guiInitDone_ = 0;
    std::unique_ptr<XSkinTimeMan> timeMan_;
    // Head settings.
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    uint8_t heightFitChild_ = 0;
    XSkinTooltipSettings tooltipSettings_;
    XSkinFontDesc defaultFont_;
    int defaultFontAlphaMode_ = 0;
    int debug_ = 0;
    // Tooltip scheduling.
    std::shared_ptr<IXSkinTooltip> tooltip_;
    int tooltipDpi_ = 96;
    AControlBase* pendingTooltipControl_ = nullptr;
    POINT tooltipCursor_{-1, -1};
    int tooltipAutoHide_ = 0;
    AControlBase* tooltipControl_ = nullptr;
    int tooltipLayered_ = 0;
    int tooltipsEnabled_ = 1;
    // Popup menus of the skin tree open now (kept on the top skin): no
    // tooltip shows meanwhile.
    int menusOpen_ = 0;
    // Run-time queues and input state.
    std::vector<RECT> dirty_;
    std::vector<AControlBase*> alignQueue_;
    std::vector<UINT> commands_;
    std::vector<AControlBase*> hover_;
    AControlBase* focus_ = nullptr;
    AControlBase* captureControl_ = nullptr;
    uint8_t capturing_ = 0;
    AControlBase* mouseTarget_ = nullptr;
    int tracking_ = 0;
    HWND popupOwner_ = nullptr;
    UINT popupId_ = 0;
    AControlBase* nextMenuButton_ = nullptr;
    std::vector<AControlBase*> topLevel_;
    ULONGLONG firstTick_ = 0;
    ULONGLONG lastInvalidateTick_ = 0;
    // Input routing that composes the queue before it returns holds a
    // ComposingInput: what it queues posts no repaint message, and one is
    // posted when it ends only if rectangles are left queued.
    struct ComposingInput {
        explicit ComposingInput(XXSkin* skin);
        ~ComposingInput();
        ComposingInput(const ComposingInput&) = delete;
        ComposingInput& operator=(const ComposingInput&) = delete;
        XXSkin* skin;
    };
    int composingInput_ = 0;
    bool repaintMessageDue_ = false;
    // Registries.
    std::vector<XSkinCustomTag> customTags_;
    std::unique_ptr<XRadioGroupMap> radioGroups_;
    XXSkin* parentSkin_ = nullptr;
    // The nesting level of this skin's root in the whole control tree, and
    // (on the top skin) the controls and child skins the current load made.
    int rootDepth_ = 0;
    int loadedControls_ = 0;
    int loadedSkins_ = 0;
    XLangTable* langTable_ = nullptr;
};

// Marks the skin tree busy while it lives (a script run, a modal loop); the
// last one out has an unload asked for meanwhile done from the message loop,
// never from inside the code that is returning.
class XSkinBusyScope {
public:
    explicit XSkinBusyScope(XXSkin* skin) : top_(skin->TopSkin()) { ++top_->busy_; }
    ~XSkinBusyScope();
    XSkinBusyScope(const XSkinBusyScope&) = delete;
    XSkinBusyScope& operator=(const XSkinBusyScope&) = delete;

private:
    XXSkin* top_;
};

// Repaints now on the top skin of skin's chain of parents.
void RepaintRootSkin(XXSkin* skin);

// A skin file name as hosts give it: the sub-folder up to the last "\" and
// the file name after the last "\", "/" or "|".
void SplitSkinFileName(const wchar_t* fileName, std::wstring& subFolder, std::wstring& proper);

// The first child element with exactly this name, or null.
const XXmlNode* FindChildElement(const XXmlNode* node, const wchar_t* name);

// v * dpi / 96 (to device pixels) or v * 96 / dpi (to 96-DPI units).
float ScaleByDpi(float value, int dpi, bool toDevice);
// The same for the four sides of an inset.
void ScaleRectF(int dpi, XInsetF& rect, bool toDevice);
