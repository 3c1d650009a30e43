// Each session starts from the first session's frame values, forgets the mod-chosen
// bezel, refuses extended memory cards in netplay, takes over the load acceleration a
// mod selected and, in netplay, the split view's aspect.
#include <gtest/gtest.h>

#include "child_process.h"
#include "core/bus/mem.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/mod_sites.h"
#include "devices/input/host_input_flags.h"
#include "devices/input/mouse_capture.h"
#include "devices/sio/memcard.h"
#include "gpu/gpu_queries.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_internal.h"
#include "host/display_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/pad_hotkeys.h"
#include "host/frame/present_cadence.h"
#include "host/host_services.h"
#include "host/session/load_receipt.h"
#include "host/session/session_start.h"
#include "mods/overrides.h"

namespace {

// Starts one session after another in the same process and checks which state carries over. The
// first session_start after session_start_reset_for_test fixes the base values, and later ones go
// back to them, so SetUp resets first to make every test begin with a first session. A plan set
// through session_set_plan_arm runs within session_start, where it can record a mod's choices or
// fail and stop the start. Tests that change many globals, or that check exit codes and printed
// text, do so in child processes, leaving the parent's state as it was.
struct SessionStart : ::testing::Test {
    void SetUp() override {
        session_start_reset_for_test();
        host_cadence_reset();
        host_frame_state() = host_frame_record{};
    }
};

TEST_F(SessionStart, ALaterSessionStartsFromTheFirstSessionsFrameValues) {
    // Values set ahead of the first session become the base. They differ from those written after
    // it, so the checks can tell a restored value from a leftover one.
    host_cadence().vsync = -1;
    host_store_frame_interpolation(true, 120);
    host_frame_state().auto_skip_fmv = true;
    const uint64_t first = host_game_session();
    ASSERT_TRUE(session_start(false, false, false));
    EXPECT_NE(host_game_session(), first);

    // Stands for changes made while the first session runs; the second start has to undo all four.
    host_cadence().vsync = 0;
    host_store_frame_interpolation(false, 30);
    host_frame_state().auto_skip_fmv = false;
    host_frame_state().load_accel = true;
    ASSERT_TRUE(session_start(false, false, false));
    EXPECT_EQ(host_cadence().vsync, -1);
    EXPECT_TRUE(host_cadence().interpolation);
    EXPECT_EQ(session_frame_current().interpolation_rate, 120);
    int32_t on = 0, rate = 0;
    host_frame_generation_get(&on, &rate, nullptr);
    // Packs both answers into one number: on = 1 and rate = 120 give 1120.
    EXPECT_EQ(on * 1000 + rate, 1120) << "the host services hold the restored values";
    EXPECT_TRUE(host_frame_state().auto_skip_fmv);
    // load_accel was off when the first session started, so the true written during that session
    // must not last.
    EXPECT_FALSE(host_frame_state().load_accel);
    EXPECT_EQ(host_frame_state().release_frames, 6);
}

// Whatever the first session (or a mod in it) changed, the second starts from the base.
int card_check(int, const uint8_t*, const uint8_t*, uint32_t) { return 1; }
int card_trailer(int, const uint8_t*, uint8_t*, uint32_t) { return 0; }
// The stubs exist to be installed: the cases look at whether they are still in place, not at what
// they return.
int mouse_wanted(void*) { return 1; }
int32_t replacement(cpu_state*) { return 1; }

// Each row sets up a base, changes it during the first session and tells whether the second start
// brought it back. The lambdas capture nothing, which lets them convert to the plain function
// pointers of the table.
TEST_F(SessionStart, ASecondSessionStartsFromTheBaseWhateverTheFirstChanged) {
    const struct {
        const char* what;
        void (*before)();  // ahead of the first session
        void (*change)();  // during the first session
        bool (*base)();    // after the second
    } cases[] = {
        {"pad hotkey masks", [] {},
         [] {
             host_pad_hotkeys().hidden_now = host_pad_hotkeys().hidden_held = 0x30;
             host_input_flags_record()->hotkey_held_mask = 0x30;
         },
         [] {
             // OR-ing the three masks gives 0 only if every one of them was cleared.
             return (host_pad_hotkeys().hidden_now | host_pad_hotkeys().hidden_held |
                     host_input_flags_record()->hotkey_held_mask) == 0;
         }},
        {"rumble", [] {},
         [] { host_input_flags_record()->rumble[1] = host_rumble_request{1, 200, 1, 77, 3}; },
         [] {
             // The request was filled with five nonzero values, so any field left behind shows.
             const host_rumble_request& r = host_input_flags_record()->rumble[1];
             return !r.small_on && !r.large && !r.active && !r.stamp && !r.instance;
         }},
        {"extended card providers", [] {}, [] { memcard_set_extension(card_check, card_trailer); },
         [] { return memcard_extension_active() == 0; }},
        {"mouse capture client", [] {}, [] { host_mouse_record()->client_wants = mouse_wanted; },
         [] { return host_mouse_record()->client_wants == nullptr; }},
        {"8 MiB request", [] {}, [] { mem_set_8mb_request(1); },
         [] {
             // The setter records only a request. Applying the size first turns a leftover request
             // into 8 MiB of memory, which the next line would see.
             mem_apply_ram_size();
             return mem_is_8mb() == 0;
         }},
        {"texture filter", [] { host_display().texture_filter = 1; }, [] { renderer_set_texture_filter(0); },
         [] { return renderer_texture_filter() == 1; }},
        {"sprite widening off", [] { gpu_set_wide_sprites(0); }, [] { ws_model.wide_sprites = 1; },
         [] { return ws_model.wide_sprites == 0; }},
        {"sprite widening on", [] { gpu_set_wide_sprites(1); }, [] { ws_model.wide_sprites = 0; },
         [] { return ws_model.wide_sprites == 1; }},
        {"widescreen push mode", [] {}, [] { ws_set_push_mode(1); }, [] { return ws_push_mode() == 0; }},
        {"mod-selected adaptive aspect", [] {},
         [] {
             // 21:9 differs from the 16:9 base in both numbers, so a limit that was restored only
             // by half is noticed.
             host_display_record& d = host_display();
             d.mod_aspect = d.adaptive = true;
             d.adaptive_limit_w = 21, d.adaptive_limit_h = 9;
         },
         [] {
             const host_display_record& d = host_display();
             return !d.mod_aspect && !d.adaptive && d.adaptive_limit_w == 16 && d.adaptive_limit_h == 9;
         }},
        {"override hook without overrides", [] {},
         [] {
             // Plants the dispatcher without registering an override. It sits in two places, the
             // dispatch hooks and the mod site checks; each record is copied, changed in one field
             // and published again so that the rest of it stays as it was.
             dispatch_hooks h = *dispatch_get_hooks();
             h.mod_bios_override = mod_override_dispatch;
             dispatch_set_hooks(&h);
             mod_site_checks c = mod_sites;
             c.override_call = mod_override_dispatch;
             mod_sites_publish(&mod_counts, &c);
         },
         [] { return !dispatch_get_hooks()->mod_bios_override && !mod_sites.override_call; }},
        {"override hook with an override", [] {},
         [] { mod_override_register("lift", 0x80012340u, replacement, nullptr, 0, 0, -1); },
         [] {
             // A registered override outlives the session that registered it, so here the second
             // start must leave the dispatcher in both places.
             return dispatch_get_hooks()->mod_bios_override == mod_override_dispatch &&
                    mod_sites.override_call == mod_override_dispatch;
         }},
    };
    for (const auto& c : cases) {
        // A child per row keeps one row's changes away from the next. It exits with 0 when the
        // base is back, 1 when a session did not start and 2 when a change survived.
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            c.before();
            if (!session_start(false, false, false)) std::exit(1);
            c.change();
            if (!session_start(false, false, false)) std::exit(1);
            std::exit(c.base() ? 0 : 2);
        });
        EXPECT_EQ(r.exit_code, 0) << c.what << r.err;
    }
}

