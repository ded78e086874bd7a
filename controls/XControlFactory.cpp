// The standard-tag table.
#include "controls/XControlFactory.h"

#include <cwchar>
#include <iterator>

#include "controls/BuildTraits.h"
#include "controls/XButton.h"
#include "controls/XCheckBox.h"
#include "controls/XComboBox.h"
#include "controls/XGroupBox.h"
#include "controls/XListBox.h"
#include "controls/XProgress.h"
#include "controls/XSlider.h"
#include "controls/XStatic.h"
#include "controls/XWindow.h"
#include "skin/core/XXSkin.h"

namespace {

// Each instantiation is a plain function, so the table can hold one creator per control class.
template <class Control>
AControlBase* Make(XSkinCreateParam* params) {
    return new Control(params);
}

// One table row: the exact tag name and the creator of its control.
struct TagRow {
    const wchar_t* tag;
    AControlBase* (*make)(XSkinCreateParam* params);
};

// The tags of both programs (ChildSkin is the engine's); the main program
// has a few more (XControlFactoryMainTags.cpp).
constexpr TagRow kTags[] = {
    {L"Static", Make<XStatic>},     {L"Button", Make<XButton>},     {L"CheckBox", Make<XCheckBox>},
    {L"ComboBox", Make<XComboBox>}, {L"Progress", Make<XProgress>}, {L"GroupBox", Make<XGroupBox>},
    {L"Window", Make<XWindow>},     {L"Slider", Make<XSlider>},     {L"ListBox", Make<XListBox>},
};

}  // namespace

AControlBase* CreateStandardControl(const wchar_t* tag, XXSkin* skin) {
    if (!tag || !skin) return nullptr;
    // Linear scan with a case-sensitive exact compare; the first matching row builds the control
    // from the skin's parameters.
    for (const TagRow& row : kTags) {
        if (std::wcscmp(tag, row.tag) == 0) return row.make(&skin->Params());
    }
    // This is a discarded statement when the trait is false. CreateMainProgramControl is then not
    // odr-used, so builds without its file still link, and unknown tags give null.
    if constexpr (xbuild::kMainProgramTags) return CreateMainProgramControl(tag, &skin->Params());
    return nullptr;
}

// Only the function pointer is handed to the engine; the tag table itself is static.
void InstallSkinControls() { SetSkinStandardTagFactory(CreateStandardControl); }
