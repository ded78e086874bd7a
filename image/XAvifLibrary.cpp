/*
 * Loads the AVIF module once into the codec singleton's slot and makes interface tables from its
 * export. Loading and saving differ only in when the pre-load hook runs and which interface
 * version reaches the export.
 */
#include "image/XAvifLibrary.h"

#include <windows.h>
#include "foundation/XSysUtil.h"
#include "image/XCodecConfig.h"

namespace {

void RunPreLoadHook(const XCodecConfig& config, const std::wstring& path) {
    if (config.preLoad) config.preLoad(path.c_str(), 0);
}

IAvifCodec* CreateCodec(HMODULE module, uint32_t version) {
    auto create = GetProcAs<CreateAvifFn>(module, kCreateAvifExport);
    // Null when the export cannot be found; otherwise the export decides, by the version, whether
    // to hand out a table.
    return create ? create(version) : nullptr;
}

}  // namespace

IAvifCodec* BindAvifForLoading() {
    XCodecGlobal& global = GetCodecConfig();
    // A reference, so a handle loaded below is stored in the singleton and reused by later calls.
    HMODULE& module = global.modules[XCODEC_LIBRARY_AVIF];
    if (!module) {
        const std::wstring path = global.config.libraryNames[XCODEC_LIBRARY_AVIF];
        RunPreLoadHook(global.config, path);
        module = LoadLibraryFromItsFolder(path);
    }
    return CreateCodec(module, global.config.interfaceVersion);
}

IAvifCodec* BindAvifForSaving() {
    XCodecGlobal& global = GetCodecConfig();
    HMODULE& module = global.modules[XCODEC_LIBRARY_AVIF];
    if (!module) {
        const std::wstring path = global.config.libraryNames[XCODEC_LIBRARY_AVIF];
        module = LoadLibraryFromItsFolder(path);
        if (!module) {
            RunPreLoadHook(global.config, path);
            module = LoadLibraryFromItsFolder(path);
        }
    }
    // The compiled-in version, not the configured one used for loading.
    return CreateCodec(module, XCODEC_INTERFACE_VERSION);
}
