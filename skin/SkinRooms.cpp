// Joins the rooms of the skin engine: the core calls the script host and
// the tooltip through interfaces (skin/core/XSkinUpperRooms.h), and this
// file, linked as an object into every program that links the engine,
// installs the rooms' own before main runs.
#include "skin/core/XSkinUpperRooms.h"
#include "skin/script/XSkinScriptHost.h"
#include "skin/ui/XSkinTooltip.h"

namespace {

[[maybe_unused]] const bool g_roomsJoined = [] {
    SetSkinScriptHostFactory(MakeSkinScriptHost);
    SetSkinTooltipFactory(CreateSkinTooltip);
    return true;
}();

}  // namespace
