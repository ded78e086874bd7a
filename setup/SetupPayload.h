#pragma once
// The package appended to the setup program: program image, 7z archive, data
// zip, layout INI and a 16-byte tail ending in "SKERLxX", before an optional
// Authenticode certificate table. Finding and checking its pieces.
#include <cstdint>
#include <string>

class XIniFile;
class XReadStream;

#pragma pack(push, 1)
struct SPayloadTail {
    uint32_t iniSize;  // the layout INI block with its NUL padding
    uint32_t iniCrc;
    uint8_t version;   // 1
    char magic[7];     // "SKERLxX"
};
#pragma pack(pop)
static_assert(sizeof(SPayloadTail) == 16);

struct SPayloadInfo {
    uint32_t stub_size = 0;
    uint32_t data_size = 0;
    uint32_t archive_size = 0;
    uint32_t crc_total = 0;
    int64_t pack_time = 0;
    std::wstring config;
};

constexpr uint32_t kPayloadCrcStart = 512;     // the first bytes are outside crc_total
constexpr int kTailSearchBlocks = 2048;        // 32 KB below the last whole block
constexpr int64_t kMaxLayoutIniSize = 1 << 20;  // the packer writes a few hundred bytes

// The file offset and size of the certificate table named by the PE header;
// false when the file is no PE image or names none.
bool FindCertificateTable(XReadStream& stream, int64_t* offset, int64_t* size);
// The tail: directly before a certificate table when the PE header names one
// (nothing of the table is read), else searched back from the end of the file
// over 16-byte blocks.
bool FindInstallerTail(XReadStream& stream, int64_t* offset, SPayloadTail* tail);
// The key's leading decimal digits in section [skerl] as a 64-bit number; 0
// when missing.
int64_t ReadSkerlIntSetting(const XIniFile& ini, const wchar_t* key);
// Reads and checks the layout INI that ends at the tail and fills `info`. The
// block must lie inside the stream before the tail and be at most
// kMaxLayoutIniSize bytes; nothing is allocated before that is known.
bool ReadTailIni(XReadStream& stream, int64_t tailOffset, uint32_t iniSize, uint32_t iniCrc, SPayloadInfo& info);
// Program image, archive and data zip lie in the file before the layout INI.
bool PayloadRegionsFit(const SPayloadInfo& info, int64_t iniStart);
// The CRC-32 from offset 512 to the end of the data zip equals crc_total.
bool CheckTotalCrc(XReadStream& stream, const SPayloadInfo& info);
