/* [video]: the build's picture defaults (renderer, internal resolution,
 * filters, pacing), with the value codes the settings code shares. */
#include <cmath>
#include <optional>
#include <span>

#include "config/game/runtime_sections.h"
#include "config/project_dir.h"
#include "config/settings/display_codes.h"
#include "config/value_readers.h"

namespace {

// Reads the [video] table into the runtime record, turning words into the numeric codes the record
// stores. read_video_section checks that the table exists, reads the size and scaling keys itself
// and passes the same table to helpers for resolutions, picture numbers, filters, and movies and
// pacing. Words go through the code tables and read_code, or through the shared display parsers;
// integers go through small predicates given to read_checked_int. No two keys write the same
// field, so the order of the reads decides only which error is reported first.
struct code_name {
    const char* text;
    std::int32_t code;
};

constexpr code_name kAntialiasing[] = {{"off", 0}, {"fxaa", 1}, {"fxaa_hq", 2}};
// Codes are not positions in the table: "xbr" is 3 although it is the third entry, and no word
// here gives 2.
constexpr code_name kTextureFiltering[] = {{"nearest", 0}, {"bilinear", 1}, {"xbr", 3}};
constexpr code_name kRenderer[] = {{"software", 0}, {"opengl", 1}, {"vulkan", 2}};
constexpr code_name kTextureLod[] = {{"off", 0}, {"mipmap", 1}};
// "on" and "scaled" are two words for the same code, so the word cannot be recovered from the
// stored value.
constexpr code_name kDithering[] = {{"off", 0}, {"on", 1}, {"scaled", 1}, {"fine", 2}};
constexpr code_name kPgxpSeam[] = {{"off", 0}, {"fine", 1}, {"wide", 2}};
constexpr code_name kCrtFilter[] = {{"raw", 0}, {"crt", 1}, {"composite", 2}, {"trinitron", 3}};
constexpr code_name kFrameGeneration[] = {{"redraw", 0}, {"reprojection", 1}};
// "adaptive" is -1, so codes have to be signed. "on" and "vsync" share 1, and "off" and
// "immediate" share 0.
constexpr code_name kVsync[] = {{"on", 1}, {"vsync", 1}, {"off", 0}, {"immediate", 0}, {"adaptive", -1}, {"vrr", 2}};

// A text key looked up in its code table (exact comparison); `message` names the
// accepted words, its "{}" the text as written.
template <typename Field>
void read_code(const toml::value& t, const char* key, std::span<const code_name> names, Field& field,
               const char* message) {
    // An absent key leaves the field at its default; an unknown word never does, as it ends in the
    // error below.
    if (!t.contains(key)) return;
    const auto text = toml::find<std::string>(t, key);
    for (const code_name& n : names) {
        if (text == n.text) {
            // The cast lets one table type serve fields of different types, such as the
            // texture_lod code going into texture_lod_mipmap.
            field = static_cast<Field>(n.code);
            return;
        }
    }
    // The message is formatted first and then passed as an argument to a plain "{}". Braces in the
    // user's text, such as "{x}", are therefore printed and not taken for a format field.
    config_fail("{}", fmt::format(fmt::runtime(message), text));
}

// For keys where 0 has a meaning of its own outside the range: with 240 and 8640, 0 and 240 pass
// while 100 is refused.
auto zero_or_within(std::uint64_t low, std::uint64_t high) {
    return [=](std::int64_t v) { return v == 0 || in_range_u64(v, low, high); };
}
// Compares the value as an unsigned 32-bit number. A setting of -1 becomes 4294967295 and fails
// the upper bound, so negative numbers need no separate test for that case.
auto low32_within(std::uint32_t low, std::uint32_t high) {
    return [=](std::int64_t v) { return low32(v) >= low && low32(v) <= high; };
}
// For integers with no limits. Since it accepts everything, the empty message passed along with it
// is never shown.
auto any_value() {
    return [](std::int64_t) { return true; };
}

// Gives the resolution code for a name or a line count, or nothing for a bad value, so that each
// caller can word its own error. An integer from 2 up to INTERNAL_RES_MAX_LINES is its own code:
// 1080 is returned as 1080. Floats, booleans and the integer 1 give nothing.
std::optional<std::int32_t> resolution_code(const toml::value& v) {
    std::int32_t code = 0;
    if (v.is_string()) {
        const std::string& text = v.as_string().str;
        // The parser takes a C string and would stop at an embedded NUL, so "4k" followed by a NUL
        // and more text would pass as "4k". The search refuses such text first.
        if (text.find('\0') == std::string::npos && parse_internal_resolution_name(text.c_str(), &code)) return code;
    } else if (v.is_integer() && in_range_u64(v.as_integer(), 2, INTERNAL_RES_MAX_LINES)) {
        return static_cast<std::int32_t>(v.as_integer());
    }
    return std::nullopt;
}

void read_resolutions(const toml::value& t, runtime_defaults& rt) {
    if (t.contains("internal_resolution")) {
        const auto code = resolution_code(toml::find(t, "internal_resolution"));
        if (!code)
            config_fail(
                "[video] internal_resolution must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, "
                "auto, or a number of lines");
        // Dereferencing here relies on config_fail not returning when the code is empty.
        rt.internal_resolution = *code;
    }
    read_into(t, "dynamic_resolution", rt.dynamic_resolution);
    if (t.contains("dynamic_resolution_min")) {
        const auto code = resolution_code(toml::find(t, "dynamic_resolution_min"));
        // The same forms as internal_resolution are accepted, except that "auto" cannot serve as
        // the lower limit.
        if (!code || *code == INTERNAL_RES_AUTO)
            config_fail(
                "[video] dynamic_resolution_min must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, "
                "display, or a number of lines");
        rt.dynamic_resolution_min = *code;
    }
}

// A number key with no range.
void read_number(const toml::value& t, const char* key, double& field) {
    if (t.contains(key)) field = read_number_as_double(t, key);
}

void read_picture_numbers(const toml::value& t, const std::filesystem::path& project_dir, runtime_defaults& rt) {
    if (t.contains("bloom")) {
        const double bloom = read_number_as_double(t, "bloom");
        // Written as a negated range so that NaN, which TOML can express, is refused: its
        // comparisons are false. The form bloom < 0.0 || bloom > 2.0 would let it through. The
        // supersample check works the same way.
        if (!(bloom >= 0.0 && bloom <= 2.0)) config_fail("[video] bloom out of range (0.0..2.0): {}", bloom);
        rt.bloom = static_cast<float>(bloom);
    }
    if (t.contains("post_shader")) {
        const auto shader = toml::find<std::string>(t, "post_shader");
        // The path is taken relative to the project directory; an empty string leaves the default.
        if (!shader.empty()) rt.post_shader = resolve_path(project_dir, shader);
    }
    if (t.contains("supersample")) {
        const double factor = read_number_as_double(t, "supersample");
        if (!(factor >= 1.0 && factor <= 4.0)) config_fail("[video] supersample out of range (1.0..4.0): {}", factor);
        // Stored in thousandths, rounded to nearest: 1.5 gives 1500, and 2.9999 gives 3000 where
        // plain truncation would give 2999. The range check before it keeps the result within
        // 1000..4000.
        rt.supersample_permille = static_cast<std::uint32_t>(factor * 1000.0 + 0.5);
    }
}

void read_filters(const toml::value& t, runtime_defaults& rt) {
    read_code(t, "texture_filtering", kTextureFiltering, rt.texture_filtering,
              "[video] texture_filtering must be \"nearest\", \"bilinear\" or \"xbr\": {}");
    if (t.contains("fmv_filter")) {
        const auto text = toml::find<std::string>(t, "fmv_filter");
        // The NUL test must stay on the left, since the parser sees only the text before a NUL and
        // writes straight into the record.
        if (text.find('\0') != std::string::npos || !parse_fmv_filter(text.c_str(), &rt.fmv_filter))
            config_fail("[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": {}", text);
    }
    read_code(t, "renderer", kRenderer, rt.renderer,
              "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": {}");
    read_flags<runtime_defaults>(t,
                                 {{"offer_vulkan", &runtime_defaults::offer_vulkan},
                                  {"geometry_correction", &runtime_defaults::geometry_correction},
                                  {"perspective_texturing", &runtime_defaults::perspective_texturing},
                                  {"pgxp_cpu_mode", &runtime_defaults::pgxp_cpu_mode}},
                                 rt);
    if (t.contains("pgxp_tolerance")) {
        // No range is applied. The flag records that the key was given, which the number alone
        // could not show if it equals the default.
        rt.pgxp_tolerance = read_number_as_double(t, "pgxp_tolerance");
        rt.has_pgxp_tolerance = true;
    }
    rt.has_pgxp_position_fallback = read_into(t, "pgxp_position_fallback", rt.pgxp_position_fallback);
    read_into(t, "pgxp_preserve_projection", rt.pgxp_preserve_projection);
    read_into(t, "fmv_chroma_smoothing", rt.fmv_chroma_smoothing);
    read_code(t, "texture_lod", kTextureLod, rt.texture_lod_mipmap,
              "[video] texture_lod must be \"off\" or \"mipmap\": {}");
    // Any whole number from 1 to 16 passes, so 3 is as good as 4; powers of two are not required.
    read_checked_int(t, "anisotropic_filtering", rt.anisotropic_filtering, low32_within(1, 16),
                     "[video] anisotropic_filtering must be 1..16: {}");
    read_into(t, "accurate_blending", rt.accurate_blending);
    read_code(t, "dithering", kDithering, rt.dithering, "[video] dithering must be \"on\", \"fine\" or \"off\": {}");
    read_into(t, "pgxp_depth_buffer", rt.pgxp_depth_buffer);
    read_into(t, "pgxp_color_correction", rt.pgxp_color_correction);
    read_number(t, "pgxp_depth_threshold", rt.pgxp_depth_threshold);
    read_code(t, "pgxp_seam", kPgxpSeam, rt.pgxp_seam, "[video] pgxp_seam must be \"off\", \"fine\" or \"wide\"");
    read_into(t, "pgxp_mod_only", rt.pgxp_mod_only);
    read_code(t, "crt_filter", kCrtFilter, rt.crt_filter,
              "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": {}");
    read_into(t, "scanlines", rt.scanlines);
    // 1.7 becomes 1.0 and -0.3 becomes 0.0. fmin and fmax return the other operand when one is
    // NaN, so the inner fmin already yields 1.0; with the two calls swapped, NaN would end at 0.0.
    if (t.contains("scanline_strength"))  // clamped, never refused; NaN ends at 1.0
        rt.scanline_strength = std::fmax(0.0, std::fmin(1.0, read_number_as_double(t, "scanline_strength")));
}

void read_movies_and_pacing(const toml::value& t, runtime_defaults& rt) {
    read_into(t, "auto_skip_fmv", rt.auto_skip_fmv);
    read_into(t, "offer_skip_fmv", rt.offer_skip_fmv);
    // These three fmv_skip integers are taken without a range check, unlike the hold count further
    // down.
    read_checked_int(t, "fmv_skip_total_table", rt.fmv_skip_total_table, any_value(), "");
    read_checked_int(t, "fmv_skip_movie_id", rt.fmv_skip_movie_id, any_value(), "");
    read_checked_int(t, "fmv_skip_end_total", rt.fmv_skip_end_total, any_value(), "");
    read_into(t, "fmv_skip_no_xa", rt.fmv_skip_no_xa);
    read_checked_int(t, "fmv_skip_no_xa_hold", rt.fmv_skip_no_xa_hold, low32_within(4, 3600),
                     "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks");
    read_flags<runtime_defaults>(t,
                                 {{"low_latency_input", &runtime_defaults::low_latency_input},
                                  {"texture_window_batching", &runtime_defaults::texture_window_batching},
                                  {"render_thread", &runtime_defaults::render_thread},
                                  {"offer_render_pipeline", &runtime_defaults::offer_render_pipeline},
                                  {"present_thread", &runtime_defaults::present_thread},
                                  {"frame_generation", &runtime_defaults::frame_generation}},
                                 rt);
    read_code(t, "frame_generation_method", kFrameGeneration, rt.frame_generation_reprojection,
              "[video] frame_generation_method must be \"redraw\"|\"reprojection\": {}");
    read_code(t, "vsync", kVsync, rt.vsync,
              "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\"|\"vrr\": {}");
    read_into(t, "frame_interpolation", rt.frame_interpolation);
    // 0 follows the display, so it sits outside the range: 0, 30 and 1000 pass, while 24 is
    // refused.
    read_checked_int(
        t, "frame_interpolation_fps", rt.frame_interpolation_fps,
        [](std::int64_t v) { return low32(v) == 0 || (low32(v) >= 30 && low32(v) <= 1000); },
        "[video] frame_interpolation_fps must be 0 (display) or 30..1000");
    read_into(t, "offer_frame_interpolation", rt.offer_frame_interpolation);
    if (t.contains("aspect_ratio")) {
        const auto text = toml::find<std::string>(t, "aspect_ratio");
        // One text sets both numbers: on success the parser fills width and height together, so
        // "16:9" never leaves one of them at its default.
        if (text.find('\0') != std::string::npos ||
            !parse_aspect_ratio(text.c_str(), &rt.aspect_width, &rt.aspect_height))
            config_fail(
                "[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. "
                "\"4:3\", \"16:9\"): {}",
                text);
    }
}

}  // namespace

void read_video_section(const toml::value& root, const std::filesystem::path& project_dir, runtime_defaults& rt) {
    if (!root.contains("video")) return;
    const toml::value& t = toml::find(root, "video");
    read_checked_int(t, "supersampling", rt.supersampling, int_within(1, 32),
                     "[video] supersampling out of range (1..32): {}");
    read_checked_int(t, "depth24_trailing_margin", rt.depth24_trailing_margin, int_within(0, 64),
                     "[video] depth24_trailing_margin out of range (0..64): {}");
    read_resolutions(t, rt);
    read_checked_int(t, "resolution_reference_lines", rt.resolution_reference_lines, int_within(120, 1024),
                     "[video] resolution_reference_lines out of range (120..1024): {}");
    // A limit of 0 means no cap, which is why it is let through below the minimum of 240.
    read_checked_int(t, "match_display_max_lines", rt.match_display_max_lines, zero_or_within(240, 8640),
                     "[video] match_display_max_lines must be 0 (no cap) or 240..8640: {}");
    read_checked_int(t, "supersample_disable_at_lines", rt.supersample_disable_at_lines, zero_or_within(240, 8640),
                     "[video] supersample_disable_at_lines must be 0 or 240..8640: {}");
    read_checked_int(t, "window_width", rt.window_width, int_within(640, 7680),
                     "[video] window_width out of range (640..7680): {}");
    read_into(t, "antialiasing", rt.antialiasing);
    read_code(t, "antialiasing_mode", kAntialiasing, rt.antialiasing_mode,
              "[video] antialiasing_mode must be \"off\", \"fxaa\" or \"fxaa_hq\": {}");
    // The helpers get the [video] table, not the root, and do not check that it exists.
    read_picture_numbers(t, project_dir, rt);
    read_filters(t, rt);
    read_movies_and_pacing(t, rt);
}
