#pragma once
// The memory a running script holds in strings, arrays and struct members,
// counted against the limit its host set. The count belongs to the script
// object whose run (or unload) is under way on this thread; outside of that,
// values are not counted.
#include <cstdint>
#include <new>

struct XScriptMemoryMeter {
    int64_t used = 0;
    int64_t limit = INT64_MAX;
};

// Thrown where a value would pass the limit (before it grows); a kind of
// bad_alloc, so every place that survives running out of memory survives it.
class XScriptMemoryExceeded : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "script memory limit"; }
};

// The meter of this thread's running script, or null.
XScriptMemoryMeter* XScriptCurrentMeter();

// Makes a meter this thread's current one for the lifetime of the object.
class XScriptMeterScope {
public:
    explicit XScriptMeterScope(XScriptMemoryMeter* meter);
    ~XScriptMeterScope();
    XScriptMeterScope(const XScriptMeterScope&) = delete;
    XScriptMeterScope& operator=(const XScriptMeterScope&) = delete;

private:
    XScriptMemoryMeter* previous_;
};

// Throws XScriptMemoryExceeded when `bytes` more would pass the limit.
void XScriptCheckMemory(int64_t bytes);
// Counts `bytes` more (after the same check); negative counts give back.
void XScriptChargeMemory(int64_t bytes);
