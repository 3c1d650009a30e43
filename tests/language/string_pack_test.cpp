// The string pack built from two executables: which strings it carries, the refusals in the
// order they are checked, and its bytes.
#include <gtest/gtest.h>

#include "code_fixture.h"
#include "game/language/disc/call_sites.h"
#include "game/language/disc/executable_bytes.h"
#include "game/language/disc/string_pack.h"
#include "game/language/disc/text_format.h"
#include "game/language/disc/usa_layout.h"
#include "menu_fixture.h"

using namespace vantorque;
using namespace language_test;

namespace {

// Builds string packs from two synthetic executables and checks which replacements they carry, the
// exact refusal texts and the final bytes. A Pair writes each USA text and its replacement into
// zero-filled images and lists their addresses in an edition; build then hands all three to
// build_string_pack, and pack_texts reads the replacements back out. Calls to the drawing routines
// are copied in front of the strings where a test needs them. The last tests cover the string
// reader and the format parser.
constexpr uint32_t kDrawCall = 0x80020000, kPauseCall = 0x80020100;
constexpr size_t kExeBytes = 0x50000;
// File offsets of the first string in each executable and the distance between strings. A text of
// 64 bytes or more runs into the next place, so the long texts below are used alone.
constexpr uint32_t kUsaStrings = 0x10000, kOtherStrings = 0x30000, kStep = 0x40;

// String 0 is at offset 0x10000, address 0x8001F800, and string 1 is 0x40 further on at
// 0x8001F840.
constexpr uint32_t usa_at(uint32_t k) { return address_of(kUsaStrings + kStep * k); }
constexpr uint32_t other_at(uint32_t k) { return address_of(kOtherStrings + kStep * k); }

// Writes no terminator and relies on the zeros already there. A shorter text put over a longer one
// would keep the old ending.
void put(Bytes& exe, uint32_t address, const std::string& text) {
    std::copy(text.begin(), text.end(), exe.begin() + executable_offset(address));
}

// Two executables holding string k at usa_at(k) and other_at(k), with the edition's pairs.
struct Pair {
    Bytes usa = Bytes(kExeBytes, 0), other = Bytes(kExeBytes, 0);
    LanguageEdition edition;
    Pair() {
        edition.draw_call_pc = kDrawCall;
        edition.pause_call_pc = kPauseCall;
    }
    // Also lists the two addresses as a pair of the edition, and returns the object so that calls
    // can be chained.
    Pair& text(uint32_t k, const std::string& us, const std::string& replacement) {
        put(usa, usa_at(k), us);
        put(other, other_at(k), replacement);
        edition.string_pairs.push_back({usa_at(k), other_at(k)});
        return *this;
    }
    // Without metrics the texts are not measured, so the tests that leave them out can use any
    // width.
    bool build(std::vector<uint8_t>& pack, std::string& reason, std::span<const uint8_t> metrics = {}) const {
        return build_string_pack(usa, other, edition, pack, reason, metrics);
    }
};

// The replacement texts the pack carries, in its order.
std::vector<std::string> pack_texts(const std::vector<uint8_t>& pack) {
    std::vector<std::string> texts;
    // An empty pack has no header to read a count from; it yields no texts.
    if (pack.size() < 8) return texts;
    size_t at = 8;
    for (uint32_t n = le32(pack.data() + 4); n > 0; --n) {
        // An entry is two 4-byte words, a 16-bit length and the text. The length is therefore at 8
        // and the text at 10, and the next entry follows without padding.
        const uint16_t length = le16(pack.data() + at + 8);
        texts.emplace_back(pack.begin() + long(at + 10), pack.begin() + long(at + 10 + length));
        at += 10 + length;
    }
    return texts;
}

constexpr char kFormat[] = "a format of the two executables does not take the same parts";
constexpr char kNotTaken[] = "a string is not one the language module takes";
constexpr char kTooMany[] = "the executables differ in more strings or places than a pack holds";
constexpr char kNothing[] = "the other disc has signs or places of its own and no string for a pack to carry them";

TEST(StringPack, Cases) {
    struct Case {
        const char* name;
        Pair pair;
        std::string reason;  // empty: accepted
        std::vector<std::string> texts;
    };
    const FontSign sign{'k', "SS"};
    // Takes the pair by value, so the changed edition belongs to this case alone.
    auto with_sign = [&](Pair p) {
        p.edition.sign_count = 1;
        p.edition.signs = {sign};
        return p;
    };
    // Lists string k by its USA address as one whose replacement takes the second argument in
    // place of the first.
    auto second_argument = [](Pair p, uint32_t k) {
        p.edition.second_argument_strings.push_back(usa_at(k));
        return p;
    };
    // Conversions in a replacement become argument numbers: "%s GAGNE" is carried as "\x01 GAGNE".
    // The limit of 96 bytes counts the expanded text: 95 letters and a 'k' drawn as "SS" make 97
    // and are refused, 94 and a 'k' make 96 and pass, though the pack carries the 'k' itself.
    const Case cases[] = {
        {"equal strings", Pair().text(0, "START", "START"), "", {}},
        {"equal strings and a sign", with_sign(Pair().text(0, "START", "START")), kNothing, {}},
        {"one string and a sign", with_sign(Pair().text(0, "START", "DEPkRT")), "", {"DEPkRT"}},
        {"%s takes argument 1", Pair().text(0, "%s WINS", "%s GAGNE"), "", {"\x01 GAGNE"}},
        {"%%d", Pair().text(0, "%d LAPS", "%%d TOURS"), "", {"%\x01 TOURS"}},
        {"letters differ", Pair().text(0, "%d LAPS", "%s TOURS"), kFormat, {}},
        {"more conversions", Pair().text(0, "%d LAPS", "%d %d"), kFormat, {}},
        {"two %s", Pair().text(0, "%s AND %s", "NONE"), kFormat, {}},
        {"second argument", second_argument(Pair().text(0, "%s IN %d", "%d %d"), 0), "", {"\x02 \x02"}},
        {"second argument of one conversion", second_argument(Pair().text(0, "%d LAPS", "%d TOURS"), 0), kFormat, {}},
        {"second argument of another letter", second_argument(Pair().text(0, "%d IN %s", "%d"), 0), kFormat, {}},
        {"%d against no conversion", Pair().text(0, "LAPS", "%d TOURS"), "", {"%d TOURS"}},
        // Rewritten, a text with conversions never equals its USA text.
        {"adjacent conversions", Pair().text(0, "%d%s", "%d%s"), kNotTaken, {}},
        {"97 bytes", Pair().text(0, "A", std::string(97, 'B')), kNotTaken, {}},
        {"96 bytes expanded", with_sign(Pair().text(0, "A", std::string(95, 'B') + "k")), kNotTaken, {}},
        {"96 bytes", with_sign(Pair().text(0, "A", std::string(94, 'B') + "k")), "", {std::string(94, 'B') + "k"}},
        {"one text, two replacements", Pair().text(0, "GO", "ALLEZ").text(1, "GO", "VAS"),
         "one US string is given two different strings", {}},
        {"one text at two addresses", Pair().text(0, "GO", "ALLEZ").text(1, "GO", "ALLEZ"), "", {"ALLEZ", "ALLEZ"}},
        {"an empty replacement", Pair().text(0, "GO", ""), "a string of one of the executables is not where it is expected",
         {}},
    };
    for (const Case& c : cases) {
        // Starts with three known bytes, so the test can see whether a refusal touched the pack.
        std::vector<uint8_t> pack{1, 2, 3};
        std::string reason;
        EXPECT_EQ(c.pair.build(pack, reason), c.reason.empty()) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        if (c.reason.empty()) {
            EXPECT_EQ(pack_texts(pack), c.texts) << c.name;
        } else {
            // Only the last refusal has emptied the pack; the others leave it as it was.
            const std::vector<uint8_t> kept = c.reason == kNothing ? std::vector<uint8_t>() : std::vector<uint8_t>{1, 2, 3};
            EXPECT_EQ(pack, kept) << c.name;
        }
    }
}

TEST(StringPack, ATableCellWinsOverAPairWhenBothTextsExist) {
    Pair pair;
    pair.text(0, "GO", "PAIR");
    put(pair.other, other_at(1), "CELL");
    // Two cells kStep apart on both sides. Cell 0 has the same USA address as the pair but takes
    // its replacement from other_at(1), so "GO" is offered both "PAIR" and "CELL", and a single
    // entry must remain.
    pair.edition.string_tables.push_back({usa_at(0), kStep, 2, other_at(1), kStep});  // cell 1: no USA text
    std::vector<uint8_t> pack;
    std::string reason;
    ASSERT_TRUE(pair.build(pack, reason)) << reason;
    EXPECT_EQ(pack_texts(pack), std::vector<std::string>{"CELL"});

    // Clears the four letters of "CELL". With no text in the cell, the pair's replacement must
    // come back.
    std::fill_n(pair.other.begin() + executable_offset(other_at(1)), 4, 0);  // an empty cell adds nothing
    ASSERT_TRUE(pair.build(pack, reason)) << reason;
    EXPECT_EQ(pack_texts(pack), std::vector<std::string>{"PAIR"});
}

TEST(StringPack, EntriesAPackHolds) {
    // The last count accepted and the first refused.
    for (uint32_t n : {512u, 513u}) {
        Pair pair;
        // Each USA text is different, so no entry can be refused for giving one text two
        // replacements.
        for (uint32_t k = 0; k < n; ++k) pair.text(k, "S" + std::to_string(k), "T" + std::to_string(k));
        std::vector<uint8_t> pack;
        std::string reason;
        EXPECT_EQ(pair.build(pack, reason), n == 512) << n;
        EXPECT_EQ(reason, n == 512 ? "" : kTooMany);
        // After the refusal no texts may be read from the pack.
        EXPECT_EQ(pack_texts(pack).size(), n == 512 ? 512u : 0u);
    }
}

TEST(StringPack, CallSitesAPairingHolds) {
    Pair pair;
    // One call more than the limit, and no strings at all, so the refusal can come from the calls
    // alone.
    const Bytes calls = exe_of(code_of({Function(kMostCallSites + 1, Unit{1, addiu(5, 0, 1)})}, 0x8001A46C));
    std::copy(calls.begin(), calls.end(), pair.usa.begin());
    std::vector<uint8_t> pack;
    std::string reason;
    EXPECT_FALSE(pair.build(pack, reason));
    EXPECT_EQ(reason, kTooMany);
}

TEST(StringPack, WidthOfTheRaster) {
    Bytes metrics = executable(1);
    // Slot 11 is 'B', made one pixel wider than the 'A' so that the two texts differ by a single
    // pixel.
    metrics[kLargeWidthsAt + 11] = 11;  // 'B'
    // A blank moves the pen 6, an 'A' 10, and the last letter is 12 wide: four blanks and 23 'A's
    // make 24 + 220 + 12 = 256 and fit. With 'B' in front of 22 'A's it is 11 + 24 + 210 + 12 =
    // 257.
    const std::string wide = "B    " + std::string(22, 'A');  // 257 pixels
    for (const auto& [text, reason] :
         {std::pair<std::string, std::string>{"    " + std::string(23, 'A'), ""},
          {wide, "the string \"" + wide + "\" is wider than the raster the menu draws it in"}}) {
        std::vector<uint8_t> pack;
        std::string why;
        EXPECT_EQ(Pair().text(0, "GO", text).build(pack, why, metrics), reason.empty());
        EXPECT_EQ(why, reason);
    }
    std::vector<uint8_t> pack;
    std::string why;
    EXPECT_TRUE(Pair().text(0, "GO", wide).build(pack, why)) << "no metrics, no measure";
}

TEST(StringPack, BytesOfAThreeEntryPack) {
    Pair pair;
    pair.text(0, "START", "DEPART").text(1, "%d POINTS", "%d PTS").text(2, "END", "FIkN");
    pair.edition.sign_count = 1;
    pair.edition.signs = {{'k', "SS"}};
    // The USA code calls the routine at 0x8001A46C with 40 in register 5, the other code calls its
    // own routine with 56. The difference must appear in the pack as one call site.
    const Bytes usa_code = exe_of(code_of({{{1, addiu(5, 0, 40)}}}, 0x8001A46C));
    const Bytes other_code = exe_of(code_of({{{1, addiu(5, 0, 56)}}}, kDrawCall));
    std::copy(usa_code.begin(), usa_code.end(), pair.usa.begin());
    std::copy(other_code.begin(), other_code.end(), pair.other.begin());
    std::vector<uint8_t> pack;
    std::string reason;
    ASSERT_TRUE(pair.build(pack, reason)) << reason;
    // The lengths are given because the bytes contain zeros, and the literals are split so that a
    // hex escape does not swallow the letters after it. After the header and three entries come
    // one call site at 0x80010048 with the values 40 and 56, and one sign. "FIkN" keeps its sign
    // code, as the sign travels with the pack.
    const std::string expected = std::string("VLP4\x03\0\0\0", 8) +
                                 std::string("\x00\xF8\x01\x80" "\x3F\xA6\x94\x0D" "\x06\x00" "DEPART", 16) +
                                 std::string("\x40\xF8\x01\x80" "\x4B\xCB\x5C\x76" "\x05\x00" "\x01" " PTS", 15) +
                                 std::string("\x80\xF8\x01\x80" "\x0A\x92\x43\xAF" "\x04\x00" "FIkN", 14) +
                                 std::string("\x01\0\0\0" "\x48\x00\x01\x80" "\x28\x00\x38\x00", 12) +
                                 std::string("\x01\0\0\0" "k\x02SS", 8);
    EXPECT_EQ(std::string(pack.begin(), pack.end()), expected);
}

TEST(StringPack, ExecutableStrings) {
    // Code starts at offset 0x800, so these 0x900 bytes cover addresses 0x80010000 to 0x800100FF.
    // The last byte is set below without a zero after it.
    Bytes exe(0x900, 0);
    put(exe, 0x80010000, "AB");
    exe.back() = 'Z';
    EXPECT_EQ(read_exe_string(exe, 0x80010000), "AB");
    EXPECT_EQ(read_exe_string(exe, 0x800100FF), "Z");  // the file's end ends it
    EXPECT_EQ(read_exe_string(exe, 0x80010100), "");
    EXPECT_EQ(read_exe_string(exe, 0x8000FFFF), "");  // below the code, though inside the file
    EXPECT_EQ(read_exe_string(exe, 0x00010000), "");
    // "%x" is passed over, "%%d" still counts its "%d", and a lone '%' at the end gives nothing.
    EXPECT_EQ(conversion_letters("%d %s %c %x %%d %"), "dscd");
}

// The pieces are the texts around the conversions, always one more than the letters, with empty
// ones at the edges. Up to nine conversions pass and ten do not; a second "%s", two conversions
// side by side and a digit right after "%d" are refused, while a digit after "%c" is accepted.
TEST(TextFormat, ParseFormat) {
    struct Case {
        const char* text;
        bool takes;
        std::vector<std::string> pieces;
        std::string letters;
    };
    const Case cases[] = {
        {"PLAIN", true, {"PLAIN"}, ""},
        {"%d LAPS", true, {"", " LAPS"}, "d"},
        {"%s: %d-%c", true, {"", ": ", "-", ""}, "sdc"},
        {"%d%%", false, {}, ""},
        {"100%", false, {}, ""},
        {"%x", false, {}, ""},
        {"%s %s", false, {}, ""},
        {"%d%c", false, {}, ""},  // nothing between them
        {"%d5", false, {}, ""},
        {"%c5", true, {"", "5"}, "c"},
        {"%c %c %c %c %c %c %c %c %c", true, {"", " ", " ", " ", " ", " ", " ", " ", " ", ""}, "ccccccccc"},
        {"%c %c %c %c %c %c %c %c %c %c", false, {}, ""},
    };
    for (const Case& c : cases) {
        language::TextFormat format;
        ASSERT_EQ(language::parse_format(c.text, format), c.takes) << c.text;
        // What a refused text leaves in the format is not checked.
        if (!c.takes) continue;
        EXPECT_EQ(format.pieces, c.pieces) << c.text;
        EXPECT_EQ(format.letters, c.letters) << c.text;
    }
}

// The USA text must be one parse_format accepts, and the replacement may name only arguments that
// text has: "\x02" fails for "%d LAPS". Both texts need 1 to 96 bytes, and a zero byte inside the
// replacement is refused.
TEST(TextFormat, ModuleTakes) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"GO", "ALLEZ", true},
        {"GO", "ALL\x01", false},             // an argument of a text without conversions
        {"%d LAPS", "\x01 TOURS", true},
        {"%d LAPS", "\x02 TOURS", false},
        {"%s %s", "\x01", false},
        {"%d%c", "\x01", false},
        {"%d0", "\x01", false},
        {"", "A", false},
        {"A", "", false},
        {"A", std::string("B\0C", 3), false},
        {std::string(96, 'A'), std::string(96, 'B'), true},
        {std::string(97, 'A'), "B", false},
    };
    for (const auto& [us, x, takes] : cases) {
        language::TextFormat format;
        EXPECT_EQ(language::module_takes(us, x, format), takes) << us << " / " << x;
    }
}

}  // namespace
