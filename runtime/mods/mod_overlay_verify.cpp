// Stock ranges are read as the disc holds them: through the CHD reader for a CHD, else
// straight from the image's one source file, user data cut out of raw sectors.
#include "mods/mod_overlay_verify.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/disc/cd_image.h"
#include "devices/disc/cue_sheet.h"
#include "mods/mod_derived_disc.h"
#include "mods/mod_runtime.h"

namespace fs = std::filesystem;

namespace MorvelantV4 {

namespace {

// Bytes a sector in the two address spaces: 2352 for disc_raw offsets, 2048 for disc_user offsets.
constexpr uint64_t kRaw = 2352, kUser = 2048;

// Returns false in every case, so a caller can set its text and leave in one statement; a null
// error drops the text.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Walks the range sector by sector, since the reader decodes whole sectors, and feeds the hash
// only the wanted part of each. A raw range at offset 2300 of 100 bytes takes 52 bytes from sector
// 0 and 48 from sector 1. A length of zero hashes nothing and succeeds.
bool chd_range(const fs::path& path, bool raw, uint64_t offset, uint64_t length, sha256_context* hash,
               std::string* error) {
    cd_image image;  // closed by its destructor
    if (!cd_image_open(&image, path.string().c_str())) return fail(error, "cannot open stock CHD range: " + path.string());
    const uint64_t size = raw ? kRaw : kUser;
    uint8_t sector[kRaw];
    while (length > 0) {
        const uint64_t lba = offset / size;
        // Must come before the casts below: a sector number above 32 bits would otherwise wrap
        // round to a low one.
        if (lba >= cd_image_sector_count(&image)) return fail(error, "overlay expected range exceeds stock CHD");
        const bool read = raw ? cd_image_read_raw(&image, uint32_t(lba), sector)
                              : cd_image_read_user(&image, uint32_t(lba), sector);
        if (!read) return fail(error, "cannot decode stock CHD overlay range");
        const uint64_t at = offset % size, n = std::min(size - at, length);
        sha256_update(hash, sector + at, size_t(n));
        offset += n;
        length -= n;
    }
    return true;
}

// The offset counts in the target's space, while the file may hold raw or user-data sectors, so it
// is mapped to a file position only when user data is wanted from raw sectors.
bool file_range(const fs::path& image, bool raw_target, uint64_t offset, uint64_t length, sha256_context* hash,
                std::string* error) {
    const fs::path source = mod_cue_source_file(image, error);
    if (source.empty()) return false;
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail(error, "cannot open stock image range: " + source.string());
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return fail(error, "cannot size stock image: " + source.string());
    bool raw_sectors = false;
    // A raw target takes its offset as the file position, so only a user-data target needs the
    // probe.
    if (!raw_target && !disc_image_probe_raw(image.string().c_str(), &raw_sectors))
        return fail(error, "cannot determine stock image sector geometry: " + image.string());
    // User data of a raw image is read sector by sector, past each sector's 24-byte head.
    const bool cut = !raw_target && raw_sectors;
    std::vector<char> chunk(kUser);
    while (length > 0) {
        // A cut range stops at the end of the current sector's user data, so the next sector's
        // head never enters the hash.
        const uint64_t n = cut ? std::min(kUser - offset % kUser, length) : length;
        // With cut, offset 5000 is byte 904 of sector 2, so the position is 2 * 2352 + 904 + 24 =
        // 5632.
        const uint64_t position = cut ? offset / kUser * kRaw + offset % kUser + 24 : offset;
        // Without cut, n is all that remains, so this cap keeps the read within the chunk.
        const uint64_t bytes = std::min(n, kUser);
        // The first test keeps the subtraction from wrapping below zero; subtracting also avoids a
        // sum that could overflow.
        if (position > uint64_t(end) || uint64_t(end) - position < bytes)
            return fail(error, "overlay expected range exceeds stock image");
        in.seekg(std::streamoff(position));
        if (!in.read(chunk.data(), std::streamsize(bytes))) return fail(error, "cannot read stock image overlay range");
        sha256_update(hash, chunk.data(), size_t(bytes));
        offset += bytes;
        length -= bytes;
    }
    return true;
}

}  // namespace

bool mod_stock_range_sha256(const fs::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                            std::string* digest, std::string* error) {
    // Cleared first, so a failed call leaves an empty digest and not one from an earlier call.
    if (digest) digest->clear();
    const bool raw = target == ModPatchTarget::disc_raw;
    sha256_context hash;
    sha256_init(&hash);
    const bool ok = path_has_extension(image, ".chd") ? chd_range(image, raw, offset, length, &hash, error)
                                                      : file_range(image, raw, offset, length, &hash, error);
    if (!ok) return false;
    uint8_t out[32];
    sha256_final(&hash, out);
    if (digest) *digest = hex_digest(out);
    return true;
}

bool mod_verify_overlay_ranges(const ModRuntimeState& state, const ModResolution& plan, std::string* error) {
    for (const ModPlanOverlay& o : plan.overlays) {
        // An overlay without an expected digest is passed over and its range is not read.
        if (o.expected_sha256.empty()) continue;
        std::string digest;
        // The payload's size is the length, so the digest covers just the bytes the overlay would
        // replace.
        if (!mod_stock_range_sha256(state.disc_path, o.target, o.offset, o.payload.size(), &digest, error)) return false;
        if (digest != o.expected_sha256)
            return fail(error, o.package + "/" + o.feature + ": stock overlay range checksum failed");
    }
    return true;
}

}  // namespace MorvelantV4
