#pragma once
// The error-code exception of the parsers that unwind on error (the XML
// parser, the script interpreter): thrown after the code has been stored
// where the entry point reports it, caught at that entry point and turned
// back into a result. Never crosses a library boundary.
#include <cstdint>

struct COMMERR {
    uint32_t code;
};
