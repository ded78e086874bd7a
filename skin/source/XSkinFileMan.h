#pragma once
// The skin file source: every file of a skin (XML, images, scripts, cursors,
// the control-ID file) is read through one XSkinFileMan, from a folder or a
// zip file, and the skin images it loaded are cached here. Host window
// thread only.
#include <windows.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include "foundation/XByteBuffer.h"
#include "foundation/XErrorPair.h"
#include "foundation/XReadStream.h"
#include "skin/values/XSkinError.h"
#ifndef NF_SETUP_BUILD
#include "skin/source/XSkinZip.h"
#else
#include "skin/source/XSkinArchive.h"
#endif

struct XSkinCreateParam;   // skin/XSkinCreateParam.h
struct IXSkinContext;      // skin/XSkinContext.h
class XSkinBitmap;         // skin/XSkinBitmap.h
struct XBitmapDecodeParam; // skin/XSkinBitmap.h

// The file manager records kSkinErrNoSkinFile (skin/XSkinError.h) for a
// source that is neither a folder nor a file, kSkinErrImageSize4 for a
// four-state image whose width is not a multiple of 4, and copies in the
// zip reader's codes as they stand. The setup program's build records
// kSkinErrOpenFile, with the archive reader's code as the system error, when
// an archive cannot be opened or read.

class XSkinFileMan {
public:
    // The creation parameters (DPI, dark mode, visual styles) must outlive
    // the file manager.
    explicit XSkinFileMan(const XSkinCreateParam* params);
    ~XSkinFileMan();
    XSkinFileMan(const XSkinFileMan&) = delete;
    XSkinFileMan& operator=(const XSkinFileMan&) = delete;

    // Drops the previous source and the image cache, then opens a folder
    // (with or without a final "\") or a zip file. Names read later are
    // relative to the source + subFolder ("sub\"; a leading "\" is dropped).
    // The skin (may be null) localises "$" names. False with the error pair
    // set.
    bool Open(IXSkinContext* skin, const wchar_t* path, const wchar_t* subFolder);
#ifdef NF_SETUP_BUILD
    // Opens a zip held in memory (the block must stay valid while open).
    bool OpenMemory(IXSkinContext* skin, const void* data, size_t size, const wchar_t* subFolder);
#endif
    // Closes a zip source early (after loading); later reads find nothing.
    void CloseSource();

    // The whole file into the buffer, followed by zero bytes (see the source
    // kinds in the .cpp). A name that is not found gives false and records
    // nothing.
    bool ReadFile(const wchar_t* name, XByteBuffer& buffer, int terminatorCount);
    // The file decoded to text; false on any failure, recording nothing.
    bool ReadTextFile(const wchar_t* name, std::wstring& text);
    // A stream over the file (over the zip's block without a copy, valid while
    // the source stays open); null when it cannot be had.
    std::shared_ptr<XReadStream> OpenStream(const wchar_t* name);
    // A "$" name becomes the skin's language text for it; then every "/"
    // becomes "\".
    void LocalizeFileName(std::wstring& name) const;
    // Bytes of a skin text file decoded by the skin's text rules (the
    // control-ID file read from disk uses them too).
    static bool DecodeText(const uint8_t* bytes, int64_t size, std::wstring& text);

    // A skin image by file or built-in name, from the cache when it holds the
    // same request (XSkinImageLoad.cpp). keepDepth 0 converts to 32 bpp;
    // kind: 0 plain, 1 four states side by side, 2 nine-grid frame,
    // 3 horizontal and 4 vertical three-part image; scaleForDpi scales to the
    // creation parameters' DPI. Null when the image cannot be had.
    std::shared_ptr<XSkinBitmap> LoadBitmap(const wchar_t* name, int keepDepth, int kind, int scaleForDpi,
                                            const XBitmapDecodeParam& params);
    void ClearCache() { cache_.clear(); }

    const XErrorPair& LastError() const { return error_; }
    const XSkinCreateParam* CreateParam() const { return params_; }
    bool IsZipMode() const { return zipMode_ != 0; }
    bool IsFolderMode() const { return folderMode_ != 0; }
    const std::wstring& FolderPath() const { return folder_; }
    const std::wstring& SubFolder() const { return subFolder_; }
#ifndef NF_SETUP_BUILD
    XSkinZip& Zip() { return zip_; }
#endif

private:
    void Reset(IXSkinContext* skin, const wchar_t* path, const wchar_t* subFolder);
    // The archive side, one file per build (XSkinFileManZip.cpp in the main
    // program, XSkinFileManArchive.cpp in the setup program).
    bool OpenArchiveFile(const wchar_t* path);
    bool ReadArchiveMember(const std::wstring& name, XByteBuffer& buffer);
    std::shared_ptr<XReadStream> OpenArchiveStream(const std::wstring& name);
    void CloseArchive();

    const XSkinCreateParam* params_;
#ifndef NF_SETUP_BUILD
    XSkinZip zip_;
#else
    std::unique_ptr<IXSkinArchive> archive_;
#endif
    std::wstring folder_;
    std::wstring subFolder_;
    int zipMode_ = 0;
    int folderMode_ = 0;
    std::map<std::wstring, std::shared_ptr<XSkinBitmap>> cache_;
    IXSkinContext* skin_ = nullptr;
    XErrorPair error_;
};

// One allocation for the object and its reference count.
std::shared_ptr<XSkinFileMan> MakeSharedSkinFileMan(const XSkinCreateParam* params);
