/* The pre-boot inspection of a disc image: volume descriptor, SYSTEM.CNF game ID,
 * region, expected-ID search over the first 16 MiB, table of contents and the netplay
 * disc rules. */
#include "devices/boot/preboot_survey.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/disc/disc_mount.h"
#include "devices/disc/iso9660.h"

namespace fs = std::filesystem;

namespace {

// Finds out what a disc image is before boot. inspect_disc_image starts with a mount plan, then
// inspect_toc opens the planned image for its tracks, lead-out and SYSTEM.CNF game ID. A CHD then
// goes on through chd_route, which reads sectors by way of the image reader, and another image
// through file_route, which reads the data file's bytes directly. Both look for the volume
// descriptor, search the start of the disc for the IDs and derive the region. All steps fill one
// disc_inspection, and the later ones rely on the serial and TOC fields already being there.
constexpr uint32_t kPvdLba = 16;
// In a raw image each sector takes 2352 bytes, and 24 bytes of sync, header and subheader precede
// the user data, so sector 16 has its data at 37,656. In a plain 2048-byte image it starts at
// 32,768.
constexpr uint64_t kRawPvdOffset = 16 * 2352 + 24;
constexpr uint64_t kIsoPvdOffset = 16 * 2048;
constexpr uint64_t kScanBytes = 16u << 20;
constexpr uint32_t kScanSectors = 8192;
constexpr size_t kSystemCnfMax = 4096;
constexpr size_t kBootNameMax = 33;

bool is_name_end(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';'; }

// Game ID search and expected-ID match over a scanned window.
void match_in_window(disc_inspection& r, const std::vector<uint8_t>& window, const std::string& expected) {
    // A serial read from SYSTEM.CNF by inspect_toc is kept. The window is only a fallback for a
    // disc whose SYSTEM.CNF gave none.
    if (r.serial.empty()) r.serial = boot_game_id_from_text(window.data(), window.size());
    if (!r.expected_given) return;
    const std::string upper = game_id_upper(expected);
    // The ID may stand on the disc in either spelling, SLUS-09921 or SLUS_099.21, so both are
    // searched for. The serial is always in the dashed form, hence the comparison with upper
    // alone.
    r.serial_matches = bytes_contain(window, upper) || bytes_contain(window, game_id_file_form(expected)) ||
                       (!r.serial.empty() && r.serial == upper);
}

// Without a serial the region comes from the expected ID, so a disc whose ID was not found still
// shows the region of the game asked for. With neither it is empty.
std::string region_for(const disc_inspection& r, const std::string& expected) {
    return region_from_game_id(!r.serial.empty() ? r.serial : expected);
}

void inspect_toc(disc_inspection& r, const disc_mount_plan& plan) {
    r.toc_via_cue = plan.is_cue;
    r.toc_bin_fallback = plan.fell_back;
    r.toc_cue_switched = plan.switched_to_cue;
    auto image = std::make_unique<cd_image>();
    if (!cd_image_open(image.get(), plan.mount.string().c_str())) {
        r.toc_mounted = 0;
        if (r.error.empty())
            r.error = "Could not mount the disc image for TOC inspection (missing track FILE or unreadable cue).";
        return;
    }
    r.toc_mounted = 1;
    uint8_t sector[CD_USER_SECTOR_BYTES];
    if (cd_image_read_user(image.get(), kPvdLba, sector) && is_primary_volume_descriptor(sector)) {
        std::vector<uint8_t> cnf(kSystemCnfMax);
        // The count read bounds the search. Nothing read leaves the serial empty, and
        // match_in_window then tries again.
        const size_t n = cd_image_read_file(image.get(), "SYSTEM.CNF", cnf.data(), cnf.size());
        r.serial = boot_game_id_from_text(cnf.data(), n);
    }
    // A mounted image counts as at least one track, even if the reader reports none.
    r.track_count = std::max(1, cd_image_track_count(image.get()));
    r.leadout = cd_image_sector_count(image.get());
    r.toc_fingerprint = disc_toc_fingerprint(image.get());
    cd_image_close(image.get());
}

// The caller has already run inspect_toc. An error set here replaces the one it left, while a run
// without errors leaves that one standing.
void chd_route(disc_inspection& r, const disc_mount_plan& plan, const std::string& expected) {
    auto image = std::make_unique<cd_image>();
    if (!cd_image_open(image.get(), plan.mount.string().c_str())) {
        r.error = "Could not open or decode the CHD disc image.";
        return;
    }
    r.opened = 1;
    uint8_t sector[CD_USER_SECTOR_BYTES];
    if (!cd_image_read_user(image.get(), kPvdLba, sector) || !is_primary_volume_descriptor(sector)) {
        r.error = "No ISO9660 CD001 header was found in the CHD data track.";
        r.region = region_for(r, expected);
        cd_image_close(image.get());
        return;
    }
    r.iso_found = 1;
    r.volume_id = volume_id_of(sector);
    const uint32_t count = std::min(cd_image_sector_count(image.get()), kScanSectors);
    std::vector<uint8_t> window(size_t(count) * CD_USER_SECTOR_BYTES);
    bool whole = true;
    // The scan stops at the first sector that cannot be read, and the window is then not searched
    // at all, so a match never rests on a partly filled buffer.
    for (uint32_t lba = 0; lba < count && whole; ++lba)
        whole = cd_image_read_user(image.get(), lba, window.data() + size_t(lba) * CD_USER_SECTOR_BYTES);
    if (whole)
        match_in_window(r, window, expected);
    else
        r.error = "The CHD header is present, but its data track could not be scanned.";
    r.region = region_for(r, expected);
    cd_image_close(image.get());
}

bool read_exact(std::ifstream& in, uint64_t at, uint8_t* out, size_t n) {
    // seekg does nothing on a stream in the failed state, so what an earlier short read left must
    // be cleared first. The clear after the read does the same for the next caller.
    in.clear();
    in.seekg(std::streamoff(at));
    if (!in) return false;
    in.read(reinterpret_cast<char*>(out), std::streamsize(n));
    const bool ok = size_t(in.gcount()) == n;
    in.clear();
    return ok;
}

void file_route(disc_inspection& r, const disc_mount_plan& plan, const std::string& expected,
                const netplay_disc_requirements* req) {
    std::error_code ec;
    std::ifstream in;
    if (fs::is_regular_file(plan.data_file, ec)) in.open(plan.data_file, std::ios::binary);
    if (!in.is_open()) {
        r.error = !plan.message.empty() ? plan.message
                                        : "Could not open the disc image or its CUE-referenced BIN file.";
        // With requirements, the rules write both the verdict and its message. Without them, only
        // a TOC that could not be mounted turns the verdict to 0.
        if (req)
            apply_netplay_disc_rules(r, *req);
        else if (!r.toc_mounted)
            r.netplay_ok = 0;
        return;
    }
    r.opened = 1;
    const uintmax_t size_or_error = fs::file_size(plan.data_file, ec);
    // A failed size query counts as 0, so both location checks below fail before any read.
    const uint64_t size = ec ? 0 : uint64_t(size_or_error);
    uint8_t pvd[CD_USER_SECTOR_BYTES];
    // The raw layout is tried first, the plain one only if that fails. The size test comes before
    // the read, so a raw image needs at least 39,704 bytes to be looked at.
    bool found = size >= kRawPvdOffset + 2048 && read_exact(in, kRawPvdOffset, pvd, sizeof pvd) &&
                 is_primary_volume_descriptor(pvd);
    if (!found)
        found = size >= kIsoPvdOffset + 2048 && read_exact(in, kIsoPvdOffset, pvd, sizeof pvd) &&
                is_primary_volume_descriptor(pvd);
    if (!found) {
        r.error = "No ISO9660 CD001 header was found at the standard PS1 disc locations.";
        r.region = region_for(r, expected);
        if (req) apply_netplay_disc_rules(r, *req);
        return;
    }
    r.iso_found = 1;
    r.volume_id = volume_id_of(pvd);
    // A smaller image is read whole. Of a raw image, 16 MiB covers about 7,133 sectors, as sync
    // and header bytes are part of the window here.
    std::vector<uint8_t> window(size_t(std::min(size, kScanBytes)));
    if (read_exact(in, 0, window.data(), window.size()))
        match_in_window(r, window, expected);
    else
        r.error = "The ISO header is present, but the image could not be scanned.";
    r.region = region_for(r, expected);
    if (req) apply_netplay_disc_rules(r, *req);
}

}  // namespace

