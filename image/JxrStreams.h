#pragma once
// The JPEG XR library's stream records over the program's streams. Each
// record is allocated with the library's allocator; its Close frees it (the
// program's stream stays open and owned by the caller).
#ifndef NF_SETUP_BUILD

struct WMPStream;
class XReadStream;
class XWriteStream;

namespace jxr {

// Read-only record: Read fills min(n, bytes left) and fails when that is 0
// or the stream delivers fewer; SetPos succeeds only on an exact seek. Null
// without memory.
WMPStream* CreateJxrReadStream(XReadStream& stream);

// Write-only record: Write fails when the stream's Write does; SetPos always
// succeeds. Null without memory.
WMPStream* CreateJxrWriteStream(XWriteStream& stream);

}  // namespace jxr

#endif  // NF_SETUP_BUILD
