// The entries' fan-outs, in their order, recorded through the neighbours (the test's own
// definitions stand in for the weak neutral ones): the frame and save-state entries, the
// save wait's short-circuit and the start settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings/settings_record.h"
#include "game/achievements/module.h"
#include "game/capsule/capsule.h"
#include "game/glue/entries.h"
#include "game/glue/start_settings.h"
#include "game/hd/hd_movies.h"
#include "game/language/timing_hooks.h"
#include "game/lighting/level_read.h"
#include "game/neighbours/neighbours.h"
#include "game/screens/retail_options.h"
#include "game/selection/selection.h"

namespace {

// Replaces the functions that the game's entries call with recorders, so that one call of an entry
// leaves its fan-out in calls as an ordered list of names. Plain notifications are defined through
// RECORD, while questions go through asked(), which notes the name and gives the answer that a
// test has put in a flag. Lists are compared whole, so a call that is added, missing or moved
// fails the test. The flags and the list are shared by the tests: a test clears the list before an
// entry and puts changed flags back at its end.
std::vector<std::string> calls;
// Starts as a non-null text so that a null found later proves the achievements were called and
// were given no path.
const char* loaded_path = "unset";
// Which of the five save-wait questions answer yes.
bool far_waits, camera_waits, language_waits, stock_waits, countdown_waits;
// The achievements' answer to a state load.
bool load_allowed = true;
// What the name entry answers of the keys.
bool text_keys, b_held_back;

// The name is copied into the list, so a caller may pass the text of a temporary string, as
// state_load_allowed does.
bool asked(const char* name, bool answer) {
    calls.push_back(name);
    return answer;
}

// Takes a plain function pointer, so an entry with an argument has to be wrapped in a lambda
// without captures. The list is returned as a copy, which the next run does not change.
std::vector<std::string> run(void (*entry)()) {
    calls.clear();
    entry();
    return calls;
}

}  // namespace

// Expands to a whole function body, which is why the uses have no semicolon. The argument is an
// expression evaluated inside that function, so it can use the parameters, as in ok ? "..." :
// "...".
#define RECORD(name) \
    { calls.push_back(name); }

extern "C" {
// These names need C linkage to match their declarations; a definition with C++ linkage would be a
// different function and would never record a call.
void render_arena_reset(void) RECORD("render_arena_reset")
void mover_reset(void) RECORD("mover_reset")
void mover_restore_words(void) RECORD("mover_restore_words")
void vantorque_state_screen_saved(const char*, int ok) RECORD(ok ? "state_screen_saved ok" : "state_screen_saved failed")
}

