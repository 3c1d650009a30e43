// Loading Hashes.ini packs from folders written here: both layouts and which one wins,
// the file name grammar, the index lines, ambiguous keys, every failure message and the
// fingerprint.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hashes_fixture.h"
#include "seed_variants.h"

// Declared outside the unnamed namespace so that it links to the definition in
// fuzz_hashes_ini.cpp; inside, it would be a different function, local to this file.
bool fuzz_hashes_ini(const uint8_t* data, size_t size);

namespace {

using texpack_test::HashesFolder;
using texpack_test::load_pack;

// One entry the loaded pack must hold, looked up by the key made from both numbers. An empty value
// means that the index gives the picture none.
struct Entry {
    uint32_t first, second;
    const char* file;  // inside the replacement folder
    const char* value;
    bool ambiguous;
};

// A null replacement_dir selects the failure path, where only the message is compared. Otherwise
// the error is not read and the four counts must match.
struct Outcome {
    const char* replacement_dir;  // inside the temporary folder; null when loading fails
    const char* error;
    // These count different things: pngs counts files, ambiguous counts keys with more than one
    // file, and index counts the keys kept from Hashes.ini. Two files of one key give 2 pngs, 0
    // usable and 1 ambiguous.
    uint64_t pngs, usable, ambiguous, index;
};

// A case builds its folders with make, then loads root. The entries must be the full list, since
// their number is compared with the pack's.
struct LayoutCase {
    const char* name;
    std::function<void(const HashesFolder&)> make;
    const char* root;  // inside the temporary folder
    Outcome outcome;
    std::vector<Entry> entries;
};

// Four keys survive: 1-2, 3-4, 9-index and a-1. The first equals sign splits a line, so 1-2 keeps
// "a=b"; a later line replaces an earlier one; 5-6 is dropped for its empty value. Trimming takes
// carriage returns, vertical tabs and form feeds too, and the last line counts without a newline.
const char kIndexLines[] =
    "# a comment\n"
    "[Section]\n"
    "   \t  \n"
    "   # an indented comment = 1-1\n"
    "1-2 = a=b\n"
    "3-4 = first\r\n"
    "3-4 = last\r\n"
    "5-6 =   \n"
    "7-8\n"
    "zz-1 = not a key\n"
    "1-2-3 = three numbers\n"
    " 9-INDEX =\ttabbed value\t\n"
    "\v0000000A-1 = vertical tab\f";

const LayoutCase kCases[] = {
    {"flat with its own index",
     [](const HashesFolder& f) {
         f.picture("pack/1a2b3c4d-0.png");
         f.picture("pack/DEADBEEF-00000002.PNG");
         f.picture("pack/0-Index.png");
         f.picture("pack/sub/5-5.png");  // sub-folders are not entered
         f.folder("pack/6-6.png");       // nor taken as pictures
         f.text("pack/notes.txt", "x");
         f.picture("pack/12-34.jpg");
         // Keys match by number, not by spelling: 0-INDEX here gives its value to 0-Index.png.
         f.text("pack/Hashes.ini", "1a2b3c4d-0 = first\n0-INDEX=third\n");
         // The pack's own index shuts this one out entirely; the two are not merged.
         // DEADBEEF-00000002.PNG therefore keeps an empty value.
         f.text("Hashes.ini", "deadbeef-2 = the parent's\n");
     },
     "pack",
     {"pack", nullptr, 3, 3, 0, 2},
     {{0x1a2b3c4d, 0, "1a2b3c4d-0.png", "first", false},
      {0xdeadbeef, 2, "DEADBEEF-00000002.PNG", "", false},
      {0, 0xFFFFFFFF, "0-Index.png", "third", false}}},
    {"flat with the parent's index",
     [](const HashesFolder& f) {
         f.picture("pack/1-2.png");
         // With no Hashes.ini beside the pictures, a flat pack takes the one in the folder above.
         f.text("Hashes.ini", "1-2 = from the parent\n");
     },
     "pack",
     {"pack", nullptr, 1, 1, 0, 1},
     {{1, 2, "1-2.png", "from the parent", false}}},
    {"flat without any index",
     [](const HashesFolder& f) { f.picture("pack/1-2.png"); },
     "pack",
     {"pack", nullptr, 1, 1, 0, 0},
     {{1, 2, "1-2.png", "", false}}},
    {"nested",
     [](const HashesFolder& f) {
         // In the nested layout the index stays in the root while the pictures lie one folder
         // down. That folder is known by the end of its name, in any letter case.
         f.text("pack/Hashes.ini", "abc-1 = nested value\n");
         f.picture("pack/Game-Texture-Replacements/abc-1.png");
         f.picture("pack/Game-Texture-Replacements/ABC-2.png");
         f.text("pack/readme.txt", "x");
         f.picture("pack/picture.png");  // not numeric: the root stays nested
     },
     "pack",
     {"pack/Game-Texture-Replacements", nullptr, 2, 2, 0, 1},
     {{0xabc, 1, "abc-1.png", "nested value", false}, {0xabc, 2, "ABC-2.png", "", false}}},
    {"both layouts: flat wins",
     [](const HashesFolder& f) {
         // One numeric picture in the root is enough to make the pack flat. Its Hashes.ini is
         // still read, so the index count is 1 although 8-8 has no picture among the entries.
         f.picture("pack/7-7.png");
         f.text("pack/Hashes.ini", "8-8 = nested\n");
         f.picture("pack/x-texture-replacements/8-8.png");
     },
     "pack",
     {"pack", nullptr, 1, 1, 0, 1},
     {{7, 7, "7-7.png", "", false}}},
    {"a file named like the folder does not count",
     [](const HashesFolder& f) {
         f.text("pack/Hashes.ini", "");
         f.picture("pack/a-texture-replacements/1-1.png");
         // If this file counted, there would be two candidates and the load would fail, as in the
         // next case.
         f.text("pack/b-texture-replacements", "a file");
     },
     "pack",
     {"pack/a-texture-replacements", nullptr, 1, 1, 0, 0},
     {{1, 1, "1-1.png", "", false}}},
    {"two replacement folders",
     [](const HashesFolder& f) {
         f.text("pack/Hashes.ini", "");
         f.picture("pack/a-texture-replacements/1-1.png");
         f.picture("pack/B-Texture-Replacements/2-2.png");
     },
     "pack",
     {nullptr, "pack root must contain exactly one *-texture-replacements directory", 0, 0, 0, 0},
     {}},
    {"an index without a replacement folder",
     [](const HashesFolder& f) { f.text("pack/Hashes.ini", "1-1 = x\n"); },
     "pack",
     {nullptr, "pack root must contain exactly one *-texture-replacements directory", 0, 0, 0, 0},
     {}},
    {"no pictures and no index",
     [](const HashesFolder& f) {
         f.picture("pack/picture.png");
         f.picture("pack/123456789-1.png");
         // This picture is numeric, but without a Hashes.ini in the root the replacement folder is
         // not considered.
         f.picture("pack/x-texture-replacements/1-1.png");
     },
     "pack",
     {nullptr, "no numeric PNGs or Hashes.ini + replacement directory found", 0, 0, 0, 0},
     {}},
    {"a replacement folder without numeric pictures",
     [](const HashesFolder& f) {
         f.text("pack/Hashes.ini", "1-1 = x\n");
         f.picture("pack/x-texture-replacements/readme.png");
         // Sub-folders of the replacement folder are not entered either, so this numeric name does
         // not save the load.
         f.picture("pack/x-texture-replacements/deeper/1-1.png");
     },
     "pack",
     {nullptr, "replacement directory has no numeric PNGs", 0, 0, 0, 0},
     {}},
    {"two names of one key",
     [](const HashesFolder& f) {
         f.picture("pack/ABCD-00000001.png");
         // Both names read as 0xABCD and 1. The entry keeps this path although the file is made
         // second; in byte order '0' comes before 'A'.
         f.picture("pack/0000abcd-1.png");
     },
     "pack",
     {"pack", nullptr, 2, 0, 1, 0},
     {{0xabcd, 1, "0000abcd-1.png", "", true}}},
    {"the index variant and a nine-digit name",
     [](const HashesFolder& f) {
         // The word index stands for 0xFFFFFFFF as the second number. The nine-digit name beside
         // it is not even counted as a numeric picture, hence 1 png.
         f.picture("pack/12345678-index.png");
         f.picture("pack/123456789-1.png");
     },
     "pack",
     {"pack", nullptr, 1, 1, 0, 0},
     {{0x12345678, 0xFFFFFFFF, "12345678-index.png", "", false}}},
    {"names outside the grammar are passed over",
     [](const HashesFolder& f) {
         for (const char* name : {"1-2-3.png", "-1.png", "1-.png", "+1-2.png", "1-0x2.png", "g-1.png", "1 -2.png",
                                  "1-2.png.bak", "1-2", "000000001-1.png", "1-indexx.png", "1-2.pngx", ".png"})
             f.picture(std::string("pack/") + name);
         // One good name is needed, or the load would fail for want of numeric pictures and show
         // nothing about the others. It also has the largest value on both sides and a mixed-case
         // extension.
         f.picture("pack/FFFFFFFF-ffffffff.PnG");
     },
     "pack",
     {"pack", nullptr, 1, 1, 0, 0},
     {{0xFFFFFFFF, 0xFFFFFFFF, "FFFFFFFF-ffffffff.PnG", "", false}}},
    {"index lines",
     [](const HashesFolder& f) {
         // 5-6.png is a usable entry although its index line has no value, and a-1.png meets the
         // line spelled 0000000A-1.
         for (const char* name : {"1-2.png", "3-4.png", "5-6.png", "9-index.png", "a-1.png"})
             f.picture(std::string("pack/") + name);
         f.text("pack/Hashes.ini", kIndexLines);
     },
     "pack",
     {"pack", nullptr, 5, 5, 0, 4},
     {{1, 2, "1-2.png", "a=b", false},
      {3, 4, "3-4.png", "last", false},
      {5, 6, "5-6.png", "", false},
      {9, 0xFFFFFFFF, "9-index.png", "tabbed value", false},
      {0xa, 1, "a-1.png", "vertical tab", false}}},
    {"the root in a roundabout form",
     [](const HashesFolder& f) { f.picture("pack/1-2.png"); },
     "pack/../pack/./",
     {"pack", nullptr, 1, 1, 0, 0},
     {{1, 2, "1-2.png", "", false}}},
};

TEST(HashesPack, LayoutsLoadAsTheirFoldersSay) {
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case matters because a flat pack may read its parent's Hashes.ini:
        // one left by an earlier case would change the next.
        HashesFolder f;
        c.make(f);
        // The root is joined as written, so the roundabout case really passes "pack/../pack/./" to
        // the loader. The check of info.root then expects the plain path.
        const auto loaded = load_pack((f.root / c.root).string());
        const Outcome& o = c.outcome;
        if (!o.replacement_dir) {
            EXPECT_EQ(loaded.pack, nullptr);
            EXPECT_EQ(loaded.error, o.error);
            continue;
        }
        ASSERT_NE(loaded.pack, nullptr) << loaded.error;
        HashesPackInfo info;
        texpack_hashes_pack_info(loaded.pack.get(), &info);
        EXPECT_EQ(std::string(info.root), (f.root / "pack").string());
        const auto folder = f.root / o.replacement_dir;
        EXPECT_EQ(std::string(info.replacement_dir), folder.string());
        EXPECT_EQ(info.numeric_png_count, o.pngs);
        EXPECT_EQ(info.usable_entries, o.usable);
        EXPECT_EQ(info.ambiguous_count, o.ambiguous);
        EXPECT_EQ(info.index_entry_count, o.index);
        const HashesPack& pack = *loaded.pack;
        // Equal sizes, together with finding each listed key below, leave no room for an
        // unexpected entry.
        EXPECT_EQ(pack.entries.size(), c.entries.size());
        for (const Entry& e : c.entries) {
            const auto at = pack.entries.find(texpack_hashes_key(e.first, e.second));
            ASSERT_NE(at, pack.entries.end()) << e.file;
            EXPECT_EQ(at->second.first, e.first);
            EXPECT_EQ(at->second.second, e.second);
            EXPECT_EQ(at->second.path, (folder / e.file).string());
            EXPECT_EQ(at->second.index_value, e.value) << e.file;
            EXPECT_EQ(at->second.ambiguous, e.ambiguous) << e.file;
            // This query takes the first number alone, and an ambiguous entry still answers 1.
            EXPECT_EQ(texpack_hashes_pack_contains(&pack, e.first), 1) << e.file;
        }
        EXPECT_NE(texpack_hashes_pack_fingerprint(&pack), 0u);
    }
}

