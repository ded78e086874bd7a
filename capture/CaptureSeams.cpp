// The real calls behind the capture engines' test seams.
#include "capture/CaptureSeams.h"

CaptureSeamTable& CaptureSeams() {
    static CaptureSeamTable table;
    return table;
}
