// The three known editions, their fixed texts, and the movie values of the other disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/language_editions.h"
#include "game/language/disc/signs.h"

using vantorque::LanguageEdition;

namespace {

// 0 is French, 1 German and 2 Japanese. The reference is into the shared table, so a test that
// needs a changed edition must copy it.
const LanguageEdition& edition(size_t i) { return vantorque::language_editions().at(i); }

// Keeps the map's own iteration order; the lists it is compared with are ascending.
template <typename Map>
std::vector<typename Map::key_type> keys_of(const Map& map) {
    std::vector<typename Map::key_type> keys;
    for (const auto& [key, text] : map) keys.push_back(key);
    return keys;
}

bool capital_or_blank(char c) { return (c >= 'A' && c <= 'Z') || c == ' '; }
// Bytes 'a'-'j' outside a conversion ("%d").
long special_glyphs(const std::string& text) {
    // A percent sign skips exactly one following byte, so the 'd' of "%d" is not counted: "%d AbC"
    // gives 1. A percent sign at the very end just ends the loop.
    long n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%')
            ++i;
        else if (text[i] >= 'a' && text[i] <= 'j')
            ++n;
    }
    return n;
}

TEST(LanguageEditions, TheThreeRowsFieldByField) {
    // Fatal, because the loop below asks for each of the three editions by index.
    ASSERT_EQ(vantorque::language_editions().size(), 3u);
    struct Row {
        const char* boot_file;
        const char* language;
        uint32_t movie_table, menu_font, font_widths, sign_widths;
        uint8_t pal_timing, has_string_pack;
        uint32_t double_hints;
        uint64_t sign_count;
        std::vector<std::pair<char, std::string>> signs;
        size_t pairs;
        std::vector<uint32_t> tables;  // the five words of each
        std::vector<uint32_t> second_argument_strings;
        std::vector<uint64_t> menu_keys;
        std::vector<uint32_t> fixed_keys;
        uint32_t draw_call_pc, pause_call_pc;
    };
    // The values are written out here rather than taken from the table, so any change to an
    // edition's data must be made in both places. Japanese has 0 for each address except the movie
    // table, and empty lists.
    const Row rows[] = {
        {"SLES_087.13", "French", 0x80057A68, 0x8005786C, 0x800578AC, 0x800578F0, 1, 1, 0, 1, {{'k', "j"}}, 43,
         {0x8005725C, 16, 10, 0x80057CF4, 24, 0x800572FC, 10, 6, 0x80057DE4, 16}, {0x80010098, 0x800100B8},
         {53, 61, 62, 63, 64, 72, 73, 75, 76, 77}, {0x80010098, 0x800100B8, 0x80010140, 0x8001018C},
         0x8001A4E0, 0x80042D64},
        {"SLES_087.14", "German", 0x80057548, 0x80057344, 0x80057384, 0x800573C8, 1, 1, 0, 4,
         {{'k', "j"}, {'l', "\x8F"}, {'m', "\x90"}, {'n', "SS"}}, 43,
         {0x8005725C, 16, 10, 0x800577B0, 16, 0x800572FC, 10, 6, 0x80057850, 10}, {0x80010098, 0x800100B8},
         {61, 62, 64, 72, 76, 77}, {0x80010140, 0x800101F4, 0x8001020C, 0x8007123C}, 0x8001A518, 0x80042E08},
        {"SLPS_031.52", "Japanese", 0x800543DC, 0, 0, 0, 0, 0, 1, 0, {}, 0, {}, {}, {}, {}, 0, 0},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        const LanguageEdition& e = edition(i);
        EXPECT_EQ(e.boot_file, r.boot_file);
        EXPECT_EQ(e.language, r.language);
        EXPECT_EQ(e.movie_table_address, r.movie_table) << r.language;
        EXPECT_EQ(e.menu_font_address, r.menu_font) << r.language;
        EXPECT_EQ(e.font_widths_address, r.font_widths) << r.language;
        EXPECT_EQ(e.sign_widths_address, r.sign_widths) << r.language;
        EXPECT_EQ(e.pal_timing, r.pal_timing) << r.language;
        EXPECT_EQ(e.has_string_pack, r.has_string_pack) << r.language;
        EXPECT_EQ(e.double_hints, r.double_hints) << r.language;
        EXPECT_EQ(e.sign_count, r.sign_count) << r.language;
        // Fatal on a mismatch, since the loop below indexes e.signs by the length of the row's
        // list.
        ASSERT_EQ(e.signs.size(), r.signs.size()) << r.language;
        for (size_t k = 0; k < r.signs.size(); ++k) {
            EXPECT_EQ(e.signs[k].code, uint8_t(r.signs[k].first)) << r.language << " " << k;
            EXPECT_EQ(e.signs[k].drawn_as, r.signs[k].second) << r.language << " " << k;
        }
        // Only the number of pairs is compared here; StringPairsAsListed looks at chosen
        // addresses.
        EXPECT_EQ(e.string_pairs.size(), r.pairs) << r.language;
        // Flattened to five words per table so that one comparison covers number, order and
        // contents: two tables give ten words.
        std::vector<uint32_t> tables;
        for (const auto& t : e.string_tables)
            tables.insert(tables.end(), {t.us_base, t.us_stride, t.count, t.other_base, t.other_stride});
        EXPECT_EQ(tables, r.tables) << r.language;
        EXPECT_EQ(e.second_argument_strings, r.second_argument_strings) << r.language;
        EXPECT_EQ(keys_of(e.menu_strings), r.menu_keys) << r.language;
        EXPECT_EQ(keys_of(e.fixed_strings), r.fixed_keys) << r.language;
        EXPECT_EQ(e.draw_call_pc, r.draw_call_pc) << r.language;
        EXPECT_EQ(e.pause_call_pc, r.pause_call_pc) << r.language;
        // This must hold for Japanese too, whose sign list is empty.
        EXPECT_TRUE(vantorque::valid_signs(e)) << r.language;
    }
}