// A refused text must leave both outputs as they were, not half written: "1-x" has a good first
// number, yet first must stay 77.
TEST(HashesPack, NumericStemGrammar) {
    struct Stem {
        const char* text;
        bool ok;
        uint32_t first, second;
    };
    const Stem stems[] = {
        {"1a2b3c4d-0", true, 0x1a2b3c4d, 0},
        {"DEADBEEF-00000002", true, 0xdeadbeef, 2},
        {"0-Index", true, 0, 0xFFFFFFFF},
        {"0-iNDEX", true, 0, 0xFFFFFFFF},
        {"ffffffff-FFFFFFFF", true, 0xFFFFFFFF, 0xFFFFFFFF},
        {"12345678", false, 0, 0},
        {"123456789-1", false, 0, 0},
        {"1-123456789", false, 0, 0},
        {"-1", false, 0, 0},
        {"1-", false, 0, 0},
        {"1--2", false, 0, 0},
        {"1-2-3", false, 0, 0},
        {"+1-2", false, 0, 0},
        {"1-+2", false, 0, 0},
        {" 1-2", false, 0, 0},
        {"1-2 ", false, 0, 0},
        {"1-x", false, 0, 0},
        {"1-indexes", false, 0, 0},
        {"index-1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Stem& s : stems) {
        // No accepted stem above gives 77, so a value left unwritten cannot pass for a parsed one.
        uint32_t first = 77, second = 77;
        EXPECT_EQ(texpack_parse_numeric_stem(s.text, &first, &second), s.ok) << s.text;
        EXPECT_EQ(first, s.ok ? s.first : 77u) << s.text;
        EXPECT_EQ(second, s.ok ? s.second : 77u) << s.text;
    }
}

TEST(HashesPack, IndexReaderKeepsTheLastValueAndIgnoresWhatItCannotRead) {
    HashesFolder f;
    f.text("Hashes.ini", kIndexLines);
    // The reader adds to the table it is given. This earlier value must give way to "last" from
    // the file.
    HashesIndex table{{texpack_hashes_key(3, 4), "before"}};
    texpack_parse_hashes_ini(f.root / "Hashes.ini", &table);
    const HashesIndex expected = {{texpack_hashes_key(1, 2), "a=b"},
                                  {texpack_hashes_key(3, 4), "last"},
                                  {texpack_hashes_key(9, 0xFFFFFFFF), "tabbed value"},
                                  {texpack_hashes_key(0xa, 1), "vertical tab"}};
    EXPECT_EQ(table, expected);
    // A missing file, like a folder, neither reports anything nor clears the table: the four
    // values stay.
    texpack_parse_hashes_ini(f.root / "missing.ini", &table);
    texpack_parse_hashes_ini(f.root, &table);  // a folder
    EXPECT_EQ(table, expected);
    texpack_parse_hashes_ini(f.root / "Hashes.ini", nullptr);
}

// The environment belongs to the whole process, so the variable is cleared first, against a value
// set outside, and again at the end, for the tests that follow.
TEST(HashesPack, RootComesFromTheEnvironmentWhenNotGiven) {
    HashesFolder f;
    f.picture("env/1-1.png");
    unsetenv("MORVELANT_HD_TEXTURE_ROOT");
    EXPECT_EQ(load_pack("").error, "HD asset root is unset (MORVELANT_HD_TEXTURE_ROOT)");
    setenv("MORVELANT_HD_TEXTURE_ROOT", "", 1);
    // An empty variable counts as unset, just as the empty root passed by load_pack counts as not
    // given.
    EXPECT_EQ(load_pack("").error, "HD asset root is unset (MORVELANT_HD_TEXTURE_ROOT)");
    setenv("MORVELANT_HD_TEXTURE_ROOT", (f.root / "env").c_str(), 1);
    HashesPack* pack = nullptr;
    // A null root falls back to the variable as an empty one does. The call goes direct because
    // load_pack cannot pass null.
    ASSERT_EQ(texpack_load_hashes_pack(nullptr, &pack, nullptr, 0), 1);
    EXPECT_EQ(pack->root, (f.root / "env").string());
    texpack_free_hashes_pack(pack);
    // A given root wins over the environment.
    f.picture("given/2-2.png");
    const auto given = load_pack((f.root / "given").string());
    ASSERT_NE(given.pack, nullptr);
    EXPECT_EQ(given.pack->root, (f.root / "given").string());
    unsetenv("MORVELANT_HD_TEXTURE_ROOT");
}

TEST(HashesPack, RelativeRootIsMadeAbsolute) {
    HashesFolder f;
    f.picture("pack/1-1.png");
    const auto relative = std::filesystem::relative(f.root / "pack", std::filesystem::current_path());
    // Were the path absolute, the check of the root below would pass without testing any
    // conversion.
    ASSERT_TRUE(relative.is_relative());
    const auto loaded = load_pack(relative.string());
    ASSERT_NE(loaded.pack, nullptr) << loaded.error;
    EXPECT_EQ(loaded.pack->root, (f.root / "pack").string());
}

TEST(HashesPack, FailuresLeaveNoPackAndOneMessage) {
    HashesFolder f;
    f.text("file", "not a folder");
    EXPECT_EQ(load_pack((f.root / "file").string()).error, "HD asset root is not a directory");
    EXPECT_EQ(load_pack((f.root / "missing").string()).error, "HD asset root is not a directory");
    // The folder exists but holds only the text file, so this failure comes later than the two
    // above, from looking for a layout.
    EXPECT_EQ(load_pack(f.root.string()).error, "no numeric PNGs or Hashes.ini + replacement directory found");

    EXPECT_EQ(texpack_load_hashes_pack(f.root.c_str(), nullptr, nullptr, 0), 0);
    char error[64] = "";
    // This root would fail too, with the message seen above; getting "out_pack is null" shows that
    // the pointer is checked first.
    EXPECT_EQ(texpack_load_hashes_pack(f.root.c_str(), nullptr, error, sizeof error), 0);
    EXPECT_STREQ(error, "out_pack is null");

    // The message is cut to the buffer and ends there; the out pack is nulled first.
    HashesPack other;
    // The pointer starts at a live object, so the null found afterwards must have been written by
    // the failing call.
    HashesPack* pack = &other;
    char shortened[5] = "....";
    EXPECT_EQ(texpack_load_hashes_pack((f.root / "file").c_str(), &pack, shortened, sizeof shortened), 0);
    EXPECT_EQ(pack, nullptr);
    // Five bytes hold four characters and the closing NUL.
    EXPECT_STREQ(shortened, "HD a");
    // With a size of 0 nothing may be written, not even the NUL.
    char untouched[4] = "abc";
    EXPECT_EQ(texpack_load_hashes_pack((f.root / "file").c_str(), &pack, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST(HashesPack, UnlistableReplacementFolderFailsTheScan) {
    // A replacement folder whose path passes the system's limit (4096 bytes) while the
    // root's path does not: the root lists it, but it cannot be listed itself.
    HashesFolder f;
    // Each turn of the loop adds 201 bytes, slash included. From a 30-byte folder, 19 turns give
    // 3849, still under 3900, and the twentieth gives 4050.
    std::filesystem::path root = f.root;
    while (root.string().size() < 3900) root /= std::string(200, 'd');
    std::filesystem::create_directories(root);
    std::ofstream(root / "Hashes.ini") << "1-1 = x\n";
    // The name is 220 + 21 = 241 bytes, within the usual 255 for one name. With its slash it takes
    // even a 3900-byte root to 4142, past the limit of 4096.
    const std::string name = std::string(220, 'r') + "-texture-replacements";
    // The folder's full path is too long for mkdir, so it is made by its short name relative to
    // this descriptor.
    const int parent = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(parent, 0);
    ASSERT_EQ(mkdirat(parent, name.c_str(), 0755), 0);
    const auto loaded = load_pack(root.string());
    EXPECT_EQ(loaded.pack, nullptr);
    EXPECT_EQ(loaded.error, "failed to scan replacement directory");
    // Removal needs the descriptor as well, so it comes before the close; AT_REMOVEDIR makes
    // unlinkat remove a folder.
    EXPECT_EQ(unlinkat(parent, name.c_str(), AT_REMOVEDIR), 0);
    close(parent);
}

TEST(HashesPack, FingerprintIsFnv1aOverTheSortedKeys) {
    HashesFolder f;
    f.picture("pack/1a2b3c4d-0.png");
    // The first number fills the upper 32 bits of a key, so 0-1 is key 1 and sorts before
    // 1a2b3c4d-0. Having two files makes it ambiguous, but it still enters the fingerprint.
    f.picture("pack/0-1.png");
    f.picture("pack/00000000-00000001.png");  // the same key again: counted once
    // Keys 0x0000000000000001 then 0x1A2B3C4D00000000, each low byte first, worked out
    // by hand from 0x811C9DC5 and the prime 16777619.
    const auto two = load_pack((f.root / "pack").string());
    ASSERT_NE(two.pack, nullptr);
    EXPECT_EQ(texpack_hashes_pack_fingerprint(two.pack.get()), 0x62BB6C20u);
    EXPECT_EQ(texpack_hashes_pack_contains(two.pack.get(), 0x1a2b3c4d), 1);
    EXPECT_EQ(texpack_hashes_pack_contains(two.pack.get(), 0), 1);
    EXPECT_EQ(texpack_hashes_pack_contains(two.pack.get(), 1), 0);  // a second number only

    // FNV-1a of this one key is 0, which a loaded pack never shows.
    uint32_t raw = 0x811C9DC5u;
    // The shift takes the low byte first: 0x2C, then 0xE7, up to 0x14. This is the byte order the
    // fingerprint uses.
    for (int i = 0; i < 8; ++i) raw = (raw ^ uint8_t(0x147DD8FFC22CE72Cull >> (8 * i))) * 16777619u;
    // This confirms that the chosen key does hash to 0; without it the check of the pack below
    // would prove nothing.
    ASSERT_EQ(raw, 0u);
    f.picture("zero/147dd8ff-c22ce72c.png");
    const auto zero = load_pack((f.root / "zero").string());
    ASSERT_NE(zero.pack, nullptr);
    // The 0 is replaced by 1, because 0 is the answer for a null pack.
    EXPECT_EQ(texpack_hashes_pack_fingerprint(zero.pack.get()), 1u);
}

TEST(HashesPack, MissingPackAnswersWithZeros) {
    HashesPackInfo info;
    // The fill makes sure that the nulls and zeros below are written by the call and were not
    // there before.
    std::memset(&info, 0xAB, sizeof info);
    texpack_hashes_pack_info(nullptr, &info);
    EXPECT_EQ(info.root, nullptr);
    EXPECT_EQ(info.replacement_dir, nullptr);
    EXPECT_EQ(info.numeric_png_count + info.usable_entries + info.ambiguous_count + info.index_entry_count, 0u);
    // Nothing is compared here or in the free below: the calls need only return.
    texpack_hashes_pack_info(nullptr, nullptr);
    EXPECT_EQ(texpack_hashes_pack_contains(nullptr, 0), 0);
    EXPECT_EQ(texpack_hashes_pack_fingerprint(nullptr), 0u);
    texpack_free_hashes_pack(nullptr);
}

// The bytes handed over are those the reader and the name grammar turn on: line end, equals sign,
// dash, comment sign and NUL. The entry answers false when a rule breaks, such as more keys than
// lines or an untrimmed value.
TEST(HashesPack, IndexFuzzEntryHoldsOverItsSeeds) {
    texpack_test::expect_holds_over_seeds("hashes_ini", fuzz_hashes_ini,
                                          {uint8_t('\n'), uint8_t('='), uint8_t('-'), uint8_t('#'), uint8_t(0)}, 97);
}

}  // namespace
