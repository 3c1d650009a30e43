// The comparison of whole disc pairs: each refusal from a pair broken for it, and the merged
// disc of accepted pairs read back as the game reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "disc_pair.h"
#include "game/language/disc/iso_root.h"
#include "game/language/disc/le_bytes.h"
#include "game/language/disc/merge_discs.h"
#include "game/language/disc/usa_layout.h"

using namespace vantorque;
using namespace language_test;

namespace {

// Builds pairs of discs in memory, changes one or both sides, runs the merge and checks either the
// exact refusal text or the merged disc. Changes go into the two sides first, because the helper
// builds the images from them just before it merges. For accepted pairs a MergedImage wraps the
// result, its root directory tells where the files lie, and the pieces of WAD.IN are found through
// the index at its start. The last test needs no disc: it picks an edition from the names in a
// bare directory.
constexpr uint32_t kSector = 2048;

struct Result {
    bool merged;
    std::string reason;
};

// Builds the images before merging, so whatever a test changes in the pair's sides must be changed
// before this call. A caller that has to touch the built images calls merge_discs itself.
Result merge(DiscPair& pair, MergedDisc& disc) {
    pair.build();
    std::string reason;
    const bool merged = merge_discs(disc, *pair.usa_disc, *pair.other_disc, reason);
    return {merged, reason};
}

// A failed read is reported with its first sector but does not stop the test; the comparison that
// follows then fails on the bytes as well.
Bytes bytes_at(DiscImage& image, uint32_t first, uint64_t length) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(read_disc_bytes(image, first, length, out)) << first;
    return out;
}

// Rounds up to whole sectors with zeros, since pieces are read back in sectors: 2049 bytes become
// 4096, while 2048 bytes and an empty piece keep their size.
Bytes padded(Bytes b) {
    b.resize((b.size() + kSector - 1) / kSector * kSector, 0);
    return b;
}

