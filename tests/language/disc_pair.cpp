/*
 * Makes a USA disc and a matching disc of another edition, alike in structure but different in
 * contents and sizes. The DiscPair constructor only fills the lists of parts, which a test may
 * then change. DiscPair::build() lays each side out, which sets its sector numbers and its image,
 * and wraps both images as readable discs. Sector numbers and discs therefore describe the parts
 * as they were at the last build.
 */
#include "disc_pair.h"

#include <algorithm>

#include "code_fixture.h"
#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/usa_layout.h"
#include "game/language/disc/wad_in.h"

namespace language_test {
namespace {

using namespace vantorque;

constexpr uint32_t kSector = 2048;
// Sectors 18 and 19 are left to the root directory, which starts at IsoBuilder's default sector
// 18.
constexpr uint32_t kFirstFile = 20;
constexpr size_t kUsaExeBytes = 0x62000, kOtherExeBytes = 0x63000;
constexpr uint32_t kCodeAt = 0x1800;  // after the strings at the start of the data

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
uint32_t sectors_of(size_t bytes) { return uint32_t((bytes + kSector - 1) / kSector); }

void put_text(Bytes& exe, uint32_t address, const std::string& text) {
    std::copy(text.begin(), text.end(), exe.begin() + executable_offset(address));
    exe[executable_offset(address) + text.size()] = 0;
}

// Two bytes of capitals and digits, different for each k.
std::string short_text(uint32_t k, char first) {
    // k = 42, the last of 43 pairs, gives "BQ" from 'A' and "1Q" from '0', so the two sides of a
    // pair never hold the same text.
    return {char(first + k / 26), char('A' + k % 26)};
}

void put_call(Bytes& exe, uint32_t routine, uint32_t value) {
    // One function of one unit, whose setter loads the value into register 5. That is 2 + 16 + 2
    // words, 80 bytes, with the jal at word 16, file offset 0x1840.
    const auto code = code_of({{{1, addiu(5, 0, int32_t(value))}}}, routine);
    for (size_t k = 0; k < code.size(); ++k) put_le32(exe.data() + kCodeAt + 4 * k, code[k]);
}

Bytes usa_executable(const LanguageEdition& e) {
    Bytes exe = executable(7);
    exe.resize(kUsaExeBytes, 0);
    std::fill(exe.begin() + 0x800, exe.begin() + 0x2000, 0);
    for (int s = 0; s < 46; ++s) exe[kLargeWidthsAt + s] = 8;  // the stand-in texts fit the raster
    for (size_t k = 0; k < e.string_pairs.size(); ++k) {
        const uint32_t us = e.string_pairs[k].us;
        // These strings get conversions in front of their text, so that they take arguments when
        // drawn.
        const bool second = std::count(e.second_argument_strings.begin(), e.second_argument_strings.end(), us) != 0;
        put_text(exe, us, (second ? "%s %d" : "") + short_text(uint32_t(k), 'A'));
    }
    put_call(exe, 0x8001A46C, kUsaDrawValue);
    return exe;
}

Bytes other_executable(const LanguageEdition& e) {
    Bytes exe(kOtherExeBytes, 0);
    const std::string p = pattern(kOtherExeBytes, 9);
    std::copy(p.begin() + 0x40000, p.end(), exe.begin() + 0x40000);  // the tables' stretch
    // An address of 0 means the edition has no such table, as with the Japanese widths, and
    // nothing is written.
    auto fill = [&](uint32_t address, size_t length, uint8_t value) {
        if (address) std::fill_n(exe.begin() + executable_offset(address), length, value);
    };
    fill(e.movie_table_address - 32, 32, 0);  // briefing waits of 0
    for (uint32_t i = 0; i < 16; ++i) put_le16(exe.data() + executable_offset(e.movie_table_address - 32 + 2 * i), 50 * i);
    fill(e.movie_table_address + 160, 40, 0);
    // Twenty halfwords, 100 to 119, start 160 bytes into the table, where read_movie_values()
    // looks; the 160 bytes before them keep the pattern.
    for (uint32_t i = 0; i < 20; ++i) put_le16(exe.data() + executable_offset(e.movie_table_address + 160 + 2 * i), 100 + i);
    fill(e.font_widths_address, 68, 6);
    fill(e.sign_widths_address, 48, 8);
    for (size_t k = 0; k < e.string_pairs.size(); ++k) put_text(exe, e.string_pairs[k].other, short_text(uint32_t(k), '0'));
    // Every entry becomes an empty string: the first French table clears 10 * 24 = 240 bytes.
    for (const StringTable& t : e.string_tables)
        fill(t.other_base, size_t(t.count) * t.other_stride, 0);
    if (e.draw_call_pc) put_call(exe, e.draw_call_pc, kOtherDrawValue);
    return exe;
}

// Menu strings long enough that the stand-in texts fit where the USA ones were.
std::vector<std::string> usa_menu_strings() { return numbered_strings(82, "USA MENU TEXT NUMBER "); }

Bytes menu(bool usa, uint64_t signs) {
    Bytes piece = usa ? menu_piece(usa_menu_strings()) : menu_piece(numbered_strings(82, "O"));
    if (usa)
        put_usa_fonts(piece);
    else
        put_other_fonts(piece, signs);
    piece.resize(size_t(sectors_of(piece.size())) * kSector, 0);
    return piece;
}

void add_side(DiscSide& side, const Bytes& exe, const std::string& exe_name, uint8_t seed, bool usa, uint64_t signs,
              bool double_hints) {
    // The executables differ by two sectors, so with these parts WAD.IN starts at sector 219 on
    // the USA disc and at 221 on the other.
    side.before = {{"SYSTEM.CNF", bytes_of("BOOT = cdrom:\\" + exe_name + ";1\r\n")},
                   {"OPEN.STR", bytes_of(pattern(2 * kSector, seed + 1))},
                   {exe_name, exe}};
    // The list is in disc order, not entry order: entry 5 points behind all the others. Entries
    // listed together share one offset.
    side.wad = {{{0, 1}, bytes_of(pattern(2 * kSector, seed + 2))},
                {{163}, level_piece(seed + 3)},
                {{306}, menu(usa, signs)},
                {{316, 317}, bytes_of(pattern((usa ? 2 : 3) * kSector, seed + 4))},
                {{386}, bytes_of(pattern(!usa && double_hints ? 40960 : 20480, seed + 5))},
                {{5}, bytes_of(pattern(kSector, seed + 6))}};
    for (uint32_t e = 320; e <= 348; e += 2) side.values[e] = (usa ? 0x1000 : 0x2000) + e;
    side.after = {{"MOVIE.STR", bytes_of(pattern((usa ? 2 : 5) * kSector, seed + 7))},
                  {".STR", bytes_of(pattern(kSector, seed + 8))},
                  {"LATE.DAT", bytes_of(pattern(kSector + 100, seed + 9))}};
}

}  // namespace

// Null for an unknown name and for WAD.IN, which is in neither list because build() assembles it.
// Adding files to a list can invalidate the pointer.
Bytes* DiscSide::file(const std::string& name) {
    for (auto* list : {&before, &after})
        for (auto& [n, bytes] : *list)
            if (n == name) return &bytes;
    return nullptr;
}

WadPart* DiscSide::piece(uint32_t entry) {
    for (WadPart& p : wad)
        if (std::count(p.entries.begin(), p.entries.end(), entry)) return &p;
    return nullptr;
}

void DiscSide::build() {
    std::vector<std::pair<std::string, Bytes>> files = before;
    Bytes archive(kWadIndexBytes, 0);
    // The vector grows by push_back below, so a repeated build must start it empty.
    piece_first.clear();
    files.emplace_back("WAD.IN", Bytes());
    files.insert(files.end(), after.begin(), after.end());

    uint32_t sector = kFirstFile;
    for (auto& [name, bytes] : files) {
        first[name] = sector;
        // WAD.IN is assembled here because piece_first needs its starting sector. Index words are
        // byte offsets in the archive: after the 15-sector index the first piece gets 30720, and
        // its 2 sectors put the next at 34816.
        if (name == "WAD.IN") {
            for (const WadPart& p : wad) {
                const uint32_t offset = uint32_t(archive.size());
                piece_first.push_back(sector + offset / kSector);
                for (const uint32_t e : p.entries) put_le32(archive.data() + 4 * e, offset);
                archive.insert(archive.end(), p.bytes.begin(), p.bytes.end());
                archive.resize(size_t(sectors_of(archive.size())) * kSector, 0);
            }
            // Later writes win: values replace offsets, and index_over replaces both, cut to the
            // index so that no piece is touched.
            for (const auto& [e, v] : values) put_le32(archive.data() + 4 * e, v);
            std::copy_n(index_over.begin(), std::min<size_t>(index_over.size(), kWadIndexBytes), archive.begin());
            bytes = archive;
        }
        sector += sectors_of(bytes.size());
    }
    IsoBuilder builder(sector + spare_sectors);
    for (const auto& [name, bytes] : files)
        builder.file(name + ";1", first[name], std::string(bytes.begin(), bytes.end()));
    iso = builder.iso();
}

Bytes level_piece(uint8_t seed, uint32_t variable, uint32_t tail) {
    // The fixed part is 473088 bytes, 231 sectors; with the default variable part and tail the
    // piece comes to 236 sectors.
    const std::string p = pattern(473088 + variable + tail, seed);
    Bytes level(p.begin(), p.end());
    put_le32(level.data() + 4, variable);
    const uint32_t counts[5] = {4, 16, 2, 8, 4};
    for (int i = 0; i < 5; ++i) put_le32(level.data() + 280 + 4 * i, counts[i]);
    return level;
}

// An index past the table makes at() throw. Seeds 0x10 and 0x40 are far enough apart that the
// parts' own steps of 1 to 9 never meet.
DiscPair::DiscPair(size_t index) : edition(language_editions().at(index)) {
    add_side(usa, usa_executable(edition), "SLUS_099.21", 0x10, true, 0, false);
    add_side(other, other_executable(edition), std::string(edition.boot_file), 0x40, false, edition.sign_count,
             edition.double_hints != 0);
}

void DiscPair::build() {
    usa.build();
    other.build();
    // Each call makes new discs from the images just built, so reads and unreadable start empty
    // and pointers to the former discs no longer hold.
    usa_disc = std::make_unique<MemoryDisc>(usa.iso);
    other_disc = std::make_unique<MemoryDisc>(other.iso);
}

}  // namespace language_test