bool is_primary_volume_descriptor(const uint8_t* s) { return s[0] == 1 && std::memcmp(s + 1, "CD001", 5) == 0 && s[6] == 1; }

// A label made up of blanks gives an empty string. Other padding, such as zero bytes, stays in the
// result.
std::string volume_id_of(const uint8_t* s) {
    std::string id(reinterpret_cast<const char*>(s + 40), 32);
    const size_t last = id.find_last_not_of(" \t");
    return last == std::string::npos ? std::string() : id.substr(0, last + 1);
}

std::string game_id_upper(const std::string& id) {
    std::string u = id;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Anything but ten characters with a dash in fifth place comes back merely upper-cased, so the
// result can still be used as a search text.
std::string game_id_file_form(const std::string& id) {
    const std::string u = game_id_upper(id);
    if (u.size() != 10 || u[4] != '-') return u;
    return u.substr(0, 4) + "_" + u.substr(5, 3) + "." + u.substr(8, 2);
}

// Returns the first "cdrom:" name that forms a valid game ID, and goes on past names that do not.
// From "cdrom:\SLUS_099.21;1" it skips the backslash, stops at the semicolon and normalizes
// "SLUS_099.21" to SLUS-09921.
std::string boot_game_id_from_text(const uint8_t* bytes, size_t length) {
    if (!bytes || length <= 6) return {};
    // The bound demands at least one byte after the colon, so bytes[i + k] and the start of the
    // name stay inside the buffer.
    for (size_t i = 0; i + 6 < length; ++i) {
        bool match = true;
        for (size_t k = 0; k < 6 && match; ++k) match = std::tolower(bytes[i + k]) == "cdrom:"[k];
        if (!match) continue;
        size_t j = i + 6;
        while (j < length && (bytes[j] == '\\' || bytes[j] == '/')) ++j;
        std::string name;
        while (j < length && !is_name_end(bytes[j]) && name.size() < kBootNameMax) name.push_back(char(bytes[j++]));
        // Folders are cut after the length cap, so a long folder path uses up part of the 33
        // characters.
        const size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        std::string id = normalize_game_id(name);
        if (!id.empty()) return id;
    }
    return {};
}

// Punctuation is dropped before the check, so SLUS_099.21 and slus-09921 both give SLUS-09921. The
// first nine kept characters must be four letters and five digits; further ones are ignored, and
// anything else gives an empty string.
std::string normalize_game_id(const std::string& text) {
    std::string kept;
    for (unsigned char c : text)
        if (std::isalnum(c)) kept.push_back(char(std::toupper(c)));
    if (kept.size() < 9) return {};
    for (size_t i = 0; i < 9; ++i)
        if (i < 4 ? !std::isalpha(static_cast<unsigned char>(kept[i])) : !std::isdigit(static_cast<unsigned char>(kept[i])))
            return {};
    return kept.substr(0, 4) + "-" + kept.substr(4, 5);
}

std::string region_from_game_id(const std::string& id) {
    if (id.size() < 4) return {};
    const std::string p = game_id_upper(id.substr(0, 4));
    struct Row {
        const char* prefix;
        const char* region;
    };
    // normalize_game_id insists on four letters, so the LSP9 row can match only an ID passed in as
    // given, such as the expected one.
    static const Row rows[] = {{"SCUS", "NTSC-U"}, {"SLUS", "NTSC-U"}, {"LSP9", "NTSC-U"}, {"SCES", "PAL"},
                               {"SLES", "PAL"},    {"SCED", "PAL"},    {"SLED", "PAL"},    {"SCPS", "NTSC-J"},
                               {"SLPS", "NTSC-J"}, {"SLPM", "NTSC-J"}, {"SCPM", "NTSC-J"}, {"ESPM", "NTSC-J"}};
    for (const Row& row : rows)
        if (p == row.prefix) return row.region;
    return {};
}

// The first rule broken decides the message. The mount test must come first, because without a
// mount the track count, lead-out and fingerprint are only defaults. Verdict and message are reset
// at the start, so the rules can be applied again to the same record.
void apply_netplay_disc_rules(disc_inspection& r, const netplay_disc_requirements& q) {
    r.netplay_ok = 1;
    r.netplay_message.clear();
    auto refuse = [&](std::string text) {
        r.netplay_ok = 0;
        r.netplay_message = std::move(text);
    };
    char text[160];
    if (!r.toc_mounted) {
        refuse("Disc TOC could not be opened for netplay.");
    } else if (q.require_full_cue && (r.toc_bin_fallback || !r.toc_via_cue)) {
        refuse("Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.");
    } else if (q.track_count > 0 && q.track_count != r.track_count) {
        std::snprintf(text, sizeof text,
                      "Disc has %d track(s); netplay requires %d (use the supported multi-track .cue dump).",
                      r.track_count, q.track_count);
        refuse(text);
    } else if (q.check_leadout && r.leadout != q.leadout) {
        std::snprintf(text, sizeof text, "Disc lead-out LBA %u != required %u.", r.leadout, q.leadout);
        refuse(text);
    } else if (!q.toc_fingerprint.empty() && q.toc_fingerprint != r.toc_fingerprint) {
        refuse("Disc TOC fingerprint does not match this build's required dump.");
    }
}

// Only the last path component counts: "a.chd/game.bin" is no CHD. A file named just ".chd" is
// one, although path::extension() would give it no extension.
bool is_chd_path(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    if (name == "." || name == "..") return false;
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && game_id_upper(name.substr(dot)) == ".CHD";
}

disc_inspection inspect_disc_image(const std::string& path, const std::string& expected_id,
                                   const netplay_disc_requirements* requirements) {
    disc_inspection r;
    r.expected_given = !expected_id.empty();
    const disc_mount_plan plan = validate_cue_for_play(path);
    // Must run before either route: match_in_window keeps the serial found here, and the netplay
    // rules read the TOC fields.
    inspect_toc(r, plan);
    if (is_chd_path(plan.mount.string()))
        chd_route(r, plan, expected_id);
    else
        file_route(r, plan, expected_id, requirements);
    return r;
}
