/*
 * Tests the [netplay] section: which keys depend on others, which rule is reported first, and how
 * accepted values are stored. The helpers append a [netplay] table to a valid document, and kSplit
 * and kProjection supply the keys other settings depend on. One table compares messages through
 * expect_outcomes, and the last test compares the filled record.
 */
#include <fmt/format.h>

#include "game_toml_fixture.h"

namespace {

using namespace game_toml_test;

// Passing "" still produces an empty [netplay] table, which the last check in this file relies on.
std::string netplay(const std::string& keys) { return doc(kGame, kRecompiler, "[netplay]\n" + keys); }

// The aspect, renderer and state keys are refused without this one, so rows that aim at a
// different rule start with it.
const std::string kSplit = "local_viewport = \"vertical_split\"\n";
// Width sites are accepted only with this renderer; neither native_wide nor leaving the renderer
// out will do.
const std::string kProjection = kSplit + "local_viewport_renderer = \"projection\"\n";

// Lists count addresses, first + i * step, as quoted hex. The default step keeps them aligned and
// distinct; width_sites(2, 0x80010000, 2) gives 0x80010000 and 0x80010002, so only the second is
// misaligned.
std::string width_sites(int count, std::uint32_t first = 0x80010000, std::uint32_t step = 4) {
    std::string list = "local_viewport_width_sites = [";
    for (int i = 0; i < count; ++i) list += fmt::format("{}\"0x{:08X}\"", i ? ", " : "", first + i * step);
    return list + "]\n";
}

TEST(NetplaySection, Rules) {
    Project p;
    // Some rows break two rules to pin the order. The 17 sites start at an odd address, yet the
    // count is reported; a state address alone also lacks the split, yet the missing partner is
    // reported. Names are put in lower case before the test, so 'Horizontal' is quoted back as
    // 'horizontal'. An empty aspect means off and needs no split, while an empty renderer is an
    // error.
    expect_outcomes(p, {
        {"upper-case split", netplay("local_viewport = \"VERTICAL_SPLIT\"\n"), ""},
        {"unknown split", netplay("local_viewport = \"Horizontal\"\n"),
         "[netplay] local_viewport must be \"vertical_split\", got 'horizontal'"},
        {"empty aspect means off", netplay("local_viewport_aspect = \"\"\n"), ""},
        {"unknown aspect", netplay(kSplit + "local_viewport_aspect = \"4:3\"\n"),
         "[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", \"fixed\", or \"adaptive\", got '4:3'"},
        {"aspect without split", netplay("local_viewport_aspect = \"Adaptive\"\n"),
         "[netplay] local_viewport_aspect requires local_viewport"},
        {"empty renderer", netplay(kSplit + "local_viewport_renderer = \"\"\n"),
         "[netplay] local_viewport_renderer must be \"native_wide\" or \"projection\", got ''"},
        {"renderer without split", netplay("local_viewport_renderer = \"native_wide\"\n"),
         "[netplay] local_viewport_renderer requires local_viewport"},
        {"width sites without a renderer", netplay(kSplit + width_sites(1)),
         "[netplay] local_viewport_width_sites requires projection renderer"},
        {"width sites with native_wide", netplay(kSplit + "local_viewport_renderer = \"native_wide\"\n" + width_sites(1)),
         "[netplay] local_viewport_width_sites requires projection renderer"},
        {"16 width sites", netplay(kProjection + width_sites(16)), ""},
        {"17 sites before any address test", netplay(kProjection + width_sites(17, 0x80010001)),
         "[netplay] local_viewport_width_sites supports at most 16 sites"},
        {"misaligned width site", netplay(kProjection + width_sites(2, 0x80010000, 2)),
         "[netplay] local_viewport_width_sites requires aligned main RAM addresses"},
        {"width site past main RAM", netplay(kProjection + width_sites(1, 0x80800000)),
         "[netplay] local_viewport_width_sites requires aligned main RAM addresses"},
        {"segment aliases are duplicates",
         netplay(kProjection + "local_viewport_width_sites = [\"0x80010000\", \"0xA0010000\"]\n"),
         "[netplay] duplicate local_viewport_width_sites address"},
        {"non-hex width site", netplay(kProjection + "local_viewport_width_sites = [\"0x8001000G\"]\n"),
         "config field 'netplay.local_viewport_width_sites': expected hex string, got '0x8001000G' (invalid stoul argument)"},
        {"state address alone, no split", netplay("local_viewport_state_addr = \"0x80010000\"\n"),
         "[netplay] local_viewport_state_addr and local_viewport_state_values must be set together"},
        {"state values alone", netplay(kSplit + "local_viewport_state_values = [\"1\"]\n"),
         "[netplay] local_viewport_state_addr and local_viewport_state_values must be set together"},
        {"state without split", netplay("local_viewport_state_addr = \"0\"\nlocal_viewport_state_values = [\"1\"]\n"),
         "[netplay] local_viewport_state_addr requires local_viewport"},
        {"empty state values", netplay(kSplit + "local_viewport_state_addr = \"0\"\nlocal_viewport_state_values = []\n"),
         "[netplay] local_viewport_state_values must not be empty"},
        {"non-hex state address", netplay(kSplit + "local_viewport_state_addr = \"s\"\nlocal_viewport_state_values = [\"1\"]\n"),
         "config field 'netplay.local_viewport_state_addr': expected hex string, got 's' (invalid stoul argument)"},
        {"tracks not an integer", netplay("required_tracks = \"2\"\n"), kTypeError},
        {"[netplay] not a table", "netplay = 1\n" + doc(), kTypeError},
    });
}

// Mixed-case input shows which values are normalised: the split, the renderer and the fingerprints
// come back in lower case, while numbers keep the value written.
TEST(NetplaySection, FillsTheRecord) {
    Project p;
    const game_config cfg = p.load(netplay(
        "content_negotiation = true\nrequire_cue = true\nrequired_tracks = 3\nrequired_leadout_lba = -5\n"
        "required_disc_fp = \"ABC\"\nrequired_disc_fps = [\"DEF\", \"" + std::string(70, 'A') + "\"]\n"
        "local_viewport = \"Vertical_Split\"\nlocal_viewport_aspect = \"21:9\"\n"
        "local_viewport_renderer = \"PROJECTION\"\n"
        "local_viewport_width_sites = [\"0xA0010000\", \"0x80010004\"]\n"
        "local_viewport_state_addr = \"0x800F0000\"\nlocal_viewport_state_values = [\"2\", \"0x10\"]\n"));
    EXPECT_TRUE(cfg.content_negotiation);
    EXPECT_TRUE(cfg.require_cue);
    EXPECT_EQ(cfg.required_tracks, 3);
    EXPECT_TRUE(cfg.has_required_leadout_lba);
    // A negative lead-out is stored as given, so has_required_leadout_lba, not the sign or a zero,
    // tells whether one was set.
    EXPECT_EQ(cfg.required_leadout_lba, -5);
    EXPECT_EQ(cfg.required_disc_fp, "abc");
    // The lengths 3 and 70 both pass, whereas required_disc_fps under [game] demands 64
    // characters. This list also has a field of its own in the record.
    EXPECT_EQ(cfg.netplay_required_disc_fps, (std::vector<std::string>{"def", std::string(70, 'a')}));
    EXPECT_EQ(cfg.local_viewport, "vertical_split");
    EXPECT_EQ(cfg.local_viewport_aspect, "21:9");
    EXPECT_EQ(cfg.local_viewport_renderer, "projection");
    // Addresses keep the segment they were written with, in the listed order. Aliases are matched
    // only to find duplicates, so code that compares these values must fold 0xA0010000 and
    // 0x80010000 itself.
    EXPECT_EQ(cfg.local_viewport_width_sites, (u32_list{0xA0010000, 0x80010004}));
    EXPECT_EQ(cfg.local_viewport_state_addr, 0x800F0000u);
    // State values are hex strings even without a prefix: "2" gives 2 and "0x10" gives 16.
    EXPECT_EQ(cfg.local_viewport_state_values, (u32_list{2, 0x10}));
    // The table alone sets nothing; the flag depends on the key being present.
    EXPECT_FALSE(p.load(netplay("")).has_required_leadout_lba);
}

}  // namespace
