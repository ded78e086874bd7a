#pragma once
// XSkinFileMan: a skin's file manager, the one object every part of a skin
// reads its files through. Its file source (XSkinFileSource,
// skin/source/XSkinFileSource.h) opens the folder or zip and reads files;
// this adds the skin images loaded from them and caches them. Host window
// thread only.
#include <map>
#include <memory>
#include <string>

#include "skin/source/XSkinFileSource.h"

class XSkinBitmap;          // skin/image/XSkinBitmap.h
struct XBitmapDecodeParam;  // skin/image/XSkinBitmap.h

// LoadBitmap records kSkinErrImageSize4 (skin/values/XSkinError.h) for a
// four-state image whose width is not a multiple of 4 (in the main
// program's build).
class XSkinFileMan final : public XSkinFileSource {
public:
    explicit XSkinFileMan(const XSkinCreateParam* params);
    ~XSkinFileMan() override;

    // A skin image by file or built-in name, from the cache when it holds the
    // same request. keepDepth 0 converts to 32 bpp; kind: 0 plain, 1 four
    // states side by side, 2 nine-grid frame, 3 horizontal and 4 vertical
    // three-part image; scaleForDpi scales to the creation parameters' DPI.
    // Null when the image cannot be had.
    std::shared_ptr<XSkinBitmap> LoadBitmap(const wchar_t* name, int keepDepth, int kind, int scaleForDpi,
                                            const XBitmapDecodeParam& params);
    // Opening a source again empties the cache too.
    void ClearCache() { cache_.clear(); }

private:
    void DropSourceData() override { cache_.clear(); }

    std::map<std::wstring, std::shared_ptr<XSkinBitmap>> cache_;
};

// One allocation for the object and its reference count.
std::shared_ptr<XSkinFileMan> MakeSharedSkinFileMan(const XSkinCreateParam* params);
