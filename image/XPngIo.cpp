/*
 * Connects libpng to the program's streams. Errors become PngLibraryError exceptions and warnings
 * are dropped. The read and write callbacks move bytes through the stream set as libpng's io
 * pointer, and raise a libpng error on a short read or a failed write. PngWriteObjects creates a
 * write struct with its info struct and frees both together.
 */
#include "image/XPngIo.h"
#include <cstring>
#include "foundation/XReadStream.h"
#include "foundation/XWriteStream.h"

void PngErrorJump(png_structp, png_const_charp) { throw PngLibraryError{}; }

void PngIgnoreWarning(png_structp, png_const_charp) {}

void PngReadCallback(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<XReadStream*>(png_get_io_ptr(png));
    int64_t position = stream->Tell();
    int64_t got = 0;
    if (!stream->Read(data, static_cast<int64_t>(length), &got) || got != static_cast<int64_t>(length))
        png_error(png, "read error");
    // Files with a leading 4-byte CgBI chunk are read as if it were absent.
    static const uint8_t kCgbi[8] = {0, 0, 0, 4, 'C', 'g', 'B', 'I'};
    // Only the first chunk header after the 8-byte signature is checked. Seeking to 24 skips the
    // signature (8), the CgBI header (8), its data (4) and its CRC (4), and the next chunk's
    // header is read in its place.
    if (position == 8 && length == 8 && memcmp(data, kCgbi, 8) == 0) {
        stream->Seek(24);
        if (!stream->Read(data, 8, &got) || got != 8) png_error(png, "read error");
    }
}

void PngWriteCallback(png_structp png, png_bytep data, size_t length) {
    auto* stream = static_cast<XWriteStream*>(png_get_io_ptr(png));
    if (!stream->Write(data, static_cast<int64_t>(length))) png_error(png, "write error");
}

PngWriteObjects::PngWriteObjects() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorJump, PngIgnoreWarning);
    if (!png) throw PngLibraryError{};
    info = png_create_info_struct(png);
    if (!info) {
        // A constructor that throws runs no destructor, so the write struct is freed here.
        png_destroy_write_struct(&png, nullptr);
        throw PngLibraryError{};
    }
}

PngWriteObjects::~PngWriteObjects() {
    if (png) png_destroy_write_struct(&png, &info);
}
