// The tables taken from the other disc's executable into the patched USA copy, the control
// names' places and the briefing waits.
#include <gtest/gtest.h>

#include "game/language/disc/executable_tables.h"
#include "game/language/disc/le_bytes.h"
#include "menu_fixture.h"

using namespace vantorque;
using language_test::address_of;
using language_test::Bytes;

namespace {

// The editions are picked by position, so the expectations of the tests below depend on the order
// of language_editions(): 0, 1 and 2 must stay these three.
const LanguageEdition& french() { return language_editions().at(0); }
const LanguageEdition& german() { return language_editions().at(1); }
const LanguageEdition& japanese() { return language_editions().at(2); }

// Copies the bytes out, so a range taken before a change still holds the old ones. There is no
// bounds check here: at + length must lie within the executable.
Bytes range(const Bytes& exe, size_t at, size_t length) {
    return Bytes(exe.begin() + long(at), exe.begin() + long(at + length));
}

// Everything but [at, at + length) is unchanged.
void expect_only_changed(const Bytes& before, const Bytes& after, size_t at, size_t length) {
    // The sizes have to match first, since the length of the tail is worked out from `before` and
    // then used on `after`. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(range(before, 0, at), range(after, 0, at));
    EXPECT_EQ(range(before, at + length, before.size() - at - length), range(after, at + length, after.size() - at - length));
}

TEST(ExecutableTables, WithoutAStringPackOnlyTheMovieTable) {
    const Bytes usa = language_test::executable(1);
    const Bytes other = language_test::executable(2);
    Bytes patched = usa;
    ASSERT_TRUE(copy_executable_tables(patched, other, language_test::edition_at_usa_places(japanese())));
    EXPECT_EQ(range(patched, kMovieTableAt, 160), range(other, kMovieTableAt, 160));
    expect_only_changed(usa, patched, kMovieTableAt, 160);
}

TEST(ExecutableTables, WithAStringPackTheMenuTablesAndSignWidths) {
    const Bytes usa = language_test::executable(1);
    Bytes other = language_test::executable(2);
    // Each slot gets a width that names it, so a width found in the patched copy tells which slot
    // it came from: 110 can only be slot 10.
    for (int s = 0; s < 48; ++s) other[kLargeWidthsAt + s] = uint8_t(100 + s);
    // Zero stays zero at either movie rate (see FiftyHertzMovieValues), so the whole movie table
    // can be compared byte for byte with the other disc's.
    for (size_t i = 0; i < 20; ++i) put_le16(other.data() + kMovieValuesAt + 2 * i, 0);

    Bytes patched = usa;
    ASSERT_TRUE(copy_executable_tables(patched, other, language_test::edition_at_usa_places(german())));
    EXPECT_EQ(range(patched, kMenuFontTableAt, 64 + 68), range(other, kMenuFontTableAt, 64 + 68));
    EXPECT_EQ(range(patched, kMovieTableAt, 160), range(other, kMovieTableAt, 160));
    // 'k' drawn as "j" (slot 9), 'l' as 0x8F (slot 46), 'm' as 0x90 (slot 47), each with the
    // other width of its code's slot; 'n' as "SS" takes none.
    Bytes widths = range(usa, kLargeWidthsAt, 48);
    // A slot is the code less 0x61: 'j' is 9 and 'k' is 10. The width is read at the sign's own
    // slot, 100 + 10, and written at the slot of the sign it is drawn as.
    widths[9] = 100 + 10;
    widths[46] = 100 + 11;
    widths[47] = 100 + 12;
    EXPECT_EQ(range(patched, kLargeWidthsAt, 48), widths);
    // The outer bounds come first: nothing before the menu font table or after the movie table may
    // change. The next check covers the stretch between the sign widths and the movie table, which
    // these bounds leave open.
    expect_only_changed(usa, patched, kMenuFontTableAt, kMovieTableAt + 160 - kMenuFontTableAt);
    EXPECT_EQ(range(patched, kLargeWidthsAt + 48, kMovieTableAt - kLargeWidthsAt - 48),
              range(usa, kLargeWidthsAt + 48, kMovieTableAt - kLargeWidthsAt - 48));

    // Slot 46 already used in the USA table: the sign drawn as 0x8F has nowhere to go.
    patched = usa;
    // The call above has filled slot 46, hence the fresh copy. Any nonzero width marks a slot as
    // taken, so a 1 is enough to have the whole copy refused.
    patched[kLargeWidthsAt + 46] = 1;
    EXPECT_FALSE(copy_executable_tables(patched, other, language_test::edition_at_usa_places(german())));
}

TEST(ExecutableTables, SignsDrawnAsCapitalsBackquotesOrTwoBytesTakeNoWidth) {
    const Bytes usa = language_test::executable(1);
    const Bytes other = language_test::executable(2);
    // By the code less 0x61, 0x91 would be slot 48, one past the 48 there are, and "5" and "!"
    // fall below slot 0. The backquote, 0x60, also falls below it but is accepted without a width,
    // as are a capital and any two bytes.
    const struct {
        std::string drawn_as;
        bool copies;
    } cases[] = {{"A", true}, {"`", true}, {"SS", true}, {"ab", true}, {"5", false}, {"!", false}, {"\x91", false}};
    for (const auto& c : cases) {
        LanguageEdition e = language_test::edition_at_usa_places(french());
        // With the rate conversion off and a single sign in the list, the answer hangs on how that
        // sign is drawn.
        e.pal_timing = 0;
        e.signs = {{'k', c.drawn_as}};
        Bytes patched = usa;
        EXPECT_EQ(copy_executable_tables(patched, other, e), c.copies) << c.drawn_as;
        if (c.copies) {
            EXPECT_EQ(range(patched, kLargeWidthsAt, 48), range(usa, kLargeWidthsAt, 48)) << c.drawn_as;
        }
    }
}

TEST(ExecutableTables, FiftyHertzMovieValues) {
    Bytes other = language_test::executable(2);
    // The pairs fit (value - 12) / 2 cut toward zero: 30 gives 9, 13 gives 0, and 1 gives -5,
    // stored as 0xFFFB. Zero is the exception and stays 0 instead of becoming -6.
    const std::pair<uint16_t, uint16_t> cases[] = {{0, 0}, {30, 9}, {12, 0}, {13, 0}, {14, 1}, {10, 0xFFFF}, {1, 0xFFFB}};
    for (size_t i = 0; i < std::size(cases); ++i) put_le16(other.data() + kMovieValuesAt + 2 * i, cases[i].first);
    for (const LanguageEdition* e : {&french(), &japanese()}) {
        Bytes patched = language_test::executable(1);
        ASSERT_TRUE(copy_executable_tables(patched, other, language_test::edition_at_usa_places(*e)));
        for (size_t i = 0; i < std::size(cases); ++i) {
            // The edition's own pal_timing picks the column: converted values where it is set, the
            // other disc's values unchanged where it is not.
            const uint16_t expected = e->pal_timing ? cases[i].second : cases[i].first;
            EXPECT_EQ(le16(patched.data() + kMovieValuesAt + 2 * i), expected) << e->language << " " << cases[i].first;
        }
    }
}

TEST(ExecutableTables, TablesOutsideEitherFileAreRefused) {
    const Bytes other = language_test::executable(2);
    const LanguageEdition base = language_test::edition_at_usa_places(german());
    // Below the file: wraps to a huge offset, and offset + length back under the size. Past
    // the end: 40 bytes before it, less than any table; the sign widths 10 before it, so
    // that 'k' (the eleventh slot) reads the byte just past it.
    const uint32_t below = 0x8000F7F0;
    // The address one past the last byte. File offset 0 stands for 0x8000F800, the 2048 header
    // bytes lying below 0x80010000, so `below` is offset -16; adding the movie table's 160 bytes
    // wraps round to 144, which a test of the end alone would accept.
    const uint32_t end = address_of(uint32_t(other.size()));
    for (bool past : {false, true}) {
        for (int field = 0; field < 4; ++field) {
            LanguageEdition e = base;
            // The pointers go into this round's copy of the edition. One address is spoiled at a
            // time and the other three stay good, so a refusal can be put down to that table.
            uint32_t* fields[] = {&e.movie_table_address, &e.menu_font_address, &e.font_widths_address,
                                  &e.sign_widths_address};
            *fields[field] = !past ? below : field == 3 ? end - 10 : end - 40;
            Bytes patched = language_test::executable(1);
            EXPECT_FALSE(copy_executable_tables(patched, other, e)) << past << " " << field;
        }
    }
    // The copy to be patched must have its full length too: one byte less than 293052 is refused
    // even with every table address good.
    Bytes short_copy = language_test::executable(1);
    short_copy.pop_back();  // 293051 bytes
    EXPECT_FALSE(copy_executable_tables(short_copy, other, base));
}

TEST(BriefingWaits, TicksOfTheOtherEditionsRate) {
    // A wait may be 0 to 1200: -1 and 1201 are refused at both rates. Zero stays zero, while 1
    // already becomes 2 ticks at either rate.
    const struct {
        int16_t wait;
        bool pal;
        int16_t ticks;  // -1: refused
    } cases[] = {
        {1200, true, 1447}, {1200, false, 1204}, {1, true, 2}, {1, false, 2}, {0, true, 0},
        {0, false, 0},      {-1, true, -1},      {1201, true, -1}, {1201, false, -1}, {600, false, 602},
    };
    for (const auto& c : cases) {
        Bytes other = language_test::executable(2);
        // The 16 waits are 16-bit values in the 32 bytes just before the movie table. All but
        // entry 7 are zero, which is valid, so a refusal can only come from the case's own value.
        for (size_t i = 0; i < 16; ++i) put_le16(other.data() + kMovieTableAt - 32 + 2 * i, uint16_t(i == 7 ? c.wait : 0));
        LanguageEdition e = language_test::edition_at_usa_places(french());
        e.pal_timing = c.pal;
        std::array<int16_t, 16> waits{};
        // 99 is no expected result, so the zero checked in waits[0] shows that the entry was
        // really written.
        waits.fill(99);
        const bool ok = read_briefing_waits(other, e, waits);
        EXPECT_EQ(ok, c.ticks >= 0) << c.wait;
        if (ok) {
            EXPECT_EQ(waits[7], c.ticks) << c.wait << " " << c.pal;
            EXPECT_EQ(waits[0], 0);
        }
    }
}

TEST(BriefingWaits, ATableOutsideTheFileIsRefused) {
    const Bytes other = language_test::executable(2);
    LanguageEdition e = language_test::edition_at_usa_places(french());
    std::array<int16_t, 16> waits{};
    // The waits start 32 bytes below the address given. The first address puts their start 16
    // bytes before the file, the second 48 bytes before it, and the third has their last byte just
    // past the end.
    for (uint32_t address : {0x8000F7F0u + 32, 0x8000F7F0u, address_of(uint32_t(other.size()) + 1)}) {
        e.movie_table_address = address;
        EXPECT_FALSE(read_briefing_waits(other, e, waits)) << std::hex << address;
    }
    Bytes zeros = other;
    // Zeros are valid waits, so the place of the table alone decides. The movie table address is
    // then the end of the file itself, which is accepted because this read needs just the 32 bytes
    // below it.
    std::fill(zeros.end() - 32, zeros.end(), 0);
    e.movie_table_address = address_of(uint32_t(zeros.size()));
    EXPECT_TRUE(read_briefing_waits(zeros, e, waits));  // the last 32 bytes of the file
}

// Two copies of one USA executable and two lists of 20 names. Only the patched copy gets the wider
// small font, so a name is measured at 6 pixels a letter in the USA font and 10 in the other.
struct Labels {
    Bytes unpatched = language_test::executable(1);
    Bytes patched = language_test::executable(1);
    std::vector<std::string> usa = language_test::numbered_strings(20);
    std::vector<std::string> other = language_test::numbered_strings(20);
    Labels() {
        for (uint32_t g = 0; g < 68; ++g) patched[kSmallWidthsAt + g] = 10;  // the other font: 10 wide
    }
    // A label's record is 8 bytes and starts with its x. Positions are set in the unpatched copy
    // and read back from the patched one, so a result seen here was carried across by
    // place_control_names.
    int32_t x(size_t i) const { return int32_t(le32(patched.data() + kLabelRecordsAt + 8 * i)); }
    void set_x(size_t i, int32_t x) { put_le32(unpatched.data() + kLabelRecordsAt + 8 * i, uint32_t(x)); }
};

TEST(ControlNames, EachLabelKeepsItsEdge) {
    // The x of the label decides its half, 159 being left and 160 right. In the first case the USA
    // name ends at 40 + 10 * 6 = 100 and the new one is 90 wide, so it starts at 10; 12 letters
    // would start at -20 and are held at 0. In the right half, 200 + 150 passes 320, so the label
    // moves to 170.
    const struct {
        int32_t x;
        size_t usa_letters, other_letters;  // 6 and 10 pixels each
        int32_t moved;
    } cases[] = {
        {40, 10, 9, 10},    // left half: the right edge 100 stays
        {40, 10, 12, 0},    // not past the screen's left edge
        {159, 1, 1, 155},
        {200, 1, 15, 170},  // right half: pulled in to end at 320
        {200, 1, 10, 200},  // the left edge stays
        {160, 1, 16, 160},
    };
    for (const auto& c : cases) {
        Labels l;
        l.set_x(13, c.x);
        l.usa[13] = std::string(c.usa_letters, 'A');
        l.other[13] = std::string(c.other_letters, 'B');
        ASSERT_TRUE(place_control_names(l.patched, l.unpatched, l.usa, l.other));
        EXPECT_EQ(l.x(13), c.moved) << c.x << " " << c.other_letters;
    }
}

TEST(ControlNames, NamesThatCannotBePlaced) {
    // Spaces count 4 pixels in the other font: 24 letters and 5 spaces make 240 + 20 = 260. The
    // widest name accepted here is 250 and the narrowest refused is 258.
    const struct {
        const char* what;
        std::string name;
        bool placed;
        bool usa_too;  // the USA font's letters are 6 wide: a width case holds for the other only
    } cases[] = {
        {"letters, digits, a space", "Az 09", true, true},
        {"a dash", "X-Y", false, true},
        {"a lowercase sign", "\x8F", false, true},
        {"25 letters: 250", std::string(25, 'A'), true, false},
        {"24 letters and 5 spaces: 260", std::string(24, 'A') + "     ", false, false},
    };
    for (const auto& c : cases) {
        Labels l;
        l.other[19] = c.name;
        EXPECT_EQ(place_control_names(l.patched, l.unpatched, l.usa, l.other), c.placed) << c.what;
        // At 6 pixels a letter the width cases measure far less, 25 letters being 150, so their
        // answers would not hold for a USA name.
        if (!c.usa_too) continue;
        Labels u;
        u.usa[10] = c.name;
        EXPECT_EQ(place_control_names(u.patched, u.unpatched, u.usa, u.other), c.placed) << c.what;
    }
    // A USA name is held to a width as well: 43 * 6 = 258 is refused although the other edition's
    // name for that label fits.
    Labels wide;
    wide.usa[10] = std::string(43, 'A');  // 258 in the USA font
    EXPECT_FALSE(place_control_names(wide.patched, wide.unpatched, wide.usa, wide.other));
    Labels few;
    // One name fewer than there are labels refuses the whole list instead of placing the 19 that
    // are there.
    few.other.pop_back();
    EXPECT_FALSE(place_control_names(few.patched, few.unpatched, few.usa, few.other));
    Labels cut;
    // The unpatched copy is read as well, so it is refused when it ends before its large sign
    // widths.
    cut.unpatched.resize(kLargeWidthsAt - 1);
    EXPECT_FALSE(place_control_names(cut.patched, cut.unpatched, cut.usa, cut.other));
}

}  // namespace
