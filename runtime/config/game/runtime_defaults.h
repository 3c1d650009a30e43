/* The build's defaults for the runtime's own settings, read from the runtime
 * sections of game.toml ([localization], [runtime], [cadenzo_timing], [timing],
 * [video], [launcher], [audio], [controller]) and applied before settings.toml.
 * "has_" flags record that a key was given. */
#ifndef VT_CONFIG_RUNTIME_DEFAULTS_H
#define VT_CONFIG_RUNTIME_DEFAULTS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Only the value type is named here: the parser's headers cost every unit that includes
// this record (the start-up state does, and so most of the host) seconds to read.
#include <toml/types.hpp>
namespace toml {
using value = basic_value<TOML11_DEFAULT_COMMENT_STRATEGY, std::unordered_map, std::vector>;
}

struct language_entry {
    std::string code;  // never empty
    std::string label;
};

// A CD-ROM warm-up route: when the drive reaches `arm_lba`, `lbas` are warmed.
struct warm_cd_route {
    std::uint32_t arm_lba = 0;
    std::vector<std::uint32_t> lbas;  // 1..64 sectors, file order
    std::uint32_t instant_max_per_frame = 32;
};

// A RAM predicate that holds the guest clock divisor while it is false.
struct cycle_scale_gate {
    std::uint32_t addr = 0;  // as written
    std::uint32_t size = 4;  // 1, 2 or 4
    std::uint32_t mask = 0xFFFFFFFFu;
    std::uint32_t value = 0;
};

