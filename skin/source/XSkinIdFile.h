#pragma once
// Reads the control-ID file a host passes with a load (a C header of
// "#define NAME value" lines shared with the host's own resources) into the
// skin's control-ID registry. The body of XXSkin::LoadIdFile.
#include <string>

#include "skin/source/XSkinContext.h"
#include "skin/values/XSkinIdMap.h"

class XSkinFileSource;

// An empty path loads nothing. A path naming a file on disk is read from
// there, any other from the skin source (files may be null). A file that
// cannot be read or decoded is reported as kSkinErrIdFile with empty texts at
// line 0, and false is returned; a decoding error pair stays in the registry.
bool LoadIdFile(IXSkinContext& skin, XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path);

// The text of the file at `path` (not empty): false with the registry's
// error pair set when it cannot be read or decoded (XSkinIdFileText.cpp; the
// setup program's build reads it its own way, XSkinIdFileTextSetup.cpp).
bool ReadIdFileText(XSkinIdMap& ids, XSkinFileSource* files, const wchar_t* path, std::wstring& text);
