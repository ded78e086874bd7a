#pragma once
// A top-down DIB section with its geometry, for drawing with GDI into known
// pixel memory (the cursor overlay).
#include <windows.h>
#include <cstdint>

class XDibSection {
public:
    XDibSection() = default;
    ~XDibSection();
    XDibSection(const XDibSection&) = delete;
    XDibSection& operator=(const XDibSection&) = delete;

    HBITMAP hBitmap = nullptr;
    HGDIOBJ heldObject = nullptr;  // set only while the owner draws into it
    int32_t stride = 0;
    int32_t padding = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bpp = 0;
    int32_t bytesPerPixel = 0;
    uint8_t* bits = nullptr;

    // Replaces the section; false (and cleared fields) for a non-positive
    // size or when the section cannot be made.
    bool Create(int32_t w, int32_t h, uint32_t bitsPerPixel);
    // Zeroes every pixel (alpha too at 32 bpp); false without bits.
    bool Clear();

private:
    void ClearFields();
};