TEST(LanguageEditions, StringPairsAsListed) {
    // The ends of each list, a pair whose addresses are equal, and USA strings sharing one text.
    auto other_of = [](const LanguageEdition& e, uint32_t us) {
        const auto it = std::find_if(e.string_pairs.begin(), e.string_pairs.end(), [&](auto& p) { return p.us == us; });
        return it == e.string_pairs.end() ? 0u : it->other;
    };
    const LanguageEdition& fr = edition(0);
    const LanguageEdition& de = edition(1);
    EXPECT_EQ(fr.string_pairs.front().us, 0x80010078u);
    EXPECT_EQ(fr.string_pairs.back().other, 0x800103B8u);
    EXPECT_EQ(other_of(fr, 0x80010118), 0x80010118u);
    // Two USA strings may map to one address in the other edition, so the pairs cannot be inverted
    // into a map from other to USA.
    EXPECT_EQ(other_of(fr, 0x80010260), other_of(fr, 0x80010290));
    EXPECT_EQ(other_of(fr, 0x80071200), 0x800101D8u);
    EXPECT_EQ(de.string_pairs.back().us, 0x80071260u);
    EXPECT_EQ(other_of(de, 0x800101F4), 0x80010220u);
    EXPECT_EQ(other_of(de, 0x8001020C), 0x80010220u);
    EXPECT_EQ(other_of(de, 0x80010324), 0x80010388u);
    // The lists differ by edition: 0x80010324 is paired only in the German one and 0x800101E8 only
    // in the French one, although both lists have 43 pairs.
    EXPECT_EQ(other_of(fr, 0x80010324), 0u);  // the French list has no such pair
    EXPECT_EQ(other_of(fr, 0x800101E8), 0x8001020Cu);
    EXPECT_EQ(other_of(de, 0x800101E8), 0u);
}

