// The host's answers to the debug commands: ring readers, stack samples, fragments and
// input injection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/dynres/dynres_feed.h"
#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_present.h"
#include "host/queries/host_fragments.h"
#include "host/queries/host_rings.h"
#include "offscreen_window.h"
#include "platform/sdl/sdl_inject.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"

namespace {

// Calls the functions that answer debug commands and checks their JSON, return codes and copied
// records. Much of what they report lives in process-wide state, such as the frame record, the
// present ring, the stack samples and the dynamic-resolution feed, so the tests set it directly
// and put it back or reset it afterwards. Several answers are fragments, members without the outer
// braces, which a test wraps in braces before parsing. The injection test at the end needs a
// window and runs on the offscreen fixture.
TEST(HostQueries, RingReadersKeepTheLast512And4096) {
    host_frame_record& f = host_frame_state();
    const uint64_t saved = f.transition_writes;
    // Frame n lands in slot n % 512, so after 1000 writes the slots hold frames 488 to 999.
    for (uint32_t n = 0; n < 1000; ++n) f.transitions[n % 512].frame = n;
    f.transition_writes = 1000;
    EXPECT_EQ(load_transition_total(), 1000u);
    uint8_t record[16];
    // Readers take the running number of a record, not its slot. Number 487 has been overwritten
    // by 999 and is refused, 488 is the oldest left, and 1000 is not written yet.
    EXPECT_EQ(load_transition_read(1000 - 513, record), 0);
    ASSERT_EQ(load_transition_read(1000 - 512, record), 1);
    uint32_t frame = 0;
    // The frame number is the first four bytes of the record, in the machine's own byte order.
    std::memcpy(&frame, record, 4);
    EXPECT_EQ(frame, 488u);
    ASSERT_EQ(load_transition_read(999, record), 1);
    std::memcpy(&frame, record, 4);
    EXPECT_EQ(frame, 999u);
    EXPECT_EQ(load_transition_read(1000, record), 0);
    f.transition_writes = saved;

    present_ring_state& r = present_ring();
    const uint64_t writes = r.writes;
    // Only the counter is moved, so this checks the range and not the contents: 903 is too old,
    // 904 is the oldest of the last 4096.
    r.writes = 5000;
    uint8_t present[28];
    EXPECT_EQ(present_ring_read(5000 - 4097, present), 0);
    EXPECT_EQ(present_ring_read(5000 - 4096, present), 1);
    EXPECT_EQ(present_ring_total(), 5000u);
    r.writes = writes;
}

TEST(HostQueries, StackSamples) {
    host_stack_samples_reset();
    // Gives 1000 samples on the stride, more than the 512 kept, each preceded by one off it.
    // Ending on the stride makes 999 * 128 the latest.
    for (uint32_t k = 0; k < 1000; ++k) {
        host_stack_sample(k * 128 + 5, 7);  // off the stride: only "now" and the largest
        host_stack_sample(k * 128, k % 300);
    }
    std::vector<char> buffer(0x6000);
    const size_t n = host_memory_samples_json(buffer.data(), buffer.size());
    // The returned length leaves out the terminating zero.
    ASSERT_EQ(n, std::strlen(buffer.data()));
    const nlohmann::json j = nlohmann::json::parse(buffer.data());
    EXPECT_EQ(j["now"]["f"], 999u * 128);
    // The largest value covers the whole run, not just the listed samples: k % 300 peaks at 299.
    EXPECT_EQ(j["max_kb"], 299);
    EXPECT_EQ(j["stride"], 128);
    EXPECT_EQ(j["count"], 512);
    ASSERT_EQ(j["samples"].size(), 512u);
    EXPECT_EQ(j["samples"][0]["f"], 488u * 128);
    // The oldest sample kept is k = 488, with 488 % 300 = 188.
    EXPECT_EQ(j["samples"][0]["kb"], 488 % 300);
    EXPECT_EQ(j["samples"][511]["f"], 999u * 128);
    // A small buffer stops listing with room left and still closes.
    char small[300];
    host_memory_samples_json(small, sizeof small);
    const nlohmann::json s = nlohmann::json::parse(small);
    EXPECT_GT(s["samples"].size(), 0u);
    EXPECT_LT(s["samples"].size(), 512u);
    host_stack_samples_reset();
    host_stack_sample_here(128);
    const nlohmann::json here = nlohmann::json::parse(host_stack_profile_json());
    EXPECT_EQ(here["count"], 1);
    // The real stack depth differs between runs, so any value from 0 up passes.
    EXPECT_GT(here["now"]["kb"].get<int>() + 1, 0);
    host_stack_samples_reset();
}

TEST(HostQueries, MenuHostFragment) {
    menu_host_values v;
    // The quotes in the name have to come out escaped, or the fragment would not parse.
    v.provider = "menu \"one\"";
    v.attached = 1, v.default_selection = 2, v.open = 1, v.paused = 1, v.pause_depth = 3, v.ui_capture = 1;
    v.netplay = 0, v.internal_resolution = -2, v.fullscreen = 1, v.render_thread = 1, v.frame_generation = 0;
    v.disc_count = 2, v.disc_mounted = 1;
    char out[512];
    const size_t n = host_menu_host_format(v, out, sizeof out);
    const std::string expected =
        "\"provider\":\"menu \\\"one\\\"\",\"attached\":1,\"default_selection\":2,\"open\":1,\"paused\":1,"
        "\"pause_depth\":3,\"ui_capture\":1,\"netplay\":0,\"internal_resolution\":-2,\"fullscreen\":1,"
        "\"render_thread\":1,\"frame_generation\":0,\"disc_count\":2,\"disc_mounted\":1";
    // The string is built from the returned length, so a wrong length fails as well as wrong text.
    EXPECT_EQ(std::string(out, n), expected);
    host_menu_host_json(out, sizeof out);
    const nlohmann::json j = nlohmann::json::parse("{" + std::string(out) + "}");
    EXPECT_EQ(j["provider"], "");
}

TEST(HostQueries, DynresFragmentBothModes) {
    // The feed is shared by the process; shutting it down first makes the disabled answers
    // independent of earlier tests.
    dynres_shutdown();
    char out[2048];
    host_dynres_json(out, sizeof out, 0);
    nlohmann::json j = nlohmann::json::parse("{" + std::string(out) + "}");
    EXPECT_EQ(j["enabled"], 0);
    EXPECT_EQ(host_dynres_force(2), -1);
    // A level counts as applied only when the applier accepts it, so this one accepts everything
    // in place of a renderer.
    dynres_set_scale_applier([](int) { return 1; });
    for (bool thread : {false, true}) {
        dynres_setup s;
        s.requested = s.live_scale = true, s.floor = 1, s.ceiling = 4, s.start = 4, s.render_thread = thread;
        // Captured only to keep the start-up line out of the test's output.
        testing::internal::CaptureStdout();
        dynres_configure(s);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(host_dynres_force(2), 2);
        host_dynres_json(out, sizeof out, 1.0);
        j = nlohmann::json::parse("{" + std::string(out) + "}");
        EXPECT_EQ(j["enabled"], 1);
        EXPECT_EQ(j["level"], 2);
        // Lines are 240 times the level: 2 * 240 = 480.
        EXPECT_EQ(j["internal_lines"], 480);
        EXPECT_EQ(j["last_reason"], "forced");
        // The "mode" member is there only when the render thread is on.
        EXPECT_EQ(j.contains("mode"), thread);
        EXPECT_TRUE(j["up_blocked"].is_object());
    }
    dynres_set_scale_applier(nullptr);
    dynres_shutdown();
}

TEST(HostQueries, VrStaysInactive) {
    EXPECT_EQ(vr_active(), 0);
    const struct {
        vr_readiness_inputs in;
        int state;
    } cases[] = {{{}, 0},
                 {{true, false, false, true, true, false}, 4},
                 {{false, false, true, false, false, false}, 4},
                 {{false, false, false, true, true, false}, 5},
                 {{false, false, false, false, false, true}, 6}};
    // The second and fourth cases differ only in their first input, which turns state 5 into 4, so
    // that input is decided before the fourth and fifth. The third input leads to 4 as well.
    for (const auto& c : cases) EXPECT_EQ(vr_readiness_of(c.in), c.state);
    vr_snapshot snap;
    vr_snapshot_read(&snap);
    int32_t words[2];
    // Copied out as bytes, so the test needs no particular type or alignment of the field.
    std::memcpy(words, snap.input, 8);
    EXPECT_EQ(words[0], 240);
    EXPECT_EQ(words[1], -1);
    char state[64];
    EXPECT_EQ(host_debug_key_unavailable(state, sizeof state), 0);
    EXPECT_STREQ(state, "unavailable (debug tools not built)");
}

TEST(HostQueries, Scanlines) {
    float strength = 0;
    host_scanlines_set(1, 0.25f);
    EXPECT_EQ(host_scanlines_get(&strength), 1);
    EXPECT_FLOAT_EQ(strength, 0.25f);
    host_scanlines_set(0, 1.5f);  // out of range: the strength stays
    // The switch still took effect: a refused strength does not refuse the whole call.
    EXPECT_EQ(host_scanlines_get(&strength), 0);
    EXPECT_FLOAT_EQ(strength, 0.25f);
}

TEST(HostQueries, MovieSkipValues) {
    host_frame_record& f = host_frame_state();
    // A freshly made record, so it holds the default values that the end of the test writes back,
    // not those found at the start.
    const host_frame_record saved_auto{};
    // Each field gets a value of its own, so two outputs swapped by mistake would show.
    f.auto_skip_fmv = true, f.fmv_no_xa_hold = 45, f.fmv_total_table = 0x80012340u, f.fmv_movie_id = 0x80012344u;
    int skip = 0, hold = 0;
    uint32_t table = 0, movie = 0;
    std::string path;
    host_set_fmv_config_path("");
    host_fmv_skip_config(&skip, &hold, &table, &movie, &path);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(hold, 45);
    EXPECT_EQ(table, 0x80012340u);
    EXPECT_EQ(movie, 0x80012344u);
    EXPECT_EQ(path, "(null)");
    host_set_fmv_config_path("/games/game.toml");
    // Outputs the caller does not want may be null; only the path is asked for.
    host_fmv_skip_config(nullptr, nullptr, nullptr, nullptr, &path);
    EXPECT_EQ(path, "/games/game.toml");
    host_set_fmv_config_path("");
    f.auto_skip_fmv = saved_auto.auto_skip_fmv, f.fmv_no_xa_hold = saved_auto.fmv_no_xa_hold;
    f.fmv_total_table = f.fmv_movie_id = 0;
}

TEST(HostQueries, DisplayTimingFragment) {
    char out[1024];
    const size_t n = host_display_timing_json(out, sizeof out);
    ASSERT_EQ(n, std::strlen(out));
    const nlohmann::json j = nlohmann::json::parse("{" + std::string(out) + "}");
    EXPECT_EQ(j["pal"], 0);
    EXPECT_DOUBLE_EQ(j["guest_hz"].get<double>(), 59.94);
    EXPECT_TRUE(j["swaps"].is_object());
    // Only the presence of these members is checked; their values may depend on the machine and
    // its settings.
    for (const char* key : {"pacer_hz", "host_hz", "vsync_requested", "swap_requested", "vsync_owns_clock",
                            "fast_forward", "spu_hq_enabled", "fast_forward_target", "fast_forward_toggle_mode"})
        EXPECT_TRUE(j.contains(key)) << key;
}

TEST(HostQueries, ButtonNames) {
    const struct {
        const char* name;
        int button;
    } cases[] = {{"south", 0}, {"a", 0}, {"north", 3}, {"start", 6}, {"dpright", 14}, {"left_paddle2", 19}, {"bogus", -1}};
    // Two names may share a button, as "south" and "a" do, and an unknown name gives -1.
    for (const auto& c : cases) EXPECT_EQ(platform_sdl_button_from_new_name(c.name), c.button) << c.name;
}

using HostInjection = OffscreenWindow;

TEST_F(HostInjection, KeysMouseAndWindowSize) {
    EXPECT_EQ(host_inject_key("NoSuchKey", 1), 0);
    EXPECT_EQ(host_inject_key(nullptr, 1), 0);
    EXPECT_EQ(host_inject_key("Return", 1), 1);
    EXPECT_EQ(host_inject_key("F5", 0), 1);
    EXPECT_EQ(host_inject_mouse(10, 20, 0), 1);
    EXPECT_EQ(host_inject_mouse(10, 20, -1), 1);
    EXPECT_EQ(host_inject_button("start", 1), 1);  // for the first slot's instance, open or not
    EXPECT_EQ(host_inject_button("nosuch", 1), 0);
    // One bad dimension is enough: the height of 600 and, on the next line, the width of 640 are
    // fine by themselves.
    EXPECT_EQ(host_debug_window_size(63, 600), 0);
    EXPECT_EQ(host_debug_window_size(640, 16385), 0);
    EXPECT_EQ(host_debug_window_size(800, 600), 1);
    // The size is asked from the window itself, which started at 320 x 240, so a mere success code
    // would not pass.
    int w = 0, h = 0;
    platform_sdl_window_size(host_front().window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // The same key worked above, so the refusal comes from headless mode alone. The flag is set
    // back so that teardown finds the record as SetUp left it.
    host_front().headless = true;
    EXPECT_EQ(host_inject_key("Return", 1), 0);
    host_front().headless = false;
}

}  // namespace
