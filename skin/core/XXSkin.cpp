// The skin root: construction, the load sequence with its errors, child
// skins, unloading, the custom-tag registry, the language lookups and the
// script members (handed to the script host).
#include "skin/core/XXSkin.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>

#include "foundation/XDpiApi.h"
#include "foundation/XLangTable.h"
#include "foundation/XPathUtil.h"
#include "foundation/XSysApi.h"
#include "skin/BuildTraits.h"
#include "skin/SkinSeams.h"
#include "skin/layout/XLayoutAttributes.h"
#include "skin/text/XSkinFontNames.h"
#include "skin/core/XSkinMessages.h"
#include "skin/core/XSkinTimeMan.h"
#include "skin/values/XSkinValues.h"
#include "skin/image/XSkinFileMan.h"
#include "skin/source/XSkinIdFile.h"

namespace {

// Installed once per process and null until then. Without a standard factory only custom tags make
// controls. Without a script host factory the script members do nothing and answer 0 or false.
// Without a tooltip factory CreateTooltip fails.
XSkinStandardTagFactory g_standardFactory = nullptr;
XSkinScriptHostFactory g_scriptHostFactory = nullptr;
XSkinTooltipFactory g_tooltipFactory = nullptr;

// Child skins nest at most this deep.
constexpr int kMaxChildSkinDepth = 32;
// Fit-to-children items nest at most this deep.
constexpr int kMaxFitChildDepth = 16;
// Controls nest at most this deep, counted through child skins: the loader,
// the layout, composition and hit testing each recurse once per level on a
// 1 MB stack.
constexpr int kMaxControlDepth = 128;
// One load (the top skin with all its child skins) creates at most this many
// controls and child skins: k child skins per level would otherwise load k^32.
constexpr int kMaxLoadControls = 10000;
// The 65th ChildSkin of one load fails with kSkinErrNoMemory.
constexpr int kMaxLoadSkins = 64;

// Reads the leading decimal number, so "120px" gives 120 and text with no number gives 0.
int LeadingInt(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

// The window a skin's WindowSize asks for is at most 8192 pixels a side and
// 16 million pixels in all (64 MiB of composition); larger sizes are clamped.
constexpr int64_t kMaxWindowSide = 8192;
// A square at the 8192 side limit would be 64M pixels, so this pixel cap binds first on large
// windows. 16M pixels at 4 bytes each is the 64 MiB above.
constexpr int64_t kMaxWindowPixels = 16 * 1024 * 1024;

// A WindowSize side at the skin's DPI, within 0 and the largest side.
int WindowSide(const std::wstring& text, int dpi) {
    // Scaled in 64 bits before clamping. "800" at 144 DPI gives 800*144/96 = 1200, a negative
    // value gives 0, and "10000" at 96 DPI gives 8192.
    return static_cast<int>(std::clamp<int64_t>(int64_t{LeadingInt(text)} * dpi / 96, 0, kMaxWindowSide));
}

// File names compared as the file source finds them: ASCII case and the two
// separators do not matter.
bool SameSkinFile(const std::wstring& a, const std::wstring& b) {
    // Names of different lengths never match; paths are not normalised.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i] == L'/' ? L'\\' : a[i], y = b[i] == L'/' ? L'\\' : b[i];
        if (std::towlower(x) != std::towlower(y)) return false;
    }
    return true;
}

}  // namespace

// A null name gives empty parts. The proper name is whatever follows the last '\', '/' or '|', so
// "ui/main.xml" gives "main.xml".
void SplitSkinFileName(const wchar_t* fileName, std::wstring& subFolder, std::wstring& proper) {
    const std::wstring name = fileName ? fileName : L"";
    subFolder = GetParentFolder(name);
    const size_t cut = name.find_last_of(L"\\/|");
    proper = cut == std::wstring::npos ? name : name.substr(cut + 1);
}

namespace {

// An id is removed only while the map still points at this child, so an id another control has
// taken keeps its entry. The root itself is not unregistered.
void UnregisterTree(XSkinIdMap& ids, AControlBase* control) {
    for (AControlBase* child : control->Children()) {
        if (child->Common().id && ids.FindControl(child->Common().id) == child)
            ids.UnregisterControl(child->Common().id);
        UnregisterTree(ids, child);
    }
}

// Whether an item of a layout subtree asks to be placed on every pass.
bool PlacedEveryPass(const XLayoutNode* node) {
    // Depth first; it stops at the first item that has alwaysSetRect.
    if (!node) return false;
    if (node->spec.alwaysSetRect) return true;
    for (const auto& child : node->children)
        if (PlacedEveryPass(child.get())) return true;
    return false;
}

}  // namespace

// Each setter overwrites the previous factory; a null argument uninstalls it.
void SetSkinStandardTagFactory(XSkinStandardTagFactory factory) { g_standardFactory = factory; }
XSkinStandardTagFactory GetSkinStandardTagFactory() { return g_standardFactory; }
void SetSkinScriptHostFactory(XSkinScriptHostFactory factory) { g_scriptHostFactory = factory; }
void SetSkinTooltipFactory(XSkinTooltipFactory factory) { g_tooltipFactory = factory; }