// The fixed texts are stand-ins: they must still have the shape the true texts have.
TEST(LanguageEditions, FixedTextsHaveTheStatedShape) {
    // Japanese is left out because it has no menu strings or fixed strings.
    for (size_t i : {0u, 1u}) {
        const LanguageEdition& e = edition(i);
        for (const auto& [number, text] : e.menu_strings) {
            EXPECT_GE(text.size(), 21u) << number;
            EXPECT_LE(text.size(), 30u) << number;
            // Besides capitals and blanks, only the edition's own sign codes may occur. They count
            // up from 'k': with a sign_count of 1 French may use 'k' alone, and with 4 German may
            // use 'k' to 'n'.
            EXPECT_TRUE(std::all_of(text.begin(), text.end(), [&](char c) {
                return capital_or_blank(c) || (c >= 'k' && uint64_t(c - 'k') < e.sign_count);
            })) << text;
            EXPECT_FALSE(vantorque::uses_sign_slot(e, text)) << text;
            EXPECT_FALSE(vantorque::has_foreign_letter(e, text)) << text;
        }
    }
    const auto& fr = edition(0).fixed_strings;
    for (uint32_t address : {0x80010098u, 0x800100B8u}) {
        // A missing address makes at() throw, which fails the test instead of checking an empty
        // text.
        const std::string& t = fr.at(address);
        EXPECT_EQ(t.size(), 24u);
        EXPECT_NE(t.find("%d"), std::string::npos);
        // Exactly one percent sign means that "%d" is the only conversion, so the text takes a
        // single argument.
        EXPECT_EQ(std::count(t.begin(), t.end(), '%'), 1);
        // The one special glyph is counted outside the conversion; the 'd' of "%d" is also in 'a'
        // to 'j' and would otherwise make it 2.
        EXPECT_EQ(special_glyphs(t), 1) << t;
    }
    EXPECT_EQ(fr.at(0x80010140).size(), 19u);
    EXPECT_EQ(fr.at(0x8001018C).size(), 22u);
    EXPECT_EQ(special_glyphs(fr.at(0x8001018C)), 1);
    for (const auto& [address, text] : fr) EXPECT_FALSE(vantorque::uses_sign_slot(edition(0), text)) << text;

    const auto& de = edition(1).fixed_strings;
    for (uint32_t address : {0x80010140u, 0x800101F4u}) {
        EXPECT_EQ(de.at(address).size(), 26u);
        EXPECT_TRUE(std::all_of(de.at(address).begin(), de.at(address).end(), capital_or_blank));
    }
    EXPECT_EQ(de.at(0x8001020C), " ");
    const std::string& word = de.at(0x8007123C);
    // Fatal, because the checks below step over the first three bytes. The 11 bytes are "%s " and
    // eight lower-case letters.
    ASSERT_EQ(word.size(), 11u);
    EXPECT_EQ(word.substr(0, 3), "%s ");
    EXPECT_TRUE(std::all_of(word.begin() + 3, word.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
}

TEST(LanguageEditions, ConcurrentFirstCallersGetOneTable) {
    // Each thread writes only its own slot, so the vector needs no lock; its size is fixed before
    // the first thread starts.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &vantorque::language_editions(); });
    // Joining comes before the comparison, so that every slot is written by then, and before the
    // vectors go out of scope.
    for (auto& t : threads) t.join();
    // Equal addresses show that all callers got the same object, not equal copies.
    for (const void* table : seen) EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(vantorque::language_editions()[1].language, "German");
}

TEST(MovieValues, ReadAfterTheMovieTable) {
    const LanguageEdition& fr = edition(0);
    const uint32_t at = vantorque::executable_offset(fr.movie_table_address + 0xA0);
    // The file ends exactly behind the twenty halfwords, the smallest size that can be read.
    std::vector<uint8_t> exe(at + 40, 0);
    for (uint32_t i = 0; i < 20; ++i) {
        exe[at + 2 * i] = uint8_t(i + 1);
        // Only the last high byte is set. Its low byte is 20, or 0x14, so the value must read as
        // 0xFF14, which shows both the little-endian order and that the sign is not extended.
        exe[at + 2 * i + 1] = i == 19 ? 0xFF : 0;
    }
    std::array<uint16_t, 20> values{};
    ASSERT_TRUE(vantorque::read_movie_values(fr, exe, values));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[18], 19);
    EXPECT_EQ(values[19], 0xFF14);

    // An executable that ends inside its values.
    values.fill(7);
    // One byte less cuts the last halfword in two, and the whole read must fail.
    exe.pop_back();
    EXPECT_FALSE(vantorque::read_movie_values(fr, exe, values));

    // An edition of 60 Hz reads nothing: twenty zeros from an empty executable.
    values.fill(7);
    EXPECT_TRUE(vantorque::read_movie_values(edition(2), {}, values));
    // The array held sevens before the call, so these zeros must have been written by it.
    EXPECT_EQ(values, (std::array<uint16_t, 20>{}));

    // A table address below the file wraps to a huge offset, and offset + 40 back under the
    // size: still refused.
    LanguageEdition low = edition(1);
    // The values would start at 0x8000F7F0. With the code at 0x80010000 behind a 2048-byte header,
    // that is file offset -16, or 0xFFFFFFF0 in 32 bits, and adding 40 wraps to 24. A check of the
    // end alone would accept it.
    low.movie_table_address = 0x8000F7F0 - 0xA0;
    EXPECT_FALSE(vantorque::read_movie_values(low, exe, values));
}

}  // namespace
