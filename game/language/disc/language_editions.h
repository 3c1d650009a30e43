// The three other-region editions whose disc may lend its texts, movies and speech to the
// game running from the USA disc: everything the program knows of one beyond its disc.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorque {

// A letter of the other edition that the USA large font lacks: its code ('k' on) and how
// the USA game shows it (one byte naming a slot, or a short run of ordinary letters).
struct FontSign {
    uint8_t code = 0;
    std::string drawn_as;
};

struct StringPair {
    uint32_t us = 0;
    uint32_t other = 0;
};

// Cell j of a fixed-size text array lies at base + j * stride in each executable.
struct StringTable {
    uint32_t us_base = 0, us_stride = 0, count = 0, other_base = 0, other_stride = 0;
};

// Guest addresses are in the edition's main executable as the console loads it.
struct LanguageEdition {
    std::string_view boot_file;  // in the other disc's root; identifies the edition
    std::string_view language;   // its English name
    uint32_t movie_table_address = 0;  // 160 bytes; 16 briefing waits before, 20 movie values after
    uint32_t menu_font_address = 0;
    uint32_t font_widths_address = 0;
    uint32_t sign_widths_address = 0;
    uint8_t pal_timing = 0;
    uint8_t has_string_pack = 0;
    uint32_t double_hints = 0;
    uint64_t sign_count = 0;
    std::vector<FontSign> signs;
    std::vector<StringPair> string_pairs;
    std::vector<StringTable> string_tables;
    std::vector<uint32_t> second_argument_strings;
    std::map<uint64_t, std::string> menu_strings;   // by menu string number
    std::map<uint32_t, std::string> fixed_strings;  // by USA string address
    uint32_t draw_call_pc = 0;   // what the USA routine at 0x8001A46C is there
    uint32_t pause_call_pc = 0;  // what the USA routine at 0x800429DC is there
};

// French, German, Japanese; built on the first call, which concurrent callers wait for.
const std::vector<LanguageEdition>& language_editions();

// The 20 values after the other executable's movie table; zeros without reading when the
// edition is not a 50 Hz one. False when the executable ends before them.
bool read_movie_values(const LanguageEdition& edition, std::span<const uint8_t> executable,
                       std::array<uint16_t, 20>& values);

}  // namespace vantorque
