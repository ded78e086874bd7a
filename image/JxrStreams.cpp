#include "image/JxrStreams.h"

#include <windows.h>
#include <cstdint>
#include "foundation/XReadStream.h"
#include "foundation/XWriteStream.h"

// JXRGlue.h defines min and max as macros: include it last.
#include <JXRGlue.h>
#undef min
#undef max

namespace jxr {

namespace {

constexpr ERR kStreamFailed = -1;

XReadStream& ReadSource(WMPStream* me) { return *static_cast<XReadStream*>(me->state.pvObj); }
XWriteStream& WriteTarget(WMPStream* me) { return *static_cast<XWriteStream*>(me->state.pvObj); }

ERR CloseRecord(WMPStream** me) {
    if (!me || !*me) return WMP_errSuccess;
    return PKFree(reinterpret_cast<void**>(me));
}

Bool ReadAtEnd(WMPStream* me) {
    XReadStream& s = ReadSource(me);
    const int64_t size = s.GetSize();
    return size >= 0 && s.Tell() >= size;
}

// The library reads ahead in fixed blocks, so a request past the end is
// served with what is left; only a read that gets nothing at all fails.
ERR ReadBytes(WMPStream* me, void* buffer, size_t count) {
    XReadStream& s = ReadSource(me);
    const int64_t size = s.GetSize();
    const int64_t position = s.Tell();
    if (size < 0 || position < 0 || position >= size) return kStreamFailed;
    const int64_t want = static_cast<int64_t>(count) < size - position ? static_cast<int64_t>(count) : size - position;
    if (want <= 0) return kStreamFailed;
    int64_t got = 0;
    if (!s.Read(buffer, want, &got) || got != want) return kStreamFailed;
    return WMP_errSuccess;
}

ERR ReadSetPos(WMPStream* me, size_t position) {
    const int64_t target = static_cast<int64_t>(position);
    if (target < 0) return kStreamFailed;
    return ReadSource(me).Seek(target) == target ? WMP_errSuccess : kStreamFailed;
}

ERR ReadGetPos(WMPStream* me, size_t* position) {
    const int64_t at = ReadSource(me).Tell();
    if (at < 0) return kStreamFailed;
    *position = static_cast<size_t>(at);
    return WMP_errSuccess;
}

ERR WriteBytes(WMPStream* me, const void* data, size_t count) {
    return WriteTarget(me).Write(data, static_cast<int64_t>(count)) ? WMP_errSuccess : kStreamFailed;
}

ERR WriteSetPos(WMPStream* me, size_t position) {
    WriteTarget(me).Seek(static_cast<int64_t>(position));
    return WMP_errSuccess;
}

ERR WriteGetPos(WMPStream* me, size_t* position) {
    const int64_t at = WriteTarget(me).Tell();
    *position = at < 0 ? 0 : static_cast<size_t>(at);
    return WMP_errSuccess;
}

// A record direction the library should never use fails instead of
// jumping through a null pointer.
ERR NoRead(WMPStream*, void*, size_t) { return kStreamFailed; }
ERR NoWrite(WMPStream*, const void*, size_t) { return kStreamFailed; }
Bool NoEnd(WMPStream*) { return TRUE; }

// The library's factory hands out a smaller record type; the codec needs a
// full WMPStream, so the record is allocated here.
WMPStream* NewRecord(void* object) {
    WMPStream* record = nullptr;
    if (PKAlloc(reinterpret_cast<void**>(&record), sizeof(WMPStream)) != WMP_errSuccess) return nullptr;
    record->state.pvObj = object;
    record->fMem = FALSE;
    record->Close = CloseRecord;
    record->EOS = NoEnd;
    record->Read = NoRead;
    record->Write = NoWrite;
    return record;
}

}  // namespace

WMPStream* CreateJxrReadStream(XReadStream& stream) {
    WMPStream* record = NewRecord(&stream);
    if (!record) return nullptr;
    record->EOS = ReadAtEnd;
    record->Read = ReadBytes;
    record->SetPos = ReadSetPos;
    record->GetPos = ReadGetPos;
    return record;
}

WMPStream* CreateJxrWriteStream(XWriteStream& stream) {
    WMPStream* record = NewRecord(&stream);
    if (!record) return nullptr;
    record->Write = WriteBytes;
    record->SetPos = WriteSetPos;
    record->GetPos = WriteGetPos;
    return record;
}

}  // namespace jxr
