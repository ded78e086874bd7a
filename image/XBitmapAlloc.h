#pragma once
// Pixel allocators for XBitmap's allocator kinds (5: caller's allocator,
// 6: a page-file-backed allocator made for the bitmap). The setup program's
// build has the interface (XBitmap's fields name it) but no allocator objects.
#include <windows.h>
#include <cstdint>
#include <map>

class IXBitmapAlloc {
public:
    virtual void* Alloc(uint64_t size) = 0;
    virtual void Free(void* p) = 0;
    virtual bool Flush(void* p) = 0;
    virtual ~IXBitmapAlloc() = default;
};

#ifndef NF_SETUP_BUILD
// Keeps each block in an unnamed mapping of the page file, so very large
// images do not fragment the process heap. Not thread-safe: one allocator
// object belongs to one thread at a time.
class XBitmapAllocMMF : public IXBitmapAlloc {
public:
    void* Alloc(uint64_t size) override;
    void Free(void* view) override;
    bool Flush(void* view) override;
    // Forgets the map only; views still mapped stay mapped.
    ~XBitmapAllocMMF() override = default;

    size_t ViewCount() const { return views_.size(); }

private:
    std::map<void*, HANDLE> views_;  // view address -> mapping behind it
};

#endif  // NF_SETUP_BUILD
