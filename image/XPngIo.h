#pragma once
// libpng glue shared by the PNG codec and the palette PNG writer: stream
// callbacks, and an error function that turns every libpng error into a C++
// exception caught at the codec's entry point (libpng's own longjmp is never
// reached, so no C++ frame is jumped over).
#ifndef NF_SETUP_BUILD
#include <png.h>

class XReadStream;
class XWriteStream;

// Thrown by PngErrorJump; carries nothing, the entry point picks the code.
struct PngLibraryError {};

[[noreturn]] void PngErrorJump(png_structp png, png_const_charp message);
void PngIgnoreWarning(png_structp png, png_const_charp message);
// io pointer: XReadStream*. Raises a libpng error unless all bytes arrive;
// skips a leading 4-byte "CgBI" chunk.
void PngReadCallback(png_structp png, png_bytep data, size_t length);
// io pointer: XWriteStream*. A failed write raises a libpng error.
void PngWriteCallback(png_structp png, png_bytep data, size_t length);

// Owner of a libpng write object and its info object.
class PngWriteObjects {
public:
    PngWriteObjects();  // throws PngLibraryError when libpng cannot create them
    ~PngWriteObjects();
    PngWriteObjects(const PngWriteObjects&) = delete;
    PngWriteObjects& operator=(const PngWriteObjects&) = delete;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

#endif  // NF_SETUP_BUILD
