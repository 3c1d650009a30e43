/*
 * Checks how the [video] section becomes runtime settings: names turn into integer codes, numbers
 * are limited, rounded or clamped, and bad values are refused with a fixed message. The parsers
 * for resolution and aspect ratio are called directly and then reached through TOML, because the
 * section adds its own type handling and messages. runtime_of() gives the record for accepted
 * text, runtime_outcome() the error text for refused text.
 */
#include <cmath>

#include "config/settings/display_codes.h"
#include "section_fixture.h"

namespace {

using namespace section_test;

// This text and the next differ in one choice: "auto" is accepted for the resolution but refused
// for the minimum.
const std::string kResolutionMessage =
    "[video] internal_resolution must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, auto, or a number of lines";
const std::string kMinimumMessage =
    "[video] dynamic_resolution_min must be 1x..32x, native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or a number of lines";

// Nx becomes -(100 + N), so 16X gives -116; native is 1, display -1 and auto -2; a value of 2 or
// more is a number of lines. A bare "1" is refused, and that code belongs to native. Letter case
// is ignored and a leading zero passes, but spaces are not trimmed.
TEST(InternalResolution, NamesAndLineCounts) {
    const struct {
        const char* text;
        bool ok;
        std::int32_t code;
    } cases[] = {
        {"1x", true, -101},    {"16X", true, -116},   {"32x", true, -132},  {"33x", false, 0},
        {"native", true, 1},   {"NATIVE", true, 1},   {"720p", true, 720},  {"1080P", true, 1080},
        {"1440p", true, 1440}, {"4K", true, 2160},    {"5k", true, 2880},   {"8k", true, 4320},
        {"Display", true, -1}, {"auto", true, -2},    {"720", true, 720},   {"2", true, 2},
        {"8640", true, 8640},  {"0720", true, 720},   {"1", false, 0},      {"0", false, 0},
        {"8641", false, 0},    {"99999999999", false, 0}, {"", false, 0},   {" 720", false, 0},
        {"720 ", false, 0},    {"7x20", false, 0},    {"1x ", false, 0},    {"x", false, 0},
        {"-5", false, 0},      {"\xC4\xB0" "x", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects this value as a code, so the last check shows that a refused name leaves
        // the caller's variable untouched.
        std::int32_t code = 12345;
        EXPECT_EQ(parse_internal_resolution_name(c.text, &code) != 0, c.ok);
        EXPECT_EQ(code, c.ok ? c.code : 12345);
    }
    // A null name is refused like an unknown one.
    std::int32_t code = 0;
    EXPECT_EQ(parse_internal_resolution_name(nullptr, &code), 0);
}

TEST(InternalResolution, NameTableRowsAndLabels) {
    // 32 multiples and 9 named rows. ASSERT stops the test when the count is off, because the
    // loops below index by fixed positions and could run past the end of a shorter table.
    ASSERT_EQ(INTERNAL_RESOLUTION_NAME_COUNT, 41);
    for (int n = 1; n <= 32; ++n) {
        const internal_resolution_name& row = internal_resolution_names[n - 1];
        EXPECT_EQ(row.name, std::to_string(n) + "x");
        EXPECT_EQ(row.code, -(100 + n));
        EXPECT_EQ(row.label, n == 1 ? std::string("1x (Native)") : row.name);
    }
    // The order of the rows is checked as well as their content: native must be row 32 and auto
    // row 40.
    const struct {
        const char *name, *label;
        std::int32_t code;
    } tail[] = {{"native", "Native", 1}, {"720p", "720p", 720}, {"1080p", "1080p", 1080}, {"1440p", "1440p", 1440},
                {"4k", "4K", 2160},      {"5k", "5K", 2880},    {"8k", "8K", 4320},       {"display", "Match display", -1},
                {"auto", "Auto", -2}};
    for (int i = 0; i < 9; ++i) {
        const internal_resolution_name& row = internal_resolution_names[32 + i];
        EXPECT_STREQ(row.name, tail[i].name);
        EXPECT_STREQ(row.label, tail[i].label);
        EXPECT_EQ(row.code, tail[i].code);
    }
}

TEST(InternalResolution, GameTomlForms) {
    const struct {
        const char* value;
        std::int32_t internal;   // 0: refused
        std::int32_t minimum;    // 0: refused
    } cases[] = {
        {"\"4K\"", 2160, 2160}, {"\"16X\"", -116, -116}, {"\"720\"", 720, 720}, {"\"auto\"", -2, 0},
        {"\"display\"", -1, -1}, {"\"1\"", 0, 0},        {"\"8641\"", 0, 0},    {"1", 0, 0},
        {"2", 2, 2},             {"8640", 8640, 8640},   {"8641", 0, 0},        {"-720", 0, 0},
        {"720.0", 0, 0},         {"true", 0, 0},         {"\"na\\u0000tive\"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string internal = std::string("[video]\ninternal_resolution = ") + c.value + "\n";
        const std::string minimum = std::string("[video]\ndynamic_resolution_min = ") + c.value + "\n";
        // 0 can mark a refusal because no accepted value has that code, and so one table serves
        // both keys.
        if (c.internal) EXPECT_EQ(runtime_of(internal).internal_resolution, c.internal);
        else EXPECT_EQ(runtime_outcome(internal), kResolutionMessage);
        if (c.minimum) EXPECT_EQ(runtime_of(minimum).dynamic_resolution_min, c.minimum);
        else EXPECT_EQ(runtime_outcome(minimum), kMinimumMessage);
    }
}

// Both limits belong to the range: 4:3 and 32:9 pass, 5:4 (1.25) is too narrow and 33:9 (about
// 3.67) too wide. 100:50 is 2.0 and fits the ratio limits, yet it is refused, so the parts are
// limited as well as their quotient. Space and a plus sign may stand before a number, but space
// after one is refused.
TEST(AspectRatio, Bounds) {
    const struct {
        const char* text;
        std::int32_t w, h;  // 0: refused
    } cases[] = {
        {"16:9", 16, 9}, {"4:3", 4, 3},   {"32:9", 32, 9},    {"21:9", 21, 9},  {"99:99", 0, 0}, {"5:4", 0, 0},
        {"33:9", 0, 0},  {"100:50", 0, 0}, {"64:27", 64, 27}, {":9", 0, 0},     {"16:", 0, 0},   {"16:9x", 0, 0},
        {" 16:+9", 16, 9}, {"16 :9", 0, 0}, {"16:9:1", 0, 0}, {"0:1", 0, 0},    {"-16:-9", 0, 0}, {"", 0, 0},
        {"169", 0, 0},   {"16/9", 0, 0},  {"16:-9", 0, 0},    {"1e1:9", 0, 0},  {"4:3 ", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded to catch partial writes: in "16:" the width is readable, but neither output may
        // change.
        std::int32_t w = -7, h = -7;
        EXPECT_EQ(parse_aspect_ratio(c.text, &w, &h) != 0, c.w != 0);
        // The numbers are kept as written: 21:9 gives 21 and 9, not the reduced 7 and 3.
        EXPECT_EQ(w, c.w ? c.w : -7);
        EXPECT_EQ(h, c.w ? c.h : -7);
    }
    const runtime_defaults rt = runtime_of("[video]\naspect_ratio = \"16:9\"\n");
    EXPECT_EQ(rt.aspect_width, 16);
    EXPECT_EQ(rt.aspect_height, 9);
    EXPECT_EQ(runtime_outcome("[video]\naspect_ratio = \"5:4\"\n"),
              "[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. \"4:3\", "
              "\"16:9\"): 5:4");
}

// The factor is stored in thousandths, rounded to nearest: 1.2346 is 1234.6 and becomes 1235,
// where truncation would give 1234. NaN compares false with both limits, so a check that only
// looks for values outside them would let it through.
TEST(VideoSection, SupersampleRounding) {
    const struct {
        const char* value;
        std::uint32_t permille;  // 0: refused
    } cases[] = {{"1.5", 1500}, {"1.2344", 1234}, {"1.2346", 1235}, {"4.0", 4000}, {"1", 1000},
                 {"2", 2000},   {"4.01", 0},      {"0.99", 0},      {"nan", 0},    {"-inf", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string text = std::string("[video]\nsupersample = ") + c.value + "\n";
        // With position 0, rfind can match only at the start. The printed form of nan and inf is
        // left open this way; the full text is checked below with 4.01.
        if (c.permille) EXPECT_EQ(runtime_of(text).supersample_permille, c.permille);
        else EXPECT_EQ(runtime_outcome(text).rfind("[video] supersample out of range (1.0..4.0): ", 0), 0u);
    }
    EXPECT_EQ(runtime_outcome("[video]\nsupersample = 4.01\n"), "[video] supersample out of range (1.0..4.0): 4.01");
    EXPECT_EQ(runtime_outcome("[video]\nsupersample = \"2\"\n"), kTypeError);
}

// The record's code fields, widened for comparison.
using Projection = std::int64_t (*)(const runtime_defaults&);

// Codes do not simply count the names: xbr is 3 in texture_filtering, while in fmv_filter 3 is
// bicubic and 2 is sharp. Two names may share a code, as off and immediate do for vsync. A code
// therefore means something only together with its key.
TEST(VideoSection, ValueCodes) {
    const struct {
        const char* key;
        const char* text;
        Projection field;
        std::int64_t code;
    } cases[] = {
        {"antialiasing_mode", "off", [](const runtime_defaults& r) -> std::int64_t { return r.antialiasing_mode; }, 0},
        {"antialiasing_mode", "fxaa", [](const runtime_defaults& r) -> std::int64_t { return r.antialiasing_mode; }, 1},
        {"antialiasing_mode", "fxaa_hq", [](const runtime_defaults& r) -> std::int64_t { return r.antialiasing_mode; }, 2},
        {"texture_filtering", "nearest", [](const runtime_defaults& r) -> std::int64_t { return r.texture_filtering; }, 0},
        {"texture_filtering", "bilinear", [](const runtime_defaults& r) -> std::int64_t { return r.texture_filtering; }, 1},
        {"texture_filtering", "xbr", [](const runtime_defaults& r) -> std::int64_t { return r.texture_filtering; }, 3},
        {"fmv_filter", "bilinear", [](const runtime_defaults& r) -> std::int64_t { return r.fmv_filter; }, 1},
        {"fmv_filter", "sharp", [](const runtime_defaults& r) -> std::int64_t { return r.fmv_filter; }, 2},
        {"fmv_filter", "bicubic", [](const runtime_defaults& r) -> std::int64_t { return r.fmv_filter; }, 3},
        {"renderer", "software", [](const runtime_defaults& r) -> std::int64_t { return r.renderer; }, 0},
        {"renderer", "vulkan", [](const runtime_defaults& r) -> std::int64_t { return r.renderer; }, 2},
        {"texture_lod", "mipmap", [](const runtime_defaults& r) -> std::int64_t { return r.texture_lod_mipmap; }, 1},
        {"texture_lod", "off", [](const runtime_defaults& r) -> std::int64_t { return r.texture_lod_mipmap; }, 0},
        {"dithering", "off", [](const runtime_defaults& r) -> std::int64_t { return r.dithering; }, 0},
        {"dithering", "scaled", [](const runtime_defaults& r) -> std::int64_t { return r.dithering; }, 1},
        {"dithering", "fine", [](const runtime_defaults& r) -> std::int64_t { return r.dithering; }, 2},
        {"pgxp_seam", "fine", [](const runtime_defaults& r) -> std::int64_t { return r.pgxp_seam; }, 1},
        {"pgxp_seam", "wide", [](const runtime_defaults& r) -> std::int64_t { return r.pgxp_seam; }, 2},
        {"crt_filter", "crt", [](const runtime_defaults& r) -> std::int64_t { return r.crt_filter; }, 1},
        {"crt_filter", "composite", [](const runtime_defaults& r) -> std::int64_t { return r.crt_filter; }, 2},
        {"crt_filter", "trinitron", [](const runtime_defaults& r) -> std::int64_t { return r.crt_filter; }, 3},
        {"frame_generation_method", "reprojection",
         [](const runtime_defaults& r) -> std::int64_t { return r.frame_generation_reprojection; }, 1},
        {"vsync", "vsync", [](const runtime_defaults& r) -> std::int64_t { return r.vsync; }, 1},
        {"vsync", "off", [](const runtime_defaults& r) -> std::int64_t { return r.vsync; }, 0},
        {"vsync", "immediate", [](const runtime_defaults& r) -> std::int64_t { return r.vsync; }, 0},
        {"vsync", "adaptive", [](const runtime_defaults& r) -> std::int64_t { return r.vsync; }, -1},
        {"vsync", "vrr", [](const runtime_defaults& r) -> std::int64_t { return r.vsync; }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        EXPECT_EQ(c.field(runtime_of(std::string("[video]\n") + c.key + " = \"" + c.text + "\"\n")), c.code);
    }
}

// Many rows sit on a limit or just past it. Some settings also take 0 outside their range:
// match_display_max_lines accepts 0 and 240..8640 but not 239, frame_interpolation_fps 0 and
// 30..1000 but not 29. Choice names are compared with case, so "FXAA", "Sharp" and "On" are
// refused, unlike the resolution names.
TEST(VideoSection, Rules) {
    // 0x100000010 passes for anisotropic_filtering because the value is cut to its low 32 bits,
    // 0x10 = 16, before the range check. An integer may stand for a float, as in bloom = 2, but
    // text in place of a number or a flag is a type error.
    expect_runtime_outcomes({
        {"supersampling 32", "[video]\nsupersampling = 32\n", ""},
        {"supersampling 0", "[video]\nsupersampling = 0\n", "[video] supersampling out of range (1..32): 0"},
        {"supersampling negative", "[video]\nsupersampling = -3\n", "[video] supersampling out of range (1..32): -3"},
        {"depth margin 65", "[video]\ndepth24_trailing_margin = 65\n", "[video] depth24_trailing_margin out of range (0..64): 65"},
        {"reference lines 119", "[video]\nresolution_reference_lines = 119\n",
         "[video] resolution_reference_lines out of range (120..1024): 119"},
        {"match display 0", "[video]\nmatch_display_max_lines = 0\n", ""},
        {"match display 239", "[video]\nmatch_display_max_lines = 239\n",
         "[video] match_display_max_lines must be 0 (no cap) or 240..8640: 239"},
        {"disable at 8641", "[video]\nsupersample_disable_at_lines = 8641\n",
         "[video] supersample_disable_at_lines must be 0 or 240..8640: 8641"},
        {"window 639", "[video]\nwindow_width = 639\n", "[video] window_width out of range (640..7680): 639"},
        {"window 7680", "[video]\nwindow_width = 7680\n", ""},
        {"antialiasing mode", "[video]\nantialiasing_mode = \"FXAA\"\n",
         "[video] antialiasing_mode must be \"off\", \"fxaa\" or \"fxaa_hq\": FXAA"},
        {"bloom 2.0", "[video]\nbloom = 2\n", ""},
        {"bloom 2.5", "[video]\nbloom = 2.5\n", "[video] bloom out of range (0.0..2.0): 2.5"},
        {"bloom negative", "[video]\nbloom = -0.5\n", "[video] bloom out of range (0.0..2.0): -0.5"},
        {"texture filtering", "[video]\ntexture_filtering = \"linear\"\n",
         "[video] texture_filtering must be \"nearest\", \"bilinear\" or \"xbr\": linear"},
        {"fmv filter", "[video]\nfmv_filter = \"Sharp\"\n",
         "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": Sharp"},
        {"renderer", "[video]\nrenderer = \"d3d\"\n", "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": d3d"},
        {"texture lod", "[video]\ntexture_lod = \"on\"\n", "[video] texture_lod must be \"off\" or \"mipmap\": on"},
        {"anisotropic 17", "[video]\nanisotropic_filtering = 17\n", "[video] anisotropic_filtering must be 1..16: 17"},
        {"anisotropic low bits", "[video]\nanisotropic_filtering = 0x100000010\n", ""},
        {"anisotropic 0", "[video]\nanisotropic_filtering = 0\n", "[video] anisotropic_filtering must be 1..16: 0"},
        {"dithering", "[video]\ndithering = \"ordered\"\n", "[video] dithering must be \"on\", \"fine\" or \"off\": ordered"},
        {"pgxp seam", "[video]\npgxp_seam = \"narrow\"\n", "[video] pgxp_seam must be \"off\", \"fine\" or \"wide\""},
        {"crt filter", "[video]\ncrt_filter = \"lcd\"\n",
         "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": lcd"},
        {"no xa hold 3", "[video]\nfmv_skip_no_xa_hold = 3\n", "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks"},
        {"no xa hold 3600", "[video]\nfmv_skip_no_xa_hold = 3600\n", ""},
        {"frame generation", "[video]\nframe_generation_method = \"warp\"\n",
         "[video] frame_generation_method must be \"redraw\"|\"reprojection\": warp"},
        {"vsync", "[video]\nvsync = \"On\"\n", "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\"|\"vrr\": On"},
        {"interpolation 29", "[video]\nframe_interpolation_fps = 29\n", "[video] frame_interpolation_fps must be 0 (display) or 30..1000"},
        {"interpolation 1000", "[video]\nframe_interpolation_fps = 1000\n", ""},
        {"interpolation 0", "[video]\nframe_interpolation_fps = 0\n", ""},
        {"tolerance as text", "[video]\npgxp_tolerance = \"1\"\n", kTypeError},
        {"flag as text", "[video]\nrender_thread = \"yes\"\n", kTypeError},
    });
}

TEST(VideoSection, FillsTheRecord) {
    const runtime_defaults rt = runtime_of(
        "[video]\npost_shader = \"shaders/crt.glsl\"\npgxp_tolerance = 2\npgxp_position_fallback = false\n"
        "pgxp_depth_threshold = 100.5\nscanline_strength = 1.5\nfmv_skip_total_table = 0x180000000\n"
        "fmv_skip_movie_id = -1\noffer_vulkan = true\nbloom = 1.25\nframe_interpolation_fps = 60\n");
    EXPECT_EQ(rt.post_shader, kProjectDir / "shaders/crt.glsl");
    // The has_ flags record that the key was written, so an explicit false, as for the position
    // fallback, can be told from a key left out.
    EXPECT_TRUE(rt.has_pgxp_tolerance);
    EXPECT_DOUBLE_EQ(rt.pgxp_tolerance, 2.0);
    EXPECT_TRUE(rt.has_pgxp_position_fallback);
    EXPECT_FALSE(rt.pgxp_position_fallback);
    EXPECT_DOUBLE_EQ(rt.pgxp_depth_threshold, 100.5);
    // An excessive strength is clamped, not refused: 1.5 becomes 1.0 and, below, -2 becomes 0.0.
    // bloom differs here, as 2.5 is an error there.
    EXPECT_DOUBLE_EQ(rt.scanline_strength, 1.0);
    EXPECT_EQ(rt.fmv_skip_total_table, static_cast<std::int32_t>(0x80000000u));  // low 32 bits
    EXPECT_EQ(rt.fmv_skip_movie_id, -1);
    EXPECT_TRUE(rt.offer_vulkan);
    EXPECT_FLOAT_EQ(rt.bloom, 1.25f);
    EXPECT_EQ(rt.frame_interpolation_fps, 60u);
    // An empty setting stays empty. Joined to the project folder it would name the folder itself
    // and no longer read as unset.
    EXPECT_TRUE(runtime_of("[video]\npost_shader = \"\"\n").post_shader.empty());
    EXPECT_DOUBLE_EQ(runtime_of("[video]\nscanline_strength = -2\n").scanline_strength, 0.0);
    EXPECT_DOUBLE_EQ(runtime_of("[video]\nscanline_strength = 0.25\n").scanline_strength, 0.25);
    // Clamping by comparisons can let NaN through, since both comparisons are false. The test asks
    // for an ordinary number but does not fix which.
    EXPECT_FALSE(std::isnan(runtime_of("[video]\nscanline_strength = nan\n").scanline_strength));
}

}  // namespace