TEST(MergeDiscs, Refusals) {
    struct Case {
        const char* name;
        size_t edition;
        std::function<void(DiscPair&)> damage;
        std::string reason;
    };
    // Renames the file in both lists of the side, whichever one holds it. A name that is in
    // neither leaves the pair intact, and the case then fails because the merge is accepted.
    auto rename = [](DiscSide& side, const std::string& from, const std::string& to) {
        for (auto* list : {&side.before, &side.after})
            for (auto& file : *list)
                if (file.first == from) file.first = to;
    };
    const Case cases[] = {
        {"no USA executable", 0, [&](DiscPair& p) { rename(p.usa, "SLUS_099.21", "SLUS_099.22"); },
         "one of the discs has no Vantorque files"},
        {"unknown edition", 0, [&](DiscPair& p) { rename(p.other, "SLES_087.13", "SLES_087.19"); },
         "the other disc is not a version this build knows"},
        {"a special entry in a piece on one side only", 0, [](DiscPair& p) { p.other.piece(386)->entries = {387}; },
         "WAD.IN is cut differently on the other disc"},
        {"a language entry beside another", 0,
         [](DiscPair& p) {
             // Both sides are cut alike here, so the refusal comes from entry 200 sharing a piece
             // with 316 and 317 and not from a difference between the discs.
             p.usa.piece(316)->entries = {200, 316, 317};
             p.other.piece(316)->entries = {200, 316, 317};
         },
         "WAD.IN is cut differently on the other disc"},
        {"a twin with one entry more", 0, [](DiscPair& p) { p.other.piece(316)->entries = {316, 317, 318}; },
         "WAD.IN is cut differently on the other disc"},
        {"no movie table", 0, [](DiscPair& p) { p.other_exe().resize(0x48000); },
         "the executables do not have the tables this build expects"},
        {"a 9 MiB executable", 0, [](DiscPair& p) { p.other_exe().resize(9 << 20, 0); },
         "the executables do not have the tables this build expects"},
        {"a string pack refusal", 0,
         [](DiscPair& p) {
             // An address becomes a file offset by taking off 0x80010000 and adding the 0x800
             // bytes of header, so 0x80010000 is offset 0x800. A zero in the first byte leaves an
             // empty string there.
             const uint32_t us = p.edition.string_pairs[0].us;
             p.usa_exe()[us - 0x80010000u + 0x800u] = 0;
         },
         "a string of one of the executables is not where it is expected"},
        {"4097 call sites", 0,
         [](DiscPair& p) {
             // Counts from 0 to 4096 inclusive, which is 4097 calls, one more than is accepted.
             // They stand 8 bytes apart, so the word after each call keeps its old content.
             for (uint32_t k = 0; k <= 4096; ++k) {
                 Bytes& exe = p.usa_exe();
                 // The MIPS jump-and-link instruction holds the target's word number in its low 26
                 // bits: 0x8001A46C gives 0x691B, and the word written is 0x0C00691B.
                 put_le32(exe.data() + 0x2000 + 8 * k, 0x0C000000 | ((0x8001A46C >> 2) & 0x03FFFFFF));
             }
         },
         "the executables differ in more strings or places than a pack holds"},
        {"a briefing wait above 1200", 0,
         [](DiscPair& p) {
             Bytes& exe = p.other_exe();
             // The 16-bit value that ends where the movie table begins is read as a briefing wait;
             // 1201 is the first value past the limit.
             put_le16(exe.data() + (p.edition.movie_table_address - 0x80010000u + 0x800u) - 2, 1201);
         },
         "the other executable has no table of briefing waits this build can read"},
        {"a hint of 30720 bytes", 0, [](DiscPair& p) { p.other.piece(386)->bytes.resize(30720); },
         "a hint is not the size the game loads"},
        {"a hint of 20480 bytes for double hints", 2, [](DiscPair& p) { p.other.piece(386)->bytes.resize(20480); },
         "a hint is not the size the game loads"},
        {"a control name that cannot be measured", 0,
         [](DiscPair& p) {
             Bytes& piece = p.other.piece(306)->bytes;
             // The word 48 bytes after kFontsEnd is an offset from the start of the piece to the
             // name, so the next line changes the name's second character in place.
             const uint32_t name = le32(piece.data() + kFontsEnd + 4 * 12);
             piece[name + 1] = '-';
         },
         "a control's name cannot be placed beside the picture of the pad"},
        {"a variable part of 2049 bytes", 0, [](DiscPair& p) { put_le32(p.other.piece(163)->bytes.data() + 4, 2049); },
         "a level of the other disc is not laid out as expected"},
        // 473088 + q wraps in 32 bits, and the tail would seem to be the whole piece.
        {"a variable part of 2^32 - 2048 bytes", 0,
         [](DiscPair& p) { put_le32(p.other.piece(163)->bytes.data() + 4, 0xFFFFF800u); },
         "a level of the other disc is not laid out as expected"},
        {"a shorter level", 0, [](DiscPair& p) { p.other.piece(163)->bytes = level_piece(1, kLevelVariable, 0); },
         "a level of the other disc is not laid out as expected"},
        {"other picture counts", 0, [](DiscPair& p) { put_le32(p.other.piece(163)->bytes.data() + 296, 5); },
         "a level of the other disc places its pictures differently"},
        // 8 * c1 is 2^32: in 32 bits the pictures would seem to end at 208.
        {"c1 = 0x20000000", 0,
         [](DiscPair& p) {
             // Both levels get the same count, so a plain comparison of the two cannot refuse
             // them; the end of the pictures has to be worked out without wrapping.
             put_le32(p.usa.piece(163)->bytes.data() + 280, 0x20000000);
             put_le32(p.other.piece(163)->bytes.data() + 280, 0x20000000);
         },
         "a level of the other disc places its pictures differently"},
        {"pictures past the variable part", 0,
         [](DiscPair& p) {
             // Set on both sides for the same reason: the counts agree, and what is wrong is where
             // the pictures end.
             for (DiscSide* side : {&p.usa, &p.other}) put_le32(side->piece(163)->bytes.data() + 292, 1000);
         },
         "a level of the other disc places its pictures differently"},
        {"no movie of that name", 0, [&](DiscPair& p) { rename(p.other, "MOVIE.STR", "FILM.STR"); },
         "the other disc lacks a movie"},
    };
    for (const Case& c : cases) {
        // A new pair and a new disc for each case, so that one case's damage cannot cause the
        // refusal expected of the next.
        DiscPair pair(c.edition);
        c.damage(pair);
        MergedDisc disc;
        const Result r = merge(pair, disc);
        EXPECT_FALSE(r.merged) << c.name;
        // The whole text is compared, which also shows that no earlier check refused the pair for
        // another reason.
        EXPECT_EQ(r.reason, c.reason) << c.name;
    }
}

