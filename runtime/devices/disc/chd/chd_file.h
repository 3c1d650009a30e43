/* A CHD v5 file: its header, its hunk map (compressed or not), its metadata chain and
 * hunk reads checked against the map's CRC-16. Everything the file states is checked
 * against its size before anything is allocated or read; files with a parent and other
 * versions are refused. */
#ifndef MORVELANT_DEVICES_CHD_FILE_H
#define MORVELANT_DEVICES_CHD_FILE_H
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/disc/chd/chd_codec.h"
#include "devices/disc/chd/chd_format.h"

namespace chd {

enum class Error {
    none,
    cannot_open,
    not_chd,
    unsupported_version,
    bad_header,
    has_parent,
    bad_map,
    map_crc,
    unknown_codec,
    metadata_not_found,
    bad_metadata,
    hunk_out_of_range,
    read_failed,
    decompress_failed,
    hunk_crc,
};
const char* error_text(Error error);

// Where the file's bytes come from: a file on disk, or bytes in memory.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // False unless all `bytes` bytes at `at` were read.
    virtual bool read(uint64_t at, uint8_t* out, size_t bytes) = 0;
};
std::unique_ptr<Source> file_source(const std::string& path);  // null when it cannot be opened
std::unique_ptr<Source> memory_source(std::vector<uint8_t> bytes);

// Largest hunk this reader takes (chdman's own limit is far below).
constexpr uint32_t kMaxHunkBytes = 16u << 20;

struct MapEntry {
    uint64_t offset = 0;  // in the file; for a copy, the hunk it copies
    uint32_t length = 0;  // bytes in the file
    uint16_t crc = 0;     // of the decompressed hunk, when `checked`
    uint8_t kind = 0;     // kCompressed0 + slot, kUncompressed, kSelf, or kZeros
    uint8_t checked = 0;
};
constexpr uint8_t kZeros = 0x80;  // a hunk an uncompressed map does not store

class File {
public:
    static std::unique_ptr<File> open(std::unique_ptr<Source> source, Error* error);

    uint32_t hunk_bytes() const { return hunk_bytes_; }
    uint32_t hunk_count() const { return uint32_t(map_.size()); }
    uint64_t logical_bytes() const { return logical_bytes_; }
    uint32_t compressor(int slot) const { return compressors_[slot]; }
    const MapEntry& map_entry(uint32_t hunk) const { return map_[hunk]; }

    // The data of the index-th entry (from 0) with this tag, at most max_bytes of it.
    Error metadata(uint32_t tag, uint32_t index, size_t max_bytes, std::string* data) const;
    // One hunk into out (hunk_bytes() bytes).
    Error read_hunk(uint32_t hunk, uint8_t* out);

private:
    File() = default;
    Error read_header();
    Error read_map();
    Error read_compressed_map();
    Error read_uncompressed_map();

    std::unique_ptr<Source> source_;
    uint64_t file_bytes_ = 0;
    uint32_t compressors_[kCompressorSlots] = {};
    std::unique_ptr<Codec> codecs_[kCompressorSlots];
    uint64_t logical_bytes_ = 0, map_offset_ = 0, meta_offset_ = 0;
    uint32_t hunk_bytes_ = 0;
    uint64_t hunk_count_ = 0;
    std::vector<MapEntry> map_;
    std::vector<uint8_t> packed_;  // one hunk's bytes as stored
};

}  // namespace chd
#endif
