#pragma once
// The skin file source: every file of a skin (XML, images, scripts, cursors,
// the control-ID file) is read through one XSkinFileSource, from a folder or
// a zip file. The skin's file manager (XSkinFileMan, skin/image/XSkinFileMan.h)
// adds the images loaded from it. Host window thread only.
#include <windows.h>
#include <cstdint>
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

struct XSkinCreateParam;  // skin/source/XSkinCreateParam.h
struct IXSkinContext;     // skin/source/XSkinContext.h

// The file source records kSkinErrNoSkinFile (skin/values/XSkinError.h) for
// a source that is neither a folder nor a file, and copies in the zip
// reader's codes as they stand. The setup program's build records
// kSkinErrOpenFile, with the archive reader's code as the system error, when
// an archive cannot be opened or read.

class XSkinFileSource {
public:
    // The creation parameters (DPI, dark mode, visual styles) must outlive
    // the file source.
    explicit XSkinFileSource(const XSkinCreateParam* params);
    virtual ~XSkinFileSource();
    XSkinFileSource(const XSkinFileSource&) = delete;
    XSkinFileSource& operator=(const XSkinFileSource&) = delete;

    // Drops the previous source and what was read from it, then opens a folder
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

    const XErrorPair& LastError() const { return error_; }
    const XSkinCreateParam* CreateParam() const { return params_; }
    bool IsZipMode() const { return zipMode_ != 0; }
    bool IsFolderMode() const { return folderMode_ != 0; }
    const std::wstring& FolderPath() const { return folder_; }
    const std::wstring& SubFolder() const { return subFolder_; }
#ifndef NF_SETUP_BUILD
    XSkinZip& Zip() { return zip_; }
#endif

protected:
    // Called whenever the source is opened again: what a derived class kept
    // of the previous source goes.
    virtual void DropSourceData() {}
    void SetError(const XErrorPair& error) { error_ = error; }

private:
    void Reset(IXSkinContext* skin, const wchar_t* path, const wchar_t* subFolder);
    // The archive side, one file per build (XSkinFileSourceZip.cpp in the
    // main program, XSkinFileSourceArchive.cpp in the setup program).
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
    IXSkinContext* skin_ = nullptr;
    XErrorPair error_;
};
