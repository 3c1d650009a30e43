// The cache's names and the manifest reader's rules, as tables of cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "overlays/overlay_manifest.h"
#include "overlays/overlay_names.h"

namespace {

TEST(OverlayNames, OnlyTheShardShapesAreLibraries) {
    const struct {
        const char* name;
        bool shard;
        uint32_t region, second;
    } cases[] = {
        {"0001a000_00000003.so", true, 0x0001A000, 3},
        {"8010ABCD_FFFFFFFF.so", true, 0x8010ABCD, 0xFFFFFFFF},
        {"80100000_00000001_deadbeef.so", true, 0x80100000, 1},
        {"1a000_3.so", false, 0, 0},
        {"0001a000-00000003.so", false, 0, 0},
        {"0001a000_00000003.dll", false, 0, 0},
        {"0001a000_0000000g.so", false, 0, 0},
        {"80100000_00000001-deadbeef.so", false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t region = 0, second = 0;
        EXPECT_EQ(overlay_shard_name(c.name, &region, &second), c.shard) << c.name;
        if (c.shard) {
            EXPECT_EQ(region, c.region) << c.name;
            EXPECT_EQ(second, c.second) << c.name;
        }
    }
}

TEST(OverlayNames, FoldersFilesAndFlavors) {
    char dir[256];
    ASSERT_TRUE(overlay_shard_dir("/r", "SLUS-99999", "gcc", 0xABCDu, dir, sizeof dir));
    EXPECT_STREQ(dir, "/r/SLUS-99999/gcc/linux-x64/cg18_7a0c0023_gc0000abcd_f0");
    char marker[24];
    overlay_abi_marker_name(marker);
    EXPECT_STREQ(marker, ".abi_00000023.ok");
    char beside[256];
    ASSERT_TRUE(overlay_beside("/c/80100000_00000001.so", ".ranges", beside, sizeof beside));
    EXPECT_STREQ(beside, "/c/80100000_00000001.ranges");
    EXPECT_STREQ(overlay_arch(), "linux-x64");
    const struct {
        const char* path;
        uint32_t segment;
        int flavor;
    } cases[] = {
        {"/c/gcc/x/seg-kuseg/a.so", 0x00000000u, 2}, {"/c/TCC/x/SEG-KSEG1/a.so", 0xA0000000u, 1},
        {"/c/tcc/gcc/x/a.so", 0x80000000u, 2},      {"/c/x/seg-kuseg2/a.so", 0x80000000u, 0},
        {"a.so", 0x80000000u, 0},                   {"/c/gccx/tccy/a.so", 0x80000000u, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overlay_dir_segment(c.path), c.segment) << c.path;
        EXPECT_EQ(overlay_path_flavor(c.path), c.flavor) << c.path;
    }
}

struct Read {
    bool ok;
    int count = 0, provenance = 0;
    uint32_t segment = 0;
};

Read read(const std::string& text) {
    overlay_manifest m{};
    Read r{overlay_parse_manifest(text.data(), text.size(), &m) != 0};
    r.count = m.count;
    r.provenance = m.provenance;
    r.segment = m.segment;
    std::free(m.records);
    return r;
}

TEST(OverlayManifest, RecordRulesAndLimits) {
    const std::string rec = "F 80010000 12345678\nR 80010000 10\n";
    const std::string prov = "# morvelant overlay provenance ";
    const struct {
        const char* what;
        std::string text;
        bool ok;
        int count, provenance;
        uint32_t segment;
    } cases[] = {
        {"one record", rec, true, 1, 0, 0x80000000u},
        {"an R line before any F is ignored", "R 80020000 8\n" + rec, true, 1, 0, 0x80000000u},
        {"entry outside its ranges", "F 80010000 0\nR 80010010 10\n", false, 0, 0, 0},
        {"a 129-character comment", "#" + std::string(128, 'x') + "\n" + rec, false, 0, 0, 0},
        {"a 128-character comment", "#" + std::string(127, 'x') + "\n" + rec, true, 1, 0, 0x80000000u},
        {"S 20000000", "S 20000000\n" + rec, false, 0, 0, 0},
        {"S a0000000 then an F at 80010000", "S a0000000\n" + rec, false, 0, 0, 0},
        {"S a0000000 with a kseg1 entry", "S a0000000\nF A0010000 1\nR 80010000 10\n", true, 1, 0, 0xA0000000u},
        {"S after the first F", rec + "S 80000000\n", false, 0, 0, 0},
        {"hosted provenance", prov + "hosted-v1\n" + rec, true, 1, 1, 0x80000000u},
        {"orphan provenance with a CR", prov + "orphan-v1\r\n" + rec, true, 1, 2, 0x80000000u},
        {"other provenance", prov + "other-v1x\n" + rec, true, 1, -1, 0x80000000u},
        {"two provenance lines", prov + "hosted-v1\n" + prov + "hosted-v1\n" + rec, true, 1, -1, 0x80000000u},
        {"no record", "# nothing\n", false, 0, 0, 0},
        {"a 17th range", "F 80010000 1\n" + [] {
             std::string s;
             for (int i = 0; i < 17; ++i) s += "R " + std::to_string(80010000 + i * 10) + " 8\n";
             return s;
         }(),
         false, 0, 0, 0},
        {"a zero length", "F 80010000 1\nR 80010000 0\n", false, 0, 0, 0},
        {"a 9-digit field", "F 080010000 1\nR 80010000 10\n", false, 0, 0, 0},
        {"text after the fields", "F 80010000 1 x\nR 80010000 10\n", false, 0, 0, 0},
        {"a byte of 0x80", rec + "# \x80\n", false, 0, 0, 0},
        {"the same entry twice", rec + rec, false, 0, 0, 0},
        {"a range ending beyond 8 MiB", "F 807FFFF0 1\nR 807FFFF0 20\n", false, 0, 0, 0},
        {"a pair id of 16 digits", "P 0123456789abcdef\n" + rec, true, 1, 0, 0x80000000u},
        {"two pair ids", "P 1\nP 2\n" + rec, false, 0, 0, 0},
        {"overlapping ranges in the last record", "F 80010000 1\nR 80010000 10\nR 80010008 10\n", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Read r = read(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (!c.ok || !r.ok) continue;
        EXPECT_EQ(r.count, c.count) << c.what;
        EXPECT_EQ(r.provenance, c.provenance) << c.what;
        EXPECT_EQ(r.segment, c.segment) << c.what;
    }
}

TEST(OverlayManifest, DigestAndPairAreKept) {
    const std::string text = "# morvelant shard sha256 " + std::string(62, '0') + "a5\nP 1234\nF 80010000 1\nR 80010000 8\n";
    overlay_manifest m{};
    ASSERT_TRUE(overlay_parse_manifest(text.data(), text.size(), &m));
    EXPECT_TRUE(m.has_sha256);
    EXPECT_EQ(m.sha256[31], 0xA5);
    EXPECT_TRUE(m.has_pair_id);
    EXPECT_EQ(m.pair_id, 0x1234u);
    ASSERT_EQ(m.count, 1);
    EXPECT_EQ(m.records[0].from_manifest, 1u);
    EXPECT_EQ(m.records[0].length[0], 8u);
    std::free(m.records);
}

}  // namespace
