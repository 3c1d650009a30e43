// The host services the game layer and the mods call: refused values change nothing,
// queued aspects take effect at the next host frame, and the display-settings record
// returns the restart bits and rewrites only a settings file it could read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "devices/gte/gte_project.h"
#include "files.h"
#include "host/display_settings.h"
#include "host/audio/audio_output.h"
#include "host/host_services.h"
#include "temp_dir.h"

namespace {

// Calls the host services as the game layer and mods do and reads the outcome back through their
// getters. An aspect request is only queued by its setter; host_services_frame applies it, and in
// adaptive mode works it out from the window size passed in. The display state, the settings path
// and the run's snapshot belong to the process, so tests begin from a known aspect with this
// helper and put back what they switched on. The last tests compare applied display settings with
// the snapshot taken at the run's start.
void reset_aspect(int n, int d) {
    host_display().aspect_w = n;
    host_display().aspect_h = d;
    host_display().adaptive = false;
    host_display_aspect_set_auto(0);
    host_services_frame(0, 0);
}

TEST(HostServices, FixedAspectsApplyAtTheNextFrame) {
    const struct {
        int n, d, accepted;
    } cases[] = {{16, 10, 0}, {4, 3, 1}, {16, 9, 1}, {21, 9, 1}, {32, 9, 1}};
    for (const auto& c : cases) {
        // 5:4 is in no row, so a refused request is told apart from one that took effect: after
        // 16:10 the aspect still reads 5:4.
        reset_aspect(5, 4);
        EXPECT_EQ(host_display_aspect_set(c.n, c.d), c.accepted) << c.n << ":" << c.d;
        EXPECT_EQ(host_display().aspect_w, 5) << "not before the frame";
        host_services_frame(0, 0);
        int32_t n = 0, d = 0;
        host_display_aspect_get(&n, &d);
        EXPECT_EQ(n, c.accepted ? c.n : 5);
        EXPECT_EQ(d, c.accepted ? c.d : 4);
    }
}

TEST(HostServices, BackToFixedKeepsAQueuedFixedRequest) {
    reset_aspect(4, 3);
    host_display_aspect_set(21, 9);
    // Turning adaptive off when it is already off is accepted and must not drop the 21:9 waiting
    // for the frame. The value 2 is refused and must not drop it either.
    EXPECT_EQ(host_display_aspect_set_auto(0), 1);
    EXPECT_EQ(host_display_aspect_set_auto(2), 0);
    host_services_frame(0, 0);
    int32_t n = 0, d = 0;
    host_display_aspect_get(&n, &d);
    // Both numbers in one comparison: 21 * 100 + 9.
    EXPECT_EQ(n * 100 + d, 2109);
    EXPECT_EQ(host_display_aspect_is_adaptive(), 0);
}

TEST(HostServices, AdaptiveAspectFollowsTheWindow) {
    // A limit of 0:0 means none. 2560x1080 divides by 40 to 64:27 and 1000x750 by 250 to 4:3,
    // while 5120x1080 is about 4.74 to 1 and is held at the 32:9 limit, about 3.56 to 1.
    const struct {
        int w, h, limit_n, limit_d, n, d;
    } cases[] = {{2560, 1080, 0, 0, 64, 27}, {5120, 1080, 32, 9, 32, 9}, {1000, 750, 0, 0, 4, 3}};
    for (const auto& c : cases) {
        reset_aspect(16, 9);
        ASSERT_EQ(host_mod_set_adaptive_aspect(uint32_t(c.limit_n), uint32_t(c.limit_d)), 1);
        host_services_frame(c.w, c.h);
        int32_t n = 0, d = 0;
        host_display_aspect_get(&n, &d);
        EXPECT_EQ(n, c.n) << c.w << "x" << c.h;
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(host_display_aspect_is_adaptive(), 1);
    }
    reset_aspect(4, 3);
}

TEST(HostServices, SettersRefuseAndAccept) {
    const struct {
        const char* name;
        int (*call)();
        int expected;
    } cases[] = {
        {"interpolation method 2 without geometry correction", [] { return host_set_frame_interpolation(1, 60, 2); }, 0},
        {"rate 29", [] { return host_set_frame_interpolation(0, 29, 0); }, 0},
        {"rate 1001", [] { return host_set_frame_interpolation(0, 1001, 0); }, 0},
        {"rate -1", [] { return host_set_frame_interpolation(0, -1, 0); }, 1},
        {"rate 0", [] { return host_set_frame_interpolation(0, 0, 0); }, 1},
        {"window 0x600", [] { return host_set_window_size(0, 600); }, 0},
        {"window 0x0", [] { return host_set_window_size(0, 0); }, 1},
        {"adaptive 100:9", [] { return host_mod_set_adaptive_aspect(100, 9); }, 0},
        {"adaptive 21:9", [] { return host_mod_set_adaptive_aspect(21, 9); }, 1},
        {"adaptive 0:0", [] { return host_mod_set_adaptive_aspect(0, 0); }, 1},
        {"disc speed 0/0", [] { return host_mod_set_disc_speed(0, 0); }, 0},
        {"disc speed 0/256", [] { return host_mod_set_disc_speed(0, 256); }, 1},
        {"disc speed 1024", [] { return host_mod_set_disc_speed(1024, 0); }, 1},
        {"disc speed 1025", [] { return host_mod_set_disc_speed(1025, 0); }, 0},
        {"vsync 2", [] { return host_set_vsync(2); }, 0},
        {"scale 33", [] { return host_set_internal_scale(33); }, 0},
        {"fullscreen 3", [] { return host_set_fullscreen_mode(3); }, 0},
        {"empty bezel artwork", [] { return host_mod_set_bezel_artwork(""); }, 0},
        {"no bezel artwork", [] { return host_mod_set_bezel_artwork(nullptr); }, 0},
        {"mute in background 2", [] { return host_set_mute_in_background(2); }, 0},
        {"mute in background 1", [] { return host_set_mute_in_background(1); }, 1},
        {"muted 7", [] { return host_set_muted(7); }, 1},
        {"master volume 150", [] { return host_api_set_master_volume(150); }, 1},
    };
    // The calls run in table order, and the checks below read what they left, so moving a row can
    // change the expected state.
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    int32_t w = -1, h = -1;
    host_saved_window_size(&w, &h);
    // Both start at -1, so a getter that wrote nothing would give -2.
    EXPECT_EQ(w + h, 0) << "0x0 clears the saved size";
    int32_t divisor = 0, budget = 0;
    host_mod_disc_speed(&divisor, &budget);
    // Set by the accepted 1024 row: the refused 1025 after it changed nothing, and its budget of 0
    // replaced the earlier 256 and reads back as -1.
    EXPECT_EQ(divisor, 1024);
    EXPECT_EQ(budget, -1);
    EXPECT_TRUE(host_mute_in_background());
    // Any nonzero value mutes, so 7 counts as on, whereas the background setting takes only 0 or
    // 1.
    EXPECT_TRUE(host_muted());
    EXPECT_EQ(host_api_master_volume(), 100) << "the volume tops out at 100";
    host_set_muted(0);
    host_set_mute_in_background(0);
    // Also clears the adaptive mode that the table's rows asked for.
    reset_aspect(4, 3);
}

// Bezel artwork asks for the OpenGL renderer; nothing else changes the kind start-up picks.
TEST(HostServices, BezelArtworkChoosesOpenGl) {
    // Has to be read before the artwork is chosen. The setter refuses both an empty and a null
    // path, so no call here takes the choice back.
    EXPECT_EQ(host_mod_renderer_kind(0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_mod_set_bezel_artwork("art/bezel.png"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvelant: mod selected bezel artwork art/bezel.png\n");
    EXPECT_STREQ(host_mod_bezel_artwork(), "art/bezel.png");
    EXPECT_EQ(host_mod_renderer_kind(0), 1);
    // Artwork overrides the kind passed in, whichever it is.
    EXPECT_EQ(host_mod_renderer_kind(2), 1);
}

TEST(HostServices, NetplayDivisorTags) {
    // Divisors 0 and 1 both give the tag 0, and with 1 the flag makes no difference.
    EXPECT_EQ(host_netplay_divisor_tag(0, 0), 0u);
    EXPECT_EQ(host_netplay_divisor_tag(1, 1), 0u);
    EXPECT_NE(host_netplay_divisor_tag(2, 0), 0u);
    EXPECT_NE(host_netplay_divisor_tag(2, 0), host_netplay_divisor_tag(2, 1)) << "the flag picks the pattern";
    EXPECT_NE(host_netplay_divisor_tag(2, 0), host_netplay_divisor_tag(3, 0));
    EXPECT_EQ(host_netplay_divisor_tag(4, 1), host_netplay_divisor_tag(4, 1));
}

TEST(HostServices, ScaleChangeWithoutLiveRendererNeedsARelaunch) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_request_internal_scale(-103, false, 1000), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morvelant: internal resolution change needs a relaunch (live change unavailable)\n");
}

// Once the game is entered the aspect handling is on: a queued aspect reaches the GTE
// as a direct setting does.
TEST(HostServices, AQueuedAspectSqueezesInTheGteAsADirectOneDoes) {
    // With native_wide off a wide aspect is made by squeezing in the GTE, which is mode 1; the
    // next test turns it on and gets mode 2.
    host_display().native_wide = false;
    host_display().handling_on = true;
    reset_aspect(4, 3);
    gte_set_aspect(16, 9);
    int32_t direct_n = 0, direct_d = 0;
    gte_get_aspect(&direct_n, &direct_d);
    // If the direct setting squeezed nothing, the comparison below would prove nothing.
    ASSERT_NE(direct_n, direct_d);
    // Puts the GTE back to 4:3, so the later match can come only from the queued request.
    gte_set_aspect(4, 3);
    ASSERT_EQ(host_display_aspect_set(16, 9), 1);
    host_services_frame(0, 0);
    int32_t n = 0, d = 0;
    gte_get_aspect(&n, &d);
    EXPECT_EQ(n * 1000 + d, direct_n * 1000 + direct_d);
    EXPECT_EQ(host_display().last_mode, 1);
    host_display_aspect_set(4, 3);
    host_services_frame(0, 0);
    gte_get_aspect(&n, &d);
    EXPECT_EQ(n, d) << "back at 4:3 the GTE squeezes nothing";
    host_display().handling_on = false;
}

TEST(HostServices, WidescreenStateGoesToTheGpuOnAChange) {
    host_display().native_wide = true;
    host_display().handling_on = true;
    reset_aspect(16, 9);
    // The first call brings the state up to date, whatever ran before, so the count taken after it
    // is a steady base.
    host_apply_widescreen_state(false);
    const int before = host_widescreen_state_sends();
    host_apply_widescreen_state(false);
    EXPECT_EQ(host_widescreen_state_sends(), before) << "nothing changed";
    EXPECT_EQ(host_display().last_mode, 2);
    reset_aspect(4, 3);
    host_apply_widescreen_state(false);
    // At 4:3 there is nothing to widen, so the mode is 0 even with native_wide on.
    EXPECT_EQ(host_display().last_mode, 0);
    host_display().native_wide = false;
    host_display().handling_on = false;
}

// One test holds the snapshot, which the first read takes for the process.
TEST(HostServices, DisplaySettingsRestartBitsAndSettingsFile) {
    vt_test::TempDir dir;
    const std::string good = dir.write("settings.toml", "[video]\nvsync = 0\n");
    host_set_settings_path(good);
    HostDisplaySettings base{};
    host_get_display_settings(&base);
    HostDisplaySettings next = base;
    testing::internal::CaptureStdout();
    EXPECT_EQ(host_apply_display_settings(next), 0);
    // Picks a renderer that surely differs from the starting one: 1 becomes 0 and anything else
    // becomes 1.
    next.renderer = base.renderer == 1 ? 0 : 1;
    next.render_thread = !base.render_thread;
    // Bit 1 stands for the renderer and 4 for the render thread.
    EXPECT_EQ(host_apply_display_settings(next), 1 | 4);
    next.internal_resolution = 720;
    // Bit 2 is the internal resolution. The other two bits stay although those values were already
    // applied, since the comparison is with the run's start and not with the previous call.
    EXPECT_EQ(host_apply_display_settings(next), 1 | 2 | 4);
    testing::internal::GetCapturedStdout();

    // Loads the rewritten file and writes it out again: equal text shows that the file on disk is
    // complete and in the writer's own form.
    user_settings expected = load_settings_toml(good);
    EXPECT_FALSE(expected.load_failed);
    std::ostringstream text;
    write_settings_text(text, expected, dir.path());
    EXPECT_EQ(vt_test::read_file(good), text.str());
    EXPECT_TRUE(expected.has_renderer);
    EXPECT_EQ(expected.renderer, next.renderer);

    // The missing bracket makes the file unreadable as TOML. It must stay byte for byte, since
    // rewriting it would lose what the player had in it.
    const std::string broken = dir.write("broken/settings.toml", "[video\nvsync = 0\n");
    host_set_settings_path(broken);
    testing::internal::CaptureStdout();
    host_apply_display_settings(next);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(vt_test::read_file(broken), "[video\nvsync = 0\n");
    // Takes the path off a file that goes away with the temporary folder.
    host_set_settings_path("");
}

// A new run tells the restart bits against its own start, not the first run's.
TEST(HostServices, ANewRunTakesItsOwnSnapshot) {
    HostDisplaySettings first{};
    host_get_display_settings(&first);
    const int32_t other = first.renderer == 1 ? 0 : 1;
    // Changes the live renderer without starting a run, so the snapshot still holds the earlier
    // one.
    host_services_set_display_state(first.fullscreen, other, first.frame_generation, first.render_thread,
                                    first.present_thread, 1);
    HostDisplaySettings now{};
    host_get_display_settings(&now);
    // The mask keeps only the renderer bit, so other differences from the start do not matter
    // here.
    EXPECT_EQ(host_apply_display_settings(now) & 1, 1) << "the renderer differs from the run's start";
    const uint32_t generation = host_run_generation();
    host_services_new_run();
    EXPECT_EQ(host_run_generation(), generation + 1);
    host_get_display_settings(&now);
    // The same settings that asked for a restart now ask for none, because the new run took them
    // as its start.
    EXPECT_EQ(host_apply_display_settings(now), 0);
    // Puts the renderer back and starts another run, so that the snapshot matches the state again
    // for whatever follows.
    host_services_set_display_state(first.fullscreen, first.renderer, first.frame_generation, first.render_thread,
                                    first.present_thread, 1);
    host_services_new_run();
}

}  // namespace
