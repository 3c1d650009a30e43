// The game description's widescreen tables handed to the GPU's setters, in their order,
// and its squash-exempt functions to the GTE.
#include <string>
#include <vector>

#include "config/game/game_config.h"
#include "devices/gte/gte_project.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"
#include "gpu/wide/ws_sites.h"
#include "host/startup/startup_state.h"

namespace {

int count_of(const u32_list& l) { return int(l.size()); }

// Builds an array from one member of each site, in list order. Calling it on the same list with
// address and then expected gives parallel arrays in which index i means the same site, which is
// the form the setters take.
template <typename T, typename F>
std::vector<std::uint32_t> field(const std::vector<T>& sites, F get) {
    std::vector<std::uint32_t> out;
    for (const T& s : sites) out.push_back(std::uint32_t(get(s)));
    return out;
}

// Signed counterpart of field, used for registers, results and flags; a bool comes out as 0 or 1.
template <typename T, typename F>
std::vector<int> int_field(const std::vector<T>& sites, F get) {
    std::vector<int> out;
    for (const T& s : sites) out.push_back(int(get(s)));
    return out;
}

// Generic lambdas, so this one pair serves each site type that has address and expected members.
auto address = [](const auto& s) { return s.address; };
auto expected = [](const auto& s) { return s.expected; };

void set_viewport(const game_config& g) {
    ws_set_viewport_width_sites(g.local_viewport_width_sites.data(), count_of(g.local_viewport_width_sites));
    // Both conditions are needed: the mode must be exactly "vertical_split", while "native" may
    // stand anywhere in the renderer text.
    ws_set_split_native(g.local_viewport == "vertical_split" &&
                        g.local_viewport_renderer.find("native") != std::string::npos);
    ws_set_viewport_state(g.local_viewport_state_addr, g.local_viewport_state_values.data(),
                          count_of(g.local_viewport_state_values));
}

void set_switches(const game_config& g) {
    ws_set_auto_ui(g.auto_ui_squash);
    ws_set_auto_ui_in_place(g.auto_ui_anchor_in_place);
    gpu_set_wide_sprites(g.auto_ui_size_proportional);
    ws_set_full_2d(g.full_2d);
    ws_set_gte_game_mode(g.gte_game_mode);
    ws_set_precise_nclip(g.precise_nclip);
    ws_set_gameplay_state(g.gameplay_state_addr, g.gameplay_state_values.data(), count_of(g.gameplay_state_values));
    ws_set_nw_backdrop(g.nw_backdrop);
    ws_set_nw_flat_backdrop(g.nw_flat_backdrop);
    ws_set_nw_phase_backdrop(g.nw_phase_backdrop);
    ws_set_nw_textured_edges(g.nw_textured_edges, int(g.nw_textured_edge_scale));
    ws_set_nw_hud_corners(g.nw_hud_corners);
    ws_set_nw_left_hud_range(g.nw_left_hud_packet_lo, g.nw_left_hud_packet_hi);
    // One count serves both arrays because both are built from signed_x_bounds and so have equal
    // length.
    const auto bound_a = field(g.signed_x_bounds, address), bound_w = field(g.signed_x_bounds, expected);
    ws_set_signed_x_bound_sites(bound_a.data(), bound_w.data(), int(bound_a.size()));
    ws_set_clear_reveal(g.clear_reveal);
    ws_set_guard(int(g.guard_pixels));
    ws_set_activation_guard(int(g.activation_guard_pixels));
}

// These lists go out as pointers into the game description itself, with no copy made here, in
// contrast to the paired lists. An empty list is still sent, with a count of 0.
void set_address_lists(const game_config& g) {
    ws_set_bias_sites(g.bias_sites.data(), count_of(g.bias_sites), g.slti_sites.data(), count_of(g.slti_sites),
                      g.range_sites.data(), count_of(g.range_sites));
    ws_set_slti_lower_sites(g.slti_lower_sites.data(), count_of(g.slti_lower_sites));
    ws_set_bias_lower_sites(g.bias_lower_sites.data(), count_of(g.bias_lower_sites));
    ws_set_negsub_sites(g.negsub_sites.data(), count_of(g.negsub_sites));
    ws_set_vxrange_sites(g.vxrange_sites.data(), count_of(g.vxrange_sites));
    ws_set_depth_sites(g.depth_sites.data(), count_of(g.depth_sites));
    ws_set_plane_nx_sites(g.plane_nx_sites.data(), count_of(g.plane_nx_sites));
    ws_set_xclip_load_sites(g.xclip_load_sites.data(), count_of(g.xclip_load_sites));
    ws_set_branch_sites(g.bltz_sites.data(), count_of(g.bltz_sites), g.bgez_sites.data(), count_of(g.bgez_sites),
                        g.branch_keep_sites.data(), count_of(g.branch_keep_sites));
    // The width is worked out by effective_clip_edge_width from the whole description, not read
    // from a single field here.
    ws_set_clip_edge_sites(g.clip_edge_x_load_sites.data(), count_of(g.clip_edge_x_load_sites),
                           int(effective_clip_edge_width(g)));
}

// Handles the site lists that carry more than an address. Each is split into parallel arrays with
// one order and one count, so an array for a further member has to be built from the same list.
void set_paired_lists(const game_config& g) {
    const auto keep_r = int_field(g.keep, [](const cull_keep_site& s) { return s.result; });
    // The temporary vectors live until the end of the full call expression, so their data()
    // pointers are valid while the setter runs and not afterwards.
    ws_set_keep_sites(field(g.keep, address).data(), field(g.keep, expected).data(), keep_r.data(), int(g.keep.size()));
    std::vector<int> folds, regs;
    std::vector<std::uint32_t> fold_a, fold_w, cons_a, cons_w;
    for (const sxy_site& s : g.sxy) {
        folds.push_back(int(s.fold_addresses.size()));
        // Each group takes four slots, so slot f of group i is at 4 * i + f. A group with two
        // folds stores the count 2, fills slots 0 and 1 and pads 2 and 3 with zeros; the next
        // group starts four further on. Missing expected words and registers become 0 in the same
        // way.
        for (size_t f = 0; f < 4; ++f) {
            fold_a.push_back(f < s.fold_addresses.size() ? s.fold_addresses[f] : 0);
            fold_w.push_back(f < s.fold_expected.size() ? s.fold_expected[f] : 0);
            regs.push_back(f < s.vertex_regs.size() ? s.vertex_regs[f] : 0);
        }
        // The consumer is stored once per group, so these two arrays are indexed by group and not
        // by the four-slot stride.
        cons_a.push_back(s.consumer_address);
        cons_w.push_back(s.consumer_expected);
    }
    ws_set_sxy_groups(folds.data(), fold_a.data(), fold_w.data(), regs.data(), cons_a.data(), cons_w.data(),
                      int(folds.size()));
    ws_set_packed_x_sites(field(g.packed_x, address).data(), field(g.packed_x, expected).data(), int(g.packed_x.size()));
    const auto masks = field(g.masked_reject, [](const masked_reject_site& s) { return s.reject_mask; });
    ws_set_masked_reject_sites(field(g.masked_reject, address).data(), field(g.masked_reject, expected).data(),
                               masks.data(), int(g.masked_reject.size()));
    // The operand kind is reduced to a flag: 1 for CULL_OPERAND_RT, 0 for any other.
    const auto ops = int_field(g.scale, [](const cull_scale_site& s) { return s.operand == CULL_OPERAND_RT; });
    const auto halves = int_field(g.scale, [](const cull_scale_site& s) { return s.half_extent; });
    ws_set_scale_sites(field(g.scale, address).data(), field(g.scale, expected).data(), ops.data(), halves.data(),
                       int(g.scale.size()));
    ws_set_angle_sites(field(g.angle, address).data(), field(g.angle, expected).data(), int(g.angle.size()));
}

// Splits the cone's sites into parallel arrays and gathers the values shared by the whole cone
// into one WsConeTable, then sends both in a single call.
void set_cone(const game_config& g) {
    const aspect_cone& c = g.aspect_cone;
    // A site without its own register takes the cone's.
    auto reg = [](int own, int table) { return own >= 0 ? own : table; };
    const auto thr = int_field(c.sites, [](const aspect_cone_site& s) { return s.cosine_threshold; });
    // Register 0 counts as a site's own choice; a negative value falls back. With a cone register
    // of 5, an own value of -1 gives 5 and an own value of 0 gives 0.
    const auto obj = int_field(c.sites, [&](const aspect_cone_site& s) { return reg(s.object_reg, c.object_reg); });
    const auto xr = int_field(c.sites, [&](const aspect_cone_site& s) { return reg(s.x_reg, c.x_reg); });
    const auto zr = int_field(c.sites, [&](const aspect_cone_site& s) { return reg(s.z_reg, c.z_reg); });
    const auto yr = int_field(c.sites, [&](const aspect_cone_site& s) { return reg(s.y_reg, c.y_reg); });
    const auto qg = int_field(c.sites, [](const aspect_cone_site& s) { return s.queue_guard; });
    WsConeTable t{};
    t.forward_addr = c.forward_addr;
    for (int i = 0; i < 3; ++i) {
        t.forward_offsets[i] = uint32_t(c.forward_offsets[size_t(i)]);
        t.queue_count_addrs[i] = c.queue_count_addrs[size_t(i)];
        t.queue_capacities[i] = uint32_t(c.queue_capacities[size_t(i)]);
        t.queue_type_masks[i] = c.queue_type_masks[size_t(i)];
    }
    t.object_type_offset = uint32_t(c.object_type_offset);
    t.hysteresis_pixels = c.hysteresis_pixels;
    t.queue_reserve = c.queue_reserve;
    // The registers go in the order object, x, z, y. They are all int pointers, so the compiler
    // would not notice a swap. The arrays and t are locals, so their addresses are valid only
    // until this function returns.
    ws_set_aspect_cone(field(c.sites, address).data(), field(c.sites, expected).data(), thr.data(), obj.data(),
                       xr.data(), zr.data(), yr.data(), qg.data(), int(c.sites.size()), &t);
}

// The sprite tags, the HUD squash and the background layers' census geometry.
void set_sprites_and_layers(const game_config& g) {
    gpu_set_sprite_anchor_address(g.sprite_anchor_addr);
    ws_set_hud_squash(g.hud_sprt_squash);
    gpu_set_tilemap_geometry(g.bg2d_layer_base, g.bg2d_ring_base, g.bg2d_map_size_addr, g.bg2d_layer_stride_addr,
                             int32_t(g.bg2d_ring_cols), int32_t(g.bg2d_layer_count),
                             int32_t(g.bg2d_layer_struct_stride), int32_t(g.bg2d_packet_cap));
}

}  // namespace