namespace vantorque {
// The qualified names must match declarations in the included headers, so a changed signature
// stops the build here instead of leaving a recorder that nobody calls.
void movies::set_hd_movies(bool on) RECORD(on ? "hd_movies on" : "hd_movies off")
void movies::stop_hd_pictures() RECORD("hd_movies")
void controls::apply_pad_look_settings(const user_settings&) RECORD("pad_look")
void controls::apply_key_table(const user_settings&) RECORD("key_table")
void controls::apply_second_inputs(const user_settings&) RECORD("second_inputs")
void language::choose_disc(const std::string& path) RECORD("language_disc " + path)
bool achievements::set_enabled(bool on) {
    // The answer is false even for on, and the start settings test still expects
    // achievements_settings next, so the fan-out must not depend on this result.
    calls.push_back(on ? "achievements on" : "achievements off");
    return false;
}
void achievements::apply_settings(const user_settings&) RECORD("achievements_settings")
void retail_options::forget_game_values() RECORD("retail_options")
void retail_options::apply_settings(const user_settings&, bool replay)
    RECORD(replay ? "game_options replay" : "game_options")
void controls::set_move_stick_word(uint32_t word) RECORD("move_stick " + std::to_string(word))
void controls::clear_pending_selections() RECORD("pending_selections")
void gamepad::rumble_reset() RECORD("rumble_reset")
void gamepad::rumble_step() RECORD("rumble_step")
void ddgi_level::note_state_loaded() RECORD("ddgi_level")
void ddgi::reset_after_load() RECORD("ddgi")
void ddgi::poll_button() RECORD("ddgi_button")
void vertical_camera::note_state_loaded() RECORD("vertical_camera")
bool vertical_camera::save_must_wait() { return asked("vertical_camera?", camera_waits); }
void vertical_camera::before_state_save() RECORD("vertical_camera_before_save")
void capsule::state_loaded() RECORD("capsule")
void capsule::vblank() RECORD("capsule_vblank")
void capsule::frame() RECORD("capsule_frame")
void selection::cancel_wheel() RECORD("cancel_wheel")
void selection::reset_change_notice() RECORD("change_notice")
void selection::wheel_pre_step() RECORD("wheel_pre_step")
void name_entry::reset_after_load() RECORD("name_entry")
bool name_entry::takes_text_keys() { return text_keys; }
// Only scancode 5 is held back, the same code that the fast-forward entry returns when nothing
// claims it. The entry must therefore ask about its own key for the held-back case to give -1.
bool name_entry::key_held_back(int scancode) { return b_held_back && scancode == 5; }
void melee_choice::reset() RECORD("melee_choice")
void stock_frames::reset_after_load() RECORD("stock_frames")
bool stock_frames::save_must_wait() { return asked("stock_frames?", stock_waits); }
void stock_frames::before_save() RECORD("stock_frames_before_save")
void countdown_line::reset_after_load() RECORD("countdown_line")
bool countdown_line::save_must_wait() { return asked("countdown_line?", countdown_waits); }
void language::clear_sound_hold() RECORD("language")
bool language::sound_held() { return asked("language?", language_waits); }
void achievements::state_loaded(const char* path) {
    loaded_path = path;
    calls.push_back("achievements");
}
void achievements::state_saved(const char*, bool ok) RECORD(ok ? "achievements_saved ok" : "achievements_saved failed")
void achievements::frame() RECORD("achievements_frame")
bool achievements::state_load_allowed(int reason) {
    // The reason becomes part of the recorded name, so the test also checks which reason the entry
    // passes on.
    return asked(("load_allowed " + std::to_string(reason)).c_str(), load_allowed);
}
void state_screen::state_loaded() RECORD("state_screen")
void state_screen::frame() RECORD("state_screen_frame")
void far_rendering::state_loaded() RECORD("far_rendering")
bool far_rendering::save_must_wait() { return asked("far_rendering?", far_waits); }
void far_rendering::before_state_save() RECORD("far_rendering_before_save")
}  // namespace vantorque

