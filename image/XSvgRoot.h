#pragma once
// Reads the root element of an SVG text: the SVG parser accepts any text and
// returns an empty picture for it, so "is this an SVG document at all" and
// "what size does the document itself give" are answered here.
#include <cstddef>
#include <string>

#ifndef NF_SETUP_BUILD

struct XSvgRootSize {
    // The document's own size in pixels (96 per inch); 0 when it gives none:
    // width/height missing, relative ("50%") or unreadable, and no viewBox.
    float width = 0;
    float height = 0;
};

// True when the first element of the text (after an optional UTF-8 byte-order
// mark, the XML declaration, comments, processing instructions and a
// DOCTYPE) is an <svg> start tag that is closed by ">" or "/>".
bool ReadSvgRoot(const char* text, size_t length, XSvgRootSize& size);

// A length in pixels: a number with no unit, "px", "pt", "pc", "mm", "cm" or
// "in"; false for percentages, other units and text that is no number.
bool ParseSvgAbsoluteLength(const std::string& value, float& pixels);

#endif  // NF_SETUP_BUILD
