// The mod-owned host enhancements over the game description's defaults, the lines they
// print, and the resolution labels those lines use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "config/game/runtime_defaults.h"
#include "host/mod_enhancements.h"
#include "program_run.h"

using startup_test::case_name;

namespace {

// Checks how the game description's values become host defaults, and how a mod's requests are then
// laid over those defaults. The tables feed one set of defaults through apply_mod_enhancements and
// apply_mod_resolution, and each row states both the resulting settings and the exact text printed
// on standard output. The defaults differ from what an empty request would give, so a value that
// is lost on the way shows up. The label table at the end covers the names that the resolution
// lines print.
host_enhancement_defaults defaults() {
    host_enhancement_defaults d;
    d.screen_model = 2;
    d.scanlines = true;
    d.scanline_percent = 40;
    d.antialiasing = false;
    d.texture_filter = 1;
    d.fmv_filter = 1;
    d.internal_resolution = 1080;
    d.dynamic_resolution = true;
    d.supersampling = 2;
    d.supersample_permille = 1500;
    return d;
}

TEST(EnhancementDefaults, TakenFromTheGameDescription) {
    runtime_defaults game = init_runtime_defaults();
    game.crt_filter = 3;
    game.scanlines = true;
    // 0.355 is 35.5 percent, so cutting off the fraction would give 35 where rounding gives 36.
    game.scanline_strength = 0.355;
    game.antialiasing = false;
    game.texture_filtering = 1;
    game.spu_hq = true;
    game.internal_resolution = 720;
    game.supersampling = 4;
    const host_enhancement_defaults d = host_enhancement_defaults_of(&game);
    EXPECT_EQ(d.screen_model, 3);
    EXPECT_TRUE(d.scanlines);
    EXPECT_EQ(d.scanline_percent, 36) << "strength in percent, rounded";
    EXPECT_FALSE(d.antialiasing);
    EXPECT_EQ(d.texture_filter, 1);
    EXPECT_TRUE(d.spu_shadow_mix);
    EXPECT_EQ(d.internal_resolution, 720);
    EXPECT_EQ(d.supersampling, 4u);
    // Without a game description the result is still usable: screen model 0 and a strength of 50
    // percent.
    const host_enhancement_defaults none = host_enhancement_defaults_of(nullptr);
    EXPECT_EQ(none.screen_model, 0);
    EXPECT_EQ(none.scanline_percent, 50);
}

// One row: the requests go in over defaults(), and want and line are the complete result. An empty
// line means that nothing at all may be printed.
struct EnhancementCase {
    const char* name;
    plugin_host_requests requests;
    host_enhancement_settings want;
    std::string line;
};

// The defaults above as settings: model 2, texture 1, FMV 1, scanlines on, no
// antialiasing, strength 0.40, no shadow mix, no rewind (50, 15).
const EnhancementCase kEnhancementCases[] = {
    {"nothing requested", {}, {2, 1, 1, true, false, 0.40f, false, false, 50, 15}, ""},
    {"CRT filter with a model and scanlines",
     {.crt_filter = 1, .screen_model = 1, .scanlines = 1, .scanline_percent = 75},
     {1, 1, 1, true, false, 0.75f, false, false, 50, 15},
     "morvelant: host enhancements: CRT Filter\n"},
    {"CRT filter turning scanlines off keeps the strength",
     {.crt_filter = 1, .scanlines = 0, .scanline_percent = 90},
     {2, 1, 1, false, false, 0.40f, false, false, 50, 15},
     "morvelant: host enhancements: CRT Filter\n"},
    {"values without their request are ignored",
     {.screen_model = 3, .texture_filter = 0, .rewind_size = 9},
     {2, 1, 1, true, false, 0.40f, false, false, 50, 15},
     ""},
    {"image filtering",
     {.image_filtering = 1, .antialiasing = 1, .texture_filter = 0},
     {2, 0, 1, true, true, 0.40f, false, false, 50, 15},
     "morvelant: host enhancements: Image Filtering\n"},
    {"every request",
     {.crt_filter = 1, .image_filtering = 1, .enhanced_audio = 1, .rewind = 1, .rewind_size = 80, .rewind_interval = 5},
     {2, 1, 1, true, false, 0.40f, true, true, 80, 5},
     "morvelant: host enhancements: CRT Filter Image Filtering Enhanced Audio Rewind\n"},
};

class Enhancements : public ::testing::TestWithParam<EnhancementCase> {};

// Values count only together with their request: a screen_model of 3 without crt_filter leaves
// model 2, and a rewind_size of 9 without rewind leaves 50. With crt_filter set, the percentage is
// taken only when scanlines are on, so 75 becomes 0.75 while 90 with scanlines off leaves 0.40.
TEST_P(Enhancements, ApplyOverTheDefaults) {
    const EnhancementCase& c = GetParam();
    // The capture has to begin before the call, because the line is printed while the requests are
    // applied.
    testing::internal::CaptureStdout();
    const host_enhancement_settings s = apply_mod_enhancements(defaults(), c.requests);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    // The strength in whole percent, so that the settings compare exactly.
    auto fields = [](const host_enhancement_settings& e) {
        // Only the fields listed here are compared, so a new setting must be added to this tuple
        // or a wrong value goes unnoticed.
        return std::tuple{e.screen_model,   e.texture_filter, e.fmv_filter,
                          e.scanlines,      e.antialiasing,   std::lround(e.scanline_strength * 100),
                          e.spu_shadow_mix, e.rewind,         e.rewind_size,
                          e.rewind_interval};
    };
    EXPECT_EQ(fields(s), fields(c.want));
}

INSTANTIATE_TEST_SUITE_P(Cases, Enhancements, ::testing::ValuesIn(kEnhancementCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The request is empty here, so the flag can only come from the defaults; the table above covers
// the other direction, where enhanced_audio turns it on over a default of false.
TEST(Enhancements, ShadowMixStaysOnWhenTheGameHasIt) {
    host_enhancement_defaults d = defaults();
    d.spu_shadow_mix = true;
    EXPECT_TRUE(apply_mod_enhancements(d, {}).spu_shadow_mix);
}

// request says whether a mod asked at all and value is what it asked for; resolution and dynamic
// are the settings expected from the two.
struct ResolutionCase {
    const char* name;
    int32_t request, value;
    int32_t resolution;
    bool dynamic;
    std::string line;
};

// No request and a request of 0 are different things: the first gives 1 with dynamic resolution
// off, the second keeps the game's 1080 and its dynamic flag. A fixed target such as 1440 turns
// dynamic resolution off although the defaults have it on.
const ResolutionCase kResolutionCases[] = {
    {"no request: native and no dynamic resolution", 0, 0, 1, false, ""},
    {"a request of 0 keeps the game's", 1, 0, 1080, true, ""},
    {"a line target", 1, 1440, 1440, false, "morvelant: host enhancements: Internal Resolution 1440p\n"},
    {"auto turns dynamic resolution on", 1, -2, -2, true, "morvelant: host enhancements: Internal Resolution Auto\n"},
    {"a scale factor", 1, -103, -103, false, "morvelant: host enhancements: Internal Resolution 3x\n"},
    {"a value without a label", 1, 600, 600, false, "morvelant: host enhancements: Internal Resolution ?\n"},
};

class Resolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolution, AppliesTheRequest) {
    const ResolutionCase& c = GetParam();
    plugin_host_requests r;
    r.internal_resolution_request = c.request;
    r.internal_resolution = c.value;
    testing::internal::CaptureStdout();
    const host_resolution_settings s = apply_mod_resolution(defaults(), r);
    // A value without a label is still applied; only the printed text falls back to a question
    // mark, as the row with 600 shows.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(s.internal_resolution, c.resolution);
    EXPECT_EQ(s.dynamic_resolution, c.dynamic);
    // The supersampling values are the game's in every case.
    EXPECT_EQ(s.supersampling, 2u);
    EXPECT_EQ(s.supersample_permille, 1500u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Resolution, ::testing::ValuesIn(kResolutionCases),
                         [](const auto& info) { return case_name(info.param.name); });

// Scale factors are stored as -100 minus the factor, so -103 is 3x and -132 is 32x. The values
// just past both ends, -100 and -133, have no label, and neither do line counts outside the fixed
// rows, such as 480.
TEST(ResolutionLabel, EveryRowAndTheGaps) {
    const struct {
        int32_t value;
        const char* label;
    } cases[] = {{-101, "1x (Native)"}, {-102, "2x"},    {-132, "32x"},   {-133, ""},   {-100, ""},   {1, "Native"},
                 {720, "720p"},         {1080, "1080p"}, {1440, "1440p"}, {2160, "4K"}, {2880, "5K"}, {4320, "8K"},
                 {-1, "Match display"}, {-2, "Auto"},    {0, ""},         {480, ""}};
    for (const auto& c : cases) EXPECT_EQ(resolution_label(c.value), c.label) << c.value;
}

}  // namespace
