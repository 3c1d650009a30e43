// The menu piece's string table: found, read and rewritten with the other disc's strings.
#include <gtest/gtest.h>

#include "game/language/disc/le_bytes.h"
#include "game/language/disc/menu_strings.h"
#include "game/language/disc/menu_width.h"
#include "menu_fixture.h"

using namespace vantorque;
using language_test::Bytes;

namespace {

// The indexes rely on the order of language_editions(); a reordering would swap the editions under
// test.
const LanguageEdition& french() { return language_editions().at(0); }
const LanguageEdition& german() { return language_editions().at(1); }

// An edition with no fixed texts, so that the strings come from the pieces alone.
LanguageEdition plain(const LanguageEdition& base) {
    // Only the fixed texts go. The signs and their count stay, so the refusals that depend on
    // signs still apply.
    LanguageEdition e = base;
    e.menu_strings.clear();
    return e;
}

// The fonts are written over a finished piece, which must therefore reach at least to kFontsEnd.
// The sign count matters for the other disc's fonts alone.
Bytes with_fonts(Bytes piece, bool usa, uint64_t signs) {
    if (usa)
        language_test::put_usa_fonts(piece);
    else
        language_test::put_other_fonts(piece, signs);
    return piece;
}

// One rewrite with its inputs and results. Tests may patch usa and other between construction and
// run(). After a successful run, a holds the USA strings and b the strings meant for the output;
// written() takes its count from a, so it needs that run first.
struct Rewrite {
    Bytes usa, other, out;
    std::string reason;
    std::vector<std::string> a, b;