namespace {

using List = std::vector<std::string>;

TEST(GameEntries, AStateLoadResetsEveryFeatureInItsOrder) {
    // The plain hd_movies here comes from stop_hd_pictures; the start settings record hd_movies on
    // or hd_movies off instead. move_stick 0 shows that the load clears the stick word.
    const List expected = {"hd_movies",    "retail_options", "move_stick 0",       "rumble_reset",  "ddgi_level",
                           "ddgi",         "vertical_camera", "render_arena_reset", "capsule",       "cancel_wheel",
                           "name_entry",   "melee_choice",   "pending_selections", "change_notice", "mover_reset",
                           "stock_frames", "countdown_line", "language",           "achievements",  "state_screen",
                           "far_rendering"};
    EXPECT_EQ(run(vantorque_state_loaded), expected);
    // Outside a load from a file (a rewind restore) there is no path to give.
    EXPECT_EQ(loaded_path, nullptr);
}

TEST(GameEntries, TheFrameEntriesRunTheirFeaturesInOrder) {
    EXPECT_EQ(run(vantorque_vblank), (List{"capsule_vblank", "move_stick 0"}));
    EXPECT_EQ(run(vantorque_frame), (List{"capsule_frame", "rumble_step", "wheel_pre_step", "ddgi_button",
                                          "achievements_frame", "state_screen_frame"}));
}

TEST(GameEntries, ASaveIsPreparedAndItsOutcomeTold) {
    // The order is fixed as the mover's words first, then stock frames, far rendering and the
    // vertical camera. This preparation differs from the waiting questions, none of which is asked
    // here.
    EXPECT_EQ(run(vantorque_before_state_save),
              (List{"mover_restore_words", "stock_frames_before_save", "far_rendering_before_save",
                    "vertical_camera_before_save"}));
    // The int outcome reaches both listeners as a yes or no, the achievements before the state
    // screen.
    EXPECT_EQ(run([] { vantorque_state_saved(1); }), (List{"achievements_saved ok", "state_screen_saved ok"}));
    EXPECT_EQ(run([] { vantorque_state_saved(0); }), (List{"achievements_saved failed", "state_screen_saved failed"}));
}

TEST(GameEntries, TheFirstFeatureThatWaitsPutsTheSaveOff) {
    struct Case {
        bool far, camera, language, stock, countdown;
        int wait;
        List asked;
    };
    const List all = {"far_rendering?", "vertical_camera?", "language?", "stock_frames?", "countdown_line?"};
    // Questions stop at the first yes. With the camera and the language both waiting, the list
    // ends at vertical_camera? and the language is never asked. A wait by the countdown line alone
    // needs all five questions, the same list as no wait at all, so only the return value tells
    // these two apart.
    const Case cases[] = {
        {false, false, false, false, false, 0, all},
        {true, true, true, true, true, 1, {"far_rendering?"}},
        {false, true, true, false, false, 1, {"far_rendering?", "vertical_camera?"}},
        {false, false, true, false, false, 1, {"far_rendering?", "vertical_camera?", "language?"}},
        {false, false, false, true, true, 1, {"far_rendering?", "vertical_camera?", "language?", "stock_frames?"}},
        {false, false, false, false, true, 1, all},
    };
    for (const Case& c : cases) {
        far_waits = c.far, camera_waits = c.camera, language_waits = c.language, stock_waits = c.stock,
        countdown_waits = c.countdown;
        calls.clear();
        EXPECT_EQ(vantorque_save_must_wait(), c.wait);
        EXPECT_EQ(calls, c.asked);
    }
    // The answers are globals, so a yes left behind would put off saves in tests that run later.
    far_waits = camera_waits = language_waits = stock_waits = countdown_waits = false;
}

TEST(GameEntries, AStateLoadGoesAheadOnlyWhenTheAchievementsAllowIt) {
    for (const bool allowed : {true, false}) {
        load_allowed = allowed;
        calls.clear();
        EXPECT_EQ(vantorque_state_load_allowed(), allowed ? 1 : 0);
        // One question with reason 0 is expected whether the load is allowed or not; the answer
        // changes only the return value.
        EXPECT_EQ(calls, List{"load_allowed 0"});
    }
    load_allowed = true;
}

TEST(GameEntries, TheFastForwardKeyGivesWayToTheNameEntry) {
    struct Case {
        bool text_keys, held_back;
        int key;
    };
    // Either condition is enough to take the key away, and -1 then stands for no key.
    const Case cases[] = {{false, false, 5}, {true, false, -1}, {false, true, -1}, {true, true, -1}};
    for (const Case& c : cases) {
        text_keys = c.text_keys, b_held_back = c.held_back;
        EXPECT_EQ(vantorque_fast_forward_key(), c.key) << c.text_keys << c.held_back;
    }
    text_keys = b_held_back = false;
}

// Between the logging and the intro skip: HD movies, achievements, pad look, the key
// table, the game's own options and the language disc, each from its setting.
TEST(GameEntries, TheStartSettingsReachEveryFeatureInOrder) {
    struct Case {
        const char* what;
        bool hd, has_achievements, achievements, has_disc;
        const char* disc_variable;  // null: unset
        List expected;
    };
    const Case cases[] = {
        {"nothing set", false, false, false, false, nullptr,
         {"hd_movies off", "achievements on", "achievements_settings", "pad_look", "key_table", "second_inputs", "game_options"}},
        {"all set", true, true, true, true, nullptr,
         {"hd_movies on", "achievements on", "achievements_settings", "pad_look", "key_table", "second_inputs",
          "game_options", "language_disc fr.cue"}},
        {"achievements off, the variable chooses the disc", false, true, false, true, "",
         {"hd_movies off", "achievements off", "achievements_settings", "pad_look", "key_table", "second_inputs", "game_options"}},
    };
    for (const Case& c : cases) {
        user_settings s;
        // In these pairs the first member tells whether the setting is present and the second is
        // its value. HD movies are present in all cases, so only the value varies.
        s.game.hd_movies = {true, c.hd};
        // An absent setting counts as on: the first case has {false, false} and still expects
        // achievements on. Only {true, false} turns them off.
        s.game.achievements = {c.has_achievements, c.achievements};
        s.game.language_disc = {c.has_disc, "fr.cue"};
        // When the variable is present, language_disc is not called although the setting names a
        // disc. The other cases remove it explicitly so that neither the shell nor an earlier case
        // can decide.
        if (c.disc_variable) setenv("PSX_VANTORQUE_LANGUAGE_DISC", c.disc_variable, 1);
        else unsetenv("PSX_VANTORQUE_LANGUAGE_DISC");
        calls.clear();
        vantorque_apply_start_settings(s);
        EXPECT_EQ(calls, c.expected) << c.what;
    }
    unsetenv("PSX_VANTORQUE_LANGUAGE_DISC");
}

}  // namespace