// Calls merge_discs directly, as the unreadable sector is set on a disc that is already built. The
// sector's number is known only after the build has placed the files.
TEST(MergeDiscs, AnUnreadableSectorOrDiscWithoutWad) {
    DiscPair pair;
    pair.build();
    // The fourth sector of the boot executable: the directory can still be read and the edition
    // found, and the failure comes while the file's own bytes are read.
    pair.other_disc->unreadable.insert(pair.other.first.at("SLES_087.13") + 3);
    MergedDisc disc;
    std::string reason;
    EXPECT_FALSE(merge_discs(disc, *pair.usa_disc, *pair.other_disc, reason));
    EXPECT_EQ(reason, "a disc could not be read");

    // This disc has a boot file of a known edition but no WAD.IN, so the boot file alone must not
    // be enough.
    MemoryDisc no_wad(IsoBuilder(40).file("SLES_087.13;1", 20, "X").iso());
    reason.clear();
    EXPECT_FALSE(merge_discs(disc, *pair.usa_disc, no_wad, reason));
    EXPECT_EQ(reason, "one of the discs has no Vantorque files");
}

// Merges a French pair once per test and opens the result as an image with its root directory. The
// pair is declared first and so destroyed last, because the merged disc reads its sectors through
// the pair's images.
struct French : ::testing::Test {
    DiscPair pair{0};
    MergedDisc disc;
    RootDirectory root;
    std::unique_ptr<MergedImage> image;

    void SetUp() override {
        // Added before the merge because the images are built there. With both boot files present,
        // the language found depends on the order of the edition table.
        pair.other.before.emplace_back("SLES_087.14", pair.other_exe());  // the German boot file too
        const Result r = merge(pair, disc);
        // A fatal failure in SetUp keeps the test body from running, so the tests below can use
        // image and root without checking them.
        ASSERT_TRUE(r.merged) << r.reason;
        image = std::make_unique<MergedImage>(disc);
        ASSERT_TRUE(read_root_directory(*image, root));
    }
    // A file of the merged disc as its root lists it.
    Bytes file(const std::string& name) {
        // Reads the listed size in bytes, without the padding of the last sector. A name missing
        // from the root throws and fails the test.
        const DirEntry& e = root.files.at(name);
        return bytes_at(*image, e.first_sector, e.size);
    }
    // The merged WAD.IN's piece that holds the entry, `sectors` long.
    Bytes piece(uint32_t entry, uint32_t sectors) {
        const DirEntry& wad = root.files.at("WAD.IN");
        // The index is 405 little-endian words, 1620 bytes, at the very start of WAD.IN.
        const Bytes index = bytes_at(*image, wad.first_sector, 4 * 405);
        // An index word is a byte offset from the start of WAD.IN, so it is divided into sectors
        // first: a word of 30720 means 15 sectors on.
        return bytes_at(*image, wad.first_sector + le32(index.data() + 4 * entry) / kSector, uint64_t(sectors) * kSector);
    }
};

