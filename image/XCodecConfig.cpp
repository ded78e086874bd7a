#include "image/XCodecConfig.h"

#include <malloc.h>

namespace {

bool NoPreLoad(const wchar_t*, uintptr_t) { return false; }

#ifdef NF_SETUP_BUILD
#define XCODEC_ARCH L".x86.dll"
#else
#define XCODEC_ARCH L".x64.dll"
#endif

const wchar_t* const kDefaultLibraryNames[XCODEC_LIBRARY_COUNT] = {
    L"libraw" XCODEC_ARCH,    L"",
    L"libbpg" XCODEC_ARCH,    L"libheif" XCODEC_ARCH,
    L"libavif" XCODEC_ARCH,   L"libexif" XCODEC_ARCH,
    L"libwebm" XCODEC_ARCH,   L"libmf" XCODEC_ARCH,
    L"libopencv" XCODEC_ARCH, L"libopenexr" XCODEC_ARCH,
    L"libjxl" XCODEC_ARCH,    L"skia" XCODEC_ARCH,
    L"icudtl.dat",            L"libsqlite" XCODEC_ARCH,
};

uint32_t ProcessorCount() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    DWORD_PTR process = 0, system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) process = 0;
    return ProcessorsAvailable(static_cast<uint64_t>(process), info.dwNumberOfProcessors);
}

}  // namespace

uint32_t ProcessorsAvailable(uint64_t affinityMask, uint32_t processorCount) {
    uint32_t allowed = 0;
    for (; affinityMask; affinityMask &= affinityMask - 1) ++allowed;
    if (allowed) return allowed;
    return processorCount ? processorCount : 1;
}

XCodecConfig::XCodecConfig() : preLoad(NoPreLoad) {
    for (int i = 0; i < XCODEC_LIBRARY_COUNT; ++i) libraryNames[i] = kDefaultLibraryNames[i];
}

XCodecGlobal::XCodecGlobal() : processorCount(ProcessorCount()) {}

XCodecGlobal::~XCodecGlobal() { FreeModules(); }

void XCodecGlobal::FreeModules() {
    blendTable.reset();
    for (HMODULE& module : modules) {
        if (module) ::FreeLibrary(module);
        module = nullptr;
    }
    keepAlive.reset();
}

XCodecGlobal& GetCodecConfig() {
    static XCodecGlobal global;
    return global;
}

void* XCodecAlignedAlloc(size_t size) { return _aligned_malloc(size ? size : 1, 4); }

void XCodecAlignedFree(void* block) { _aligned_free(block); }

void XCodecInstallDefaultAllocator() {
    XCodecGlobal& global = GetCodecConfig();
    if (!global.config.alloc) global.config.alloc = XCodecAlignedAlloc;
    if (!global.config.free) global.config.free = XCodecAlignedFree;
    global.initialised = 1;
}
