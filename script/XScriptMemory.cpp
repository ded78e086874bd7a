#include "script/XScriptMemory.h"

namespace {
thread_local XScriptMemoryMeter* tCurrent = nullptr;
}  // namespace

XScriptMemoryMeter* XScriptCurrentMeter() { return tCurrent; }

XScriptMeterScope::XScriptMeterScope(XScriptMemoryMeter* meter) : previous_(tCurrent) { tCurrent = meter; }

XScriptMeterScope::~XScriptMeterScope() { tCurrent = previous_; }

void XScriptCheckMemory(int64_t bytes) {
    const XScriptMemoryMeter* m = tCurrent;
    if (m && bytes > 0 && bytes > m->limit - m->used) throw XScriptMemoryExceeded();
}

void XScriptChargeMemory(int64_t bytes) {
    XScriptMemoryMeter* m = tCurrent;
    if (!m) return;
    XScriptCheckMemory(bytes);
    // Values made before counting began may give back more than was
    // counted: never below zero.
    m->used = bytes < 0 && -bytes > m->used ? 0 : m->used + bytes;
}
