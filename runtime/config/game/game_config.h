/* The typed form of one game.toml: every value the loader reads, with its
 * default when the file leaves it out. Built only by load_game_toml. */
#ifndef VT_CONFIG_GAME_CONFIG_H
#define VT_CONFIG_GAME_CONFIG_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/game/runtime_defaults.h"
#include "config/sites/site_records.h"

using u32_list = std::vector<std::uint32_t>;

// Lists, strings and paths are held by value, under comments that name the TOML section they come
// from. [widescreen] and [widescreen.cull] are each split into two groups that lie apart, so look
// through both before adding a member.
struct game_config {
    // File and identity: [game]
    std::filesystem::path config_path;  // absolute
    std::filesystem::path project_dir;
    std::string name;
    std::string id;
    std::string region;
    std::int32_t players = 1;
    std::filesystem::path exe_path;
    std::uint32_t load_address = 0;
    std::uint32_t entry_pc = 0;
    std::uint32_t text_size = 0;
    // The default lies 16 bytes below 0x80200000 and is itself a multiple of 16.
    std::uint32_t stack_base = 0x801FFFF0u;
    std::vector<std::filesystem::path> discs;
    // Nothing in this type keeps this list as long as discs, so check its size before using one
    // index for both.
    std::vector<std::string> disc_serials;
    // Needed because 0 is both the default of disc_crc and a possible checksum: only this flag
    // tells a given 0 from no value at all.
    bool has_disc_crc = false;
    std::uint32_t disc_crc = 0;
    std::string disc_sha1;
    std::vector<std::string> required_disc_sha256;
    std::vector<std::string> required_disc_fps;

    // [netplay]
    bool require_cue = false;
    std::int32_t required_tracks = 0;
    // Same pattern as has_disc_crc: without the flag, a required value of 0 would look like a
    // missing one.
    bool has_required_leadout_lba = false;
    std::int32_t required_leadout_lba = 0;
    std::string required_disc_fp;
    // Kept apart from required_disc_fps in the [game] group: a change to one list does not reach
    // the other.
    std::vector<std::string> netplay_required_disc_fps;
    std::string local_viewport;
    std::string local_viewport_aspect;
    std::string local_viewport_renderer;
    u32_list local_viewport_width_sites;
    std::uint32_t local_viewport_state_addr = 0;
    u32_list local_viewport_state_values;
    bool content_negotiation = false;

    // Recompiler inputs: [recompiler]
    std::filesystem::path seeds;
    std::filesystem::path bios_thunks;
    std::filesystem::path bios_config;
    std::filesystem::path out_dir;  // project_dir/"generated" unless given
    // On unless the file turns it off, unlike most switches in this struct, which start out false.
    bool strict = true;
    // Held as free text: the type does not limit it to known words, so a misspelt one can be
    // stored.
    std::string discovery = "whole-image";
    std::string out_stem;
    std::vector<recompiler_patch> patches;

    // A struct of its own, so that the readers of [launcher], [audio] and [controller] can fill it
    // without seeing the rest of the configuration.
    runtime_defaults runtime;

    // [widescreen], first group
    u32_list sprite_tag_funcs;
    std::uint32_t sprite_anchor_addr = 0;
    bool hud_sprt_squash = false;
    bool auto_ui_squash = false;
    bool auto_ui_anchor_in_place = false;
    bool auto_ui_size_proportional = false;

    // Code lists: [data_shards], [recompiler]
    u32_list data_shard_funcs;
    u32_list mod_function_entry_funcs;
    u32_list mod_instruction_sites;
    std::vector<instruction_hook> instruction_hooks;
    u32_list hot_funcs;
    // The switch and the list after it are independent values: the list may hold entries while the
    // switch is false.
    bool load_charge_batch = false;
    u32_list load_charge_batch_funcs;

    // [load_accel.vsync_query]
    std::uint32_t vsync_query_func = 0;
    // This address and the three after it start at 0, so a file without them leaves no address at
    // all, whereas the bg2d addresses further down have real defaults.
    std::uint32_t vsync_counter_addr = 0;
    std::uint32_t vsync_gpustat_ptr_addr = 0;
    std::uint32_t vsync_timer1_ptr_addr = 0;
    std::uint32_t vsync_timer1_cache_addr = 0;
    u32_list event_horizon_sites;
    u32_list event_horizon_extra_sites;
    bool event_horizon_any = false;

