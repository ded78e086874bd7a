#pragma once
// Reading an element's layout attributes (Align, Width, Height, limits,
// Position, Show, insets, HideWhenSmall, FixedSize) into its layout description.
// The skin root's LoadLayoutAttributes runs this with itself as the context.
#include "skin/layout/XAlignItem.h"
#include "skin/source/XSkinContext.h"

class XXmlNode;

// Resets *spec to the defaults and reads element's layout attributes through
// the skin's attribute lookup. Sizes are scaled from 96 DPI to the skin's DPI
// (the system DPI when the skin's is 0). False, with the Align error reported
// to the skin (its file name, the text, the element's line and column), only
// for an unknown Align value; nothing after Align is read then.
bool LoadLayoutAttributes(IXSkinContext& skin, XAlignSpec* spec, const XXmlNode* element);
