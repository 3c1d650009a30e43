// CHD v5 files written by the tests themselves: the hunks chdman cannot write here (zstd,
// cdzs), and maps and metadata shaped to the case. Hunks are stored after the header and
// the metadata chain, the map last, as chdman lays its files out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devices/disc/chd/chd_format.h"

namespace chd_test {

struct HunkSpec {
    uint8_t kind = chd::kUncompressed;  // a map code (kCompressed0 + slot, kSelf, kParent, ...)
    std::string stored;                 // the bytes in the file, for compressed and uncompressed hunks
    uint64_t field = 0;                 // the copied hunk, for kSelf and kParent
    uint16_t crc = 0;                   // of the decompressed hunk
};

struct MetaSpec {
    uint32_t tag;
    std::string data;
};

struct ChdSpec {
    uint32_t hunk_bytes = 2448;
    uint64_t logical_bytes = 0;  // 0: hunks x hunk bytes
    uint32_t compressors[4] = {chd::kCodecZstd, 0, 0, 0};
    bool uncompressed_map = false;  // then every hunk is stored as it is
    std::vector<HunkSpec> hunks;
    std::vector<MetaSpec> metadata;
    uint32_t version = 5;
};

std::string write_chd(const ChdSpec& spec);

// A hunk stored as it is, or compressed with the codec in slot 0, with its CRC.
HunkSpec uncompressed_hunk(const std::string& data);
HunkSpec compressed_hunk(const std::string& data, const std::string& stored, int slot = 0);

// Compressors the tests use for hunks of their own.
std::string zstd_bytes(const std::string& data);
std::string deflate_bytes(const std::string& data);  // raw deflate

// A hunk of whole frames in the cdzs form: the flagged frames are stored without their sync
// and parity, the subcode is compressed with zstd or deflate.
std::string cd_zstd_hunk(const std::string& frames, const std::vector<bool>& rebuilt, bool zstd_subcode);

// The CD track record of the given fields, as chdman writes it.
MetaSpec cht2(int track, const std::string& type, int frames, int pregap = 0, const std::string& pgtype = "MODE1");
MetaSpec chtr(int track, const std::string& type, int frames);

}  // namespace chd_test
