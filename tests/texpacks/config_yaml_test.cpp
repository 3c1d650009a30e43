// config.yaml: lines with the option each sets or the exact message it adds, the size
// bounds of the file and its lines, and the pack error list's cap.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "config_fixture.h"
#include "seed_variants.h"
#include "texpacks/pack_errors.h"

// Config text goes through the parser and comes back as option values plus one error text, in
// which messages are joined by "; ". Most cases sit in one table that pairs a text with its exact
// errors and a check on the options. Other tests cover a missing file, the file size limit and the
// growth of the error text. The fuzz entry declared here is defined elsewhere and is run over seed
// inputs by the last test. A fresh pack is used for each parse, since options and errors
// accumulate in it.
bool fuzz_config_yaml(const uint8_t* data, size_t size);

namespace {

using Check = std::function<bool(const PackOptions&)>;

// Used by rows whose text must leave the options alone. It looks at four fields, so a row that
// touches a different option needs a check of its own.
bool defaults(const PackOptions& o) {
    const PackOptions d;
    return o.dump_texture_pages == d.dump_texture_pages && o.dump_texture_width_threshold == 16 &&
           o.dump_c16_textures == d.dump_c16_textures && o.max_hash_cache_entries == 256;
}

TEST(TexConfig, WithoutAFileTheDefaultsStand) {
    texpack_test::PackFolder folder;
    ReplacementTreePack pack;
    // The folder's read() is not called, so no config.yaml exists at this path. That must count as
    // no error.
    texpack_parse_config_yaml(pack, folder.config());
    const PackOptions& o = pack.options;
    EXPECT_EQ(o.max_vram_write_splits + o.max_vram_write_coalesce_width + o.max_vram_write_coalesce_height, 0);
    EXPECT_EQ(o.dump_texture_width_threshold, 16);
    EXPECT_EQ(o.dump_texture_height_threshold, 16);
    EXPECT_EQ(o.dump_vram_write_width_threshold, 128);
    EXPECT_EQ(o.dump_vram_write_height_threshold, 128);
    EXPECT_FALSE(o.dump_texture_pages || o.dump_full_texture_pages || o.dump_texture_force_alpha_channel ||
                 o.dump_c16_textures || o.convert_copies_to_writes || o.replacement_scale_linear_filter);
    EXPECT_TRUE(o.dump_vram_write_force_alpha_channel && o.reduce_palette_range);
    EXPECT_EQ(o.max_hash_cache_entries, 256u);
    // 67108864 bytes is 64 MiB, the same value that the table below expects as the cap for
    // MaxHashCacheVRAMUsageMB.
    EXPECT_EQ(o.max_hash_cache_vram_usage, 67108864u);
    EXPECT_EQ(o.max_replacement_cache_vram_usage, 67108864u);
    EXPECT_EQ(pack.errors.count, 0u);
    EXPECT_EQ(pack.errors.text, "");
}

TEST(TexConfig, LinesSetTheirOptionOrReportExactly) {
    const std::string wide = "DumpTextureWidthThreshold";
    // Out-of-range values are treated in two ways. A threshold of 65536 is refused and the default
    // stays, but a cache limit is lowered: 100 MB becomes 64 and 5000 entries become 4096. Even
    // 4294967295 is lowered, while 4294967296 no longer fits 32 bits and is refused. Option names
    // are case-sensitive, boolean words are not, and the later of two equal options wins. A note
    // after a value needs a blank before its #, and after a quoted value it is refused.
    const struct {
        std::string yaml;
        // The whole joined text is compared, so an unexpected extra message fails the row as well.
        std::string errors;
        Check check;
    } cases[] = {
        {"DumpC16Textures: Yes", "", [](const PackOptions& o) { return o.dump_c16_textures; }},
        {"DumpC16Textures: yES\r\nReducePaletteRange: OFF\r\n", "",
         [](const PackOptions& o) { return o.dump_c16_textures && !o.reduce_palette_range; }},
        {"dumpc16textures: yes", "unsupported config.yaml option: dumpc16textures", defaults},
        {wide + ": 65536", "invalid config.yaml integer: " + wide, defaults},
        {wide + ": -1", "invalid config.yaml integer: " + wide, defaults},
        {wide + ": +8", "invalid config.yaml integer: " + wide, defaults},
        {wide + ": 0x10", "invalid config.yaml integer: " + wide, defaults},
        {wide + ": 32    # wide enough", "", [](const PackOptions& o) { return o.dump_texture_width_threshold == 32; }},
        {wide + ": 65535\n" + wide + ": 7", "",
         [](const PackOptions& o) { return o.dump_texture_width_threshold == 7; }},
        {"MaxVRAMWriteSplits: 3\nMaxVRAMWriteCoalesceWidth: 4\nMaxVRAMWriteCoalesceHeight: 5\n"
         "DumpTextureHeightThreshold: 0\nDumpVRAMWriteWidthThreshold: 1\nDumpVRAMWriteHeightThreshold: 2",
         "",
         [](const PackOptions& o) {
             // Six different numbers are used, so a value stored in the wrong option shows up.
             return o.max_vram_write_splits == 3 && o.max_vram_write_coalesce_width == 4 &&
                    o.max_vram_write_coalesce_height == 5 && o.dump_texture_height_threshold == 0 &&
                    o.dump_vram_write_width_threshold == 1 && o.dump_vram_write_height_threshold == 2;
         }},
        {"DumpTexturePages: 'true'", "", [](const PackOptions& o) { return o.dump_texture_pages; }},
        {"DumpTexturePages: \"true\"", "", [](const PackOptions& o) { return o.dump_texture_pages; }},
        {"DumpTexturePages: 'true\"", "invalid config.yaml boolean: DumpTexturePages", defaults},
        {"DumpTexturePages: true#note", "invalid config.yaml boolean: DumpTexturePages", defaults},
        {"DumpTexturePages: 'true' # note", "invalid config.yaml boolean: DumpTexturePages", defaults},
        {"DumpTexturePages: 1\nDumpFullTexturePages: on\nDumpTextureForceAlphaChannel: TRUE\n"
         "DumpVRAMWriteForceAlphaChannel: no\nConvertCopiesToWrites: yes\nReplacementScaleLinearFilter: 1",
         "",
         [](const PackOptions& o) {
             // The five options that start out false are turned on and the one that starts out
             // true is turned off, so a line that was ignored cannot pass.
             return o.dump_texture_pages && o.dump_full_texture_pages && o.dump_texture_force_alpha_channel &&
                    !o.dump_vram_write_force_alpha_channel && o.convert_copies_to_writes &&
                    o.replacement_scale_linear_filter;
         }},
        {"\"DumpTexturePages\" : on", "", [](const PackOptions& o) { return o.dump_texture_pages; }},
        {"MaxHashCacheVRAMUsageMB: 100", "",
         [](const PackOptions& o) { return o.max_hash_cache_vram_usage == 64u << 20; }},
        {"MaxHashCacheVRAMUsageMB: 0", "", [](const PackOptions& o) { return o.max_hash_cache_vram_usage == 0; }},
        {"MaxReplacementCacheVRAMUsage: 3", "",
         [](const PackOptions& o) { return o.max_replacement_cache_vram_usage == 3u << 20; }},
        {"MaxHashCacheEntries: 5000", "", [](const PackOptions& o) { return o.max_hash_cache_entries == 4096; }},
        {"MaxHashCacheEntries: 4294967295", "", [](const PackOptions& o) { return o.max_hash_cache_entries == 4096; }},
        {"MaxHashCacheEntries: 4294967296", "invalid config.yaml cache limit: MaxHashCacheEntries", defaults},
        {"MaxReplacementCacheVRAMUsage: 64MB", "invalid config.yaml cache limit: MaxReplacementCacheVRAMUsage",
         defaults},
        {"  DumpTexturePages: true", "unsupported nested config.yaml option: DumpTexturePages", defaults},
        {"\tDumpTexturePages: true", "unsupported nested config.yaml option: DumpTexturePages", defaults},
        {"Aliases:\nDumpTexturePages: true\n  DumpC16Textures: true",
         "unsupported nested config.yaml option: DumpC16Textures",
         [](const PackOptions& o) { return o.dump_texture_pages && !o.dump_c16_textures; }},
        {"just words\n- item", "unsupported config.yaml syntax; unsupported config.yaml syntax", defaults},
        {"# comment: DumpTexturePages: true\n\n   \n  # indented comment", "", defaults},
        {"DumpTexturePages: " + std::string(4096, ' ') + "true", "oversized config.yaml line", defaults},
        {"DumpTexturePages:" + std::string(4096 - 21, ' ') + "true", "",
         [](const PackOptions& o) { return o.dump_texture_pages; }},
        {"# " + std::string(9000, 'c') + "\nDumpTexturePages: true", "",
         [](const PackOptions& o) { return o.dump_texture_pages; }},
    };
    // Line length is bounded at 4096 characters. DumpTexturePages: takes 17, the blanks 4096 - 21
    // = 4075 and true 4, which makes exactly 4096 and is read. The row with 4096 blanks comes to
    // 4118 and is refused. A comment of 9002 characters passes without a message.
    texpack_test::PackFolder folder;
    for (const auto& c : cases) {
        // Some rows are thousands of characters long, so the trace shows just the first 80.
        SCOPED_TRACE(c.yaml.substr(0, 80));
        ReplacementTreePack pack;
        folder.read(pack, c.yaml);
        EXPECT_EQ(pack.errors.text, c.errors);
        EXPECT_TRUE(c.check(pack.options));
    }
}

TEST(TexConfig, FileSizeLimitIsOneMebibyte) {
    texpack_test::PackFolder folder;
    const std::string head = "DumpTexturePages: true\n";
    // Exactly 1 MiB must still be read; one byte more must not.
    for (size_t size : {size_t(1048576), size_t(1048577)}) {
        // The filler is made of comment lines of at most 1001 characters with their newline, well
        // under the line limit, so file size is the one thing being tested. The last line can
        // overshoot by its newline, which the resize below cuts off.
        std::string yaml = head;
        while (yaml.size() < size) yaml += "#" + std::string(std::min<size_t>(999, size - yaml.size() - 1), 'p') + "\n";
        yaml.resize(size, '#');
        ReplacementTreePack pack;
        folder.read(pack, yaml);
        const bool read = size == 1048576;
        // The option is on the first line, so its staying false shows that an oversized file is
        // refused whole and not read up to the limit.
        EXPECT_EQ(pack.options.dump_texture_pages, read) << size;
        EXPECT_EQ(pack.errors.text, read ? "" : "config.yaml exceeds 1 MiB") << size;
        EXPECT_EQ(pack.errors.count, read ? 0u : 1u);
    }
    // A folder in the file's place has no size to read.
    ReplacementTreePack pack;
    // The loop's last file is still there and has to go before a directory can take its name.
    std::filesystem::remove(folder.config());
    std::filesystem::create_directory(folder.config());
    texpack_parse_config_yaml(pack, folder.config());
    EXPECT_EQ(pack.errors.text, "config.yaml exceeds 1 MiB");
}

TEST(TexConfig, ErrorTextStopsGrowingButEveryMessageCounts) {
    ReplacementTreePack pack;
    const std::string message(100, 'm');
    for (int i = 0; i < 5000; ++i) texpack_add_pack_error(pack, message);
    // Messages that no longer fit the text are still counted.
    EXPECT_EQ(pack.errors.count, 5000u);
    // Twenty messages and their separators hold 2038 characters, so the 21st is still added.
    EXPECT_EQ(pack.errors.text.size(), 21 * 100 + 20 * 2u);
    // The first 102 characters are one message of 100 and its two-character separator.
    EXPECT_EQ(pack.errors.text.substr(0, 102), message + "; ");

    texpack_test::PackFolder folder;
    ReplacementTreePack bad;
    std::string yaml;
    for (int i = 0; i < 3000; ++i) yaml += "unknown" + std::to_string(i) + ": 1\n";
    folder.read(bad, yaml);
    EXPECT_EQ(bad.errors.count, 3000u);
    // The longest message here, for unknown2999, has 32 + 11 = 43 characters, or 45 with its
    // separator. The text may pass 2048 by one such message, and 60 leaves room for it.
    EXPECT_LT(bad.errors.text.size(), 2048u + 60);
}

TEST(TexConfig, FuzzEntryHoldsOverItsSeeds) {
    // Newline, space, colon and bar are the characters that end lines, indent, split and start
    // blocks in this syntax.
    texpack_test::expect_holds_over_seeds("config_yaml", fuzz_config_yaml,
                                          {uint8_t('\n'), uint8_t(' '), uint8_t(':'), uint8_t('|'), uint8_t(0)}, 97);
}

}  // namespace
