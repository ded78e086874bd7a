// Defaults of the skin creation parameters and the dark-mode attribute lookup.
#include "skin/source/XSkinCreateParam.h"

#include "foundation/XXmlNode.h"

// The last two full-screen bytes are cleared only here, because SetDefaults sets bytes 0 and 1
// alone, so a later SetDefaults call keeps what the host stored in bytes 2 and 3.
XSkinCreateParam::XSkinCreateParam() {
    fullscreenBehaviour[2] = 0;
    fullscreenBehaviour[3] = 0;
    SetDefaults();
}

XSkinCreateParam::~XSkinCreateParam() = default;

void XSkinCreateParam::SetDefaults() {
    threadId = GetCurrentThreadId();
    debugMode = 0;
    dpi = 0;
    rtl = 0;
    darkMode = 0;
    keepSourceOpen = 1;
    resizableFrame = 0;
    frameWidth = 0;
    frameHeight = 0;
    cornerSize = 0;
    postCommands = 1;
    fullscreenHandler = 0;
    alphaTransition = 1;
    alphaTransitionSpeed = 128;
    noAlphaTransition = 0;
    callback = nullptr;
    langSection = L"SKIN";
    clearRegionOnUnload = 1;
    customFrame = 0;
    dropShadow = 0;
    styleBits = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    fontEngine = 0;
    scriptSetting = 0;
    keyboardMode = 0;
    visualStyles = 1;
    layeredComposition = 0;
    rootAsLayer = 0;
    paint = 1;
    followDpiChanges = 0;
    fullscreenBehaviour[0] = 1;
    fullscreenBehaviour[1] = 1;
    idFile.clear();
    fontZoom = 0;
}

bool XSkinCreateParam::ReadAttribute(const XXmlNode* node, const wchar_t* name, std::wstring* text) const {
    if (!node) return false;
    // With dark mode on, "Text" tries "TextD" first and falls back to "Text" when the node lacks
    // it. With dark mode off, the "D" name is never read.
    if (darkMode) {
        std::wstring dark = std::wstring(name) + L"D";
        if (node->GetAttribute(dark.c_str(), text)) return true;
    }
    return node->GetAttribute(name, text);
}
