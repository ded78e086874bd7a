// Saving a bitmap by format: encode into a temporary file beside the target
// and move it over the target only when everything succeeded, so a failed
// save never leaves a partial file under the target's name and never
// destroys the file that was there before.
#include "image/XBitmap.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include "foundation/FoundationSeams.h"
#include "foundation/XFileUtil.h"
#include "foundation/XFileWriteStream.h"
#include "foundation/XLangTable.h"
#include "foundation/XPathUtil.h"
#include "foundation/XSysUtil.h"
#include "foundation/XTrace.h"
#include "image/XBitmapCodec.h"
#include "image/XPng8Writer.h"
#include "image/XSaveCodecs.h"
#include "image/XSaveSettings.h"

namespace {

constexpr wchar_t kAvifLibraryName[] = L"libavif.enc.x64.dll";
constexpr wchar_t kNoticeCaption[] = L"Nimbrafocus";

// The language table serves the UI thread; saving also runs on the JPEG
// worker thread at the same time, so the two saves take turns in it.
std::mutex g_langMutex;

void ReplaceAll(std::wstring& text, const wchar_t* key, const std::wstring& value) {
    const size_t keyLength = wcslen(key);
    for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + value.size()))
        text.replace(at, keyLength, value);
}

std::wstring ComposeMessage(const wchar_t* key, const std::wstring* str1, const std::wstring* str2) {
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(g_langMutex);
        const wchar_t* found = GetLangTable().GetText(key, L"TEXT");
        if (found) text = found;
    }
    if (str1) ReplaceAll(text, L"${str1}", *str1);
    if (str2) ReplaceAll(text, L"${str2}", *str2);
    return text;
}

// A name beside the target, unique to this process, thread and call. When
// the suffix takes it past MAX_PATH, the temporary file and the move use the
// long-path form (of both names): the plain form would fail there on Windows.
struct SavePaths {
    std::wstring temporary;
    std::wstring target;  // as the move names it
};
SavePaths SavePathsFor(const std::wstring& target) {
    static std::atomic<uint32_t> counter{0};
    wchar_t suffix[64];
    std::swprintf(suffix, 64, L".~%lx-%lx-%x.tmp", static_cast<unsigned long>(::GetCurrentProcessId()),
                  static_cast<unsigned long>(::GetCurrentThreadId()), counter.fetch_add(1) + 1);
    suffix[63] = 0;
    SavePaths paths{target + suffix, target};
    if (paths.temporary.size() >= MAX_PATH && paths.temporary.compare(0, 4, L"\\\\?\\") != 0) {
        paths.target = ToLongPath(GetFullPath(target));
        paths.temporary = paths.target + suffix;
    }
    return paths;
}

// Removes the temporary file of a failed save; a scanner or indexer may hold
// it for a moment, so a refusal is retried. False when it stays.
bool DeleteTemporary(const std::wstring& temporary) {
    constexpr int kRetries = 10;
    constexpr DWORD kRetryDelayMs = 20;
    for (int attempt = 0;; ++attempt) {
        if (FoundationSeams().deleteFile(temporary.c_str())) return true;
        const DWORD e = ::GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
        if (attempt >= kRetries) return false;
        ::Sleep(kRetryDelayMs);
    }
}

// Puts the finished temporary file in the target's place. A read-only, hidden
// or system target is overwritten as opening it for writing would have done.
// Access and sharing refusals that pass (another save replacing the same
// name, a scanner still reading the new file) are retried for a short while.
bool ReplaceTarget(const std::wstring& temporary, const wchar_t* target, DWORD& systemError) {
    constexpr int kRetries = 10;
    constexpr DWORD kRetryDelayMs = 15;
    constexpr DWORD kBlocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD clearedAttributes = 0;
    for (int attempt = 0;; ++attempt) {
        if (FoundationSeams().moveFileEx(temporary.c_str(), target, MOVEFILE_REPLACE_EXISTING)) return true;
        systemError = ::GetLastError();
        if (systemError != ERROR_ACCESS_DENIED && systemError != ERROR_SHARING_VIOLATION) break;
        const DWORD attributes = FoundationSeams().getFileAttributes(target);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
        if (!clearedAttributes && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kBlocking)) {
            FoundationSeams().setFileAttributes(target, FILE_ATTRIBUTE_NORMAL);
            clearedAttributes = attributes;
            continue;
        }
        if (attempt >= kRetries) break;
        ::Sleep(kRetryDelayMs);
    }
    if (clearedAttributes)
        FoundationSeams().setFileAttributes(target, clearedAttributes);  // leave the old file as it was
    return false;
}

// A temporary file that could not be removed is named, so the user can
// delete it: on a line of its own after the save message, or in the trace.
void TellTemporaryLeft(const std::wstring& temporary, std::wstring* message) {
    const std::wstring shown = FromLongPath(temporary);
    XTrace(L"@@rSaveToFile: the temporary file could not be deleted: %ls", shown.c_str());
    if (message) *message += L"\n" + shown;
}

XBitmapEncodeOptions EncodeOptionsFor(int32_t format, int32_t quality) {
    XBitmapEncodeOptions options;
    options.quality = quality;
    options.subsampling = 0;
    options.jxrQuantIndex = 40;
    options.pngCompression = 9;
    options.format = format;
    return options;
}

