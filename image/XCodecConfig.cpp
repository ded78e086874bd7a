/*
 * Holds the process-wide codec state in one singleton built on first use: the configuration's
 * default hook and library names, the processor count taken from the affinity mask, and the loaded
 * modules and blend table that FreeModules releases. XCodecInstallDefaultAllocator supplies the
 * aligned allocation pair where the start-up set none.
 */
#include "image/XCodecConfig.h"

#include <malloc.h>

#include "image/BuildTraits.h"

namespace {

bool NoPreLoad(const wchar_t*, uintptr_t) { return false; }

// The codec libraries' default names: a stem without an extension takes the
// program's architecture and ".dll" (xbuild::kCodecLibrarySuffix).
const wchar_t* const kDefaultLibraryStems[XCODEC_LIBRARY_COUNT] = {
    L"libraw", L"",          L"libbpg",     L"libheif", L"libavif", L"libexif",    L"libwebm",
    L"libmf",  L"libopencv", L"libopenexr", L"libjxl",  L"skia",    L"icudtl.dat", L"libsqlite",
};

// An empty stem stays empty, and a name with a dot, such as "icudtl.dat", is kept whole; only bare
// stems get the suffix.
std::wstring DefaultLibraryName(const wchar_t* stem) {
    const std::wstring name = stem;
    if (name.empty() || name.find(L'.') != std::wstring::npos) return name;
    return name + xbuild::kCodecLibrarySuffix;
}

uint32_t ProcessorCount() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    DWORD_PTR process = 0, system = 0;
    // A failed query leaves the mask 0, so the system's processor count is used instead.
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) process = 0;
    return ProcessorsAvailable(static_cast<uint64_t>(process), info.dwNumberOfProcessors);
}

}  // namespace

uint32_t ProcessorsAvailable(uint64_t affinityMask, uint32_t processorCount) {
    uint32_t allowed = 0;
    // Each pass clears the lowest set bit: mask 0b1011 counts 3.
    for (; affinityMask; affinityMask &= affinityMask - 1) ++allowed;
    if (allowed) return allowed;
    return processorCount ? processorCount : 1;
}

XCodecConfig::XCodecConfig() : preLoad(NoPreLoad) {
    for (int i = 0; i < XCODEC_LIBRARY_COUNT; ++i) libraryNames[i] = DefaultLibraryName(kDefaultLibraryStems[i]);
}

XCodecGlobal::XCodecGlobal() : processorCount(ProcessorCount()) {}

XCodecGlobal::~XCodecGlobal() { FreeModules(); }

// The blend table goes first and keepAlive last; every module handle is set to null, so a second
// call frees nothing twice.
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

// A 0-byte request asks for 1 byte.
void* XCodecAlignedAlloc(size_t size) { return _aligned_malloc(size ? size : 1, 4); }

void XCodecAlignedFree(void* block) { _aligned_free(block); }

void XCodecInstallDefaultAllocator() {
    XCodecGlobal& global = GetCodecConfig();
    // Callbacks set before this call are kept.
    if (!global.config.alloc) global.config.alloc = XCodecAlignedAlloc;
    if (!global.config.free) global.config.free = XCodecAlignedFree;
    global.initialised = 1;
}