    // [widescreen.cull], first group
    u32_list bias_sites;
    // The site lists are plain vectors: the type neither sorts them nor drops duplicates, and one
    // address may stand in several of them.
    u32_list bias_lower_sites;
    u32_list range_sites;
    u32_list a1_sites;
    u32_list screen_x_sites;
    u32_list slti_sites;
    u32_list slti_lower_sites;
    u32_list lower_branch_sites;
    u32_list lower_value_sites;
    u32_list upper_value_sites;
    u32_list span_value_sites;
    u32_list bltz_sites;
    u32_list negsub_sites;
    u32_list vxrange_sites;
    u32_list depth_sites;
    u32_list plane_nx_sites;
    u32_list xclip_load_sites;
    u32_list nclip_keep_sites;
    u32_list nclip_exact_sites;
    u32_list branch_keep_sites;
    std::vector<cull_keep_site> keep;
    std::vector<sxy_site> sxy;
    std::vector<cull_scale_site> scale;
    std::vector<cull_angle_site> angle;
    std::vector<yaw_cone_site> yaw_cone;
    std::vector<horizontal_slt_site> horizontal_slt;
    ::aspect_cone aspect_cone;
    // Unsigned, as is the next one: taking a guard of 16 from an unsigned 10 wraps to 4294967290,
    // so compare before subtracting.
    std::uint32_t guard_pixels = 0;
    std::uint32_t activation_guard_pixels = 0;
    // Not empty by default, unlike the site lists. Assigning a list replaces both entries, while
    // appending keeps 320 in front. The order matters, because effective_clip_edge_width falls
    // back to the first entry.
    u32_list screen_w_imms{320, 321};
    u32_list screen_h_imms{224, 241};

    // [widescreen], second group
    u32_list backdrop_x_sites;
    u32_list backdrop_unsquash_funcs;
    u32_list dome_call_sites;
    bool auto_screen_x = false;
    bool auto_backdrop = false;
    bool full_2d = false;
    bool gte_game_mode = false;
    bool precise_nclip = false;
    std::uint32_t gameplay_state_addr = 0;
    u32_list gameplay_state_values;
    bool native_wide = true;
    bool nw_hud_corners = false;
    // The two ends are stored separately and both start at 0; the type does not enforce that lo is
    // at most hi.
    std::uint32_t nw_left_hud_packet_lo = 0;
    std::uint32_t nw_left_hud_packet_hi = 0;
    bool nw_backdrop = false;
    bool clear_reveal = false;
    bool nw_flat_backdrop = false;
    bool nw_phase_backdrop = false;
    bool nw_textured_edges = false;
    std::uint32_t nw_textured_edge_scale = 0;
    bool nw_full_mirror = false;
    std::vector<signed_x_bound> signed_x_bounds;
    // On by default, while offer_vulkan and offer_ultrawide must be asked for.
    bool offer = true;
    bool offer_vulkan = false;
    bool adaptive_view = false;
    bool offer_ultrawide = false;

    // [widescreen.bg2d]
    std::uint32_t bg2d_count_site = 0;
    std::uint32_t bg2d_startcol_site = 0;
    std::uint32_t bg2d_startx_site = 0;
    std::uint32_t bg2d_stream_left_site = 0;
    std::uint32_t bg2d_stream_right_site = 0;
    std::uint32_t bg2d_bufbase_site = 0;
    std::uint32_t bg2d_cap_site = 0;
    // This address and the three after it are non-zero even when the file has no bg2d section, so
    // they cannot show whether it was given; the site members above start at 0 and can.
    std::uint32_t bg2d_layer_base = 0x800971F8u;
    std::uint32_t bg2d_ring_base = 0x800A21B8u;
    std::uint32_t bg2d_map_size_addr = 0x800CD338u;
    std::uint32_t bg2d_layer_stride_addr = 0x8008EC10u;
    // The counts and strides here also have non-zero defaults, so a 0 in them comes from an
    // assignment and not from a key left out.
    std::uint32_t bg2d_ring_cols = 64;
    std::uint32_t bg2d_layer_count = 3;
    std::uint32_t bg2d_layer_struct_stride = 84;
    std::uint32_t bg2d_init_func = 0;
    std::uint32_t bg2d_packet_cap = 1000;

    // [widescreen.cull], second group, and the site tables
    u32_list bgez_sites;
    u32_list clip_edge_x_load_sites;
    // 0 means not given, so read it through effective_clip_edge_width: 400 here gives 400, 0 with
    // the default screen_w_imms gives their first entry, 320, and 0 with an empty list gives 320
    // as well.
    std::uint32_t clip_edge_width = 0;
    std::vector<masked_reject_site> masked_reject;
    std::vector<draw_distance_clamp> draw_distance_clamps;
    std::vector<mod_immediate_site> mod_immediate_sites;
    std::vector<packed_x_site> packed_x;
};

// The clip-edge width handed out with clip_edge_x_load_sites: clip_edge_width when
// given, else the first screen-width immediate, else 320.
std::uint32_t effective_clip_edge_width(const game_config& cfg);

#endif