TEST_F(French, TheMergedDiscListsEveryUsaFile) {
    EXPECT_EQ(disc.language, "French");  // French comes before German
    EXPECT_FALSE(disc.tall_hints);
    EXPECT_EQ(root.files.size(), 7u);
    // These files keep the sectors they have on the USA disc. The ones after WAD.IN are checked by
    // content and order instead, as they may move.
    for (const char* name : {"SYSTEM.CNF", "OPEN.STR", "SLUS_099.21", "WAD.IN"})
        EXPECT_EQ(root.files.at(name).first_sector, pair.usa.first.at(name)) << name;
    for (const char* name : {"SYSTEM.CNF", "OPEN.STR", ".STR", "LATE.DAT"})
        EXPECT_EQ(file(name), *pair.usa.file(name)) << name;
    EXPECT_EQ(file("MOVIE.STR"), *pair.other.file("MOVIE.STR"));  // the longer French movie, whole
    EXPECT_EQ(root.files.at("MOVIE.STR").size, 5 * kSector);
    EXPECT_LT(root.files.at("WAD.IN").first_sector, root.files.at("MOVIE.STR").first_sector);
    EXPECT_LT(root.files.at("MOVIE.STR").first_sector, root.files.at(".STR").first_sector);

    uint8_t raw[kRawSectorBytes];
    // Sector 16 is the ISO 9660 volume descriptor. Its user bytes start at 24 of the raw sector,
    // and the volume's size stands at 80 with the low byte first and again at 84 with the high
    // byte first; both copies must be updated.
    ASSERT_TRUE(disc.read_sector(16, raw));
    EXPECT_EQ(le32(raw + 24 + 80), disc.total_sectors);
    EXPECT_EQ(raw[24 + 84], uint8_t(disc.total_sectors >> 24));
    EXPECT_EQ(raw[24 + 87], uint8_t(disc.total_sectors));
    const uint32_t last = root.files.at("LATE.DAT").first_sector + root.files.at("LATE.DAT").sector_count;
    EXPECT_EQ(disc.total_sectors, last + 3);  // the spare sectors after the last file
    // Replaced sectors are looked up by their number on the merged disc. The USA number of WAD.IN
    // serves here because that file has not moved.
    for (const uint32_t sector : {16u, 18u, pair.usa.first.at("WAD.IN")}) EXPECT_TRUE(disc.replaced.count(sector)) << sector;
}

TEST_F(French, TheMergedWadIn) {
    const Bytes index = bytes_at(*image, root.files.at("WAD.IN").first_sector, 4 * 405);
    // These fifteen words are not places of pieces: entry 320 must hold 0x2140, which is no
    // multiple of 2048. A merge that recomputed them as offsets would fail here.
    for (uint32_t e = 320; e <= 348; e += 2) EXPECT_EQ(le32(index.data() + 4 * e), 0x2000 + e) << e;
    // Entries 0 and 1 share one piece, so both words must point to the same place.
    EXPECT_EQ(le32(index.data() + 4 * 0), le32(index.data() + 4 * 1));
    EXPECT_EQ(le32(index.data() + 4 * 2), 0u);  // in no piece: as on the USA disc
    EXPECT_EQ(piece(0, 2), padded(pair.usa.piece(0)->bytes));
    EXPECT_EQ(piece(5, 1), padded(pair.usa.piece(5)->bytes));
    EXPECT_EQ(piece(316, 3), padded(pair.other.piece(316)->bytes));
    // Compared without padding: the hint must fill its 10 sectors, 20480 bytes, exactly.
    EXPECT_EQ(piece(386, 10), pair.other.piece(386)->bytes);
    // The pieces take 2, 236, 199, 3, 10 and 1 sectors and 15 more belong to the file besides
    // them: 466 sectors, 954368 bytes.
    EXPECT_EQ(root.files.at("WAD.IN").size, (15u + 2 + 236 + 199 + 3 + 10 + 1) * kSector);
}

// Builds the expected level by hand: the French piece is the base, and the USA ranges are laid
// over it.
TEST_F(French, ALevelKeepsItsUsaPictures) {
    const Bytes& u = pair.usa.piece(163)->bytes;
    const Bytes& o = pair.other.piece(163)->bytes;
    const Bytes merged = piece(163, 236);
    // Stops before the French tail. The 473088 bytes are 231 sectors, and the variable part and
    // the tail added below must fill the other 5 of the 236.
    Bytes expected(o.begin(), o.begin() + 473088 + kLevelVariable);
    std::copy(u.begin() + 320, u.begin() + 328, expected.begin() + 320);
    // From the second sector up to the variable part everything is from the USA level, so the
    // first sector keeps its French bytes except for the 8 copied above.
    std::copy(u.begin() + kSector, u.begin() + 473088, expected.begin() + kSector);
    std::copy(u.begin() + 473088, u.begin() + 473088 + kPrefix, expected.begin() + 473088);
    // Between the prefix and the pictures, and after the pictures, the variable part stays French.
    std::copy(u.begin() + 473088 + kPictureStart, u.begin() + 473088 + kPictureEnd, expected.begin() + 473088 + kPictureStart);
    // The tail is counted from the end of the USA piece, so its place there need not match its
    // place in the merged level.
    expected.insert(expected.end(), u.end() - kLevelTail, u.end());
    EXPECT_EQ(merged, expected);
}