// Only direct element children are searched, with an exact, case-sensitive name. The first match
// wins.
const XXmlNode* FindChildElement(const XXmlNode* node, const wchar_t* name) {
    if (!node) return nullptr;
    for (const auto& child : node->children)
        if (child->type == kXmlNodeElement && child->name == name) return child.get();
    return nullptr;
}

// ---- Construction ----

XXSkin::XXSkin()
    : AControlBase(&params_),
      root_(this),
      ids_(std::make_unique<XSkinIdMap>()),
      timeMan_(std::make_unique<XSkinTimeMan>(this)) {
    // The first skin made in the process registers the messages; a zero value means they are not
    // registered yet.
    if (WM_XSKIN_INVALIDATE == 0) RegisterXSkinMessages();
    script_.budget.maxSteps = kScriptStepBudget;
    // The factory receives the skin while it is still being constructed.
    if (g_scriptHostFactory) scriptHost_ = g_scriptHostFactory(*this);
    // Brings every member of a fresh skin to its unloaded defaults, with the default ids in the
    // map.
    Unload(false);
}

XXSkin::~XXSkin() {
    // A skin destroyed before its window leaves no window procedure behind.
    DetachHost();
    // Final: the id map is emptied rather than refilled with the default ids, and no busy scope
    // can defer the unload.
    Unload(true);
    timeMan_->Clear();
}

// A child skin that has no parent skin counts as its own top.
XXSkin* XXSkin::TopSkin() {
    XXSkin* s = this;
    while (s->IsChildSkin() && s->parentSkin_) s = s->parentSkin_;
    return s;
}

// A DPI of 0 in the parameters means it is unset. Load fills it, so after Load this is the host
// window's DPI.
int XXSkin::GetDpi() const { return params_.dpi ? static_cast<int>(params_.dpi) : GetSystemDpi(); }

// ---- Errors ----

void XXSkin::ReportError(DWORD code, const wchar_t* detail, const wchar_t* second, int errLine, int column) {
    error_.Report(XErrorPair{code, 0}, detail, second, errLine, column);
}

void XXSkin::ReportXmlError(const wchar_t* fileName, const XErrorPair& xmlError, int errLine, int column) {
    error_.ReportXml(fileName, xmlError, errLine, column);
}

// Copies the whole error state, so a child skin's load failure is reported by the parent.
void XXSkin::CopyErrorFrom(const XXSkin& other) { error_ = other.error_; }

// ---- Loading ----

bool XXSkin::LoadFromFileMan(HINSTANCE instance, HWND host, const wchar_t* sourcePath, const wchar_t* fileName,
                             const wchar_t* idFileName, const XSkinCreateParam& params) {
    // A loaded skin refuses a second load until it is unloaded.
    if (loaded_) return false;
    std::wstring subFolder, proper;
    SplitSkinFileName(fileName, subFolder, proper);
    auto files = MakeSharedSkinFileMan(&params_);
    if (!files->Open(this, sourcePath, subFolder.c_str())) {
        const XErrorPair e = files->LastError();
        // When the file manager gives no code, kSkinErrOpenFile is used. When it gives one, its
        // full pair then replaces the reported error.
        ReportError(e.code ? e.code : kSkinErrOpenFile, sourcePath, L"", 0, 0);
        if (e.code) error_.error = e;
        return false;
    }
    // The file manager is opened on the file's folder, so only the proper name is passed on.
    return Load(instance, host, files, proper.c_str(), idFileName, params, false);
}

void XXSkin::ReleaseLeftovers() {
    // Returns at once when a previous load left no message window, children or layout root.
    if (!messageWindow_ && Children().empty() && !layout_.Root()) return;
    // The message window and the timers go first, so no queued work or tick can reach the controls
    // released below.
    DestroyMessageWindow();
    timeMan_->Shutdown();
    dirty_.clear();
    alignQueue_.clear();
    commands_.clear();
    hover_.clear();
    focus_ = captureControl_ = mouseTarget_ = nullptr;
    tooltipControl_ = pendingTooltipControl_ = nullptr;
    nextMenuButton_ = nullptr;
    topLevel_.clear();
    tooltip_.reset();
    // Ids are unregistered while the children still exist, so the map holds no pointer to a
    // released control.
    UnregisterTree(*ids_, this);
    layout_.Clear();
    ReleaseChildren();
    SetLayoutNode(nullptr);
    Composition().Destroy();
    StoreRect(RECT{});
}

