/* [widescreen] top-level keys: the functions and addresses of 2D anchoring and
 * squashing, the gameplay state, the native-wide options, the signed screen-edge
 * bounds and the offers. */
#include "config/game/game_toml_sections.h"
#include "config/sites/site_checks.h"
#include "config/value_readers.h"

namespace {

// Whether both keys are given; one without the other fails.
bool given_together(const toml::value& ws, const char* first, const char* second, const game_toml_context& ctx) {
    // Comparing the two presence flags catches a missing partner whichever key was given. With
    // neither key the result is false, and the caller skips the pair.
    const bool has_first = ws.contains(first);
    if (has_first != ws.contains(second))
        config_fail("{}: [widescreen] {} and {} must be set together", ctx.config_text, first, second);
    return has_first;
}

// Reads the tag functions and their anchor address, the squash flags, and two text options that
// are stored as booleans.
void read_ui_keys(const toml::value& ws, const game_toml_context& ctx, game_config& cfg) {
    cfg.sprite_tag_funcs = read_hex_list(ws, "sprite_tag_funcs", "widescreen.sprite_tag_funcs");
    if (ws.contains("sprite_anchor_addr"))
        cfg.sprite_anchor_addr = read_hex(ws, "sprite_anchor_addr", "widescreen.sprite_anchor_addr");
    // An address of 0 counts as not set, so writing it as "0x0" beside a function list fails like
    // leaving it out. The field is tested, not the key, so a non-zero value already in cfg
    // satisfies the rule.
    if (!cfg.sprite_tag_funcs.empty() && cfg.sprite_anchor_addr == 0)
        config_fail("{}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr", ctx.config_text);
    read_into(ws, "hud_sprt_squash", cfg.hud_sprt_squash);
    read_into(ws, "auto_ui_squash", cfg.auto_ui_squash);
    // An absent key reads as "edges", so the flag below is assigned either way: false for "edges",
    // true for "in_place". An unknown word is refused, as it would otherwise count as "edges".
    const auto anchor = read_or<std::string>(ws, "auto_ui_anchor", "edges");
    if (anchor != "edges" && anchor != "in_place")
        config_fail("{}: [widescreen] auto_ui_anchor must be \"edges\" or \"in_place\", got \"{}\"", ctx.config_text,
                    anchor);
    cfg.auto_ui_anchor_in_place = anchor == "in_place";
    const auto size = read_or<std::string>(ws, "auto_ui_size", "original");
    if (size != "original" && size != "proportional")
        config_fail("{}: [widescreen] auto_ui_size must be \"original\" or \"proportional\", got \"{}\"",
                    ctx.config_text, size);
    // Assigned even when the key is absent, in which case "original" makes it false.
    cfg.auto_ui_size_proportional = size == "proportional";
}

// Two pairs of keys are all or nothing here; the single flags around them keep their value in cfg
// when absent.
void read_state_and_native_wide(const toml::value& ws, const game_toml_context& ctx, game_config& cfg) {
    read_flags<game_config>(ws,
                            {{"full_2d", &game_config::full_2d},
                             {"gte_game_mode", &game_config::gte_game_mode},
                             {"precise_nclip", &game_config::precise_nclip}},
                            cfg);
    if (given_together(ws, "gameplay_state_addr", "gameplay_state_values", ctx)) {
        cfg.gameplay_state_addr = read_hex(ws, "gameplay_state_addr", "widescreen.gameplay_state_addr");
        cfg.gameplay_state_values = read_hex_list(ws, "gameplay_state_values", "widescreen.gameplay_state_values");
        // given_together tests only that the key exists, so an empty array gets this far and has
        // to be refused separately.
        if (cfg.gameplay_state_values.empty())
            config_fail("{}: [widescreen] gameplay_state_values must not be empty", ctx.config_text);
    }

    read_into(ws, "native_wide", cfg.native_wide);
    read_into(ws, "nw_hud_corners", cfg.nw_hud_corners);
    if (given_together(ws, "nw_left_hud_packet_lo", "nw_left_hud_packet_hi", ctx)) {
        cfg.nw_left_hud_packet_lo = read_hex(ws, "nw_left_hud_packet_lo", "widescreen.nw_left_hud_packet_lo");
        cfg.nw_left_hud_packet_hi = read_hex(ws, "nw_left_hud_packet_hi", "widescreen.nw_left_hud_packet_hi");
        // Equal ends are refused as well: lo and hi both 0x80100000 would be an empty range.
        if (cfg.nw_left_hud_packet_lo >= cfg.nw_left_hud_packet_hi)
            config_fail("{}: [widescreen] nw_left_hud_packet range is empty or reversed", ctx.config_text);
    }
    read_flags<game_config>(ws,
                            {{"nw_backdrop", &game_config::nw_backdrop},
                             {"clear_reveal", &game_config::clear_reveal},
                             {"nw_flat_backdrop", &game_config::nw_flat_backdrop},
                             {"nw_phase_backdrop", &game_config::nw_phase_backdrop},
                             {"nw_textured_edges", &game_config::nw_textured_edges}},
                            cfg);
    if (ws.contains("nw_textured_edge_scale")) {
        const std::uint32_t scale = low32(toml::find<std::int64_t>(ws, "nw_textured_edge_scale"));
        // 0 is accepted as a value apart from the range: 99 and 401 fail, while 0, 100 and 400
        // pass. The field is assigned only after the test.
        if (scale != 0 && (scale < 100 || scale > 400))
            config_fail("{}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]", ctx.config_text);
        cfg.nw_textured_edge_scale = scale;
    }
    read_into(ws, "nw_full_mirror", cfg.nw_full_mirror);
}

// Appends one record for each [[widescreen.signed_x_bound]] entry, in file order. The expected
// word must be an instruction that puts a constant in a register, and its shape is checked before
// the address is compared with earlier entries.
void read_signed_x_bounds(const toml::value& ws, const game_toml_context& ctx, game_config& cfg) {
    if (!ws.contains("signed_x_bound")) return;
    for (const toml::value& entry : toml::find<toml::array>(ws, "signed_x_bound")) {
        signed_x_bound bound;
        bound.address = read_hex(entry, "address", "widescreen.signed_x_bound.address");
        bound.expected = read_hex(entry, "expected", "widescreen.signed_x_bound.expected");
        const std::uint32_t op = op_of(bound.expected);
        // With rs=$zero these two load a plain constant. 0x24050140 has opcode 9, rs 0, rt 5 and
        // immediate 0x140, so it is `addiu $5, $zero, 320` and passes. The same word with another
        // rs would add to a run-time value and is refused.
        if (op == OP_ADDIU || op == OP_ORI) {
            if (rs_of(bound.expected) != 0)
                config_fail("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must use rs=$zero", ctx.config_text);
            if (rt_of(bound.expected) == 0)
                config_fail("{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must not write $zero",
                            ctx.config_text);
            // Only the zero immediate is refused here; neither the sign nor the size of the edge
            // is limited.
            if (imm_of(bound.expected) == 0)
                config_fail(
                    "{}: [[widescreen.signed_x_bound]] ADDIU/ORI expected must have a non-zero signed screen edge",
                    ctx.config_text);
        } else if (op != OP_LUI) {
            // LUI words are accepted on the opcode alone; their register and immediate are not
            // examined.
            config_fail("{}: [[widescreen.signed_x_bound]] expected must be LUI or ADDIU/ORI", ctx.config_text);
        }
        // Must come before push_back, or the entry would find itself. The comparison is physical:
        // 0x80012340 and 0xA0012340 both reduce to 0x00012340 and count as duplicates.
        if (physical_taken(cfg.signed_x_bounds, bound.address))
            config_fail("{}: duplicate [[widescreen.signed_x_bound]] address 0x{:08X}", ctx.config_text, bound.address);
        cfg.signed_x_bounds.push_back(bound);
    }
}

}  // namespace

// Fills cfg step by step, and a failure throws out of the middle, so cfg may then hold part of the
// section. Without [widescreen], nothing is changed.
void read_widescreen_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    if (!root.contains("widescreen")) return;
    const toml::value& ws = toml::find(root, "widescreen");
    read_ui_keys(ws, ctx, cfg);
    read_state_and_native_wide(ws, ctx, cfg);
    read_signed_x_bounds(ws, ctx, cfg);
    // An absent flag leaves its field alone; a present one must be a TOML boolean.
    read_flags<game_config>(ws,
                            {{"offer", &game_config::offer},
                             {"offer_ultrawide", &game_config::offer_ultrawide},
                             {"adaptive_view", &game_config::adaptive_view}},
                            cfg);
}
