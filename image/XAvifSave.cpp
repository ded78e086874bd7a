// The HDR copy of a capture as AVIF: binds the AVIF library the saving way
// and runs the encoder with the saving settings.
#include "image/XSaveCodecs.h"

#include "image/XAvifLibrary.h"
#include "image/XLibAvifEnc.h"

bool EncodeAvifForSave(XBitmap& bitmap, XWriteStream& stream, XErrorPair& error) {
    XAvifEncodeOptions options;
    options.threadCount = 4;
    options.quality = 90;
    options.speed = 8;
    options.subsampling = 0;
    options.exif = nullptr;
    options.hdr = true;
    XLibAvifEnc encoder(BindAvifForSaving());
    const bool ok = encoder.Encode(stream, bitmap, options);
    error = encoder.LastError();
    return ok;
}