bool XXSkin::Load(HINSTANCE instance, HWND host, const std::shared_ptr<XSkinFileMan>& files, const wchar_t* fileName,
                  const wchar_t* idFileName, const XSkinCreateParam& params, bool child) {
    // A failed load leaves a partly built skin; it goes before this one starts.
    ReleaseLeftovers();
    host_ = host;
    if (xbuild::kSkinDebugModeWarning && params.debugMode)
        ShowMessageBox(host, L"Error! Turn off debugMode", L"XSKIN", MB_OK);
    // The parameters are copied whole, then the id file name and the DPI are filled in.
    params_ = params;
    if (idFileName && *idFileName) params_.idFile = idFileName;
    // The host window's DPI, or the system's when there is no host.
    if (params_.dpi == 0) params_.dpi = static_cast<uint32_t>(host ? GetWindowDpi(host) : GetSystemDpi());
    fileMan_ = files;
    SetChildSkin(child);
    // Only the top skin resets the load counters. Child skins count against them through TopSkin
    // in CreateControl.
    if (!child) {
        rootDepth_ = 0;
        loadedControls_ = loadedSkins_ = 0;
    }
    SetControlName(child ? L"CHILD_ROOT" : L"ROOT");
    // The root is a top-level item unless layered composition is on without rootAsLayer.
    SetTopLevelItem(!params_.layeredComposition || params_.rootAsLayer);

    // A bad id file fails the load before the host is subclassed or its frame changed.
    if (!LoadIdFile(idFileName)) return false;
    if (!child) {
        // Only the top skin subclasses the host and changes its frame. Child skins share host_ but
        // never attach to it.
        AttachHost();
        if (params_.customFrame && host_) ApplyCustomFrame();
        if (params_.dropShadow && host_) ExtendFrameForShadow();
    }
    instance_ = instance;
    // The message window must exist before controls are loaded.
    if (!CreateMessageWindow()) return false;
    timeMan_->Init(instance_);

    skinFileName_ = fileName ? fileName : L"";
    XByteBuffer bytes;
    if (!fileMan_ || !fileMan_->ReadFile(skinFileName_.c_str(), bytes, 2)) {
        ReportError(kSkinErrOpenFile, skinFileName_.c_str(), L"", 0, 0);
        return false;
    }
    XXmlDoc doc;
    // A failure to take the raw bytes is reported as an XML out-of-memory error.
    if (!doc.SetRawData(bytes.Data(), static_cast<size_t>(bytes.Length()))) {
        ReportXmlError(skinFileName_.c_str(), XErrorPair{kXmlErrNoMemory, 0}, 0, 0);
        return false;
    }
    if (!doc.Parse()) {
        XErrorPair e = doc.LastError();
        // A parse failure that gives no code is reported as a code page error.
        if (e.code == 0) e.code = kXmlErrCodePage;
        ReportXmlError(skinFileName_.c_str(), e, doc.CurrentLine(), doc.CurrentColumn());
        return false;
    }
    return LoadDocument(doc);
}

bool XXSkin::LoadDocument(const XXmlNode& root) {
    // The root must be an element named exactly "XSkin", and it must have both Head and Body.
    if (root.type != kXmlNodeElement || root.name != L"XSkin") {
        ReportError(kSkinErrRootTag, L"", L"", 0, 0);
        return false;
    }
    const XXmlNode* head = FindChildElement(&root, L"Head");
    const XXmlNode* body = FindChildElement(&root, L"Body");
    if (!head) {
        ReportError(kSkinErrNoHead, L"", L"", 0, 0);
        return false;
    }
    if (!body) {
        ReportError(kSkinErrNoBody, L"", L"", 0, 0);
        return false;
    }
    int width = 0, height = 0;
    // The head (window size, style, fonts) is read before the layout is set up and the body is
    // built.
    if (!LoadHead(head, &width, &height)) return false;
    layout_.Init(params_.rtl);
    SetLayoutNode(layout_.Root());
    if (!LoadBody(this, body)) return false;
    CreateTooltip();
    // loaded_ is set before the scripts run. A script failure after this returns false with the
    // controls built; the next Load's ReleaseLeftovers removes them.
    loaded_ = 1;
    if (!RunSkinScripts(&root)) return false;
    // Only the top skin closes the shared source, and only after its scripts ran, unless
    // keepSourceOpen is set.
    if (!IsChildSkin() && !params_.keepSourceOpen && fileMan_) fileMan_->CloseSource();
    if (params_.callback && !params_.callback->OnScriptInit()) {
        ReportError(kSkinErrScriptCaller, L"", L"", 0, 0);
        return false;
    }
    RunEventHandler(kSkinEventOnInit);
    // For a fit2child height, the skin is laid out at its width with a height of 3000. The host
    // then takes the height of the first child when that child is top-aligned and has a nonzero
    // height. Width 400 with a first child 260 high gives a 400x260 host.
    if (heightFitChild_ && width != 0 && host_) {
        Resize(width, 3000, false);
        if (!Children().empty()) {
            const XLayoutNode* first = Children().front()->LayoutNode();
            if (first && first->spec.align == kAlignTop && static_cast<int>(first->spec.height) != 0) {
                ::SetWindowPos(
                    host_, nullptr, 0, 0, width, static_cast<int>(first->spec.height),
                    SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE);
            }
        }
    }
    return true;
}