// With no game no setter is called and the widescreen state stays as it was. Otherwise the tables
// go out group by group, followed by the screen and backdrop sites and the GTE's exceptions.
void ws_configure_from_game(const game_config* game) {
    if (!game) return;
    const game_config& g = *game;
    set_sprites_and_layers(g);
    set_viewport(g);
    set_switches(g);
    set_address_lists(g);
    set_paired_lists(g);
    set_cone(g);
    ws_set_auto_flags(g.auto_screen_x, g.auto_backdrop);
    ws_set_screen_x_sites(g.screen_x_sites.data(), count_of(g.screen_x_sites));
    // Both lists travel in one call, so one non-empty list is enough to send it, and the other
    // then goes with a count of 0. With both empty the setter is not called, unlike the screen-x
    // sites above, which are sent even when empty.
    if (!g.screen_w_imms.empty() || !g.screen_h_imms.empty())
        ws_set_screen_imms(g.screen_w_imms.data(), count_of(g.screen_w_imms), g.screen_h_imms.data(),
                           count_of(g.screen_h_imms));
    if (!g.backdrop_x_sites.empty()) ws_set_backdrop_x_sites(g.backdrop_x_sites.data(), count_of(g.backdrop_x_sites));
    // The backdrop's own functions project unsqueezed: the GTE leaves them out of the squash.
    gte_set_aspect_exceptions(g.backdrop_unsquash_funcs.data(), count_of(g.backdrop_unsquash_funcs));
}
