// Opening a CHD file, its metadata chain and hunk reads.
#include "devices/disc/chd/chd_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "devices/disc/cd_image.h"

namespace chd {
namespace {

class FileSource final : public Source {
public:
    FileSource(std::ifstream stream, uint64_t size) : stream_(std::move(stream)), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t at, uint8_t* out, size_t bytes) override {
        // Testing at first keeps the subtraction from wrapping. For a size of 100, a read of 20
        // bytes at 90 fails because only 10 remain.
        return at <= size_ && bytes <= size_ - at && cd_stream_read_at(stream_, at, out, bytes);
    }

private:
    std::ifstream stream_;
    uint64_t size_;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    bool read(uint64_t at, uint8_t* out, size_t bytes) override {
        if (at > bytes_.size() || bytes > bytes_.size() - at) return false;
        // An empty vector may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (bytes) std::memcpy(out, bytes_.data() + at, bytes);
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

const char* error_text(Error error) {
    // Without a default case, a compiler can warn about an enumerator that has no text; the return
    // after the switch serves values outside the enum.
    switch (error) {
    case Error::none: return "no error";
    case Error::cannot_open: return "the file cannot be opened";
    case Error::not_chd: return "not a CHD file";
    case Error::unsupported_version: return "a CHD version other than 5";
    case Error::bad_header: return "the header does not fit the file";
    case Error::has_parent: return "the file needs a parent file";
    case Error::bad_map: return "the hunk map does not fit the file";
    case Error::map_crc: return "the hunk map fails its CRC";
    case Error::unknown_codec: return "a hunk uses an unknown compressor";
    case Error::metadata_not_found: return "no such metadata entry";
    case Error::bad_metadata: return "the metadata chain does not fit the file";
    case Error::hunk_out_of_range: return "no such hunk";
    case Error::read_failed: return "the hunk cannot be read";
    case Error::decompress_failed: return "the hunk does not decompress to its size";
    case Error::hunk_crc: return "the hunk fails its CRC";
    }
    return "unknown error";
}

std::unique_ptr<Source> file_source(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return nullptr;
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    // An empty file passes here and is refused by read_header as not a CHD.
    if (end < 0) return nullptr;
    return std::make_unique<FileSource>(std::move(stream), uint64_t(end));
}

std::unique_ptr<Source> memory_source(std::vector<uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

namespace {
// Entry i is what eight shifts make of byte i in the register's high half. For i = 1, seven shifts
// take 0x0100 to 0x8000, and the eighth pushes the top bit out and leaves 0x1021.
struct Crc16Table {
    uint16_t t[256];
    Crc16Table() {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int b = 0; b < 8; ++b) c = uint16_t(c & 0x8000 ? c << 1 ^ 0x1021 : c << 1);
            t[i] = c;
        }
    }
};
const Crc16Table kCrc16;
}  // namespace

uint16_t crc16(const uint8_t* data, size_t length, uint16_t crc) {
    // Takes a whole byte per step: the register's high byte and the data byte pick the entry.
    // Passing an earlier result as crc continues the sum over the next piece of data.
    for (size_t i = 0; i < length; ++i) crc = uint16_t(crc << 8 ^ kCrc16.t[(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

std::unique_ptr<File> File::open(std::unique_ptr<Source> source, Error* error) {
    // Stays in force when source is null, so the result of file_source can be passed in unchecked.
    Error e = Error::cannot_open;
    std::unique_ptr<File> file;
    if (source) {
        // The constructor is private, so make_unique cannot be used.
        file.reset(new File());
        file->source_ = std::move(source);
        file->file_bytes_ = file->source_->size();
        // The header comes first because it supplies the map's offset, the hunk size and the
        // codecs. If either step fails, the half-built file is destroyed on return.
        e = file->read_header();
        if (e == Error::none) e = file->read_map();
    }
    if (error) *error = e;
    return e == Error::none ? std::move(file) : nullptr;
}

Error File::read_header() {
    uint8_t h[kHeaderBytes];
    // The first 16 bytes hold the magic, the length and the version. Reading only these lets a
    // file of another version be reported as such even if its header is shorter than 124 bytes.
    if (file_bytes_ < 16 || !source_->read(0, h, 16) || std::memcmp(h, kMagic, sizeof kMagic) != 0)
        return Error::not_chd;
    if (be32(h + kOffVersion) != kVersion) return Error::unsupported_version;
    if (be32(h + kOffLength) != kHeaderBytes || !source_->read(0, h, kHeaderBytes)) return Error::bad_header;
    for (int i = 0; i < kCompressorSlots; ++i) compressors_[i] = be32(h + kOffCompressors + 4 * i);
    logical_bytes_ = be64(h + kOffLogicalBytes);
    map_offset_ = be64(h + kOffMapOffset);
    meta_offset_ = be64(h + kOffMetaOffset);
    hunk_bytes_ = be32(h + kOffHunkBytes);
    if (std::any_of(h + kOffParentSha1, h + kOffParentSha1 + 20, [](uint8_t b) { return b != 0; }))
        return Error::has_parent;
    // A zero hunk size must be refused before the division below.
    if (hunk_bytes_ == 0 || hunk_bytes_ > kMaxHunkBytes || map_offset_ > file_bytes_ || meta_offset_ > file_bytes_)
        return Error::bad_header;
    // Rounds up for a partly filled last hunk: 100000 bytes in hunks of 19584 make 5 full ones and
    // a remainder, so 6. Adding the remainder test instead of hunk_bytes_ - 1 to the dividend
    // avoids overflow.
    hunk_count_ = logical_bytes_ / hunk_bytes_ + (logical_bytes_ % hunk_bytes_ != 0);
    if (hunk_count_ > UINT32_MAX) return Error::bad_header;
    // A tag without a decompressor leaves its slot null and is not an error at this point.
    for (int i = 0; i < kCompressorSlots; ++i)
        if (compressors_[i] != kCodecNone) codecs_[i] = make_codec(compressors_[i], hunk_bytes_);
    return Error::none;
}

Error File::metadata(uint32_t tag, uint32_t index, size_t max_bytes, std::string* data) const {
    // An entry met twice is a chain that loops.
    std::set<uint64_t> seen;
    for (uint64_t at = meta_offset_; at != 0;) {
        uint8_t h[kMetaHeaderBytes];
        // The offset is compared with the file size before the subtraction, which could otherwise
        // wrap.
        if (!seen.insert(at).second || at > file_bytes_ || file_bytes_ - at < kMetaHeaderBytes ||
            !source_->read(at, h, sizeof h))
            return Error::bad_metadata;
        const uint32_t length = be24(h + 5);
        if (file_bytes_ - at - kMetaHeaderBytes < length) return Error::bad_metadata;
        // The index counts down only on entries with the wanted tag, as && skips the decrement for
        // others; index 2 therefore stops at the third match.
        if (be32(h) == tag && index-- == 0) {
            // Longer entries are cut to max_bytes without an error.
            data->resize(std::min<size_t>(length, max_bytes));
            return source_->read(at + kMetaHeaderBytes, reinterpret_cast<uint8_t*>(data->data()), data->size())
                       ? Error::none
                       : Error::bad_metadata;
        }
        at = be64(h + 8);
    }
    return Error::metadata_not_found;
}

// Calls share packed_ and the codecs' working state, so two reads on one File must not overlap.
Error File::read_hunk(uint32_t hunk, uint8_t* out) {
    if (hunk >= map_.size()) return Error::hunk_out_of_range;
    // Copies name earlier hunks only, so this ends.
    while (map_[hunk].kind == kSelf) hunk = uint32_t(map_[hunk].offset);
    // For a copy this is the entry of the hunk copied from, so its codec, length and CRC apply.
    const MapEntry& e = map_[hunk];
    // Such a hunk has no bytes in the file and no CRC to compare, and its kind is not a codec
    // slot.
    if (e.kind == kZeros) {
        std::memset(out, 0, hunk_bytes_);
        return Error::none;
    }
    if (e.kind == kUncompressed) {
        if (!source_->read(e.offset, out, hunk_bytes_)) return Error::read_failed;
    } else {
        if (!source_->read(e.offset, packed_.data(), e.length)) return Error::read_failed;
        // The kind itself serves as the slot number, since kCompressed0 is 0.
        if (!codecs_[e.kind]->decompress(packed_.data(), e.length, out, hunk_bytes_)) return Error::decompress_failed;
    }
    // The CRC covers the decompressed bytes, so on a mismatch out is already filled and the caller
    // has to discard it.
    return e.checked && crc16(out, hunk_bytes_) != e.crc ? Error::hunk_crc : Error::none;
}

}  // namespace chd
