/*
 * Gives each block its own unnamed page-file mapping and records view-to-mapping pairs in views_,
 * so Free can unmap the view and close its handle; Free ignores addresses Alloc never returned.
 */
#include "image/XBitmapAlloc.h"

void* XBitmapAllocMMF::Alloc(uint64_t size) {
    // The 64-bit size is split into high and low DWORDs: 5 GiB gives high 1, low 1 GiB.
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                          static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
    if (!mapping) return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(size));
    if (!view) {
        ::CloseHandle(mapping);
        return nullptr;
    }
    views_[view] = mapping;
    return view;
}

void XBitmapAllocMMF::Free(void* view) {
    auto it = views_.find(view);
    if (it == views_.end()) return;
    HANDLE mapping = it->second;
    views_.erase(it);
    ::UnmapViewOfFile(view);
    ::CloseHandle(mapping);
}

bool XBitmapAllocMMF::Flush(void* view) { return ::FlushViewOfFile(view, 0) != FALSE; }