TEST_F(French, TheMenuAndExecutableTakeTheFrenchTexts) {
    const Bytes menu = piece(306, 199);
    // The text is made with its full length, so the search goes on past the zero bytes of the
    // piece.
    const std::string text(menu.begin(), menu.end());
    EXPECT_NE(text.find("STAND IN k MENU FIFTY THREE"), std::string::npos);
    EXPECT_EQ(text.find("USA MENU TEXT NUMBER 53"), std::string::npos);
    const Bytes exe = file("SLUS_099.21");
    const Bytes& usa = pair.usa_exe();
    // The texts must be exchanged within the executable's own size.
    EXPECT_EQ(exe.size(), usa.size());
    EXPECT_FALSE(std::equal(exe.begin() + kMovieTableAt, exe.begin() + kMovieTableAt + 160, usa.begin() + kMovieTableAt));
    EXPECT_TRUE(std::equal(exe.begin(), exe.begin() + kLabelRecordsAt, usa.begin()));
    // Stops the test when the pack is too short for the next line to take its first bytes.
    ASSERT_GE(disc.string_pack.size(), 8u);
    EXPECT_EQ(std::string(disc.string_pack.begin(), disc.string_pack.begin() + 4), "VLP4");
    // The identity is the index as merged, all 405 words, and not the one of either source disc.
    EXPECT_EQ(std::memcmp(disc.identity.data(), bytes_at(*image, root.files.at("WAD.IN").first_sector, 1620).data(), 1620), 0);
    EXPECT_EQ(disc.movie_values[0], 100);  // as the other executable has them
    // A division rounded up: 3000000 / 49761 is 60.29, so the wait must be 61 and not 60.
    EXPECT_EQ(disc.briefing_waits[1], (50 * 60000 + 49760) / 49761);
}

// This edition takes no string pack and leaves the level and the menu alone, so those pieces must
// equal the USA ones byte for byte.
TEST(MergeDiscs, AJapanesePairTakesLanguageHintsAndMoviesOnly) {
    DiscPair pair(2);
    MergedDisc disc;
    const Result r = merge(pair, disc);
    ASSERT_TRUE(r.merged) << r.reason;
    EXPECT_EQ(disc.language, "Japanese");
    EXPECT_TRUE(disc.tall_hints);
    EXPECT_TRUE(disc.string_pack.empty());
    MergedImage image(disc);
    RootDirectory root;
    ASSERT_TRUE(read_root_directory(image, root));
    const uint32_t wad = root.files.at("WAD.IN").first_sector;
    const Bytes index = bytes_at(image, wad, 4 * 405);
    auto piece = [&](uint32_t entry, uint32_t sectors) {
        return bytes_at(image, wad + le32(index.data() + 4 * entry) / kSector, uint64_t(sectors) * kSector);
    };
    EXPECT_EQ(piece(163, 236), pair.usa.piece(163)->bytes);  // the level and the menu stay the USA ones
    EXPECT_EQ(piece(306, 199), pair.usa.piece(306)->bytes);
    EXPECT_EQ(piece(316, 3), padded(pair.other.piece(316)->bytes));
    // A hint is 20 sectors here, 40960 bytes, twice the French size; that goes with tall_hints
    // being set.
    EXPECT_EQ(piece(386, 20), pair.other.piece(386)->bytes);
    EXPECT_EQ(bytes_at(image, root.files.at("MOVIE.STR").first_sector, 5 * kSector), *pair.other.file("MOVIE.STR"));
}

// The files are added in the reverse of the table's order, so each new one must win over those
// already there. An empty entry is enough, as the name alone decides.
TEST(MergeDiscs, FindEditionByBootFileInTableOrder) {
    RootDirectory root;
    EXPECT_EQ(find_edition(language_editions(), root), nullptr);
    root.files["SLPS_031.52"] = {};
    EXPECT_EQ(find_edition(language_editions(), root)->language, "Japanese");
    root.files["SLES_087.14"] = {};
    EXPECT_EQ(find_edition(language_editions(), root)->language, "German");
    root.files["SLES_087.13"] = {};
    EXPECT_EQ(find_edition(language_editions(), root)->language, "French");
}

}  // namespace