    // Only the USA piece can be given another size, since that is the one whose room the rewritten
    // strings must fit.
    Rewrite(const std::vector<std::string>& usa_strings, const std::vector<std::string>& other_strings,
            uint64_t signs, size_t usa_size = language_test::kPieceBytes)
        : usa(with_fonts(language_test::menu_piece(usa_strings, kFontsEnd, usa_size), true, 0)),
          other(with_fonts(language_test::menu_piece(other_strings), false, signs)) {}
    // Clearing the reason first lets one Rewrite run twice without the earlier message passing for
    // the new one.
    bool run(const LanguageEdition& e) {
        reason.clear();
        return rewrite_menu_strings(usa, other, e, out, reason, &a, &b);
    }
    // The texts the output's table points at, and the offsets themselves.
    std::vector<std::string> written() const { return read_table_strings(out, {kFontsEnd, a.size()}); }
    uint32_t slot(size_t i) const { return le32(out.data() + kFontsEnd + 4 * i); }
};

TEST(StringTables, Found) {
    auto piece = [](const std::vector<std::string>& strings, size_t at, size_t size) {
        return language_test::menu_piece(strings, at, size);
    };
    const std::vector<std::string> four{"AB", "C", "", "DEF"};
    EXPECT_EQ(find_string_tables(piece(four, 0, 64)), (std::vector<FoundTable>{{0, 4}}));
    EXPECT_EQ(find_string_tables(piece(four, 8, 64)), (std::vector<FoundTable>{{8, 4}}));
    EXPECT_EQ(find_string_tables(piece({"A", "B", "C"}, 0, 64)), std::vector<FoundTable>{});  // fewer than 4

    // Two tables, the second at the multiple of 4 after the first one's last NUL.
    Bytes two = piece(four, 0, 128);
    const Bytes second = piece({"W", "X", "Y", "Z"}, 0, 40);
    for (size_t i = 0; i < 28; ++i) two[32 + i] = second[i];
    // Offsets count from the start of the whole blob, so the copied table must be moved along with
    // its strings: its first offset, 16, becomes 48.
    for (size_t k = 0; k < 4; ++k) put_le32(two.data() + 32 + 4 * k, le32(second.data() + 4 * k) + 32);
    EXPECT_EQ(find_string_tables(two), (std::vector<FoundTable>{{0, 4}, {32, 4}}));

    // Offsets that do not increase, a string without a NUL before it, a last string without
    // its NUL, and blobs of 16 bytes or less.
    Bytes b = piece(four, 0, 64);
    // The third offset becomes 19, the same as the second.
    put_le32(b.data() + 8, le32(b.data() + 4));
    EXPECT_TRUE(find_string_tables(b).empty());
    b = piece(four, 0, 64);
    put_le32(b.data() + 8, le32(b.data() + 8) + 1);
    EXPECT_TRUE(find_string_tables(b).empty());
    b = piece(four, 0, 64);
    // "DEF" starts at 22, so the blob is cut to 25 bytes, just after the 'F'. Adding one zero
    // below makes the same table valid again, which shows that the NUL alone was lacking.
    b.resize(le32(b.data() + 12) + 3);  // "DEF" up to the end
    EXPECT_TRUE(find_string_tables(b).empty());
    b.push_back(0);
    EXPECT_EQ(find_string_tables(b).size(), 1u);
    EXPECT_TRUE(find_string_tables(Bytes(16, 0)).empty());
    EXPECT_TRUE(find_string_tables({}).empty());
}

TEST(StringTables, StringsRead) {
    const Bytes piece = language_test::menu_piece({"AB", "C", "", "DEF"}, 4, 64);
    EXPECT_EQ(read_table_strings(piece, {4, 4}), (std::vector<std::string>{"AB", "C", "", "DEF"}));
    // Two entries at 60 would need 68 bytes, and the blob has 64; the result is empty, not a
    // partial list.
    EXPECT_TRUE(read_table_strings(piece, {60, 2}).empty());  // a table past the blob
}

TEST(MenuStrings, TheOtherDiscsFirst79StringsWithTheFixedTexts) {
    Rewrite r(language_test::numbered_strings(82, "U"), language_test::numbered_strings(85, "O"), 1);
    LanguageEdition e = plain(french());
    // Three places for a fixed text: 3 replaces a string of the other disc, 80 replaces one that
    // would have stayed American, and 500 lies past the 82 strings and is ignored.
    e.menu_strings = {{3, "FIXED"}, {80, "LATER"}, {500, "NONE"}};
    ASSERT_TRUE(r.run(e)) << r.reason;
    EXPECT_EQ(r.a, language_test::numbered_strings(82, "U"));
    ASSERT_EQ(r.b.size(), 82u);
    EXPECT_EQ(r.b[0], "O0");
    EXPECT_EQ(r.b[3], "FIXED");
    EXPECT_EQ(r.b[78], "O78");
    EXPECT_EQ(r.b[79], "U79");  // from 79 on the USA strings stay
    EXPECT_EQ(r.b[80], "LATER");
    EXPECT_EQ(r.written(), r.b);
    EXPECT_EQ(r.out[r.slot(81) + 4], 0xFF);  // after "U81" and its NUL
    EXPECT_EQ(r.out.size(), r.usa.size());
}

TEST(MenuStrings, PiecesWithoutOneTableOf79) {
    const auto strings = language_test::numbered_strings(80);
    // Even numbers spoil the USA piece and odd ones the other; 0 and 1 add a table, 2 and 3 remove
    // the only one. Either way the table is no longer unique, and both pieces must have exactly
    // one.
    for (int which = 0; which < 4; ++which) {
        Rewrite r(strings, strings, 1);
        Bytes& piece = which % 2 ? r.other : r.usa;
        if (which < 2) {
            // A second table ahead of the first.
            const Bytes extra = language_test::menu_piece({"W", "X", "Y", "Z"}, 0, 40);
            std::copy(extra.begin(), extra.end(), piece.begin() + 1000);
            for (size_t k = 0; k < 4; ++k) put_le32(piece.data() + 1000 + 4 * k, le32(extra.data() + 4 * k) + 1000);
        } else {
            std::fill(piece.begin() + kFontsEnd, piece.end(), 0);  // none
        }
        EXPECT_FALSE(r.run(plain(french())));
        EXPECT_EQ(r.reason, "the menu's strings were not found") << which;
    }
    // One string short of the 79 that are taken from the other disc.
    Rewrite short_other(strings, language_test::numbered_strings(78), 1);
    EXPECT_FALSE(short_other.run(plain(french())));
    EXPECT_EQ(short_other.reason, "the menu's strings were not found");
}

TEST(MenuStrings, EqualTextsAreSharedOnlyWhenAllWouldNotFit) {
    auto strings = language_test::numbered_strings(80, "U");
    std::vector<std::string> other = strings;
    // Starts at 20 to leave the control names at 10 to 19 alone, which have a check of their own.
    for (size_t i = 20; i < 79; ++i) other[i] = "SAME TEXT";
    // The 1 is the closing 0xFF, and each string adds its length and a NUL. String 79 counts with
    // its USA text because the rewrite keeps that one.
    size_t need = 1;
    for (size_t i = 0; i < 80; ++i) need += (i < 79 ? other[i] : strings[i]).size() + 1;
    const size_t strings_at = kFontsEnd + 4 * 80;

    Rewrite roomy(strings, other, 1, strings_at + need);
    ASSERT_TRUE(roomy.run(plain(french()))) << roomy.reason;
    EXPECT_NE(roomy.slot(20), roomy.slot(21));  // written twice while room lasts
    EXPECT_EQ(roomy.written(), roomy.b);
    EXPECT_EQ(roomy.out.back(), 0xFF);  // the last string ends one byte before the end

    // One byte less than the unshared texts need. Sharing now sets in, and all 59 equal entries
    // must point at a single copy.
    Rewrite tight(strings, other, 1, strings_at + need - 1);
    ASSERT_TRUE(tight.run(plain(french()))) << tight.reason;
    for (size_t i = 21; i < 79; ++i) EXPECT_EQ(tight.slot(i), tight.slot(20)) << i;
    EXPECT_EQ(tight.written(), tight.b);
}

TEST(MenuStrings, EachNewTextNeedsItsLengthPlusTwo) {
    // All texts differ, so nothing is shared: the piece must hold every one with its NUL and
    // the closing 0xFF.
    const auto strings = language_test::numbered_strings(80, "U");
    // Ten strings of 2 characters, ten of 4 and sixty of 3 take 30 + 50 + 240 bytes with their
    // NULs, so need is 321. With the table's 320 bytes, a piece reaching 641 bytes past kFontsEnd
    // fits and one of 640 is refused.
    size_t need = 1;
    for (const auto& s : strings) need += s.size() + 1;
    const size_t strings_at = kFontsEnd + 4 * 80;
    Rewrite fits(strings, strings, 1, strings_at + need);
    EXPECT_TRUE(fits.run(plain(french()))) << fits.reason;
    Rewrite short_one(strings, strings, 1, strings_at + need - 1);
    EXPECT_FALSE(short_one.run(plain(french())));
    EXPECT_EQ(short_one.reason, "the menu's strings do not fit");
}

TEST(MenuStrings, Refusals) {
    const auto strings = language_test::numbered_strings(80);
    struct Case {
        const char* what;
        const LanguageEdition* edition;
        size_t number;     // of the other string replaced
        std::string text;  // by this one
        std::map<uint64_t, std::string> fixed;
        const char* reason;  // null: accepted
    };
    // In French the sign 'k' is drawn as "j", so its glyph replaces the one at that slot, and a
    // text that really uses 'j' would show the sign. German does the same with 0x8F, while "SS"
    // takes over no slot.
    const char* slot = "a menu string uses a sign whose glyph another sign is put in";
    // Strings 10 to 19 are the control names. The German signs at large slots 46 and 47, 168 bytes
    // each, cover the first 336 bytes of the small font. That reaches into 'f' but not 'g', so
    // names may use 'g' and not 'a' to 'f'. French puts nothing there.
    const char* name = "a control's name needs a letter of the small menu font that a sign is put on";
    const Case cases[] = {
        {"French 'j'", &french(), 3, "BONjOUR", {}, slot},
        {"French 'j' at 79", &french(), 79, "BONjOUR", {}, nullptr},  // not taken from the other disc
        {"fixed text with 'j'", &french(), 3, "S3", {{5, "jEU"}}, slot},
        {"German 0x8F", &german(), 30, "GR\x8F" "E", {}, slot},
        {"German 'SS'", &german(), 30, "STRASSE", {}, nullptr},
        {"German name with 'a'", &german(), 12, "pad", {}, name},
        {"German name with 'f'", &german(), 19, "f", {}, name},
        {"German fixed name with 'c'", &german(), 3, "S3", {{15, "cross"}}, name},
        {"German name with 'g'", &german(), 12, "g", {}, nullptr},
        {"German 'a' outside the names", &german(), 20, "abcdef", {}, nullptr},
        {"French name with 'a'-'f'", &french(), 12, "abcdef", {}, nullptr},
    };
    for (const Case& c : cases) {
        auto other = strings;
        if (c.number < other.size()) other[c.number] = c.text;
        Rewrite r(strings, other, c.edition->sign_count);
        LanguageEdition e = *c.edition;
        // The edition keeps its real signs, but its own fixed texts give way to the case's, so a
        // refusal can come only from the strings listed above.
        e.menu_strings = c.fixed;
        const bool ok = r.run(e);
        EXPECT_EQ(ok, c.reason == nullptr) << c.what << ": " << r.reason;
        if (c.reason) {
            EXPECT_EQ(r.reason, c.reason) << c.what;
        }
    }
}

TEST(MenuStrings, OnlyPaddingFollowsTheUsaStrings) {
    const auto strings = language_test::numbered_strings(80);
    Rewrite r(strings, strings, 1);
    const size_t end = r.usa.size();
    // The default piece leaves much room after its strings, so these bytes lie in the padding.
    // Further 0xFF bytes count as padding like the zeros; the 0x01 set next does not, and the
    // rewrite refuses to overwrite it.
    r.usa[end - 3] = 0xFF;
    EXPECT_TRUE(r.run(plain(french()))) << r.reason;
    r.usa[end - 2] = 0x01;
    EXPECT_FALSE(r.run(plain(french())));
    EXPECT_EQ(r.reason, "data follows the menu's strings");
}

TEST(MenuStrings, TheOtherFontsMustBeFound) {
    const auto strings = language_test::numbered_strings(80);
    Rewrite r(strings, strings, 1);
    // Clears the fonts but leaves the table at kFontsEnd, so the strings are still found and the
    // refusal comes from the fonts.
    std::fill(r.other.begin(), r.other.begin() + kFontsEnd, 0);
    EXPECT_FALSE(r.run(plain(french())));
    EXPECT_EQ(r.reason, "the other disc's menu fonts were not found");
}

TEST(MenuWidths, OnlyStrings0To78ButTheControlNames) {
    // A line takes 10 for each glyph and 2 more, so the two lengths used here lie on either side
    // of the limit: 25 letters pass and 26 do not.
    Bytes metrics = language_test::executable(5);  // every slot 10 wide: 25 glyphs make 252
    const std::string wide(26, 'A');                // 262
    auto strings = language_test::numbered_strings(81);
    std::string reason;
    EXPECT_TRUE(check_menu_widths(metrics, strings, french(), reason));

    strings[12] = wide;  // a control name: placed, not measured
    strings[79] = wide;
    strings[80] = wide;
    strings[30] = std::string(25, 'A');
    strings[31] = wide + "l";  // a foreign letter: never measured
    EXPECT_TRUE(check_menu_widths(metrics, strings, french(), reason)) << reason;

    // The same text that passed at 12, 79 and 80 is refused at 21, so the position decides and not
    // the text.
    strings[21] = wide;
    EXPECT_FALSE(check_menu_widths(metrics, strings, french(), reason));
    EXPECT_EQ(reason, "menu string 21, \"" + wide + "\", is wider than the raster the menu draws it in");

    // An unmeasurable string counts as too wide.
    strings = language_test::numbered_strings(81);
    strings[0] = "A<B";
    reason.clear();
    EXPECT_FALSE(check_menu_widths(metrics, strings, french(), reason));
    EXPECT_EQ(reason, "menu string 0, \"A<B\", is wider than the raster the menu draws it in");
    reason.clear();
    // A list shorter than 79 is checked to its own end and accepted.
    EXPECT_TRUE(check_menu_widths(metrics, language_test::numbered_strings(5), french(), reason));
}

}  // namespace