// Type 2 without quantisation: an RGB PNG. A 24- or 32-bpp image is read as
// it is, a 32-bpp one with its alpha laid over black while the rows are
// filtered (as a 24-bpp copy would hold it, without making one). Any other
// depth goes through such a copy in page-file backed memory, as before.
bool EncodePngRgb(XBitmap& bitmap, XWriteStream& stream, XErrorPair& error) {
    XBitmapEncodeOptions options = EncodeOptionsFor(XIMG_PNG, 80);
    if (bitmap.bpp == 24 || bitmap.bpp == 32) {
        options.pngOpaque = true;
        const bool ok = XBitmap::EncodeWithCodec(bitmap, stream, &options);
        error = bitmap.error;
        return ok;
    }
    XBitmap copy;
    XBitmapAllocSpec spec;
    spec.kind = XBMP_MMF;
    if (!copy.CreateEx(bitmap.width, bitmap.height, 24, spec)) {
        error = copy.error.code ? copy.error : XErrorPair{XBMP_E_NOMEMORY, 0};
        return false;
    }
    bitmap.DrawTo(copy, 0, 0, 0, 0, -1, -1, false);
    const bool ok = XBitmap::EncodeWithCodec(copy, stream, &options);
    error = copy.error;
    return ok;
}

bool EncodePng8(XBitmap& bitmap, XWriteStream& stream, XErrorPair& error) {
    Png8WriteState state;
    XPng8Options options;
    options.progress = nullptr;
    options.compressionLevel = 9;
    options.writeTransparency = 1;
    bool ok = false;
    try {
        ok = WritePng8(state, bitmap, stream, options);
    } catch (...) {  // the working copy could not be made
        state.error = {XPNG8_E_NOMEMORY, 0};
    }
    error = state.error;
    if (!ok && error.code == 0) error = {XPNG8_E_QUANTIZE, 0};  // quantisation failed inside the writer
    return ok;
}

}  // namespace

bool XBitmap::EncodeWithCodec(XBitmap& bitmap, XWriteStream& stream, XBitmapEncodeOptions* options) {
    if (!options) return false;
    std::unique_ptr<XBitmapEncoder> encoder = CreateEncoderForFormat(options->format);
    if (!encoder) {
        const bool known = options->format == 0 || IsEncoderFormat(options->format);
        bitmap.error = {known ? XIMG_E_NODECODER : XIMG_E_UNKNOWN, 0};
        return false;
    }
    bitmap.error = {};
    const bool ok = encoder->Encode(bitmap, stream, *options);
    if (!ok) bitmap.error = encoder->LastError();
    return ok;
}

bool XBitmap::SaveToFile(const wchar_t* path, int type, std::wstring* message) {
    if (message) message->clear();
    const std::wstring target = path ? path : L"";

    const SavePaths paths = SavePathsFor(target);
    const std::wstring& temporary = paths.temporary;
    XFileWriteStream stream;
    if (target.empty() || !stream.Open(temporary.c_str())) {
        error = {XIMG_E_SYSTEM, target.empty() ? static_cast<DWORD>(ERROR_INVALID_NAME) : stream.GetLastError()};
        if (message) {
            const std::wstring reason = FormatErrorCode(error);
            *message = ComposeMessage(L"TEXT_CANT_OPEN_FILE", &target, &reason);
        }
        return false;
    }

    const XSaveSettings settings = GetSaveSettings();
    XErrorPair result;
    bool ok = false;
    switch (type) {
    case 1: {
        XBitmapEncodeOptions options = EncodeOptionsFor(XIMG_JPEG, settings.jpegQuality);
        ok = EncodeWithCodec(*this, stream, &options);
        result = error;
        break;
    }
    case 2: ok = settings.pngQuant ? EncodePng8(*this, stream, result) : EncodePngRgb(*this, stream, result); break;
    case 3: {
        XBitmapEncodeOptions options = EncodeOptionsFor(XIMG_JXR, 80);
        ok = EncodeWithCodec(*this, stream, &options);
        result = error;
        break;
    }
    case 4:
        if (!IsFileExist(GetModuleFolder() + L"data\\" + kAvifLibraryName)) {
            stream.Close();
            FoundationSeams().deleteFile(temporary.c_str());
            // A caller that takes the text shows it itself; otherwise the
            // user is told here.
            const std::wstring text = std::wstring(L"Error. Cannot load") + kAvifLibraryName + L". Exit.";
            if (message) *message = text;
            else ShowSaveNotice(text.c_str(), kNoticeCaption);
            return false;
        }
        ok = EncodeAvifForSave(*this, stream, result);
        break;
    default: result = {XIMG_E_UNKNOWN, 0}; break;
    }

    // A buffer that cannot be written out fails the save as well.
    const bool closed = stream.Close();
    if (ok && !closed) {
        ok = false;
        result = {XIMG_E_SYSTEM, stream.GetLastError()};
    }
    if (ok) {
        XTrace(L"encode done: %ls", target.c_str());
        DWORD systemError = 0;
        if (ReplaceTarget(temporary, paths.target.c_str(), systemError)) {
            XTrace(L"file in place: %ls", target.c_str());
            error = result;
            return true;
        }
        const bool removed = DeleteTemporary(temporary);
        error = {XIMG_E_SYSTEM, systemError};
        if (message) {
            const std::wstring reason = FormatErrorCode(error);
            *message = ComposeMessage(L"TEXT_CANT_OPEN_FILE", &target, &reason);
        }
        if (!removed) TellTemporaryLeft(temporary, message);
        return false;
    }

    const bool removed = DeleteTemporary(temporary);
    // Every failure has a code of its own; 0 would show as "0x0".
    error = result.code ? result : XErrorPair{XIMG_E_SYSTEM, static_cast<DWORD>(ERROR_WRITE_FAULT)};
    if (message) {
        const std::wstring reason = FormatErrorCode(error);
        *message = ComposeMessage(L"TEXT_CANT_SAVE_FILE", &reason, nullptr);
    }
    if (!removed) TellTemporaryLeft(temporary, message);
    return false;
}
