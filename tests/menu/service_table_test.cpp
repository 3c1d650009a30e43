/*
 * Checks the service table that an in-game overlay calls, and the menu that applies its requests.
 * Calls through the table only leave requests behind; a test collects them with the
 * host_service_take functions, or lets ingame_menu_frame carry them out through the neighbours, a
 * set of callbacks to the rest of the program. Here those callbacks answer from file-scope
 * variables and log each write in calls, so order and number can be compared. The fixture installs
 * them afresh for each test and removes them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/host_frame.h"
#include "host/menu/ingame_menu.h"
#include "host/menu/menu_provider.h"
#include "host/menu/service_table.h"
#include "ingame_menu_fixture.h"

namespace {

// The neighbours are lambdas turned into function pointers, which cannot capture, so the values
// they report and the log they write are kept at file scope.
DisplaySettings running{0, 0, 1, 2, 1, 0, 0, 1000};
bool netplay = false;
std::vector<std::string> calls;

struct Services : ::testing::Test {
    void SetUp() override {
        host_service_reset();
        running = DisplaySettings{0, 0, 1, 2, 1, 0, 0, 1000};
        netplay = false;
        calls.clear();
        host_service_neighbours n{};
        n.display_settings = [](DisplaySettings* out) { *out = running; };
        n.netplay_active = [] { return netplay; };
        n.disc_configured = [] { return 2; };
        n.disc_index = [] { return 1; };
        n.disc_path = [](int number) { return number == 2 ? "disc2.cue" : "disc1.cue"; };
        n.set_choice_option = [](const char* mod, const char* key, const char* choice, const char* value) {
            calls.push_back(std::string("choice ") + mod + "/" + key + "=" + choice + ":" + value);
        };
        n.set_option_value = [](const char* mod, const char* key, const char*, const char* value) {
            calls.push_back(std::string("value ") + mod + "/" + key + "=" + value);
        };
        n.set_bool_option = [](const char* mod, const char* key, bool on) {
            calls.push_back(std::string("bool ") + mod + "/" + key + "=" + (on ? "1" : "0"));
        };
        n.save_catalog = [] { calls.push_back("save"); };
        host_set_service_neighbours(&n);
        // Taken after the neighbours are in place, since it records the start-up display settings
        // that later requests are compared with.
        host_display_snapshot();
    }
    void TearDown() override {
        host_set_service_neighbours(nullptr);
        host_service_reset();
    }
    // Bound when the fixture object is built, before SetUp resets the service, so the table has to
    // stay at one address across resets.
    const HostServiceTable& t = *host_service_table();
};

TEST_F(Services, TheTableIsVersionOne) { EXPECT_EQ(t.version, 1u); }

TEST_F(Services, ActionsMapToQuitFrontEndRelaunchAndQuit) {
    // Indexed by the action number a caller passes: 1 and 2 have meanings of their own, while 0
    // and the numbers 3 and 4 all end in quit.
    const uint32_t expected[] = {HOST_ACTION_QUIT, HOST_ACTION_FRONT_END, HOST_ACTION_RELAUNCH, HOST_ACTION_QUIT,
                                 HOST_ACTION_QUIT};
    for (uint32_t action = 0; action < 5; ++action) {
        EXPECT_EQ(t.request_action(action), 0);
        EXPECT_EQ(host_service_take_action(), expected[action]) << action;
    }
    EXPECT_EQ(host_service_take_action(), uint32_t(HOST_ACTION_NONE)) << "taken once";
}

TEST_F(Services, DiscSelectChecksTheRange) {
    EXPECT_EQ(t.disc_count(), 2);
    EXPECT_EQ(t.disc_current_number(), 1);
    EXPECT_STREQ(t.disc_name(2), "disc2.cue");
    // Disc numbers start at 1, so with two discs both 0 and 3 are out of range.
    EXPECT_EQ(t.disc_select(0), -1);
    EXPECT_EQ(t.disc_select(3), -1);
    EXPECT_EQ(t.disc_select(2), 0);
    EXPECT_EQ(host_service_take_disc(), 2);
    netplay = true;
    EXPECT_EQ(t.disc_select(1), 3);
    // Copies the current set and swaps one callback. With a single disc there is nothing to
    // choose, so the count reads 0 and disc 1 is refused too. Netplay is still on here, yet the
    // answer is -1 and not 3: the range is checked before netplay.
    host_service_neighbours one = host_service_neighbours_in_use();
    one.disc_configured = [] { return 1; };
    host_set_service_neighbours(&one);
    EXPECT_EQ(t.disc_count(), 0);
    EXPECT_EQ(t.disc_select(1), -1);
    EXPECT_EQ(t.disc_name(1), nullptr);
}

// The result is a bit set of what needs a restart: 1 for the renderer, 2 for the internal
// resolution, 4 for the present thread. Fullscreen sets no bit, and a null pointer counts as no
// change.
TEST_F(Services, RestartBitsNameOnlyChangesAgainstStartAndNow) {
    DisplaySettings same = running;
    EXPECT_EQ(t.apply_display_settings(&same), 0u);
    EXPECT_EQ(t.apply_display_settings(nullptr), 0u);
    DisplaySettings fullscreen = running;
    fullscreen.fullscreen = 2;
    EXPECT_EQ(t.apply_display_settings(&fullscreen), 0u);
    DisplaySettings renderer = running;
    renderer.renderer = 0;
    EXPECT_EQ(t.apply_display_settings(&renderer), 1u);
    DisplaySettings threads = running;
    threads.present_thread = 1;
    EXPECT_EQ(t.apply_display_settings(&threads), 4u);
    DisplaySettings resolution = running;
    resolution.internal_resolution = 4;
    EXPECT_EQ(t.apply_display_settings(&resolution), 2u);

    netplay = true;
    host_display_snapshot();
    EXPECT_EQ(t.netplay_active(), 1);
    EXPECT_EQ(t.apply_display_settings(&fullscreen), 0u) << "fullscreen alone, in netplay too";
    // The shift binds tighter than the or, so this is 0x80000002: the resolution bit plus the top
    // bit, which appears for a restart change during netplay.
    EXPECT_EQ(t.apply_display_settings(&resolution), 2u | 1u << 31);
    DisplaySettings taken{};
    EXPECT_TRUE(host_service_take_display(&taken));
    EXPECT_EQ(taken.internal_resolution, 4);
    EXPECT_FALSE(host_service_take_display(&taken));
}

TEST_F(Services, OptionsQueueInOrderAndNullsAreRefused) {
    EXPECT_EQ(t.set_option("m", "k", nullptr, nullptr), 0);
    EXPECT_EQ(t.set_option(nullptr, "k", nullptr, "true"), 0);
    EXPECT_TRUE(host_service_take_options().empty());
    netplay = true;
    EXPECT_EQ(t.set_option("m", "k", nullptr, "true"), 0);
    EXPECT_TRUE(host_service_take_options().empty()) << "netplay refuses what it does not allow";
    EXPECT_EQ(t.request_overlay(1), 0);
    EXPECT_FALSE(host_service_overlay_requested());
    // The first call finds no reload waiting and returns 0; the second finds the first one still
    // untaken and returns 1.
    EXPECT_EQ(t.reload_keybinds(), 0);
    EXPECT_EQ(t.reload_keybinds(), 1);
}

int overlay_open = 1;
// Filled by position. The fourth entry starts successfully only if it is handed a service table,
// and the sixth reports overlay_open, which is what host_ui_capture shows while the menu runs.
const OverlayProvider kOverlay = {
    0,
    "test overlay",
    9,
    [](uint64_t, void*, void*, const HostServiceTable* services) { return int32_t(services != nullptr); },
    nullptr,
    [](uint64_t) { return int32_t(overlay_open); },
    nullptr,
    nullptr,
    nullptr};

TEST_F(Services, TwoOptionEditsInAFrameApplyInOrderAndSaveOnce) {
    vt_test::start_ingame_menu(&kOverlay);
    ASSERT_EQ(ingame_menu_ready(), 1);
    // A named choice is written twice, as the choice and then as the plain value; a null choice
    // with the text "true" goes to the bool callback instead. Two edits thus make three writes,
    // followed by one save.
    t.set_option("mod.a", "speed", "fast", "2");
    t.set_option("mod.b", "fog", nullptr, "true");
    ingame_menu_frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"choice mod.a/speed=fast:2", "value mod.a/speed=2", "bool mod.b/fog=1",
                                               "save"}));
    EXPECT_EQ(host_ui_capture(), 1);
    ingame_menu_frame();
    EXPECT_EQ(calls.size(), 4u) << "an empty queue saves nothing";
    vt_test::stop_ingame_menu();
    EXPECT_EQ(host_ui_capture(), 0);
    EXPECT_EQ(ingame_menu_ready(), 0);
}

TEST_F(Services, PsxOverlayStartingWithZeroKeepsTheMenuUnready) {
    host_overlay_provider_install(&kOverlay);
    ingame_menu_neighbours n{};
    n.renderer_opengl = [] { return true; };
    host_set_ingame_menu_neighbours(&n);
    host_frame_state().headless = false;
    // Not the word "off" but a zero followed by letters: the first character alone decides, so the
    // value need not be a clean number.
    setenv("PSX_OVERLAY", "0ff", 1);
    init_ingame_menu("prog", "title");
    EXPECT_EQ(ingame_menu_ready(), 0);
    setenv("PSX_OVERLAY", "1", 1);
    init_ingame_menu("prog", "title");
    EXPECT_EQ(ingame_menu_ready(), 1);
    // Environment, provider, neighbours and the headless flag are process-wide, so each is put
    // back for the tests that follow.
    unsetenv("PSX_OVERLAY");
    ingame_menu_shutdown();
    host_overlay_provider_install(nullptr);
    host_set_ingame_menu_neighbours(nullptr);
    host_frame_state().headless = true;
    EXPECT_EQ(host_overlay_provider(), nullptr) << "the program itself installs none";
}

}  // namespace
