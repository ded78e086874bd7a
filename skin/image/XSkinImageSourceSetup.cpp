// The setup program keeps nothing of an image's file.
#include "skin/image/XSkinImageSource.h"

bool KeepSkinImageSource(XReadStream&, int64_t, const XBitmapLoadOptions&, XSkinBitmap&) { return true; }
