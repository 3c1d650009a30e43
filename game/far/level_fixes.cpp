// The level data fixes: guarded word patches of the render blocks that show cracks and
// wrong facing once seen from far away, applied as the sector-edge routine is about to draw
// them, and the level-5 geometry fix at the frame start.
#include "game/far/level_fixes.h"

#include <algorithm>

#include "game/far/far_internal.h"

namespace vantorque::far_rendering {
namespace {

// Both are read as bytes. Level 1's fixes need the two to agree, the others look at kLevel alone.
constexpr uint32_t kLevel = 0x80071354u, kLoadedLevel = 0x80071518u;
constexpr uint32_t kPaletteCount = 0x800717B4u, kPaletteList = 0x8007162Cu;

// The offset is in bytes from the start of the block; old_value is the word that must be found
// before new_value may replace it.
struct Row {
    uint32_t offset, old_value, new_value;
};
// Each row still at its old value is written; a row at neither value leaves the group.
void write_group(const screens::Memory& m, uint32_t block, std::initializer_list<Row> rows) {
    // This pass only reads, so a block that fails at its last row is still untouched. Rows at
    // their new value pass, which lets a partly patched block be completed and makes a repeated
    // call write nothing.
    for (const Row& r : rows) {
        const uint32_t v = m.read32(block + r.offset);
        if (v != r.old_value && v != r.new_value) return;
    }
    for (const Row& r : rows)
        if (m.read32(block + r.offset) == r.old_value) m.write32(block + r.offset, r.new_value);
}

// All rows at their old values, or nothing.
void write_whole(const screens::Memory& m, uint32_t block, std::initializer_list<Row> rows) {
    // Stricter than write_group: a block with even one row already patched is left alone, which
    // also makes a second call do nothing.
    for (const Row& r : rows)
        if (m.read32(block + r.offset) != r.old_value) return;
    for (const Row& r : rows) m.write32(block + r.offset, r.new_value);
}

// Each row describes two neighbouring words, at the offset and 4 bytes on. The first gains the
// bits 0x334 and the second loses 0x200, so 0x0F83B000, 0x10845300 becomes 0x0F83B334, 0x10845100.
void level13_walls(const screens::Memory& m, uint32_t a0) {
    constexpr uint32_t rows[2][3] = {{2720, 0x0F83B000u, 0x10845300u}, {4168, 0x4A123000u, 0x4B131600u}};
    // 4175 is the last byte of the last word touched, 4168 + 4 + 3. The other bounds on room() in
    // these fixes are derived in the same way.
    if (room(a0) < 4175) return;
    // Once both pairs are patched no old word is left, and the remaining checks are skipped on
    // later calls.
    bool unpatched = false;
    for (const auto& r : rows) unpatched = unpatched || m.read32(a0 + r[0]) == r[1] || m.read32(a0 + r[0] + 4) == r[2];
    if (!unpatched || !record_names(m, 0x80077730u, a0, 2808, 7916, 1126) || !holds(m, a0, {{720, 957695}, {724, 364}}))
        return;
    // The palette list must hold an entry 205, which at 8 bytes an entry starts at 1640, and its
    // two words must be the expected ones; otherwise the walls keep their old words.
    const uint32_t list = m.read32(kPaletteList);
    if (int32_t(m.read32(kPaletteCount)) <= 205 || !in_ram(list, 1647) ||
        !holds(m, list, {{1640, 0x3914A000u}, {1644, 10133535}}))
        return;
    for (const auto& r : rows) {
        const uint32_t first = m.read32(a0 + r[0]), second = m.read32(a0 + r[0] + 4);
        // Each word may be old or already new. A pair holding something else is skipped by itself,
        // and the other pair is still handled.
        if ((first != r[1] && first != (r[1] | 0x334)) || (second != r[2] && second != (r[2] & ~0x200u))) continue;
        m.write32(a0 + r[0], r[1] | 0x334);
        m.write32(a0 + r[0] + 4, r[2] & ~0x200u);
    }
}

// Three independent patches behind one identity check: the record must name this block and two of
// its words must match. None of the guard words is among the patched rows, so the guards still
// hold on later calls.
void level13_groups_a(const screens::Memory& m, uint32_t a0) {
    if (room(a0) < 2351 || !record_names(m, 0x80077718u, a0, 2930, 9736, 1098) ||
        !holds(m, a0, {{732, 1009919}, {736, 500}}))
        return;
    // A single word, changed only if the word before it is the expected one as well; the groups
    // below do not depend on it.
    if (room(a0) > 3150 && m.read32(a0 + 3144) == 0x24895344u && m.read32(a0 + 3148) == 0x2448E700u)
        m.write32(a0 + 3148, 0x2448EF00u);
    if (room(a0) > 2350)
        write_group(m, a0,
                    {{2256, 0x18D208ABu, 0x18E208AAu},
                     {2268, 0x009080A8u, 0x008080A7u},
                     {2312, 0x194194A7u, 0x195194A5u},
                     {2348, 0x19B11CA4u, 0x19C11CA3u}});
    // This group reaches further into the block, to byte 5095, and has four guard words of its
    // own, so it can be left out while the group above is written.
    if (room(a0) > 5094 && holds(m, a0, {{180, 141326}, {184, 84}, {4676, 337151}, {4680, 168}}))
        write_group(m, a0,
                    {{468, 0x0110C00Bu, 0x0130C009u},
                     {472, 0x0110480Du, 0x0130480Bu},
                     {2376, 0x19916C14u, 0x19716C12u},
                     {2380, 0x1951F817u, 0x1931F815u},
                     {2388, 0x19C0E412u, 0x19A0E410u},
                     {2396, 0x19E05C12u, 0x19C05C10u},
                     {4916, 0x57C2401Au, 0x57C24019u},
                     {4940, 0x1951F817u, 0x1931F815u},
                     {4996, 0x05024814u, 0x05024813u},
                     {5020, 0x03B1EC10u, 0x03B1EC0Fu},
                     {5044, 0x0261940Du, 0x0261940Cu},
                     {5068, 0x01013C0Au, 0x01213C08u},
                     {5092, 0x0110C00Bu, 0x0130C009u}});
}

// Works like level13_groups_a with two groups. The second has its own guards and a larger bound,
// so a mismatch there does not hold back the first.
void level13_groups_b(const screens::Memory& m, uint32_t a0) {
    if (room(a0) < 5227 || !record_names(m, 0x8007771Cu, a0, 2938, 9376, 1098) ||
        !holds(m, a0, {{4556, 427263}, {4560, 168}}))
        return;
    if (room(a0) > 5226)
        write_group(m, a0,
                    {{184, 0x005350A8u, 0x004350A7u},
                     {264, 0x1973ECA4u, 0x1983ECA3u},
                     {4944, 0x149148B8u, 0x149144B7u},
                     {4956, 0x127134BCu, 0x127130BBu},
                     {4992, 0x0BF104C6u, 0x0BF100C5u},
                     {5000, 0x0E2114C3u, 0x0E2110C2u},
                     {5016, 0x005350A8u, 0x004350A7u},
                     {5020, 0x0082E4ABu, 0x0072E4AAu},
                     {5052, 0x00B27CAFu, 0x00A27CAEu},
                     {5224, 0x104124BFu, 0x104120BEu}});
    if (room(a0) > 5262 && holds(m, a0, {{4, 80}, {676, 993535}, {680, 436}}))
        write_group(m, a0,
                    {{276, 0x19A32C12u, 0x19832C10u},
                     {280, 0x1983B412u, 0x1963B410u},
                     {2024, 0x1561E41Cu, 0x1561E41Bu},
                     {2048, 0x16E25017u, 0x16E25016u},
                     {2072, 0x1842BC14u, 0x1842BC13u},
                     {2096, 0x19A32C12u, 0x19832C10u},
                     {2104, 0x06614C28u, 0x06614C27u},
                     {2132, 0x04F1A022u, 0x04F1A021u},
                     {2156, 0x0391F41Cu, 0x0391F41Bu},
                     {2180, 0x02324C17u, 0x02324C16u},
                     {2204, 0x00C2A011u, 0x00E2A00Fu},
                     {5248, 0x00D3900Bu, 0x00F39009u},
                     {5252, 0x00D3180Du, 0x00F3180Bu},
                     {5260, 0x00C2A011u, 0x00E2A00Fu}});
}

// The caller passes one of two kinds: 0x23400 takes the first branch, and the rest of the function
// handles the other one, with its own record cell and guards.
void level1_groups(const screens::Memory& m, uint32_t a0, uint32_t kind) {
    if (kind == 0x23400u) {
        if (!record_names(m, 0x800776ECu, a0, 832, 4288, 640) || room(a0) <= 4682 ||
            !holds(m, a0, {{4, 116}, {564, 1066239}, {568, 576}, {4516, 0x338D0054u}, {4676, 0x4DE31044u}}))
            return;
        write_group(m, a0, {{4520, 0x3C61E101u, 0x3C61E901u}, {4680, 0x4791C201u, 0x4791CA01u}});
        return;
    }
    if (!record_names(m, 0x800776E8u, a0, 832, 5120, 0) || room(a0) <= 4154 ||
        !holds(m, a0, {{4, 592}, {4148, 225535}, {4152, 92}}))
        return;
    // Two parallel tables of fifteen entries that must stay the same length and order: offsets[i]
    // belongs to olds[i]. The new word is the old one plus 2, so 0x0F7209C0 becomes 0x0F7209C2.
    constexpr uint32_t offsets[] = {672, 724, 728, 740, 752, 836, 840, 868, 876, 880, 892, 904, 1440, 1456, 1640};
    constexpr uint32_t olds[] = {0x0F7209C0u, 0x0BE2E9C0u, 0x0CF2A5C0u, 0x0E0261C0u, 0x0B0321C0u,
                                 0x4641F1C0u, 0x069209C0u, 0x05B211C0u, 0x0912A5C0u, 0x0A22E9C0u,
                                 0x080261C0u, 0x050241C0u, 0x044211C0u, 0x05B26DC0u, 0x10526DC0u};
    // The same rule as in write_group: each word must be old or new before the second loop writes
    // the first one.
    for (size_t i = 0; i < std::size(offsets); ++i) {
        const uint32_t v = m.read32(a0 + offsets[i]);
        if (v != olds[i] && v != olds[i] + 2) return;
    }
    for (size_t i = 0; i < std::size(offsets); ++i)
        if (m.read32(a0 + offsets[i]) == olds[i]) m.write32(a0 + offsets[i], olds[i] + 2);
}

// Goes from the cell to the sector record and from its word at +16 to the block, checking each
// pointer before it is followed. The block length 0x5B0 just covers the last row used, at 0x5AC.
void level5_block(const screens::Memory& m, uint32_t cell, uint32_t first, std::initializer_list<Row> rows,
                  Words guard) {
    const uint32_t record = m.read32(cell);
    if (!aligned_ram(record) || !in_ram(record, 36) || !holds(m, record, {{24, first}, {28, 11616}, {32, 1408}})) return;
    const uint32_t block = m.read32(record + 16);
    if (!aligned_ram(block) || !in_ram(block, 0x5B0) || !holds(m, block, guard)) return;
    write_whole(m, block, rows);
}

}  // namespace

// Makes no range test: the caller must have checked that each offset lies in RAM. An empty list
// holds.
bool holds(const screens::Memory& m, uint32_t block, Words words) {
    return std::all_of(words.begin(), words.end(), [&](const auto& w) { return m.read32(block + w.first) == w.second; });
}

// The order of the tests matters: the record is read only after its address has proved aligned and
// its 36 bytes, up to the end of the word at +32, lie in RAM.
bool record_names(const screens::Memory& m, uint32_t cell, uint32_t block, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t record = m.read32(cell);
    return aligned_ram(record) && in_ram(record, 36) && m.read32(record + 16) == block &&
           holds(m, record, {{24, a}, {28, b}, {32, c}});
}

// room(a) >= n means that byte a + n is still RAM. For a = 0x801FFFF0 it is 15, so the word at a +
// 12 is the last that can be read. The -1 for other addresses fails every such bound.
int64_t room(uint32_t a) { return a >= 0x80000000u && a <= 0x801FFFFFu ? int64_t(0x801FFFFFu - a) : -1; }

// Needs no level number, since seven words identify the block. Two of them are the ones rewritten,
// so the signature no longer matches afterwards and a second call does nothing.
void fix_signature_block(const screens::Memory& m, uint32_t a0) {
    if ((a0 & 3) || room(a0) < 3243) return;
    if (!holds(m, a0,
               {{0, 0x0001CC0Au},
                {0x4A8, 0x000EB8FFu},
                {0x4AC, 0x160},
                {0xC9C, 0x0A43016Cu},
                {0xCA0, 0x12827000u},
                {0xCA4, 0x09C2A330u},
                {0xCA8, 0x1244A200u}}))
        return;
    m.write32(a0 + 0xC9C, 0x0A427334u);
    m.write32(a0 + 0xCA0, 0x12830300u);
}

// The block's first word selects the fix, and each fix then checks the block further. Blocks of
// other levels or with other first words are left unchanged.
void fix_level_edges(const screens::Memory& m, uint32_t a0) {
    if ((a0 & 3) || room(a0) < 4) return;
    const uint32_t kind = m.read32(a0);
    if (m.read8(kLevel) == 13) {
        if (kind == 56335) level13_walls(m, a0);
        if (kind == 59405 && room(a0) >= 895 && record_names(m, 0x800776E4u, a0, 3162, 10132, 1152) &&
            holds(m, a0, {{232, 361727}, {236, 168}, {888, 0x0300D350u}}))
            write_group(m, a0, {{892, 0x01C06610u, 0x01C06E10u}});
        if (kind == 46080) level13_groups_a(m, a0);
        if (kind == 142349) level13_groups_b(m, a0);
    }
    // Both level bytes must say 1, unlike the level-13 branch above.
    if (m.read8(kLevel) == 1 && m.read8(kLoadedLevel) == 1 && (kind == 0x23400u || kind == 1062143))
        level1_groups(m, a0, kind);
}

// Walks a chain of records, each starting with its size in the upper 24 bits of the first word and
// an offset in the second. In a record that holds the five band words and all four pairs, both
// sets are rewritten.
void widen_fog_bands(const screens::Memory& m, uint32_t a0) {
    constexpr uint32_t bands[5] = {0x0803D040u, 0x0603D040u, 0x0403D040u, 0x0203D040u, 0x0003D040u};
    constexpr uint32_t pairs[4][2] = {
        {0x3A5400D0u, 0x504EB200u}, {0x3AD410D0u, 0x508EF200u}, {0x3BD420D0u, 0x50CF3200u}, {0x3CD430D0u, 0x510F7200u}};
    constexpr uint32_t wide_pairs[4][2] = {
        {0x3ED400D0u, 0x504FC200u}, {0x3F1410D0u, 0x508FD200u}, {0x3F5420D0u, 0x50CFE200u}, {0x3F9430D0u, 0x510FF200u}};
    uint32_t record = a0;
    // The walk ends at an unaligned address, at the end of RAM, at a negative header or at a size
    // of zero, and after 512 records at the latest.
    for (int n = 0; n < 512 && (record & 3) == 0 && room(record) >= 8; ++n) {
        const int32_t h = int32_t(m.read32(record));
        if (h < 0 || (h >> 8) == 0) return;
        const uint32_t size = uint32_t(h) >> 8, d = m.read32(record + 4);
        if (room(record) < int64_t(size)) return;
        // Makes sure that the five words at d + 756 end inside the record, as 756 + 20 = 776.
        // Testing the size first keeps the unsigned subtraction from wrapping.
        if (size >= 776 && size - 776 >= d) {
            const uint32_t at = record + d + 756;
            bool match = true;
            for (uint32_t i = 0; i < 5 && match; ++i) match = m.read32(at + 4 * i) == bands[i];
            // Zero can stand for "not found" because the search starts at offset 8. The first
            // place where both words of a pair stand together counts.
            uint32_t found[4] = {};
            for (int p = 0; p < 4 && match; ++p) {
                for (uint32_t o = 8; o + 8 <= size && !found[p]; o += 4)
                    if (m.read32(record + o) == pairs[p][0] && m.read32(record + o + 4) == pairs[p][1]) found[p] = o;
                match = found[p] != 0;
            }
            if (match) {
                // Reached only when all bands and pairs were found, so a record is never half
                // rewritten. Clearing 0x4000 turns 0x0803D040 into 0x08039040; the bands then no
                // longer match, and a later walk passes this record by.
                for (uint32_t i = 0; i < 5; ++i) m.write32(at + 4 * i, bands[i] & ~0x4000u);
                for (int p = 0; p < 4; ++p) {
                    m.write32(record + found[p], wide_pairs[p][0]);
                    m.write32(record + found[p] + 4, wide_pairs[p][1]);
                }
            }
        }
        record += size;
    }
}

// These words are not saved in a restore list, so they stay patched after the frame. Each guard
// includes the first row's old value (708 is 0x2C4, 964 is 0x3C4), so a patched block is
// recognised and left alone. It may therefore be called both at the frame start and before the
// lighting read.
void fix_level5_geometry(const screens::Memory& m) {
    if (m.read8(kLevel) != 5) return;
    level5_block(m, 0x8007783Cu, 12224,
                 {{0x2C4, 0x0C008080u, 0x0C00F080u},
                  {0x2D0, 0x0A008080u, 0x0A00AC80u},
                  {0x2FC, 0x10010080u, 0x10018080u},
                  {0x300, 0x4E010080u, 0x4E013880u},
                  {0x344, 0x08000080u, 0x08006480u},
                  {0x348, 0x06000080u, 0x07004080u},
                  {0x34C, 0x04000080u, 0x04004080u},
                  {0x350, 0x02000080u, 0x02004080u},
                  {0x354, 0x00000080u, 0x00004080u},
                  {0x4CC, 0x0E008080u, 0x0E013880u},
                  {0x4D4, 0x0A000080u, 0x0A00AC80u}},
                 {{0, 693503}, {708, 0x0C008080u}});
    level5_block(m, 0x80077840u, 0x2E00,
                 {{0x3C4, 0x06008080u, 0x0600AC80u},
                  {0x3CC, 0x04008080u, 0x0400F080u},
                  {0x3D0, 0x02010080u, 0x02013880u},
                  {0x3D4, 0x00010080u, 0x00018080u},
                  {0x410, 0x0E000080u, 0x0E004080u},
                  {0x414, 0x0C000080u, 0x0C004080u},
                  {0x418, 0x0A000080u, 0x09004080u},
                  {0x41C, 0x08000080u, 0x08006480u},
                  {0x5A4, 0x02008080u, 0x02013880u},
                  {0x5AC, 0x06000080u, 0x0600AC80u}},
                 {{288, 646399}, {964, 0x06008080u}});
}

}  // namespace vantorque::far_rendering
