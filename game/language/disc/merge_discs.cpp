/*
 * Plans a merged disc as runs of sectors, source 0 being the USA disc and 1 the other, plus single
 * sectors that replace copied ones. merge_discs first reads and checks both discs and their
 * executables, then lays out the sectors before WAD.IN, its index, its pieces, the files behind it
 * and the USA tail, in that order. Positions come from disc.total_sectors at the moment of
 * appending, so the order of the appends decides the offsets written to the index and the root
 * directory. Merge holds the state these steps share.
 */
#include "game/language/disc/merge_discs.h"

#include <algorithm>
#include <map>
#include <set>

#include "game/language/disc/executable_tables.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/merge_wad.h"
#include "game/language/disc/string_pack.h"
#include "game/language/disc/usa_layout.h"
#include "game/language/disc/wad_in.h"

namespace vantorque {
namespace {

constexpr char kNoFiles[] = "one of the discs has no Vantorque files";
constexpr char kUnknown[] = "the other disc is not a version this build knows";
constexpr char kUnreadable[] = "a disc could not be read";
constexpr char kCutDifferently[] = "WAD.IN is cut differently on the other disc";
constexpr char kNoTables[] = "the executables do not have the tables this build expects";
constexpr char kMovieTables[] = "the other executable ends inside its movie tables";
constexpr char kNoWaits[] = "the other executable has no table of briefing waits this build can read";
constexpr char kHintSize[] = "a hint is not the size the game loads";
constexpr char kNoMovie[] = "the other disc lacks a movie";

constexpr char kUsaBoot[] = "SLUS_099.21";
constexpr char kWad[] = "WAD.IN";
constexpr uint32_t kSector = kUserSectorBytes;
constexpr uint32_t kIndexSectors = kWadIndexBytes / kSector;
constexpr uint32_t kIndexCopyBytes = kWadIndexEntries * 4;
constexpr uint32_t kHintBytes = 20480;
// No executable the console loads is larger; a crafted root entry of up to 4 GiB is
// refused before it is read whole.
constexpr uint64_t kLargestExecutable = 8 * 1024 * 1024 + 2048;

bool is_level(uint32_t e) { return e >= 163 && e <= 177; }
bool is_menu(uint32_t e) { return e >= 306 && e <= 310; }
bool is_language(uint32_t e) { return e >= 316 && e <= 365; }
bool is_hint(uint32_t e) { return e >= 386 && e <= 400; }
// Entries in these ranges must be in a piece on both discs or on neither; merge_discs checks that
// before any piece is merged.
bool is_special(uint32_t e) { return is_level(e) || is_menu(e) || is_language(e) || is_hint(e); }

template <typename Test>
bool any_entry(const WadPiece& p, Test test) {
    return std::any_of(p.entries.begin(), p.entries.end(), test);
}
template <typename Test>
bool all_entries(const WadPiece& p, Test test) {
    return std::all_of(p.entries.begin(), p.entries.end(), test);
}

bool fail(std::string& reason, const char* why) {
    reason = why;
    return false;
}

std::vector<uint32_t> index_words(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = le32(bytes.data() + 4 * i);
    return words;
}

std::set<uint32_t> entries_in_pieces(const std::vector<WadPiece>& pieces) {
    std::set<uint32_t> entries;
    for (const WadPiece& p : pieces) entries.insert(p.entries.begin(), p.entries.end());
    return entries;
}

// ISO 9660 stores such numbers twice, little-endian then big-endian: 0x12345678 becomes 78 56 34
// 12 12 34 56 78.
void put_both32(uint8_t* p, uint32_t v) {
    put_le32(p, v);
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Its references point to the caller's objects, so it must not outlive the merge_discs call. The
// roots, edition, executables and wad_start have to be filled before pieces() runs, and
// wad_sectors before rebuild_root().
struct Merge {
    MergedDisc& disc;
    DiscImage& usa;
    DiscImage& other;
    std::string& reason;
    RootDirectory usa_root, other_root;
    const LanguageEdition* edition = nullptr;
    std::vector<uint8_t> usa_index, other_index, usa_exe, other_exe, patched;
    uint32_t wad_start = 0, wad_sectors = 0;
    int hints_taken = 0;

    Merge(MergedDisc& d, DiscImage& u, DiscImage& o, std::string& r) : disc(d), usa(u), other(o), reason(r) {}
    bool pieces(const std::vector<WadPiece>& usa_pieces, const std::vector<WadPiece>& other_pieces,
                std::vector<uint32_t>& new_index);
    bool rebuild_root();
};

bool Merge::pieces(const std::vector<WadPiece>& usa_pieces, const std::vector<WadPiece>& other_pieces,
                   std::vector<uint32_t>& new_index) {
    std::map<std::vector<uint32_t>, const WadPiece*> twins;
    // Keyed by the whole entry list, so a twin must hold the same entries in the same order.
    for (const WadPiece& q : other_pieces) twins[q.entries] = &q;
    const uint32_t wu = usa_root.files.at(kWad).first_sector, wo = other_root.files.at(kWad).first_sector;
    const bool with_pack = edition->has_string_pack != 0;
    MergeInput in{usa, other, *edition, usa_exe, patched};
    for (const WadPiece& p : usa_pieces) {
        // Taken before the piece is appended, so it is the byte offset where the piece will begin,
        // the same for all its entries: with wad_start 500 and 700 sectors so far, 200 * kSector.
        for (const uint32_t e : p.entries) new_index[e] = (disc.total_sectors - wad_start) * kSector;
        const uint32_t v = wu + p.start / kSector, n = (p.end - p.start) / kSector;
        // Without a string pack, menu and level entries do not set a piece apart from ordinary USA
        // ones.
        const bool menu = with_pack && any_entry(p, is_menu);
        const bool level = with_pack && any_entry(p, is_level);
        const bool whole = any_entry(p, is_language);
        const bool hint = any_entry(p, is_hint);
        if (!menu && !level && !whole && !hint) {
            disc.append_run(0, v, n);
            continue;
        }
        const auto twin = twins.find(p.entries);
        // Language and hint pieces are taken whole from the other disc, so an unrelated entry in
        // one would be replaced along with it.
        if (twin == twins.end() || (whole && !all_entries(p, is_language)) || (hint && !all_entries(p, is_hint)))
            return fail(reason, kCutDifferently);
        const WadPiece& q = *twin->second;
        const PieceTwin pair{v, n, wo + q.start / kSector, (q.end - q.start) / kSector};
        // With double hints the other disc's piece must be exactly 40960 bytes, while the USA one
        // stays at 20480.
        if (hint && (p.end - p.start != kHintBytes ||
                     q.end - q.start != (edition->double_hints ? 2 * kHintBytes : kHintBytes)))
            return fail(reason, kHintSize);
        if (whole || hint) {
            hints_taken += hint;
            disc.append_run(1, pair.other_first, pair.other_count);
        } else if (menu ? !merge_menu_piece(disc, in, pair, reason) : !merge_level_piece(disc, in, pair, reason)) {
            return false;
        }
    }
    return true;
}

bool Merge::rebuild_root() {
    const uint32_t wu = usa_root.files.at(kWad).first_sector;
    std::vector<std::pair<uint32_t, std::string>> order;
    for (const auto& [name, entry] : usa_root.files) order.emplace_back(entry.first_sector, name);
    std::sort(order.begin(), order.end());
    for (const auto& [first, name] : order) {
        const DirEntry& entry = usa_root.files.at(name);
        uint32_t f = disc.total_sectors, s = entry.size;
        if (name == kWad) {
            f = wad_start;
            s = wad_sectors * kSector;
        } else if (first <= wu) {
            // A file before WAD.IN keeps its place and its record, as those sectors were copied to
            // the same numbers.
            continue;
        } else if (name.size() > 4 && name.ends_with(".STR")) {
            const auto movie = other_root.files.find(name);
            if (movie == other_root.files.end()) return fail(reason, kNoMovie);
            disc.append_run(1, movie->second.first_sector, movie->second.sector_count);
            // Counted in whole sectors, not taken from the other disc's size field.
            s = movie->second.sector_count * kSector;
        } else {
            disc.append_run(0, first, entry.sector_count);
        }
        uint8_t* record = usa_root.records.data() + entry.record_offset;
        // Bytes 2 and 10 of an ISO 9660 directory record hold the file's first sector and its
        // length in bytes.
        put_both32(record + 2, f);
        put_both32(record + 10, s);
    }
    return true;
}

}  // namespace

// Decided by the boot file's name alone, the first match winning. The result points into editions,
// so that list must live as long as it is used.
const LanguageEdition* find_edition(const std::vector<LanguageEdition>& editions, const RootDirectory& other) {
    for (const LanguageEdition& e : editions)
        if (other.files.count(std::string(e.boot_file))) return &e;
    return nullptr;
}

bool merge_discs(MergedDisc& disc, DiscImage& usa, DiscImage& other, std::string& reason) {
    disc.reset(&usa, &other);
    Merge m(disc, usa, other, reason);
    if (!read_root_directory(usa, m.usa_root) || !m.usa_root.files.count(kUsaBoot) ||
        !read_root_directory(other, m.other_root))
        return fail(reason, kNoFiles);
    m.edition = find_edition(language_editions(), m.other_root);
    if (!m.edition) return fail(reason, kUnknown);
    const LanguageEdition& edition = *m.edition;
    const DirEntry& wad_u = m.usa_root.files.at(kWad);
    const DirEntry& wad_o = m.other_root.files.at(kWad);
    const DirEntry& exe_u = m.usa_root.files.at(kUsaBoot);
    const DirEntry& exe_o = m.other_root.files.at(std::string(edition.boot_file));

    if (exe_u.size > kLargestExecutable || exe_o.size > kLargestExecutable) return fail(reason, kNoTables);
    // The executables are read in whole sectors, because the changed parts are put back sector by
    // sector.
    if (!read_disc_bytes(usa, wad_u.first_sector, kWadIndexBytes, m.usa_index) ||
        !read_disc_bytes(other, wad_o.first_sector, kWadIndexBytes, m.other_index) ||
        !read_disc_bytes(usa, exe_u.first_sector, uint64_t(exe_u.sector_count) * kSector, m.usa_exe) ||
        !read_disc_bytes(other, exe_o.first_sector, uint64_t(exe_o.sector_count) * kSector, m.other_exe))
        return fail(reason, kUnreadable);

    const std::vector<uint32_t> usa_words = index_words(m.usa_index), other_words = index_words(m.other_index);
    const auto usa_pieces = cut_wad_in(usa_words, wad_u.sector_count * kSector);
    const auto other_pieces = cut_wad_in(other_words, wad_o.sector_count * kSector);
    const auto usa_entries = entries_in_pieces(usa_pieces), other_entries = entries_in_pieces(other_pieces);
    for (uint32_t e = 0; e < kWadIndexEntries; ++e)
        if (is_special(e) && usa_entries.count(e) != other_entries.count(e)) return fail(reason, kCutDifferently);

    // usa_exe stays untouched, so the two can be compared at the end to find the changed sectors.
    m.patched = m.usa_exe;
    if (!copy_executable_tables(m.patched, m.other_exe, edition)) return fail(reason, kNoTables);
    if (edition.has_string_pack &&
        !build_string_pack(m.usa_exe, m.other_exe, edition, disc.string_pack, reason, m.patched)) {
        if (reason.empty()) reason = kNoTables;
        return false;
    }
    std::array<uint16_t, 20> movie_values{};
    if (!read_movie_values(edition, m.other_exe, movie_values)) return fail(reason, kMovieTables);
    if (!read_briefing_waits(m.other_exe, edition, disc.briefing_waits)) return fail(reason, kNoWaits);

    // Nothing is appended until the tables above have been read. This run keeps the sectors before
    // WAD.IN at their USA numbers, which the later replacement of the descriptor, root and
    // executable sectors counts on.
    disc.append_run(0, 0, wad_u.first_sector);
    m.wad_start = disc.total_sectors;
    disc.append_run(0, wad_u.first_sector, kIndexSectors);
    // Entries that belong to no piece keep their USA word, apart from those set below.
    std::vector<uint32_t> new_index = usa_words;
    if (!m.pieces(usa_pieces, other_pieces, new_index)) return false;
    // Runs after pieces() so that the other disc's words win for these fifteen even entries.
    for (uint32_t e = 320; e <= 348; e += 2) new_index[e] = other_words[e];
    // Must be taken before rebuild_root() appends the files that follow, or they would count as
    // part of WAD.IN.
    m.wad_sectors = disc.total_sectors - m.wad_start;

    for (uint32_t e = 0; e < kWadIndexEntries; ++e) put_le32(m.usa_index.data() + 4 * e, new_index[e]);
    disc.replace_sector(m.wad_start, m.usa_index.data());
    if (!m.rebuild_root()) return false;

    uint64_t end = 0;
    // rebuild_root() changed the record bytes but not these entries, so end is still where the
    // files end on the USA disc.
    for (const auto& [name, entry] : m.usa_root.files) end = std::max<uint64_t>(end, uint64_t(entry.first_sector) + entry.sector_count);
    if (end < usa.sector_count()) disc.append_run(0, uint32_t(end), usa.sector_count() - uint32_t(end));

    std::vector<uint8_t>& descriptor = m.usa_root.descriptor;
    // The ISO 9660 primary descriptor in sector 16 holds the volume's sector count at byte 80, so
    // this waits until the last append.
    put_both32(descriptor.data() + 80, disc.total_sectors);
    disc.replace_sector(16, descriptor.data());
    for (size_t k = 0; k * kSector < m.usa_root.records.size(); ++k)
        disc.replace_sector(m.usa_root.root_sector + uint32_t(k), m.usa_root.records.data() + k * kSector);
    for (size_t at = 0; at + kSector <= m.patched.size(); at += kSector)
        if (!std::equal(m.patched.begin() + long(at), m.patched.begin() + long(at + kSector), m.usa_exe.begin() + long(at)))
            disc.replace_sector(exe_u.first_sector + uint32_t(at / kSector), m.patched.data() + at);

    for (size_t i = 0; i < movie_values.size(); ++i) disc.movie_values[i] = static_cast<int16_t>(movie_values[i]);
    // Built from the new index followed by bytes of the patched executable, so it describes the
    // merged disc and not the USA one.
    std::copy_n(m.usa_index.begin(), kIndexCopyBytes, disc.identity.begin());
    std::copy_n(m.patched.begin() + kMovieTableAt, kIdentityBytes - kIndexCopyBytes, disc.identity.begin() + kIndexCopyBytes);
    disc.language = edition.language;
    // Stays false when an edition has double hints but no hint piece was taken.
    disc.tall_hints = edition.double_hints && m.hints_taken > 0;
    return true;
}

}  // namespace vantorque
