/*
 * Builds the menu piece and a level piece of the merged disc out of both discs' bytes. Each merge
 * reads and checks first and only then adds to the disc, so a refusal leaves the runs and replaced
 * sectors as they were. What it adds is runs taken whole from one disc or the other, plus the
 * single sectors whose rewritten bytes differ from the run beneath. Those sectors are numbered
 * from total_sectors as it stood before their run was appended, so the order of these calls
 * matters.
 */
#include "game/language/disc/merge_wad.h"

#include <algorithm>
#include <cstring>

#include "game/language/disc/executable_tables.h"
#include "game/language/disc/iso_root.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/menu_strings.h"

namespace vantorque {
namespace {

constexpr char kUnreadable[] = "a disc could not be read";
constexpr char kControlName[] = "a control's name cannot be placed beside the picture of the pad";
constexpr char kLevelLayout[] = "a level of the other disc is not laid out as expected";
constexpr char kLevelPictures[] = "a level of the other disc places its pictures differently";

constexpr uint64_t kSector = kUserSectorBytes;
constexpr uint64_t kLevelFixedBytes = 473088;  // 231 sectors, the header first
constexpr uint32_t kLevelFixedSectors = kLevelFixedBytes / kUserSectorBytes;
constexpr size_t kPictureCountsAt = 280;
constexpr size_t kKeptHeaderAt = 320;  // 8 bytes the USA header keeps

// Replaces the sectors of `changed` that differ from `original`, from merged sector `first` on.
void replace_changed(MergedDisc& disc, uint32_t first, const std::vector<uint8_t>& original,
                     const std::vector<uint8_t>& changed) {
    // The run beneath already delivers the bytes of original, so an equal sector needs no entry.
    // The original must be at least as long as changed.
    for (size_t at = 0; at + kSector <= changed.size(); at += kSector)
        if (std::memcmp(original.data() + at, changed.data() + at, kSector) != 0)
            disc.replace_sector(first + uint32_t(at / kSector), changed.data() + at);
}

bool fail(std::string& reason, const char* why) {
    reason = why;
    return false;
}

}  // namespace

bool merge_menu_piece(MergedDisc& disc, MergeInput& in, const PieceTwin& piece, std::string& reason) {
    std::vector<uint8_t> p, q, out;
    if (!read_disc_bytes(in.usa, piece.usa_first, piece.usa_count * kSector, p) ||
        !read_disc_bytes(in.other, piece.other_first, piece.other_count * kSector, q))
        return fail(reason, kUnreadable);
    std::vector<std::string> usa_strings, other_strings;
    if (!rewrite_menu_strings(p, q, in.edition, out, reason, &usa_strings, &other_strings)) {
        if (reason.empty()) reason = kUnreadable;
        return false;
    }
    if (!place_control_names(in.patched, in.unpatched, usa_strings, other_strings)) return fail(reason, kControlName);
    if (!check_menu_widths(in.patched, other_strings, in.edition, reason)) return false;
    // The base is the USA piece because the run appended next has source 0.
    replace_changed(disc, disc.total_sectors, p, out);
    disc.append_run(0, piece.usa_first, piece.usa_count);
    return true;
}

bool merge_level_piece(MergedDisc& disc, MergeInput& in, const PieceTwin& piece, std::string& reason) {
    std::vector<uint8_t> u, o;
    if (!read_disc_bytes(in.usa, piece.usa_first, kSector, u) || !read_disc_bytes(in.other, piece.other_first, kSector, o))
        return fail(reason, kUnreadable);
    // In 64 bits: a crafted header must not wrap these sums back past the checks.
    const uint64_t q_usa = le32(u.data() + 4), q_other = le32(o.data() + 4);
    const uint64_t p_length = piece.usa_count * kSector, q_length = piece.other_count * kSector;
    // A level is a fixed part, a variable part whose length the header gives, and a tail. Runs
    // start and end on sectors, so both variable lengths must be whole sectors.
    if (q_usa % kSector != 0 || q_other % kSector != 0 || p_length < kLevelFixedBytes + q_usa)
        return fail(reason, kLevelLayout);
    const uint64_t tail = p_length - kLevelFixedBytes - q_usa;
    if (q_length < kLevelFixedBytes + q_other + tail) return fail(reason, kLevelLayout);

    uint64_t c[5];
    for (size_t i = 0; i < 5; ++i) {
        c[i] = le32(u.data() + kPictureCountsAt + 4 * i);
        if (c[i] != le32(o.data() + kPictureCountsAt + 4 * i)) return fail(reason, kLevelPictures);
    }
    // With counts 10, 100, 5, 3 and 2 the leading table is 80 bytes, the pictures start at 80 +
    // 100 + 40 = 220 and end at 220 + 48 + 24 = 292.
    const uint64_t prefix = 8 * c[0];
    const uint64_t picture_start = 8 * c[0] + c[1] + 8 * c[2];
    const uint64_t picture_end = picture_start + 16 * c[3] + 12 * c[4];
    if (picture_end > q_usa || picture_end > q_other) return fail(reason, kLevelPictures);

    // Only the sectors up to the end of the pictures can change. Rounded up, l still lies within
    // both variable parts, since these are whole sectors and not shorter than picture_end.
    const uint64_t l = (picture_end + kSector - 1) / kSector * kSector;
    // Counted back from the end, because the other disc's fixed part may be longer than 231
    // sectors: with 300 sectors, a tail of 10 and a variable part of 50, it starts at sector 240
    // of the piece.
    const uint32_t other_variable = piece.other_first + uint32_t((q_length - tail - q_other) / kSector);
    std::vector<uint8_t> a, b;
    if (!read_disc_bytes(in.usa, piece.usa_first + kLevelFixedSectors, l, a) ||
        !read_disc_bytes(in.other, other_variable, l, b))
        return fail(reason, kUnreadable);
    std::vector<uint8_t> merged = b;
    std::copy(a.begin(), a.begin() + long(prefix), merged.begin());
    // The bytes between the leading table and the pictures stay the other disc's.
    std::copy(a.begin() + long(picture_start), a.begin() + long(picture_end), merged.begin() + long(picture_start));

    std::vector<uint8_t> header = o;
    std::copy(u.begin() + kKeptHeaderAt, u.begin() + kKeptHeaderAt + 8, header.begin() + kKeptHeaderAt);
    replace_changed(disc, disc.total_sectors, o, header);
    disc.append_run(1, piece.other_first, 1);
    disc.append_run(0, piece.usa_first + 1, kLevelFixedSectors - 1);
    const uint32_t variable_at = disc.total_sectors;
    disc.append_run(1, other_variable, uint32_t(q_other / kSector));
    disc.append_run(0, piece.usa_first + uint32_t((kLevelFixedBytes + q_usa) / kSector), uint32_t(tail / kSector));
    replace_changed(disc, variable_at, b, merged);
    return true;
}

}  // namespace vantorque
