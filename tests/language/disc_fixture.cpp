/*
 * Assembles an ISO 9660 image as one string and serves it as raw sectors. Builder calls append
 * records to the root directory and keep file contents aside. Nothing is placed until iso(), which
 * works on copies and can be called again after further changes. The image is then wrapped as Mode
 * 2 Form 1 sectors, for a MemoryDisc or for files on disk.
 */
#include "disc_fixture.h"

#include <cstring>

#include "cd_sector.h"
#include "iso_image.h"

namespace language_test {
namespace {

constexpr uint32_t kSector = 2048;

// The number is stored twice, little-endian and then big-endian: 0x1234 becomes 34 12 00 00 00 00
// 12 34.
void put_both32(std::string& s, size_t at, uint32_t v) {
    vt_test::put_le32(reinterpret_cast<uint8_t*>(&s[at]), v);
    for (int i = 0; i < 4; ++i) s[at + 4 + i] = static_cast<char>(v >> (24 - 8 * i));
}

}  // namespace

std::string dir_record(const std::string& name, uint32_t first, uint32_t size, bool directory) {
    const size_t length = (33 + name.size() + 1) & ~size_t(1);  // padded to even
    std::string r(length, '\0');
    r[0] = static_cast<char>(length);
    put_both32(r, 2, first);
    put_both32(r, 10, size);
    r[25] = directory ? 0x02 : 0x00;
    r[28] = 1;  // volume sequence number
    r[31] = 1;
    r[32] = static_cast<char>(name.size());
    r.replace(33, name.size(), name);
    return r;
}

IsoBuilder::IsoBuilder(uint32_t sectors) : sectors_(sectors) {
    append(dir_record(std::string(1, '\0'), 0, kSector, true));  // self; its extent is set in iso()
    append(dir_record(std::string(1, '\1'), 0, kSector, true));  // parent
}

void IsoBuilder::append(const std::string& record) {
    // A record never crosses a sector: the rest of the sector stays zero.
    const size_t room = kSector - dir_.size() % kSector;
    // A record that fits the room exactly stays in this sector. At a boundary the room is a full
    // 2048 bytes, so no empty sector is added.
    if (record.size() > room) dir_.append(room, '\0');
    dir_ += record;
}

IsoBuilder& IsoBuilder::file(const std::string& name, uint32_t first, const std::string& bytes) {
    files_.emplace_back(first, bytes);
    return record(name, first, static_cast<uint32_t>(bytes.size()));
}

IsoBuilder& IsoBuilder::record(const std::string& name, uint32_t first, uint32_t size, bool directory) {
    append(dir_record(name, first, size, directory));
    return *this;
}

IsoBuilder& IsoBuilder::raw_record(const std::string& bytes) {
    append(bytes);
    return *this;
}

IsoBuilder& IsoBuilder::end_sector(const std::string& filler) {
    const size_t room = kSector - dir_.size() % kSector;
    std::string rest(room, '\0');
    // The filler is cut to room - 1 bytes to keep the leading zero: after self and parent, 68
    // bytes, at most 1979 are used.
    rest.replace(1, std::min(filler.size(), room - 1), filler.substr(0, room - 1));
    dir_ += rest;
    return *this;
}

IsoBuilder& IsoBuilder::root_at(uint32_t sector) {
    root_sector_ = sector;
    return *this;
}

IsoBuilder& IsoBuilder::root_length(uint32_t length) {
    root_length_ = length;
    return *this;
}

IsoBuilder& IsoBuilder::identifier(const std::string& id) {
    identifier_ = id;
    return *this;
}

std::string IsoBuilder::iso() const {
    std::string image(size_t(sectors_) * kSector, '\0');
    auto place = [&](uint32_t sector, const std::string& bytes) {
        const size_t at = size_t(sector) * kSector;
        // Bytes past the image's end are dropped, so the image keeps its size even when an extent
        // lies partly or wholly outside.
        if (at < image.size()) image.replace(at, std::min(bytes.size(), image.size() - at), bytes.substr(0, image.size() - at));
    };
    const uint32_t length = root_length_ >= 0 ? uint32_t(root_length_) : uint32_t(dir_.size());
    std::string pvd(kSector, '\0');
    pvd[0] = 1;
    pvd.replace(1, 5, identifier_.substr(0, 5));
    pvd[6] = 1;
    put_both32(pvd, 80, sectors_);
    std::string root = dir_record(std::string(1, '\0'), root_sector_, length, true);
    pvd.replace(156, root.size(), root);
    place(16, pvd);
    std::string dir = dir_;
    // The self record comes first in the directory, so its extent and length sit at offsets 2 and
    // 10. A length set by root_length() changes the recorded numbers, not the bytes placed.
    put_both32(dir, 2, root_sector_);
    put_both32(dir, 10, length);
    place(root_sector_, dir);
    // Files go last, so one whose extent overlaps the directory overwrites it.
    for (const auto& [first, bytes] : files_) place(first, bytes);
    return image;
}

MemoryDisc::MemoryDisc(const std::string& iso, uint32_t claimed_sectors) : raw_(vt_test::wrap_mode2_form1(iso)) {
    count_ = claimed_sectors ? claimed_sectors : static_cast<uint32_t>(raw_.size() / vantorque::kRawSectorBytes);
}

bool MemoryDisc::read(uint32_t sector, uint8_t* buffer) {
    reads.push_back(sector);
    // The request is already logged, so reads includes the failed ones; a failure leaves the
    // buffer untouched.
    if (sector >= count_ || size_t(sector) >= raw_.size() / vantorque::kRawSectorBytes || unreadable.count(sector))
        return false;
    std::memcpy(buffer, raw_.data() + size_t(sector) * vantorque::kRawSectorBytes, vantorque::kRawSectorBytes);
    return true;
}

std::string write_bin_cue(const vt_test::TempDir& dir, const std::string& iso) {
    return vt_test::write_cue_bin(dir, "disc", vt_test::wrap_mode2_form1(iso));
}

std::string pattern(size_t length, uint8_t seed) {
    std::string s(length, '\0');
    // Offset 0 holds the seed itself: seed 0x10 begins 10 8E 2C. Two different seeds differ at
    // every offset, since the seed flips the same bits throughout.
    for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>(((i * 0x9E3779B1u) >> 24) ^ seed);
    return s;
}

}  // namespace language_test
