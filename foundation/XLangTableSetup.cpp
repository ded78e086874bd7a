// The setup program's load of the language table: its settings record
// first, then the two texts without an id table.
#include "foundation/XLangTable.h"

#include <new>

void XLangTable::SetSettings(const XLangSettings& settings) { settings_ = settings; }

bool XLangTable::LoadFromMemory(std::span<const uint8_t> lang, std::span<const uint8_t> fallback,
                                const XLangSettings& settings) {
    SetSettings(settings);
    try {
        return LoadFromMemory(lang, fallback, std::span<const uint8_t>());
    } catch (const std::bad_alloc&) {
        Clear();
        error_.set(kLangErrNoMemory, 0);
        return false;
    }
}