// The style is rebuilt from styleBits: popup with caption and thick frame under DWM composition,
// popup with system menu and thick frame without it. Only the old bits in
// kSkinCustomFrameKeptStyles survive. SWP_FRAMECHANGED makes the system recompute the frame for
// the new style.
void XXSkin::ApplyCustomFrame() {
    const LONG_PTR old = ::GetWindowLongPtrW(host_, GWL_STYLE);
    BOOL composition = FALSE;
    const bool dwm = SkinDwmIsCompositionEnabled(&composition) && composition;
    LONG_PTR style = static_cast<LONG_PTR>(params_.styleBits);
    style |= dwm ? (WS_POPUP | WS_CAPTION | WS_THICKFRAME) : (WS_POPUP | WS_SYSMENU | WS_THICKFRAME);
    style |= old & static_cast<LONG_PTR>(xbuild::kSkinCustomFrameKeptStyles);
    ::SetWindowLongPtrW(host_, GWL_STYLE, style);
    ::SetWindowPos(host_, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

// Only when the system's drop shadow setting is on. The 12 reserves room for "\dwmapi.dll" (11
// characters) and its terminator. The library is loaded by its full system path and freed after
// one call that extends the frame by one pixel on each side.
void XXSkin::ExtendFrameForShadow() {
    BOOL shadow = FALSE;
    if (!::SystemParametersInfoW(SPI_GETDROPSHADOW, 0, &shadow, 0) || !shadow) return;
    wchar_t path[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + 12 >= MAX_PATH) return;
    std::wcscat(path, L"\\dwmapi.dll");
    HMODULE dwm = ::LoadLibraryW(path);
    if (!dwm) return;
    struct Margins {
        int l, r, t, b;
    };
    using ExtendFn = HRESULT(WINAPI*)(HWND, const Margins*);
    if (auto extend = reinterpret_cast<ExtendFn>(::GetProcAddress(dwm, "DwmExtendFrameIntoClientArea"))) {
        const Margins m{1, 1, 1, 1};
        extend(host_, &m);
    }
    ::FreeLibrary(dwm);
}

bool XXSkin::SkinDwmIsCompositionEnabled(BOOL* enabled) {
    // Bound at run time from the system folder: dwmapi may be missing (the
    // setup program) and the answer only picks the frame style.
    XSysApi& api = GetSysApi();
    api.Load();
    return api.pfnDwmIsCompositionEnabled && SUCCEEDED(api.pfnDwmIsCompositionEnabled(enabled));
}

// WindowSize is optional; without it both sides are 0 and the host is not resized. When present,
// both attributes are required.
bool XXSkin::LoadHead(const XXmlNode* head, int* width, int* height) {
    debug_ = 0;
    const int dpi = GetDpi();
    std::wstring v;
    *width = *height = 0;
    if (const XXmlNode* size = FindChildElement(head, L"WindowSize")) {
        std::wstring w, h;
        if (!size->GetAttribute(L"Width", &w)) {
            ReportError(kSkinErrNoWidth, L"WindowSize", L"", size->line, size->column);
            return false;
        }
        if (!size->GetAttribute(L"Height", &h)) {
            ReportError(kSkinErrNoHeight, L"WindowSize", L"", size->line, size->column);
            return false;
        }
        *width = WindowSide(w, dpi);
        // Height "fit2child" uses 100 as a placeholder until LoadDocument fits it to the first
        // child.
        if (h == L"fit2child") {
            heightFitChild_ = 1;
            *height = 100;
        } else {
            *height = WindowSide(h, dpi);
        }
        // The pixel cap shrinks only the height: 8192 x 4000 is over 16,777,216 pixels, so the
        // height becomes 16,777,216/8192 = 2048. A width of 0 gives a product of 0, so the
        // division is never reached.
        if (int64_t{*width} * *height > kMaxWindowPixels) *height = static_cast<int>(kMaxWindowPixels / *width);
        if (host_) ::SetWindowPos(host_, nullptr, 0, 0, *width, *height, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    }
    windowWidth_ = *width;
    windowHeight_ = *height;
    if (const XXmlNode* style = FindChildElement(head, L"Style")) {
        if (style->GetAttribute(L"TooltipStyle", &v)) {
            // An unknown TooltipStyle or TooltipPosition value fails the load. The positions map
            // bottom 0, top 1, left 2, right 3.
            if (v == L"control") tooltipSettings_.style = 0;
            else if (v == L"window") tooltipSettings_.style = 1;
            else if (v == L"hide") tooltipSettings_.style = 2;
            else {
                ReportError(kSkinErrTooltipStyle, L"TooltipStyle", v.c_str(), style->line, style->column);
                return false;
            }
        }
        if (style->GetAttribute(L"TooltipPosition", &v)) {
            if (v == L"left") tooltipSettings_.position = 2;
            else if (v == L"right") tooltipSettings_.position = 3;
            else if (v == L"top") tooltipSettings_.position = 1;
            else if (v == L"bottom") tooltipSettings_.position = 0;
            else {
                ReportError(kSkinErrTooltipPosition, L"TooltipPosition", v.c_str(), style->line, style->column);
                return false;
            }
        }
        if (style->GetAttribute(L"TooltipColor", &v)) tooltipSettings_.color = ParseColor(v.c_str());
        if (style->GetAttribute(L"TooltipTextColor", &v)) tooltipSettings_.textColor = ParseColor(v.c_str());
        if (style->GetAttribute(L"TooltipShowDelay", &v)) tooltipSettings_.showDelay = LeadingInt(v);
        if (style->GetAttribute(L"AlphaTransition", &v)) params_.alphaTransition = ParseBool(v.c_str());
        if (style->GetAttribute(L"AlphaTransitionSpeed", &v))
            params_.alphaTransitionSpeed = static_cast<uint32_t>(LeadingInt(v));
        if (style->GetAttribute(L"Debug", &v)) debug_ = ParseBool(v.c_str());
    }
    if (const XXmlNode* font = FindChildElement(head, L"DefaultFont")) {
        if (font->GetAttribute(L"FontFace", &v)) {
            if (v == L"DefaultGUIFont") {
                int h = 0;
                defaultFont_.face = GetDefaultGuiFontName(&h);
                // Point size from a pixel height: -h*72/dpi, so h = -12 at 96 DPI gives 9 points.
                // The GUI font is measured at the system DPI, the icon font at the skin's.
                defaultFont_.size = static_cast<float>(-h * 72) / static_cast<float>(GetSystemDpi());
            } else if (v == L"SystemIconFont") {
                int h = 0;
                std::wstring face;
                GetIconTitleFontForDpi(&face, &h, dpi);
                defaultFont_.face = face;
                defaultFont_.size = static_cast<float>(-h * 72) / static_cast<float>(dpi);
            } else {
                defaultFont_.face = v;
                // A named face gets 9 points unless FontSize follows; FontSize overrides any
                // face's size.
                defaultFont_.size = 9.0f;
            }
        }
        if (font->GetAttribute(L"FontSize", &v))
            defaultFont_.size = static_cast<float>(std::wcstod(v.c_str(), nullptr));
        if (font->GetAttribute(L"FontColor", &v)) defaultFont_.color = static_cast<int32_t>(ParseColor(v.c_str()));
        // Only "bold" sets bold; no value clears it.
        if (font->GetAttribute(L"FontWeight", &v) && v == L"bold") defaultFont_.bold = 1;
        if (font->GetAttribute(L"FontAlphaMode", &v)) defaultFontAlphaMode_ = ParseBool(v.c_str());
    }
    // The language table's font name, when it has one, replaces whatever face the head chose.
    if (langTable_ && langTable_->IsLoaded()) {
        const wchar_t* face = langTable_->GetText(L"SKIN_FONT_NAME", L"GENERAL");
        if (face && *face) defaultFont_.face = face;
    }
    return true;
}

// Children are loaded in document order under the parent's layout item; the first failure ends the
// load.
bool XXSkin::LoadBody(AControlBase* parentControl, const XXmlNode* element) {
    for (const auto& node : element->children)
        if (!LoadChildren(parentControl, parentControl->LayoutNode(), node.get())) return false;
    return true;
}

// rootDepth_ is the level at which a child skin sits in its parent, so levels count on through
// child skins. For the top skin, a control under the root is at level 1 and its child at level 2.
int XXSkin::LevelBelow(const AControlBase* parentControl) const {
    int level = rootDepth_ + 1;
    for (const AControlBase* c = parentControl; c && c != this; c = c->Parent()) ++level;
    return level;
}

bool XXSkin::LoadChildren(AControlBase* parentControl, XLayoutNode* parentNode, const XXmlNode* node) {
    if (node->type != kXmlNodeElement) {
        ReportError(kSkinErrPlainText, L"", L"", node->line, node->column);
        return false;
    }
    // Data elements go to the parent, create no control and are not counted for depth.
    if (node->name == L"Data") {
        parentControl->LoadData(node);
        return true;
    }
    if (LevelBelow(parentControl) > kMaxControlDepth) {
        ReportError(kSkinErrNoMemory, L"control depth", std::to_wstring(kMaxControlDepth).c_str(), node->line,
                    node->column);
        return false;
    }
    XAlignSpec spec;
    if (!LoadLayoutAttributes(&spec, node)) return false;
    if (spec.widthFitChild || spec.heightFitChild) {
        // Every fit-to-children level measures its subtree again, so the
        // layout's cost doubles per nested level: a deep chain would hang.
        int depth = 1;
        // Counts fit2child ancestors plus this item; the 17th nested level fails.
        for (const XLayoutNode* n = parentNode; n; n = n->parent)
            if (n->spec.widthFitChild || n->spec.heightFitChild) ++depth;
        if (depth > kMaxFitChildDepth) {
            ReportError(kSkinErrPropertyValue, spec.widthFitChild ? L"Width" : L"Height", L"fit2child", node->line,
                        node->column);
            return false;
        }
    }
    AControlBase* control = CreateControl(node, parentControl, &spec);
    if (!control) return false;
    // Called after LoadAttributes, which may have filled parts of the spec.
    spec.ZeroUnsetPlacement();
    // The control is referenced, placed in the layout, added to its parent and attached before its
    // own children load. A failure deeper down leaves it in the tree for ReleaseLeftovers.
    control->AddRef();
    control->SetLayoutNode(layout_.AddItem(parentNode, spec, control));
    parentControl->AddChild(control);
    parentControl->AttachControl(control);
    return LoadBody(control, node);
}

AControlBase* XXSkin::CreateControl(const XXmlNode* element, AControlBase* parentControl, XAlignSpec* spec) {
    XXSkin* top = TopSkin();
    const bool isSkin = element->name == L"ChildSkin";
    // The top skin's counter grows before creation, so tags that then fail to make a control still
    // count.
    if (isSkin ? ++top->loadedSkins_ > kMaxLoadSkins : ++top->loadedControls_ > kMaxLoadControls) {
        ReportError(kSkinErrNoMemory, isSkin ? L"child skins" : L"controls",
                    std::to_wstring(isSkin ? kMaxLoadSkins : kMaxLoadControls).c_str(), element->line, element->column);
        return nullptr;
    }
    if (isSkin) return CreateChildSkin(element, parentControl, spec);
    AControlBase* control = nullptr;
    // The standard factory is tried first, then custom tags of this skin and its parent skins.
    if (g_standardFactory) control = g_standardFactory(element->name.c_str(), this);
    if (!control) {
        XSkinCustomTag entry;
        if (FindCustomTag(element->name.c_str(), &entry, true) && entry.creator)
            control = entry.creator(entry.context, this);
    }
    if (!control) {
        ReportError(kSkinErrInvalidTag, element->name.c_str(), L"", element->line, element->column);
        return nullptr;
    }
    control->SetOwnerSkin(this);
    control->SetParentControl(parentControl);
    // A failed bind removes the id only if LoadAttributes left it mapped to this control, then
    // deletes the control.
    if (!control->LoadAttributes(element, spec)) {
        if (control->Common().id && ids_->FindControl(control->Common().id) == control)
            ids_->UnregisterControl(control->Common().id);
        delete control;
        return nullptr;
    }
    return control;
}

XXSkin* XXSkin::CreateChildSkin(const XXmlNode* element, AControlBase* parentControl, XAlignSpec* spec) {
    std::wstring file;
    if (!params_.ReadAttribute(element, L"File", &file)) {
        ReportError(kSkinErrChildSkinFile, L"", L"", element->line, element->column);
        return nullptr;
    }
    // A child skin that includes a file already being loaded above it, or
    // that nests too deep, would recurse without end.
    int depth = 0;
    // The chain includes this skin. With a.xml loading b.xml, a ChildSkin in b.xml naming a.xml
    // matches and fails; so does a 33rd nested level.
    for (XXSkin* s = this; s; s = s->parentSkin_) {
        ++depth;
        if (SameSkinFile(s->skinFileName_, file) || depth > kMaxChildSkinDepth) {
            ReportError(kSkinErrChildSkinFile, file.c_str(), L"", element->line, element->column);
            return nullptr;
        }
    }
    auto* child = new XXSkin();
    child->SetParentControl(parentControl);
    // The child skin's own level, from which its controls count on.
    child->rootDepth_ = LevelBelow(parentControl);
    if (!LoadChildSkin(child, this, file.c_str(), element, spec)) {
        CopyErrorFrom(*child);
        delete child;
        return nullptr;
    }
    std::wstring idName;
    // The ID is registered only when its name resolves and the id is free; otherwise the child
    // skin gets no id and the load goes on.
    if (params_.ReadAttribute(element, L"ID", &idName) && !idName.empty()) {
        UINT id = 0;
        if (ids_->GetIdByName(idName.c_str(), &id) && !ids_->FindControl(id)) ids_->RegisterControl(id, child);
    }
    return child;
}

bool XXSkin::LoadChildSkin(XXSkin* child, XXSkin* parentSkin, const wchar_t* fileName, const XXmlNode* element,
                           XAlignSpec* spec) {
    // Set before Load, so TopSkin, the file cycle check and the custom-tag search reach the parent
    // while the child loads.
    child->parentSkin_ = parentSkin;
    AControlBase* parentControl = child->Parent();
    // The child shares the parent's instance, host, file manager and id file, and gets a copy of
    // its parameters with the DPI already filled.
    if (!child->Load(parentSkin->instance_, parentSkin->host_, parentSkin->fileMan_, fileName,
                     parentSkin->params_.idFile.c_str(), parentSkin->params_, true))
        return false;
    child->SetParentControl(parentControl);
    // The child's items are placed only when the child skin is: one that
    // must be placed on every pass (a window-shape region, a hosted window)
    // makes the child skin such an item of its parent.
    if (spec && PlacedEveryPass(child->layout_.Root())) spec->alwaysSetRect = 1;
    // The ChildSkin element's own attributes then bind the child skin as a control of its parent.
    return child->LoadAttributes(element, spec);
}

// Child skins have no tooltip. A control-style tooltip is kept; any other is made again at the
// current DPI and layered setting. Style 2 succeeds with no tooltip.
bool XXSkin::CreateTooltip() {
    if (IsChildSkin()) return false;
    if (tooltip_ && tooltip_->Style() == 0) return true;
    tooltip_.reset();
    tooltipDpi_ = GetDpi();
    tooltipLayered_ = params_.layeredComposition;
    if (tooltipSettings_.style == 2) return true;
    XSkinTooltipSettings settings = tooltipSettings_;
    settings.dpi = tooltipDpi_;
    settings.cursor = tooltipCursor_;
    settings.layered = tooltipLayered_;
    IXSkinTooltip* made = g_tooltipFactory ? g_tooltipFactory(this, settings) : nullptr;
    if (!made) return false;
    tooltip_.reset(made);
    return true;
}

bool XXSkin::RunSkinScripts(const XXmlNode* root) {
    // The processing instructions first, then the script files, each in
    // document order; the first failure ends the load.
    for (const auto& node : root->children)
        if (node->type == kXmlNodeProcessing && node->name == L"script" && !DoScript(node->text.c_str())) return false;
    for (const auto& node : root->children)
        if (node->type == kXmlNodeElement && node->name == L"script" && !RunScriptElement(node.get())) return false;
    return true;
}

// ---- Unloading ----

void XXSkin::Reset() { Unload(false); }

// The last scope on the top skin to end, when an unload was deferred, sets a zero-delay timer on
// the message window, so the unload runs from the message loop and not inside the code that held
// the scope.
XSkinBusyScope::~XSkinBusyScope() {
    if (--top_->busy_ == 0 && top_->unloadDeferred_ && top_->messageWindow_)
        ::SetTimer(top_->messageWindow_, kSkinTimerDeferredUnload, 0, nullptr);
}

bool XXSkin::IsBusy() const {
    // A child skin counts as busy whenever its top skin is.
    const XXSkin* s = this;
    while (s->IsChildSkin() && s->parentSkin_) s = s->parentSkin_;
    return s->busy_ > 0;
}

void XXSkin::Unload(bool final) {
    // A non-final unload while busy only sets the flag. A final one, from the destructor, always
    // runs.
    if (!final && IsBusy()) {
        unloadDeferred_ = 1;
        return;
    }
    unloadDeferred_ = 0;
    loaded_ = 0;
    commands_.clear();
    hover_.clear();
    dirty_.clear();
    alignQueue_.clear();
    tooltip_.reset();
    ResetTooltipState();
    layout_.Clear();
    if (final) ids_->Reset();
    else ids_->AddDefaultIds();
    Composition().Destroy();
    ResetBase();
    SetControlName(L"ROOT");
    SetParentControl(nullptr);
    SetOwnerSkin(this);
    timeMan_->Shutdown();
    // Reads params_ and host_ before they are reset below. The region is cleared only when one was
    // applied, there is a host and the parameters ask for it, and never on the final unload.
    if (!final && regionApplied_ && host_ && params_.clearRegionOnUnload) ::SetWindowRgn(host_, nullptr, TRUE);
    focus_ = nullptr;
    mouseTarget_ = nullptr;
    skinFileName_.clear();
    tracking_ = 0;
    host_ = nullptr;
    instance_ = nullptr;
    // The skin goes back to the process's language table.
    langTable_ = &GetLangTable();
    customTags_.clear();
    params_.SetDefaults();
    windowWidth_ = windowHeight_ = 0;
    heightFitChild_ = 0;
    DestroyMessageWindow();
    // A pending region that was never applied belongs to the skin and is deleted here.
    if (pendingRegion_) ::DeleteObject(pendingRegion_);
    pendingRegion_ = nullptr;
    regionApplied_ = 0;
    captureControl_ = nullptr;
    capturing_ = 0;
    popupOwner_ = nullptr;
    popupId_ = 0;
    nextMenuButton_ = nullptr;
    SetDefaultFontFromSystem();
    radioGroups_.reset();
    // The script host unloads before the skin's own interpreter.
    if (scriptHost_) scriptHost_->Unload();
    script_.Unload();
    fileMan_.reset();
    StoreRect(RECT{});
    topLevel_.clear();
}

void XXSkin::ResetTooltipState() {
    tooltipSettings_ = XSkinTooltipSettings();
    tooltipDpi_ = 96;
    pendingTooltipControl_ = nullptr;
    tooltipCursor_ = POINT{-1, -1};
    tooltipAutoHide_ = 0;
    tooltipControl_ = nullptr;
    tooltipLayered_ = 0;
}

void XXSkin::SetDefaultFontFromSystem() {
    const int dpi = GetSystemDpi();
    int h = 0;
    std::wstring face;
    GetIconTitleFontForDpi(&face, &h, dpi);
    defaultFont_ = XSkinFontDesc();
    defaultFont_.face = face;
    // From the pixel height at the system DPI: h = -16 at 120 DPI gives 9.6 points.
    defaultFont_.size = static_cast<float>(-h * 72) / static_cast<float>(dpi);
    defaultFontAlphaMode_ = 0;
    debug_ = 0;
}

// ---- Registries and lookups ----

void XXSkin::RegisterCustomTag(const wchar_t* tag, XSkinCustomTagCreator creator, void* context) {
    // A null tag is stored as an empty string. Duplicates are appended, and FindCustomTag returns
    // the earliest.
    customTags_.push_back(XSkinCustomTag{tag ? tag : L"", creator, context});
}

void XXSkin::ClearCustomTags() { customTags_.clear(); }

// Exact, case-sensitive match; this skin's registry is searched before its parent skins'.
bool XXSkin::FindCustomTag(const wchar_t* tag, XSkinCustomTag* entry, bool searchParents) {
    for (const XSkinCustomTag& t : customTags_) {
        if (t.tag == tag) {
            if (entry) *entry = t;
            return true;
        }
    }
    if (searchParents && IsChildSkin() && parentSkin_) return parentSkin_->FindCustomTag(tag, entry, true);
    return false;
}

std::wstring XXSkin::Localize(const wchar_t* key) {
    if (!key) return std::wstring();
    // A leading '$' is dropped, so "$OK" looks up "OK". With no table the key itself comes back.
    if (*key == L'$') ++key;
    if (!langTable_) return key;
    const wchar_t* t = langTable_->GetText(key, params_.langSection.c_str());
    std::wstring result = t ? t : L"";
    // The second section is tried only when the first gives empty text. A key found in neither
    // gives an empty string, so the bool overload answers false.
    if (result.empty() && !params_.langSection2.empty()) {
        t = langTable_->GetText(key, params_.langSection2.c_str());
        result = t ? t : L"";
    }
    return result;
}

bool XXSkin::Localize(const wchar_t* key, std::wstring& textOut) {
    textOut = Localize(key);
    return !textOut.empty();
}

bool XXSkin::LoadLayoutAttributes(XAlignSpec* spec, const XXmlNode* element) {
    return ::LoadLayoutAttributes(*this, spec, element);
}

bool XXSkin::LoadIdFile(const wchar_t* fileName) {
    // No id file is not an error.
    if (!fileName || !*fileName) return true;
    return ::LoadIdFile(*this, *ids_, fileMan_.get(), fileName);
}

AControlBase* XXSkin::FindControlByName(const wchar_t* name) { return ids_->FindControlByName(name); }

int XXSkin::SetControlText(UINT id, const std::wstring& value) {
    AControlBase* control = ids_->FindControl(id);
    // 0 when no control has the id; otherwise the control's SetText result.
    return control ? control->SetText(value) : 0;
}

XRadioGroupMap& XXSkin::GetRadioGroups() {
    // Made on first use; Unload drops it.
    if (!radioGroups_) radioGroups_ = std::make_unique<XRadioGroupMap>();
    return *radioGroups_;
}

void XXSkin::SetPendingRegion(HRGN region) {
    // Takes ownership and deletes the previous region unless it is the same handle. Passing null
    // deletes the old one.
    if (pendingRegion_ && pendingRegion_ != region) ::DeleteObject(pendingRegion_);
    pendingRegion_ = region;
}

// ---- Scripts ----

int XXSkin::ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    // Goes through SkinSeams, so the box can be replaced.
    return SkinSeams().messageBox(owner, text, caption, type);
}

// Without a script host the forwarders do nothing: CallFunc answers 0, and RunScriptElement,
// DoScript and IsScriptRunning answer false.
int XXSkin::CallFunc(const wchar_t* key, XScriptValue** args, int count, XScriptValue* result) {
    return scriptHost_ ? scriptHost_->CallFunc(key, args, count, result) : 0;
}

void XXSkin::Print(const wchar_t* text) {
    if (scriptHost_) scriptHost_->Print(text);
}

void XXSkin::Debug(const wchar_t* text) {
    if (scriptHost_) scriptHost_->Debug(text);
}

void XXSkin::OnError(const wchar_t* text) {
    if (scriptHost_) scriptHost_->OnError(text);
}

bool XXSkin::RunScriptElement(const XXmlNode* element) { return scriptHost_ && scriptHost_->RunScriptElement(element); }

bool XXSkin::DoScript(const wchar_t* text) { return scriptHost_ && scriptHost_->DoScript(text); }

void XXSkin::BuildScriptPrelude() {
    if (scriptHost_) scriptHost_->BuildScriptPrelude();
}

void XXSkin::EnableControlByName(const wchar_t* name, int enable) {
    if (scriptHost_) scriptHost_->EnableControlByName(name, enable);
}

// Read from the skin's own interpreter, not from the script host.
const XScriptValue* XXSkin::GetScriptResult() const { return script_.Result().Deref(); }

bool XXSkin::IsScriptRunning() const { return scriptHost_ && scriptHost_->IsRunning(); }

void XXSkin::RunEventHandler(int event) {
    if (scriptHost_) scriptHost_->RunEventHandler(event);
}

const std::wstring& XXSkin::EventHandler(int event) const {
    // A static empty string lets a reference be returned when there is no script host.
    static const std::wstring none;
    return scriptHost_ ? scriptHost_->EventHandler(event) : none;
}
