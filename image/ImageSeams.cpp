// The real calls behind the image library's test seams.
#include "image/ImageSeams.h"

#include "image/XSaveCodecs.h"

ImageSeamTable::ImageSeamTable() : createEncoder(CreateBuiltInEncoder) {}

ImageSeamTable& ImageSeams() {
    static ImageSeamTable table;
    return table;
}
