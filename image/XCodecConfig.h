#pragma once
// Process-wide configuration of the image layer: the allocation callbacks
// behind XBitmap's heap kinds, the hook run before a codec library is loaded,
// codec library file names (only the AVIF entry is used) and the interface
// version handed to the AVIF library. Filled by the application's start-up
// before any image is loaded; read without locks afterwards.
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using XCodecAllocFn = void* (*)(size_t size);
using XCodecFreeFn = void (*)(void* block);
using XCodecPreLoadFn = bool (*)(const wchar_t* libraryPath, uintptr_t reserved);

inline constexpr int XCODEC_LIBRARY_COUNT = 14;
inline constexpr int XCODEC_LIBRARY_AVIF = 4;  // index of the AVIF library's name
inline constexpr uint32_t XCODEC_INTERFACE_VERSION = 0x31351512;
inline constexpr size_t XCODEC_BLEND_TABLE_SIZE = 256u * 256u * 256u;  // 16 MB

class XCodecConfig {
public:
    XCodecConfig();

    XCodecAllocFn alloc = nullptr;   // null until the start-up installs one
    XCodecFreeFn free = nullptr;
    XCodecPreLoadFn preLoad;         // default: does nothing, returns false
    std::wstring libraryNames[XCODEC_LIBRARY_COUNT];
    uint32_t interfaceVersion = XCODEC_INTERFACE_VERSION;
};

class XCodecGlobal {
public:
    XCodecGlobal();
    ~XCodecGlobal();
    XCodecGlobal(const XCodecGlobal&) = delete;
    XCodecGlobal& operator=(const XCodecGlobal&) = delete;

    int32_t initialised = 0;
    // Cross-fade table, XCODEC_BLEND_TABLE_SIZE bytes, built by its first user.
    std::unique_ptr<uint8_t[]> blendTable;
    XCodecConfig config;
    // The processors this process may run on (its affinity mask), which
    // sizes the thread pool's work: a process started on two of eight
    // processors splits its work in two.
    uint32_t processorCount = 1;
    HMODULE modules[XCODEC_LIBRARY_COUNT] = {};
    std::shared_ptr<void> keepAlive;

    // Frees the blend table and every loaded codec library.
    void FreeModules();
};

// The processors an affinity mask allows, or the system's processor count
// when the mask is not known (0); at least 1.
uint32_t ProcessorsAvailable(uint64_t affinityMask, uint32_t processorCount);

// The singleton, created on first use (thread-safe), destroyed at exit.
XCodecGlobal& GetCodecConfig();

// Start-up step shared by the programs and the tests: installs a 4-byte
// aligned allocation and its matching free when the callbacks are null, and
// sets the initialised flag.
void XCodecInstallDefaultAllocator();

// The 4-byte aligned pair that XCodecInstallDefaultAllocator installs.
void* XCodecAlignedAlloc(size_t size);
void XCodecAlignedFree(void* block);
