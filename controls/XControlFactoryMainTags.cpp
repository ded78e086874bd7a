// The standard tags of the main program alone.
#include "controls/XControlFactory.h"

#include <cwchar>

#include "controls/XRegion.h"
#include "controls/XScroll.h"
#include "controls/XSelectionSlider.h"
#include "controls/XSplitter.h"

// Expects a non-null tag, which CreateStandardControl has already checked. Each name is compared
// in turn, and the first exact match is built with the given parameters.
AControlBase* CreateMainProgramControl(const wchar_t* tag, XSkinCreateParam* params) {
    if (std::wcscmp(tag, L"Region") == 0) return new XRegion(params);
    if (std::wcscmp(tag, L"Splitter") == 0) return new XSplitter(params);
    if (std::wcscmp(tag, L"SelectionSlider") == 0) return new XSelectionSlider(params);
    if (std::wcscmp(tag, L"Scroll") == 0) return new XScroll(params);
    return nullptr;
}
