/* Disc and TOC fingerprints and the supported-disc verification. */
#include "devices/boot/disc_fingerprint.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "core/hash/checksum.h"
#include "devices/boot/preboot_survey.h"
#include "devices/disc/disc_mount.h"

namespace {

// The build's lists come as comma-separated texts from the build settings.
#ifndef VT_SUPPORTED_DISC_SHA256
#define VT_SUPPORTED_DISC_SHA256 ""
#endif
#ifndef VT_SUPPORTED_DISC_TOC
#define VT_SUPPORTED_DISC_TOC ""
#endif

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        if (comma > at) out.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

struct SupportedDiscs {
    std::vector<std::string> digests = split_list(VT_SUPPORTED_DISC_SHA256);
    std::vector<std::string> tocs = split_list(VT_SUPPORTED_DISC_TOC);
};
SupportedDiscs S;

bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The image opens, user sector 16 reads and is a primary volume descriptor.
bool qualifies_for_toc(cd_image* image, const std::string& path) {
    if (path.empty()) return false;
    const disc_mount_plan plan = validate_cue_for_play(path);
    if (!cd_image_open(image, plan.mount.string().c_str())) return false;
    uint8_t sector[CD_USER_SECTOR_BYTES];
    return cd_image_read_user(image, 16, sector) && is_primary_volume_descriptor(sector);
}

bool chd_fingerprint(const std::string& mount, std::string* fingerprint, std::string* error) {
    auto image = std::make_unique<cd_image>();
    if (!cd_image_open(image.get(), mount.c_str())) {
        if (error) *error = "cannot decode image fingerprint: " + mount;
        return false;
    }
    sha256_context ctx;
    sha256_init(&ctx);
    uint8_t raw[CD_RAW_SECTOR_BYTES];
    const uint32_t count = cd_image_sector_count(image.get());
    for (uint32_t lba = 0; lba < count; ++lba) {
        if (!cd_image_read_raw(image.get(), lba, raw)) {
            if (error) *error = "cannot finish decoding image fingerprint: " + mount;
            cd_image_close(image.get());
            return false;
        }
        sha256_update(&ctx, raw, sizeof raw);
    }
    cd_image_close(image.get());
    uint8_t digest[32];
    sha256_final(&ctx, digest);
    *fingerprint = hex_digest(digest);
    return true;
}

}  // namespace

std::string hex_digest(const uint8_t digest[32]) {
    char hex[65];
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 64);
}

std::string disc_toc_text(cd_image* image) {
    const int tracks = std::max(1, cd_image_track_count(image));
    std::string text = "morvelant-toc-v1\ntracks=" + std::to_string(tracks) +
                       "\nleadout=" + std::to_string(cd_image_sector_count(image)) + "\n";
    for (int i = 1; i <= tracks; ++i)
        text += "t=" + std::to_string(i) + ",a=" + std::to_string(cd_image_track_is_audio(image, i) ? 1 : 0) +
                ",start=" + std::to_string(cd_image_track_start(image, i)) +
                ",pregap=" + std::to_string(cd_image_track_first_lba(image, i)) + "\n";
    return text;
}

std::string disc_toc_fingerprint(cd_image* image) {
    const std::string text = disc_toc_text(image);
    uint8_t digest[32];
    sha256(text.data(), text.size(), digest);
    return hex_digest(digest);
}

int file_sha256(const std::string& path, uint8_t out[32]) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 1;
    sha256_context ctx;
    sha256_init(&ctx);
    std::vector<char> chunk(1 << 20);
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        sha256_update(&ctx, chunk.data(), size_t(in.gcount()));
    }
    if (!in.eof()) return 2;
    sha256_final(&ctx, out);
    return 0;
}

bool disc_fingerprint(const std::string& path, std::string* fingerprint, std::string* error) {
    fingerprint->clear();
    if (path.empty()) return true;
    const disc_mount_plan plan = validate_cue_for_play(path);
    if (is_chd_path(plan.mount.string())) return chd_fingerprint(plan.mount.string(), fingerprint, error);
    const std::string data = plan.data_file.string();
    uint8_t digest[32];
    const int rc = file_sha256(data, digest);
    if (rc == 0) {
        *fingerprint = hex_digest(digest);
        return true;
    }
    if (error) *error = (rc == 1 ? "cannot fingerprint image: " : "cannot finish fingerprinting image: ") + data;
    return false;
}

bool verify_disc_layout(const std::string& path, const std::vector<std::string>& allowed_digests,
                        std::string* message, const std::vector<std::string>& allowed_tocs) {
    auto refuse = [&](const std::string& text) {
        if (message) *message = text;
        return false;
    };
    if (allowed_digests.empty() && allowed_tocs.empty()) return true;
    if (!allowed_tocs.empty()) {
        auto image = std::make_unique<cd_image>();
        const bool qualified = qualifies_for_toc(image.get(), path);
        const std::string toc = qualified ? disc_toc_fingerprint(image.get()) : std::string();
        cd_image_close(image.get());
        if (!qualified)
            return refuse("Cannot verify the required original disc layout. Select the original supported disc image.");
        if (!listed(allowed_tocs, toc))
            return refuse("Unsupported disc layout. Use the original disc and track layout; apply changes through Mods.");
    }
    if (allowed_digests.empty()) return true;
    std::string fingerprint, error;
    if (!path.empty() && disc_fingerprint(path, &fingerprint, &error)) {
        if (listed(allowed_digests, fingerprint)) return true;
        return refuse("Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: " +
                      fingerprint);
    }
    return refuse("Cannot verify the required original disc. " +
                  (error.empty() ? std::string("Select the original supported disc image.") : error));
}

void disc_set_supported_lists(const std::vector<std::string>& digests, const std::vector<std::string>& tocs) {
    S.digests = digests;
    S.tocs = tocs;
}
const std::vector<std::string>& disc_supported_digests() { return S.digests; }
const std::vector<std::string>& disc_supported_tocs() { return S.tocs; }
