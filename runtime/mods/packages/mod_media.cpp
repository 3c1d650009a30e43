// Verified media: a donor disc track, a plain file or an N64 ROM read whole, normalised and
// accepted only when its size and SHA-256 match what the manifest declares.
#include "mods/packages/mod_media.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "devices/disc/cd_image.h"
#include "mods/packages/mod_values.h"

namespace MorvelantV4 {

namespace {

constexpr int64_t kMode2Limit = 1051200000;  // 450000 sectors of 2336 bytes
// 512 MiB, the ceiling for the formats other than "psx-mode2". Together with the exact size match
// it bounds the buffer before one is allocated.
constexpr int64_t kMediaLimit = 536870912;
// 64 MiB, applied to N64 ROMs on top of the general limit.
constexpr int64_t kN64Limit = 0x4000000;
// A raw 2352-byte sector without its 12 sync bytes and 4 header bytes; the 8 subheader bytes stay
// in.
constexpr uint32_t kMode2Bytes = 2336;

// Carries a message from the helpers to load_verified_media, which catches it there. It is not a
// std::exception, so it needs its own handler beside the one for std::runtime_error.
struct Failure {
    std::string text;
};

// Closes the image on every way out.
struct OpenImage {
    cd_image image;
    explicit OpenImage(const std::filesystem::path& path, const char* failure) {
        cd_image_init(&image);
        if (!cd_image_open(&image, path.string().c_str())) throw Failure{failure};
    }
    ~OpenImage() { cd_image_destroy(&image); }
    // A copy would lead to two destructors destroying the same image.
    OpenImage(const OpenImage&) = delete;
    OpenImage& operator=(const OpenImage&) = delete;