// A bezel a mod chose in the previous session is gone, and with it its claim on the
// renderer; a mod arming its plan chooses it again.
TEST_F(SessionStart, ThePreviousSessionsBezelIsForgotten) {
    // The setter prints a line; capturing and dropping it keeps the test's output quiet.
    testing::internal::CaptureStdout();
    ASSERT_EQ(host_mod_set_bezel_artwork("art/bezel.png"), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(session_start(false, false, false));
    EXPECT_STREQ(host_mod_bezel_artwork(), "");
    EXPECT_EQ(host_mod_renderer_kind(0), 0);
    // The plan runs after the old bezel has been dropped, so its own choice stands once
    // session_start returns. It captures stdout itself, and as GoogleTest allows one stdout
    // capture at a time, there must be none around the session_start below.
    session_set_plan_arm([](const char**) {
        testing::internal::CaptureStdout();
        const int ok = host_mod_set_bezel_artwork("art/frame.png");
        testing::internal::GetCapturedStdout();
        return ok != 0;
    });
    ASSERT_TRUE(session_start(false, false, false));
    EXPECT_STREQ(host_mod_bezel_artwork(), "art/frame.png");
    session_start_reset_for_test();
}

// A session's widescreen starts unsuppressed, projection correction off, the UI margin
// off until the plan asks again, and with the 2D decision's busy-frame marks of the
// previous scene forgotten.
TEST_F(SessionStart, TheWidescreenStateStartsAfresh) {
    ws_set_suppressed(1);
    gpu_set_projection_correction(1);
    gpu_ws_set_margin_mode(-2);
    // 600 vertices are over the 512 mark, so the current frame is noted as a busy one before the
    // session starts.
    ws_note_gte_vertices(600);
    ASSERT_TRUE(session_start(false, false, false));
    EXPECT_EQ(gpu_margin_suppressed(), 0);
    EXPECT_EQ(ws_backdrop_margin_mode(), 0);
    EXPECT_EQ(gpu_projection_correction_state(nullptr), 0);
    const uint32_t now = ws_frame();
    // The mark is placed 1000 frames back from the current frame. The unsigned subtraction holds
    // even early in a run: with now = 5 the mark wraps to 4294966301, and the difference is still
    // 1000.
    EXPECT_EQ(now - ws_model.mark512, 1000u) << "a 512-vertex frame long ago";
}

// The plan a test arms: a mod that registers extended cards, or one selecting load acceleration.
bool extended_cards(const char**) {
    session_mod_selected().extended_cards = true;
    return true;
}
// A multiplier of 0 means no cap and is printed as "uncapped"; fourfold_loads gives 4, printed as
// "4x".
bool uncapped_loads(const char**) {
    session_mod_selected().load_multiplier = 0;
    session_mod_selected().load_release_frames = 10;
    return true;
}
bool fourfold_loads(const char**) {
    session_mod_selected().load_multiplier = 4;
    session_mod_selected().load_release_frames = 3;
    return true;
}
// Returning false stops the start, and session_start prints the text left in *error. The text is a
// literal, so the pointer stays valid after the return.
bool failing_plan(const char** error) {
    *error = "mod 'x' is broken";
    return false;
}

// Both children arm the same plan and differ only in the first argument of session_start, so
// netplay alone accounts for the refusal and its message.
TEST_F(SessionStart, ExtendedCardsAreRefusedOnlyInNetplay) {
    const vt_test::ChildResult net = vt_test::run_in_child([] {
        session_set_plan_arm(extended_cards);
        std::exit(session_start(true, false, false) ? 0 : 1);
    });
    EXPECT_EQ(net.exit_code, 1);
    EXPECT_EQ(net.err, "morvelant: selected mod uses extended memory cards, which are unsupported in netplay\n");
    const vt_test::ChildResult offline = vt_test::run_in_child([] {
        session_set_plan_arm(extended_cards);
        std::exit(session_start(false, false, false) ? 0 : 1);
    });
    EXPECT_EQ(offline.exit_code, 0);
    EXPECT_EQ(offline.err, "");
}

TEST_F(SessionStart, ModSelectedLoadAccelerationAndPlanErrors) {
    const struct {
        session_plan_arm_fn plan;
        int exit_code;
        const char* out;
        const char* err;
    } cases[] = {
        {uncapped_loads, 0, "morvelant: mod selected uncapped load acceleration (10 release frames)\n", ""},
        {fourfold_loads, 0, "morvelant: mod selected 4x load acceleration (3 release frames)\n", ""},
        {failing_plan, 1, "", "morvelant: mod 'x' is broken\n"},
    };
    for (const auto& c : cases) {
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            session_set_plan_arm(c.plan);
            const bool ok = session_start(false, false, false);
            const host_frame_record& f = host_frame_state();
            // After a successful start turbo_loads must be on exactly when load_speed is above 1.
            // Exit code 2 keeps a mismatch apart from 1, a start that failed.
            if (ok && (!f.load_accel || f.turbo_loads != (f.load_speed > 1))) std::exit(2);
            std::exit(ok ? 0 : 1);
        });
        EXPECT_EQ(r.exit_code, c.exit_code) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// A netplay session takes the split view's aspect (a native-wide picture); an offline
// one keeps the game's own picture, native-wide or not.
TEST_F(SessionStart, TheSplitViewsAspectOnlyInNetplay) {
    const struct {
        bool netplay, game_wide, wide;
    } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}};
    for (const auto& c : cases) {
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            // A reference to the shared record, so the read after session_start sees what the
            // start wrote into it.
            host_display_record& d = host_display();
            // The split view is set in all three cases, which makes the two offline ones show that
            // it is ignored there.
            d.local_viewport = "vertical_split";
            d.local_viewport_aspect = "21:9";
            d.native_wide = d.game_native_wide = c.game_wide;
            if (!session_start(c.netplay, false, false)) std::exit(1);
            // 2 and 3 report the picture, leaving 1 to mean that the session did not start.
            std::exit(d.native_wide ? 2 : 3);
        });
        const bool netplay = c.netplay;
        EXPECT_EQ(r.exit_code, c.wide ? 2 : 3) << netplay << c.game_wide << r.err;
        EXPECT_EQ(r.out, netplay ? "morvelant: mod selected fixed display aspect 21:9\n" : "");
    }
}

}  // namespace
