#pragma once
// The table of libavif entry points that the AVIF library (an outside DLL in
// the data folder) hands out through its export "CreateAvif". Each slot
// performs one libavif 1.x public function; the program only calls them.
// The order of the slots is the library's binary interface: never reorder,
// insert or remove one. Slot 0 destroys the table itself (no virtual
// destructor, whose slot count differs between compilers). A library may
// implement slot 0 as a plain Destroy() or as its compiler's deleting
// destructor, which takes a hidden flag after `this` (bit 0: free the
// memory). The call passes that flag as 1, which a plain Destroy() ignores:
// both forms destroy and free the table.
#ifndef NF_SETUP_BUILD
#include <cstddef>
#include <cstdint>
#include "platform/AvifLite.h"

class IAvifCodec {
public:
    virtual void Destroy(unsigned int deleteFlags) = 0;                             // 0
    virtual avifDecoder* DecoderCreate() = 0;                                      // 1
    virtual void DecoderDestroy(avifDecoder* decoder) = 0;                         // 2
    virtual void DecoderSetIO(avifDecoder* decoder, avifIO* io) = 0;               // 3
    virtual avifResult DecoderParse(avifDecoder* decoder) = 0;                     // 4
    virtual avifResult DecoderNextImage(avifDecoder* decoder) = 0;                 // 5
    virtual void* UnusedSlot6() = 0;                                               // 6
    virtual avifResult ImageYUVToRGB(const avifImage* image, avifRGBImage* rgb) = 0;  // 7
    virtual void RGBImageSetDefaults(avifRGBImage* rgb, const avifImage* image) = 0;  // 8
    virtual void* UnusedSlot9() = 0;                                               // 9
    virtual void* UnusedSlot10() = 0;                                              // 10
    virtual void GetPixelFormatInfo(avifPixelFormat format, avifPixelFormatInfo* info) = 0;  // 11
    virtual avifEncoder* EncoderCreate() = 0;                                      // 12
    virtual avifImage* ImageCreate(uint32_t width, uint32_t height, uint32_t depth,
                                   avifPixelFormat format) = 0;                    // 13
    virtual void ImageDestroy(avifImage* image) = 0;                               // 14
    virtual avifResult ImageRGBToYUV(avifImage* image, const avifRGBImage* rgb) = 0;  // 15
    virtual void EncoderDestroy(avifEncoder* encoder) = 0;                         // 16
    virtual void RWDataFree(avifRWData* data) = 0;                                 // 17
    virtual avifResult EncoderAddImage(avifEncoder* encoder, const avifImage* image, uint64_t duration,
                                       avifAddImageFlags flags) = 0;               // 18
    virtual avifResult EncoderFinish(avifEncoder* encoder, avifRWData* output) = 0;  // 19
    virtual avifResult ImageSetMetadataExif(avifImage* image, const uint8_t* exif, size_t size) = 0;  // 20

protected:
    ~IAvifCodec() = default;
};

// The export "CreateAvif": the table for an interface version, or null.
using CreateAvifFn = IAvifCodec* (*)(uint32_t interfaceVersion);
inline constexpr char kCreateAvifExport[] = "CreateAvif";

// Destroys a table through its slot 0.
struct IAvifCodecDeleter {
    static constexpr unsigned int kDeleteFlag = 1;
    void operator()(IAvifCodec* codec) const {
        if (codec) codec->Destroy(kDeleteFlag);
    }
};

#endif  // NF_SETUP_BUILD
