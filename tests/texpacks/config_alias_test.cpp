// config.yaml's Aliases block: names mapped to images inside the replacements folder,
// one-line block values, the paths refused, and the scan's entries winning.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "config_fixture.h"
#include "key_fixtures.h"

namespace {

const std::string kName = "texupload-C16-00000000000000AA-16x8-0-0-4x4";
const std::string kOther = "texupload-P4-00000000000000BB-0000000000000001-16x8-0-0-64x8-P0-15.png";

TEST(TexConfig, AliasLinesAddEntriesOrReportExactly) {
    texpack_test::PackFolder folder;
    const auto& r = folder.replacements;
    // Rows come in groups: accepted spellings, bad keys, refused paths, missing targets, then
    // block values. A block's line needs four leading blanks: three spaces are refused, while four
    // spaces or four tabs pass. Quotes and # are kept literally inside a block, so 'a.png' # kept
    // is refused as a path, yet a quoted '|' still starts a block. In the last row
    // DumpTexturePages ends the Aliases block, so the indented line after it is reported as a
    // nested option while the first alias stays.
    const struct {
        std::string yaml;
        std::string errors;
        std::string path;  // of the one entry, or "" for none
    } cases[] = {
        {"Aliases:\n  " + kName + ": a.png", "", (r / "a.png").string()},
        {"Aliases:\n  " + kName + ".webp: sub/B.PNG # upper-case extension", "", (r / "sub/B.PNG").string()},
        {"Aliases:\n  " + kName + ": sub\\B.PNG", "", (r / "sub/B.PNG").string()},
        {"Aliases: ignored\n\n# a comment\n\t'" + kName + "': \"a.png\"", "", (r / "a.png").string()},
        {"Aliases:\n  " + kName + ": |\n      a.png", "", (r / "a.png").string()},
        {"Aliases:\n  " + kName + ": |-\n\t\t\t\ta.png  ", "", (r / "a.png").string()},
        {"Aliases:\n  " + kName + ": >\n    a.png", "", (r / "a.png").string()},
        {"Aliases:\n  " + kName + ": >-\n    ./a.png", "", (r / "./a.png").string()},
        {"Aliases:\n  not-a-name: a.png", "invalid alias key", ""},
        {"Aliases:\n  vram-write-" + kName.substr(10) + ": a.png", "invalid alias key", ""},
        {"Aliases:\n  " + kName + ": ../replacements/a.png", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": sub/../a.png", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": sub\\..\\a.png", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": C:/a.png", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": c:a.png", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": " + (r / "a.png").string(), "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": \\a.png", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": ''", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ":", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": a.bmp", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": missing.png", "alias target missing", ""},
        {"Aliases:\n  " + kName + ": dir.png", "alias target missing", ""},
        {"Aliases:\n  " + kName + ": |", "unsupported alias block", ""},
        {"Aliases:\n  " + kName + ": |\n   a.png", "unsupported alias block", ""},
        {"Aliases:\n  " + kName + ": |\n    \n", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": |\n      'a.png' # kept", "unsupported alias path", ""},
        {"Aliases:\n  " + kName + ": '|'\n      a.png", "", (r / "a.png").string()},
        {"Aliases:\n  " + kName + ": a.png\nDumpTexturePages: true\n  " + kOther + ": a.png",
         "unsupported nested config.yaml option: " + kOther, (r / "a.png").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaml);
        ReplacementTreePack pack;
        folder.read(pack, c.yaml);
        EXPECT_EQ(pack.errors.text, c.errors);
        // This has to stop the test on a wrong count, because the lines below index entry 0.
        ASSERT_EQ(pack.table.entries.size(), c.path.empty() ? 0u : 1u);
        if (!c.path.empty()) {
            EXPECT_EQ(pack.table.entries[0].path, c.path);
            // The key is turned back into a name without extension, so the row whose key ends in
            // .webp must give kName as well.
            EXPECT_EQ(texpack_dump_name(pack.table.entries[0].key), kName);
        }
    }
}

// The line under a block value is the block's, even when it would be an option.
TEST(TexConfig, AnAliasBlockConsumesItsOneLine) {
    texpack_test::PackFolder folder;
    ReplacementTreePack pack;
    // The first block takes DumpTexturePages as its line and refuses it for want of indentation.
    // Aliases is still open after that, so kOther starts a second block, whose line has two spaces
    // and is refused too. DumpC16Textures is then read as an ordinary option.
    folder.read(pack, "Aliases:\n  " + kName + ": >\nDumpTexturePages: true\n  " + kOther + ": |\n  a.png\n" +
                          "DumpC16Textures: true");
    EXPECT_EQ(pack.errors.text, "unsupported alias block; unsupported alias block");
    EXPECT_FALSE(pack.options.dump_texture_pages);
    EXPECT_TRUE(pack.options.dump_c16_textures);
    EXPECT_TRUE(pack.table.entries.empty());
}

TEST(TexConfig, AnAliasForAScannedNameChangesNothing) {
    texpack_test::PackFolder folder;
    ReplacementTreePack pack;
    pack.replacement_dir = folder.replacements;
    TextureKey scanned;
    ASSERT_TRUE(texpack_parse_replacement_name((kName + ".png").c_str(), &scanned));
    // Added before the config is read, this entry holds kName by the time the alias for it
    // arrives.
    texpack_add_entry(pack, scanned, folder.replacements / "scanned.png");
    // kName is taken already, so a.png is dropped without a message. kOther is new: its first line
    // adds sub/B.PNG and its second changes nothing, which leaves two entries.
    folder.read(pack, "Aliases:\n  " + kName + ": a.png\n  " + kOther + ": sub/B.PNG\n  " + kOther + ": a.png");
    EXPECT_EQ(pack.errors.count, 0u);
    ASSERT_EQ(pack.table.entries.size(), 2u);
    EXPECT_EQ(pack.table.entries[0].path, (folder.replacements / "scanned.png").string());
    EXPECT_EQ(pack.table.entries[1].path, (folder.replacements / "sub/B.PNG").string());
    // A repeated alias must not mark an entry as ambiguous, so both flags add up to zero.
    EXPECT_EQ(pack.table.entries[0].ambiguous + pack.table.entries[1].ambiguous, 0);
    EXPECT_EQ(pack.table.ambiguous_count, 0u);
}

// The entry limit is no pack message: it ends the reading and reaches the scan.
TEST(TexConfig, TheEntryLimitEndsTheReading) {
    texpack_test::PackFolder folder;
    ReplacementTreePack pack;
    // A different number goes into each key, so the loop adds TEXPACK_MAX_ENTRIES separate entries
    // and leaves no room for the alias.
    for (uint64_t i = 0; i < TEXPACK_MAX_ENTRIES; ++i)
        texpack_add_entry(pack, texpack_test::upload_key(TEXPACK_MODE_C16, i + 0x100, 16, 16, 16, 16), "/r/e.png");
    try {
        folder.read(pack, "bad line\nAliases:\n  " + kName + ": a.png\nDumpTexturePages: true");
        ADD_FAILURE() << "the 262145th name was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "texture replacement entry limit (262144) exceeded");
    }
    // The message for the bad first line was recorded before the throw and survives it; the option
    // after the alias is not reached.
    EXPECT_EQ(pack.errors.text, "unsupported config.yaml syntax");
    EXPECT_FALSE(pack.options.dump_texture_pages);
    EXPECT_EQ(pack.table.entries.size(), TEXPACK_MAX_ENTRIES);
}

}  // namespace
