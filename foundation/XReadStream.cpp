/*
 * Loads a whole XReadStream into an XByteBuffer, reusing the buffer's block when its capacity
 * already fits.
 */
#include "foundation/XReadStream.h"
#include <algorithm>
#include <cstring>

bool XReadStream::ReadAll(XReadStream& stream, XByteBuffer& buffer, int terminatorCount) {
    const int64_t size = stream.GetSize();
    // One Read must ask for less than 4 GiB.
    if (size < 0 || size > 0xFFFFFFFFll) return false;
    // Example: size 10 with count 1 gives extra 2 and a block of 12; count 5 gives 15. Length
    // stays 10.
    const int64_t extra = terminatorCount <= 0 ? 0 : std::max(terminatorCount, 2);
    const int64_t needed = size + extra;
    if (!buffer.Data() || buffer.Capacity() != needed) {
        if (!buffer.Resize(needed)) return false;
    }
    buffer.SetLength(0);
    if (stream.Seek(0) != 0) return false;
    if (size > 0) {
        int64_t got = 0;
        if (!stream.Read(buffer.Data(), size, &got) || got != size) return false;
    }
    if (extra) std::memset(buffer.Data() + size, 0, static_cast<size_t>(extra));
    buffer.SetLength(size);
    return true;
}
