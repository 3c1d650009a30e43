/*
 * Checks the [widescreen] section and its sub-tables by loading whole documents: the defaults, the
 * rules with their messages, and documents whose values must reach the record. ws() and bound()
 * build the text, expect_outcomes() compares the error texts, and p.load() returns the record for
 * field checks. Several cases break two rules at once and so fix the order in which the loader
 * checks them; reordering those checks changes the expected messages.
 */
#include "section_fixture.h"

namespace {

using namespace game_toml_test;
using namespace section_test;

// The body starts inside [widescreen], so plain keys of that section must come first; after a
// sub-table header, keys belong to the sub-table.
std::string ws(const std::string& body) { return doc(kGame, kRecompiler, "[widescreen]\n" + body); }

// Each call yields one element of an array of tables, so results can be joined to give several
// bounds in a known order.
std::string bound(std::uint32_t address, std::uint32_t word) {
    return "[[widescreen.signed_x_bound]]\naddress = \"" + hex(address) + "\"\nexpected = \"" + hex(word) + "\"\n";
}

// A changed default alters the meaning of each config that omits the key, so the values are
// spelled out here as literals.
TEST(GameConfigRecord, OnlyTheRequiredKeysGiveEveryDefault) {
    Project p;
    const game_config cfg = p.load(doc());
    // These start on, unlike the switches below. A joined condition that fails does not say which
    // field was wrong.
    EXPECT_TRUE(cfg.native_wide && cfg.offer && cfg.strict);
    EXPECT_EQ(cfg.discovery, "whole-image");
    EXPECT_EQ(cfg.out_dir, p.folder() / "generated");
    EXPECT_FALSE(cfg.hud_sprt_squash || cfg.auto_ui_squash || cfg.auto_ui_anchor_in_place ||
                 cfg.auto_ui_size_proportional || cfg.full_2d || cfg.gte_game_mode || cfg.precise_nclip ||
                 cfg.nw_hud_corners || cfg.nw_backdrop || cfg.clear_reveal || cfg.nw_flat_backdrop ||
                 cfg.nw_phase_backdrop || cfg.nw_textured_edges || cfg.nw_full_mirror || cfg.offer_vulkan ||
                 cfg.adaptive_view || cfg.offer_ultrawide || cfg.auto_screen_x || cfg.auto_backdrop);
    EXPECT_EQ(cfg.screen_w_imms, (u32_list{320, 321}));
    EXPECT_EQ(cfg.screen_h_imms, (u32_list{224, 241}));
    EXPECT_EQ(cfg.aspect_cone.forward_offsets, (std::array<std::int32_t, 3>{0, 2, 4}));
    EXPECT_TRUE(cfg.aspect_cone.sites.empty());
    EXPECT_EQ(cfg.aspect_cone.forward_addr, 0u);
    // 64 meets the power-of-two rule that a configured ring_cols has to pass.
    EXPECT_EQ(cfg.bg2d_ring_cols, 64u);
    EXPECT_EQ(cfg.bg2d_layer_count, 3u);
    EXPECT_EQ(cfg.bg2d_layer_struct_stride, 84u);
    EXPECT_EQ(cfg.bg2d_packet_cap, 1000u);
    EXPECT_EQ(cfg.bg2d_layer_base, 0x800971F8u);
    EXPECT_EQ(cfg.bg2d_ring_base, 0x800A21B8u);
    EXPECT_EQ(cfg.bg2d_map_size_addr, 0x800CD338u);
    EXPECT_EQ(cfg.bg2d_layer_stride_addr, 0x8008EC10u);
    // Unlike the addresses above, the count site and the init function have no built-in address;
    // without their keys they stay 0.
    EXPECT_EQ(cfg.bg2d_count_site, 0u);
    EXPECT_EQ(cfg.bg2d_init_func, 0u);
    EXPECT_TRUE(cfg.sprite_tag_funcs.empty() && cfg.signed_x_bounds.empty() && cfg.bias_sites.empty() &&
                cfg.sxy.empty() && cfg.keep.empty() && cfg.masked_reject.empty() && cfg.packed_x.empty() &&
                cfg.draw_distance_clamps.empty() && cfg.mod_immediate_sites.empty() && cfg.backdrop_x_sites.empty() &&
                cfg.dome_call_sites.empty());
    EXPECT_EQ(cfg.guard_pixels, 0u);
    EXPECT_EQ(cfg.clip_edge_width, 0u);
    EXPECT_EQ(cfg.runtime.language, "en");
}

// An anchor of "0" counts as missing, so tags with it are refused just as tags without one, while
// an empty tag list needs no anchor. State address and values go together, as do packet lo and hi.
// Equal lo and hi count as an empty range, so hi itself lies outside it.
TEST(WidescreenSection, Rules) {
    Project p;
    // nw_textured_edge_scale is cut to 32 bits before its range check: 0x100000190 keeps 0x190 =
    // 400 and passes. The anchor name is compared with case, so In_Place is refused. TOML keeps
    // integers and booleans apart, which makes offer = 1 a type error.
    expect_outcomes(p, {
        {"tags with an anchor", ws("sprite_tag_funcs = [\"0x80010000\"]\nsprite_anchor_addr = \"0x800A0000\"\n"), ""},
        {"tags with anchor 0", ws("sprite_tag_funcs = [\"0x80010000\"]\nsprite_anchor_addr = \"0\"\n"),
         "%P: [widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {"tags without anchor", ws("sprite_tag_funcs = [\"0x80010000\"]\n"),
         "%P: [widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {"empty tags, no anchor", ws("sprite_tag_funcs = []\n"), ""},
        {"tag not hex", ws("sprite_tag_funcs = [\"f(x)\"]\n"),
         "config field 'widescreen.sprite_tag_funcs': expected hex string, got 'f(x)' (invalid stoul argument)"},
        {"anchor In_Place", ws("auto_ui_anchor = \"In_Place\"\n"),
         "%P: [widescreen] auto_ui_anchor must be \"edges\" or \"in_place\", got \"In_Place\""},
        {"size other", ws("auto_ui_size = \"big\"\n"),
         "%P: [widescreen] auto_ui_size must be \"original\" or \"proportional\", got \"big\""},
        {"state address alone", ws("gameplay_state_addr = \"0x800B0000\"\n"),
         "%P: [widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
        {"state values alone", ws("gameplay_state_values = [\"1\"]\n"),
         "%P: [widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
        {"state values empty", ws("gameplay_state_addr = \"0x800B0000\"\ngameplay_state_values = []\n"),
         "%P: [widescreen] gameplay_state_values must not be empty"},
        {"packet lo alone", ws("nw_left_hud_packet_lo = \"0x80100000\"\n"),
         "%P: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together"},
        {"packet range empty", ws("nw_left_hud_packet_lo = \"0x80100000\"\nnw_left_hud_packet_hi = \"0x80100000\"\n"),
         "%P: [widescreen] nw_left_hud_packet range is empty or reversed"},
        {"packet range reversed", ws("nw_left_hud_packet_lo = \"0x80100004\"\nnw_left_hud_packet_hi = \"0x80100000\"\n"),
         "%P: [widescreen] nw_left_hud_packet range is empty or reversed"},
        {"edge scale 99", ws("nw_textured_edge_scale = 99\n"), "%P: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {"edge scale 401", ws("nw_textured_edge_scale = 401\n"), "%P: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {"edge scale 0", ws("nw_textured_edge_scale = 0\n"), ""},
        {"edge scale 100", ws("nw_textured_edge_scale = 100\n"), ""},
        {"edge scale 400", ws("nw_textured_edge_scale = 400\n"), ""},
        {"edge scale 400 in the low 32 bits", ws("nw_textured_edge_scale = 0x100000190\n"), ""},
        {"offer not a boolean", ws("offer = 1\n"), kTypeError},
    });
}

// The expected word must be an instruction that loads a constant. ADDIU and ORI do that only when
// rs is $zero, hence the rs rule; LUI has no source register and passes even when it writes $zero.
// ADDI is refused although it could load the same small constant.
TEST(WidescreenSection, SignedBounds) {
    Project p;
    // A word that breaks both register rules gets this message: ori(0, 3, 5) has source 3 and
    // target $zero, so the source is checked first.
    const std::string rs_message = "%P: [[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero";
    const std::string rt_message = "%P: [[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero";
    // 0x80010000 and 0x00010000 are the same memory seen through two segments, so the second bound
    // is a duplicate even though the values differ. The message shows the address as the config
    // gives it.
    expect_outcomes(p, {
        {"ADDIU", ws(bound(0x80010000, addiu(2, 0, -320))), ""},
        {"ORI", ws(bound(0x80010000, ori(2, 0, 320))), ""},
        {"LUI writing $zero", ws(bound(0x80010000, lui(0, 5))), ""},
        {"ADDIU writing $zero", ws(bound(0x80010000, addiu(0, 0, 5))), rt_message},
        {"ORI with rs, also writing $zero", ws(bound(0x80010000, ori(0, 3, 5))), rs_message},
        {"ADDIU with zero immediate", ws(bound(0x80010000, addiu(2, 0, 0))),
         "%P: [[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen edge"},
        {"ADDI", ws(bound(0x80010000, addi(2, 0, 5))), "%P: [[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI"},
        {"segment aliases", ws(bound(0x80010000, lui(2, 1)) + bound(0x00010000, lui(3, 1))),
         "%P: duplicate [[widescreen.signed_x_bound]] address 0x00010000"},
        {"address not hex", ws("[[widescreen.signed_x_bound]]\naddress = \"g\"\nexpected = \"0\"\n"),
         "config field 'widescreen.signed_x_bound.address': expected hex string, got 'g' (invalid stoul argument)"},
        {"expected missing", ws("[[widescreen.signed_x_bound]]\naddress = \"0\"\n"), kMissingKey},
    });
    // These reach physical 0x00010004 and 0x00010000, so they do not clash. The higher one comes
    // first to show that the list is not sorted, and its segment bits must survive loading.
    const game_config cfg = p.load(ws(bound(0xA0010004, lui(2, 1)) + bound(0x80010000, ori(2, 0, 1))));
    ASSERT_EQ(cfg.signed_x_bounds.size(), 2u);
    EXPECT_EQ(cfg.signed_x_bounds[0].address, 0xA0010004u);  // as written, file order
    EXPECT_EQ(cfg.signed_x_bounds[1].expected, ori(2, 0, 1));
}

TEST(WidescreenSection, FillsTheRecord) {
    Project p;
    // The switches are set against their defaults, so an ignored key would show: native_wide and
    // offer become false, the others true. 80020000 lacks the 0x prefix and is still read as hex.
    const game_config cfg = p.load(ws(
        "sprite_tag_funcs = [\"0x80010000\", \"80020000\"]\nsprite_anchor_addr = \"0x800A0000\"\nhud_sprt_squash = true\n"
        "auto_ui_squash = true\nauto_ui_anchor = \"in_place\"\nauto_ui_size = \"proportional\"\nfull_2d = true\n"
        "gte_game_mode = true\nprecise_nclip = true\ngameplay_state_addr = \"0x800B0000\"\n"
        "gameplay_state_values = [\"1\", \"3\"]\nnative_wide = false\nnw_hud_corners = true\n"
        "nw_left_hud_packet_lo = \"0x80100000\"\nnw_left_hud_packet_hi = \"0x80100100\"\nnw_backdrop = true\n"
        "clear_reveal = true\nnw_flat_backdrop = true\nnw_phase_backdrop = true\nnw_textured_edges = true\n"
        "nw_textured_edge_scale = 250\nnw_full_mirror = true\noffer = false\noffer_ultrawide = true\nadaptive_view = true\n"));
    EXPECT_EQ(cfg.sprite_tag_funcs, (u32_list{0x80010000, 0x80020000}));
    EXPECT_EQ(cfg.sprite_anchor_addr, 0x800A0000u);
    // The two text choices arrive as booleans: "in_place" and "proportional" each set theirs.
    EXPECT_TRUE(cfg.hud_sprt_squash && cfg.auto_ui_squash && cfg.auto_ui_anchor_in_place && cfg.auto_ui_size_proportional);
    EXPECT_TRUE(cfg.full_2d && cfg.gte_game_mode && cfg.precise_nclip);
    EXPECT_EQ(cfg.gameplay_state_addr, 0x800B0000u);
    EXPECT_EQ(cfg.gameplay_state_values, (u32_list{1, 3}));
    EXPECT_FALSE(cfg.native_wide);
    EXPECT_TRUE(cfg.nw_hud_corners && cfg.nw_backdrop && cfg.clear_reveal && cfg.nw_flat_backdrop &&
                cfg.nw_phase_backdrop && cfg.nw_textured_edges && cfg.nw_full_mirror);
    EXPECT_EQ(cfg.nw_left_hud_packet_lo, 0x80100000u);
    EXPECT_EQ(cfg.nw_left_hud_packet_hi, 0x80100100u);
    EXPECT_EQ(cfg.nw_textured_edge_scale, 250u);
    EXPECT_FALSE(cfg.offer);
    EXPECT_TRUE(cfg.offer_ultrawide && cfg.adaptive_view);
}

// These counts are refused when they do not fit: 4294967296 is 2^32 and is not cut to 0, whereas
// nw_textured_edge_scale keeps its low 32 bits. ring_cols also needs a single set bit: 48 = 32 +
// 16 fails and 1 passes, while 0 is stopped earlier by the positive rule.
TEST(WidescreenLayers, Bg2dRules) {
    Project p;
    const auto msg = [&](const char* key) { return "widescreen.bg2d." + std::string(key) + " must be a positive 32-bit integer"; };
    // Two rows fix the order of reading. With ring_cols = 48 and packet_cap = 0 the packet cap is
    // reported, so it is read before the power-of-two test; with a bad init_func the ring is
    // reported, so init_func comes after that test.
    expect_outcomes(p, {
        {"ring of 48 columns", ws("[widescreen.bg2d]\nring_cols = 48\n"), "widescreen.bg2d.ring_cols must be a power of two"},
        {"ring of 0 columns", ws("[widescreen.bg2d]\nring_cols = 0\n"), msg("ring_cols")},
        {"ring of 1 column", ws("[widescreen.bg2d]\nring_cols = 1\n"), ""},
        {"packet cap past 32 bits", ws("[widescreen.bg2d]\npacket_cap = 4294967296\n"), msg("packet_cap")},
        {"largest packet cap", ws("[widescreen.bg2d]\npacket_cap = 4294967295\n"), ""},
        {"negative layer count", ws("[widescreen.bg2d]\nlayer_count = -1\n"), msg("layer_count")},
        {"counts read before the ring test", ws("[widescreen.bg2d]\nring_cols = 48\npacket_cap = 0\n"), msg("packet_cap")},
        {"site not hex", ws("[widescreen.bg2d]\ncap_site = \"z\"\n"),
         "config field 'widescreen.bg2d.cap_site': expected hex string, got 'z' (invalid stoul argument)"},
        {"init func read last", ws("[widescreen.bg2d]\ninit_func = \"z\"\nring_cols = 48\n"),
         "widescreen.bg2d.ring_cols must be a power of two"},
        {"backdrop not hex", ws("[widescreen.backdrop]\nunsquash_funcs = [\"-\"]\n"),
         "config field 'widescreen.backdrop.unsquash_funcs': expected hex string, got '-' (invalid stoul argument)"},
        {"dome not hex", ws("[widescreen.dome]\ncall_sites = [\"?\"]\n"),
         "config field 'widescreen.dome.call_sites': expected hex string, got '?' (invalid stoul argument)"},
    });
}

// Each site gets its own address, so a key stored in its neighbour's field would be caught.
TEST(WidescreenLayers, FillTheRecord) {
    Project p;
    const game_config cfg = p.load(ws(
        "[widescreen.bg2d]\ncount_site = \"0x80020000\"\nstartcol_site = \"0x80020004\"\nstartx_site = \"0x80020008\"\n"
        "stream_left_site = \"0x8002000C\"\nstream_right_site = \"0x80020010\"\nbufbase_site = \"0x80020014\"\n"
        "cap_site = \"0x80020018\"\nring_base = \"0x800B0000\"\nring_cols = 128\nlayer_count = 4\n"
        "layer_struct_stride = 96\npacket_cap = 2000\ninit_func = \"0x80030000\"\n"
        "[widescreen.backdrop]\nx_sites = [\"0x80040000\", \"0x80040000\"]\nunsquash_funcs = [\"0x80050000\"]\n"
        "[widescreen.dome]\ncall_sites = [\"0x80060000\"]\n"));
    EXPECT_EQ(cfg.bg2d_count_site, 0x80020000u);
    EXPECT_EQ(cfg.bg2d_startcol_site, 0x80020004u);
    EXPECT_EQ(cfg.bg2d_startx_site, 0x80020008u);
    EXPECT_EQ(cfg.bg2d_stream_left_site, 0x8002000Cu);
    EXPECT_EQ(cfg.bg2d_stream_right_site, 0x80020010u);
    EXPECT_EQ(cfg.bg2d_bufbase_site, 0x80020014u);
    EXPECT_EQ(cfg.bg2d_cap_site, 0x80020018u);
    EXPECT_EQ(cfg.bg2d_layer_base, 0x800971F8u);  // defaults stay for the absent addresses
    EXPECT_EQ(cfg.bg2d_ring_base, 0x800B0000u);
    EXPECT_EQ(cfg.bg2d_map_size_addr, 0x800CD338u);
    EXPECT_EQ(cfg.bg2d_ring_cols, 128u);
    EXPECT_EQ(cfg.bg2d_layer_count, 4u);
    EXPECT_EQ(cfg.bg2d_layer_struct_stride, 96u);
    EXPECT_EQ(cfg.bg2d_packet_cap, 2000u);
    EXPECT_EQ(cfg.bg2d_init_func, 0x80030000u);
    // Repeated sites are kept, in contrast to the signed bounds, where a duplicate address is an
    // error.
    EXPECT_EQ(cfg.backdrop_x_sites, (u32_list{0x80040000, 0x80040000}));
    EXPECT_EQ(cfg.backdrop_unsquash_funcs, (u32_list{0x80050000}));
    EXPECT_EQ(cfg.dome_call_sites, (u32_list{0x80060000}));
}

}  // namespace