struct runtime_defaults {
    bool has_debug_port = false;
    std::uint16_t debug_port = 0;
    // An integer debug_port outside 0..65535: the message the start-up warns with
    // (the run goes on without a server from game.toml).
    std::string debug_port_refused;
    std::string language = "en";
    bool capture = true;
    std::vector<language_entry> languages;
    bool has_window_title = false;
    std::string window_title;
    bool has_controller = false;
    std::string controller;
    bool has_memcard_dir = false;
    std::filesystem::path memcard_dir;
    bool has_disc_speed = false;
    std::string disc_speed;
    bool has_instant_max_per_frame = false;
    std::uint32_t instant_max_per_frame = 0;
    std::vector<warm_cd_route> warm_cd_routes;
    bool fast_boot = false;
    bool openbios = true;
    bool bios_hle = true;
    bool bios_hle_keep_intro = false;
    bool hide_hidden_mod_features = false;
    bool hle_scheduler = true;
    bool overlay_cache = false;
    bool overlay_capture_history = false;
    std::string overlay_capture_persist_dir;
    bool turbo_loads = false;
    bool has_turbo_loads = false;
    bool offer_turbo_loads = false;
    bool has_offer_turbo_loads = false;
    bool turbo_audio_sink = false;
    bool idle_skip = false;
    bool idle_skip_store_counters = false;
    std::vector<std::uint32_t> idle_skip_store_counter_sites;
    bool has_overlay_autocompile_cmd = false;
    std::string overlay_autocompile_cmd;
    bool has_overlay_autocompile_cmd_tcc = false;
    std::string overlay_autocompile_cmd_tcc;
    std::string overlay_backend;
    bool has_overlay_region_floor = false;
    std::uint32_t overlay_region_floor = 0;
    std::vector<std::uint32_t> overlay_native_block;
    bool has_legacy_timing = false;
    std::string legacy_timing_mode = "stock";
    std::int32_t legacy_extra_early = 0;
    std::int32_t legacy_extra_late = 0;
    std::uint32_t supersampling = 1;
    std::uint32_t depth24_trailing_margin = 8;
    std::int32_t internal_resolution = 0;  // 0: not given
    bool dynamic_resolution = false;
    std::int32_t dynamic_resolution_min = 720;
    std::uint32_t resolution_reference_lines = 240;
    std::uint32_t match_display_max_lines = 0;
    std::uint32_t supersample_disable_at_lines = 0;
    std::uint32_t window_width = 0;
    bool antialiasing = true;
    std::uint32_t antialiasing_mode = 0;  // off
    float bloom = 0.0f;
    std::filesystem::path post_shader;
    std::uint32_t supersample_permille = 1000;
    std::uint32_t texture_filtering = 0;  // nearest
    std::uint32_t fmv_filter = 0;         // nearest
    std::uint32_t renderer = 1;           // opengl
    bool geometry_correction = false;
    bool perspective_texturing = false;
    bool pgxp_cpu_mode = false;
    double pgxp_tolerance = 0.5;
    bool has_pgxp_tolerance = false;
    bool pgxp_position_fallback = true;
    bool has_pgxp_position_fallback = false;
    bool pgxp_preserve_projection = false;
    bool pgxp_depth_buffer = false;
    bool fmv_chroma_smoothing = false;
    bool texture_lod_mipmap = false;
    std::uint32_t anisotropic_filtering = 1;
    bool accurate_blending = true;
    std::uint32_t dithering = 1;  // on
    bool pgxp_color_correction = false;
    std::uint32_t pgxp_seam = 0;  // off
    double pgxp_depth_threshold = 4096.0;
    bool pgxp_mod_only = false;
    bool offer_vulkan = false;
    bool offer_render_pipeline = true;
    bool quick_controls = false;
    bool texture_window_batching = false;
    bool render_thread = false;
    bool frame_generation = false;
    bool frame_generation_reprojection = false;  // redraw
    std::uint32_t guest_cycle_scale = 1;
    bool guest_cycle_scale_gated = false;
    bool guest_cycle_scale_batch = false;
    std::vector<cycle_scale_gate> guest_cycle_scale_gate;
    bool present_thread = false;
    bool low_latency_input = true;
    std::int32_t vsync = 1;  // on
    bool frame_interpolation = false;
    std::uint32_t frame_interpolation_fps = 0;
    bool offer_frame_interpolation = true;
    std::uint32_t crt_filter = 0;  // raw
    bool scanlines = false;
    double scanline_strength = 0.5;
    bool auto_skip_fmv = false;
    bool offer_skip_fmv = true;
    std::int32_t fmv_skip_total_table = 0;
    std::int32_t fmv_skip_movie_id = 0;
    std::int32_t fmv_skip_end_total = 0;
    bool fmv_skip_no_xa = false;
    std::int32_t fmv_skip_no_xa_hold = 4;
    std::int32_t aspect_width = 4;
    std::int32_t aspect_height = 3;
    std::uint32_t audio_buffer_ms = 180;
    bool spu_hq = false;
    bool has_controller_defaults = false;
    std::uint32_t p1_mode = 1;  // analog
    std::uint32_t p2_mode = 1;
    bool has_p1_device = false;
    bool has_p2_device = false;
    std::string p1_device;
    std::string p2_device;
    bool lock_mode = false;
    bool lock_device = false;
    bool has_deadzone = false;
    std::uint32_t deadzone = 0;
    bool has_multitap_port = false;
    std::uint32_t multitap_port = 1;
    std::string direct_shortcut;
    std::string direct_shortcut_button;
    bool experimental_jogcon_force_feedback = false;
    bool experimental_jogcon_force_feedback_invert = false;
    bool has_multitap_analog = false;
    bool multitap_analog = true;
    bool has_multitap = false;
    bool multitap = true;
    bool legacy_pad_config = false;
    bool has_anti_deadzone = false;
    std::uint32_t anti_deadzone = 0;
};

// A record holding every default.
runtime_defaults init_runtime_defaults();

// Resets `out` to the defaults and reads the runtime sections of the root table
// into it, in the order [localization], [runtime], [cadenzo_timing], [timing],
// [video], [launcher], [audio], [controller]. Throws std::runtime_error on the
// first broken rule; the TOML library's type errors pass through.
runtime_defaults& parse_game_config_sections(runtime_defaults& out, const toml::value& root,
                                             const std::filesystem::path& project_dir);

#endif