    // Sectors of the first track: up to the first LBA of track 2 when there is one.
    uint32_t first_track_sectors() const {
        if (cd_image_track_count(&image) < 2) return cd_image_sector_count(&image);
        return uint32_t(cd_image_track_first_lba(&image, 2));
    }
    // Tracks count from 1. The readers below copy sectors from 0 up to the track's length, which
    // is the first track only if it starts at sector 0.
    bool first_track_is_data_from_zero() const {
        return !cd_image_track_is_audio(&image, 1) && cd_image_track_start(&image, 1) == 0;
    }
};

// The top byte is widened before the shift, as a byte promoted to int could otherwise be shifted
// into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Type 1, "CD001", version 1 and 2048-byte logical blocks.
bool primary_descriptor(const uint8_t* d) {
    // The block size 2048 (0x0800) stored in both byte orders: 00 08 little-endian, then 08 00
    // big-endian.
    static const uint8_t block[] = {0x00, 0x08, 0x08, 0x00};
    return d[0] == 1 && std::memcmp(d + 1, "CD001", 5) == 0 && d[6] == 1 && std::memcmp(d + 128, block, 4) == 0;
}

// Both copies of the volume space size agree and cover the track.
bool volume_covers(const uint8_t* d, uint32_t sectors) { return le32(d + 80) == be32(d + 84) && le32(d + 80) >= sectors; }

ModBytes mode2_track(const std::filesystem::path& path, int64_t size) {
    OpenImage disc(path, "cannot open Mode-2 donor disc");
    const uint32_t n = disc.first_track_sectors();
    // The volume descriptor sits in sector 16, so at least 17 sectors must exist. The product is
    // taken in 64 bits and compared before the buffer is allocated.
    if (!disc.first_track_is_data_from_zero() || n < 17 || size != int64_t(n) * kMode2Bytes)
        throw Failure{"Mode-2 donor data-track size does not match"};
    ModBytes out(size_t(n) * kMode2Bytes);
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    for (uint32_t s = 0; s < n; ++s) {
        // Byte 15 is the sector's mode. Mode 2 stores its 4-byte subheader twice, at 16 and at 20,
        // and the copies must agree.
        if (!cd_image_read_raw(&disc.image, s, raw) || raw[15] != 2 || std::memcmp(raw + 16, raw + 20, 4) != 0)
            throw Failure{"donor requires raw Mode-2 sectors (BIN/CUE or raw ISO); cooked ISO loses XA media"};
        std::memcpy(out.data() + size_t(s) * kMode2Bytes, raw + 16, kMode2Bytes);
    }
    // Each stored sector begins with its 8 subheader bytes, so the descriptor starts at 16 * 2336
    // + 8 = 37384.
    const uint8_t* pvd = out.data() + 16 * kMode2Bytes + 8;
    if (!primary_descriptor(pvd) || !volume_covers(pvd, n)) throw Failure{"Mode-2 donor has an invalid ISO9660 volume"};
    return out;
}

// Keeps just the 2048 user bytes per sector, so a cooked image serves as well as a raw one. Sector
// read errors arrive as std::runtime_error from read_donor_volume, not as Failure.
ModBytes disc_track(const std::filesystem::path& path, int64_t size) {
    OpenImage disc(path, "cannot open donor disc");
    uint8_t pvd[CD_USER_SECTOR_BYTES];
    read_donor_volume(&disc.image, 16, pvd);
    if (!primary_descriptor(pvd)) throw Failure{"donor disc is not a 2048-byte ISO9660 volume"};
    const uint32_t n = disc.first_track_sectors();
    if (!disc.first_track_is_data_from_zero() || !volume_covers(pvd, n) || n < 17 ||
        size != int64_t(n) * CD_USER_SECTOR_BYTES)
        throw Failure{"donor data-track size does not match"};
    ModBytes out(size_t(n) * CD_USER_SECTOR_BYTES);
    for (uint32_t s = 0; s < n; ++s) read_donor_volume(&disc.image, s, out.data() + size_t(s) * CD_USER_SECTOR_BYTES);
    return out;
}

// The whole file; an N64 ROM turned into big-endian order.
ModBytes file_media(const std::filesystem::path& path, int64_t size, bool n64) {
    std::error_code ec;
    const uintmax_t actual = std::filesystem::file_size(path, ec);
    if (ec) throw Failure{ec.message()};
    if (actual != uintmax_t(size)) throw Failure{"donor file size does not match"};
    // At least 64 bytes lets be32 read the first word, and a multiple of 4 keeps the swaps below
    // inside the buffer.
    if (n64 && (size < 64 || size % 4 != 0 || size > kN64Limit)) throw Failure{"invalid N64 ROM size"};
    ModBytes out(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    // The peek past the last byte notices a file that has grown since its size was taken.
    if (!in || in.gcount() != std::streamsize(size) || in.peek() != std::char_traits<char>::eof())
        throw Failure{"cannot read complete donor file"};
    if (!n64) return out;
    const uint32_t order = be32(out.data());
    // The first word shows the order of the dump. 37 80 40 12 has each byte pair swapped and 40 12
    // 37 80 each 4-byte word reversed; both become 80 37 12 40, the order accepted unchanged.
    if (order == 0x37804012) {
        for (size_t i = 0; i < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    } else if (order == 0x40123780) {
        for (size_t i = 0; i < out.size(); i += 4) {
            std::swap(out[i], out[i + 3]);
            std::swap(out[i + 1], out[i + 2]);
        }
    } else if (order != 0x80371240) {
        throw Failure{"unrecognized N64 ROM byte order"};
    }
    return out;
}

}  // namespace

// Tries the raw sector first, because its mode byte tells where the user data begins; Mode 1 and
// Mode 2 place it at different offsets.
void read_donor_volume(cd_image* image, uint32_t sector, uint8_t* out) {
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    if (cd_image_read_raw(image, sector, raw)) {
        if (raw[15] == 1) std::memcpy(out, raw + CD_MODE1_USER_OFFSET, CD_USER_SECTOR_BYTES);
        else if (raw[15] == 2) std::memcpy(out, raw + CD_MODE2_USER_OFFSET, CD_USER_SECTOR_BYTES);
        else throw std::runtime_error("donor volume contains a non-data sector");
        return;
    }
    // A cooked image has no raw sectors.
    if (!cd_image_read_user(image, sector, out)) throw std::runtime_error("cannot read donor volume sector");
}

bool load_verified_media(const std::filesystem::path& path, const std::string& format, int64_t expected_size,
                         const std::string& expected_sha256, ModPayload& out, std::string* error) {
    // Cleared before anything can fail, so a caller that passes in an older payload does not keep
    // it after a false return.
    out.reset();
    if (error) error->clear();
    try {
        const int64_t limit = format == "psx-mode2" ? kMode2Limit : kMediaLimit;
        // Checked before the path is opened. The helpers rely on a positive size within the limit
        // when they compare and allocate.
        if (expected_size <= 0 || expected_size > limit || !is_lowercase_sha256(expected_sha256))
            throw Failure{"invalid donor size or SHA-256"};
        ModBytes buffer;
        if (format == "psx-mode2") buffer = mode2_track(path, expected_size);
        else if (format == "psx-disc") buffer = disc_track(path, expected_size);
        else if (format == "file" || format == "n64-rom") buffer = file_media(path, expected_size, format == "n64-rom");
        else throw Failure{"unsupported donor media format"};
        // The hash is taken after normalising, so the same N64 ROM matches one declared value in
        // any of the three accepted byte orders.
        if (sha256_hex(buffer) != expected_sha256) throw Failure{"donor SHA-256 does not match"};
        out = std::make_shared<const ModBytes>(std::move(buffer));
        return true;
    } catch (const Failure& f) {
        if (error) *error = f.text;
    } catch (const std::runtime_error& e) {
        // Receives read_donor_volume's errors and also std::filesystem's exceptions, which derive
        // from std::runtime_error.
        if (error) *error = e.what();
    }
    return false;
}

}  // namespace MorvelantV4
