// The game's achievements module over the demo disc and the fake service: when it starts a
// session, what the status line says, what reaches the overlay, and that switching off and
// on, failed starts and sign-outs behave as the player is told.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "config/settings/settings_record.h"
#include "core/bus/mem.h"
#include "devices/disc/disc_api.h"
#include "game/achievements/module.h"
#include "game/settings/player_folder.h"
#include "launcher/shared/achievements/account_file.h"
#include "service_fixture.h"
#include "temp_dir.h"

namespace a = vantorque::achievements;

namespace {

// Acts as the player does on the achievements module: inserts a disc, stores an account, switches
// on and off, signs out, then checks the status line, the events and the service's log. The module
// is a set of free functions over state that outlives a single test, so the fixture resets it at
// both ends. Work happens in frame() and in the session's worker, so tests call frames until the
// status reads as expected. Writing guest RAM at 0x10 and 0x12 unlocks the first achievement and
// moves the second one's count.
constexpr const char* kNoAccount = "Not signed in: sign in on the launcher, then switch RetroAchievements off and on";

// The data folder is recorded once per process.
const std::filesystem::path& data_folder() {
    // Static, so one folder lasts for the whole process and is shared by the tests. That is why
    // the fixture removes the account file both before and after each test.
    static vt_test::TempDir root;
    static const std::filesystem::path folder = [] {
        const std::filesystem::path data = std::filesystem::path(root.path()) / "data";
        std::filesystem::create_directories(data);
        // Lives until the lambda returns, so it is still set when set_up() runs.
        vt_test::EnvSetting user_dir("PSX_USER_DIR", data.string());
        std::filesystem::create_directories(std::filesystem::path(root.path()) / "program");
        return vantorque::player_folder::set_up(std::filesystem::path(root.path()) / "program");
    }();
    return folder;
}

std::string status() {
    char text[256];
    a::status_text(text, sizeof text);
    return text;
}

user_settings notices(bool popups, bool progress) {
    user_settings s;
    s.game.achievements_popups.value = popups;
    s.game.achievements_progress.value = progress;
    s.game.achievements_sound.value = true;
    s.game.achievements_popup_time.value = 1;
    return s;
}

class Module : public vt_test::ServiceFixture {
  protected:
    Module() {
        folder = data_folder();
        a::remove_account_file(folder);
        a::apply_settings(notices(true, true));
        // Clears the 2 MiB the conditions read from. A 1 left at 0x10 by an earlier test would
        // otherwise carry over into this one.
        std::memset(mem_ram(), 0, 0x200000);
    }
    ~Module() override {
        // The module goes first, so that it is no longer running when its disc is closed.
        a::shut_down();
        // Null in a test that inserted no disc.
        if (disc) disc_close(disc);
        a::remove_account_file(folder);
    }

    void insert_disc() { disc = disc_open((std::string(VT_GUEST_DIR) + "/demo.cue").c_str()); }
    void store_account() { a::save_account_file(folder, {vt_test::kUser, vt_test::kToken}); }

    // Frames until the status says `text`, giving the session's worker time between them.
    bool frames_until(const std::string& text) {
        // Runs at least one frame before it compares, and the whole text must match. After 20
        // seconds it returns false, and the callers then print the status that was there instead.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            a::frame();
            if (status() == text) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool frames_until_playing() { return frames_until("Vantorque: 0 of 2 unlocked"); }

    std::filesystem::path folder;
    cd_image* disc = nullptr;
    vt_test::TempDir keys;
    vt_test::EnvSetting home{"XDG_CONFIG_HOME", keys.path()};
};

TEST_F(Module, WithoutADiscItStaysNotStartedAndTriesEachFrame) {
    store_account();
    a::set_enabled(true);
    for (int i = 0; i < 5; ++i) a::frame();
    EXPECT_EQ(status(), "Not started");
    insert_disc();
    ASSERT_TRUE(disc);
    // One frame is enough: the five without a disc did not stop the module, so no switching off
    // and on is needed.
    a::frame();
    EXPECT_EQ(status(), "Signing in");
}

TEST_F(Module, WithoutAnAccountItSaysSoAndMakesNoSession) {
    insert_disc();
    a::set_enabled(true);
    testing::internal::CaptureStderr();
    a::frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("achievements: no account, sign in on the launcher's Achievements page\n"), std::string::npos)
        << err;
    EXPECT_EQ(status(), kNoAccount);
    // A stopped module waits for the player to switch it off and on.
    store_account();
    for (int i = 0; i < 3; ++i) a::frame();
    EXPECT_EQ(status(), kNoAccount);
    // An account was stored during the last three frames, yet no request went out.
    EXPECT_TRUE(service.log().empty());
    // Switching off and on ends the stop, and the next frame finds the account stored above.
    a::set_enabled(false);
    a::set_enabled(true);
    a::frame();
    EXPECT_EQ(status(), "Signing in");
}

TEST_F(Module, OffWritesOffIntoAnyBufferThatHoldsIt) {
    // Exactly the three letters and the terminator.
    char text[4] = {'x', 'x', 'x', 'x'};
    a::status_text(text, sizeof text);
    EXPECT_STREQ(text, "Off");
    a::set_enabled(true);
    // "Not started" does not fit: three letters are kept and the fourth byte ends the text.
    char cut[4];
    a::status_text(cut, sizeof cut);
    EXPECT_STREQ(cut, "Not");
    // A null buffer and a size of 0 must both be accepted without writing, so cut keeps the text
    // of the call before.
    a::status_text(nullptr, 4);
    a::status_text(cut, 0);
    EXPECT_STREQ(cut, "Not");
}

TEST_F(Module, SignsInLogsTheDiscAndPlays) {
    insert_disc();
    store_account();
    a::set_enabled(true);
    testing::internal::CaptureStderr();
    const bool playing = frames_until_playing();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(playing) << status();
    // The display name from the login answer, not the account name the file holds.
    EXPECT_EQ(a::user_name(), "Shown Player");
    const size_t at = err.find("achievements: disc ");
    ASSERT_NE(at, std::string::npos) << err;
    // The prefix is 19 characters long, so the hash begins at at + 19. The first character that is
    // no lowercase hex digit must come exactly 32 further on, which checks the digits and the
    // length together.
    EXPECT_EQ(err.find_first_not_of("0123456789abcdef", at + 19), at + 19 + 32) << err;
    EXPECT_FALSE(a::hardcore_active());
    EXPECT_EQ(a::achievement_list().size(), 2u);
    // The token must not appear anywhere in what the module logged.
    EXPECT_EQ(err.find(vt_test::kToken), std::string::npos);
}

TEST_F(Module, OffAndOnKeepsTheSessionAndHandlesWhatArrivedMeanwhile) {
    insert_disc();
    store_account();
    a::set_enabled(true);
    ASSERT_TRUE(frames_until_playing()) << status();
    // Discards the events of signing in and loading, so that the unlock is the only one left to
    // count at the end.
    a::take_events();
    a::set_enabled(false);
    EXPECT_TRUE(a::achievement_list().empty());
    // The condition becomes true while the module is off. The three frames that follow must give
    // no event, and the unlock shows only after switching on again.
    mem_ram()[0x10] = 1;
    for (int i = 0; i < 3; ++i) a::frame();
    EXPECT_TRUE(a::take_events().empty());
    a::set_enabled(true);
    ASSERT_TRUE(frames_until("Vantorque: 1 of 2 unlocked")) << status();
    // One login over both periods shows that the session was kept and not made anew.
    EXPECT_EQ(service.count("login"), 1u);
    const auto events = a::take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, a::unlocked);
    EXPECT_EQ(events[0].title, "First");
}

TEST_F(Module, WithPopupsOffUnlocksOnlyChangeTheStatusButMessagesPass) {
    a::apply_settings(notices(false, true));
    insert_disc();
    store_account();
    a::set_enabled(true);
    ASSERT_TRUE(frames_until_playing()) << status();
    mem_ram()[0x10] = 1;
    ASSERT_TRUE(frames_until("Vantorque: 1 of 2 unlocked")) << status();
    // Nothing was taken from the queue before this, so the sign-in and the loaded game left no
    // event either.
    EXPECT_TRUE(a::take_events().empty());
    a::show_message("hello");
    const auto events = a::take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, a::message);
    EXPECT_EQ(events[0].title, "RetroAchievements");
    EXPECT_EQ(events[0].text, "hello");
}

TEST_F(Module, TheProgressSettingAndSwitchingOffClearTheIndicator) {
    insert_disc();
    store_account();
    a::set_enabled(true);
    ASSERT_TRUE(frames_until_playing()) << status();
    // The second achievement measures 0x12 up to 10.
    mem_ram()[0x12] = 3;
    // Both waits in this test share this deadline, 20 seconds together.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!a::progress_indicator() && std::chrono::steady_clock::now() < end) a::frame();
    ASSERT_TRUE(a::progress_indicator());
    EXPECT_EQ(a::progress_indicator()->title, "Second");
    // The indicator has to go at once: no frame runs before the check.
    a::apply_settings(notices(true, false));
    EXPECT_FALSE(a::progress_indicator());
    a::apply_settings(notices(true, true));
    // Moves the count on from 3, so that there is new progress to show after the setting cleared
    // the indicator.
    mem_ram()[0x12] = 4;
    while (!a::progress_indicator() && std::chrono::steady_clock::now() < end) a::frame();
    ASSERT_TRUE(a::progress_indicator());
    a::set_enabled(false);
    EXPECT_FALSE(a::progress_indicator());
}

TEST_F(Module, SignOutWhileOffDeletesTheAccountAndStops) {
    insert_disc();
    store_account();
    a::set_enabled(true);
    ASSERT_TRUE(frames_until_playing()) << status();
    a::set_enabled(false);
    EXPECT_FALSE(a::request_sign_out());
    // Runs while the module is still off: signing out must not wait until it is switched on again.
    a::frame();
    EXPECT_FALSE(std::filesystem::exists(a::account_file_path(folder)));
    EXPECT_EQ(a::user_name(), "");
    a::set_enabled(true);
    // Read before any frame. Switching on keeps the signed-out text, and the first frame's attempt
    // to start then replaces it.
    EXPECT_EQ(status(), "Signed out: sign in on the launcher's Achievements page");
    // Switched on again with no account: the start says so.
    a::frame();
    EXPECT_EQ(status(), kNoAccount);
}

// Every session is casual: no load is refused, whatever the session is doing.
TEST_F(Module, EveryStateLoadIsAllowedAndTheSessionStaysCasual) {
    // Asked three times in this test: before there is a session, while it signs in and while it
    // plays.
    EXPECT_TRUE(a::state_load_allowed(0));
    insert_disc();
    store_account();
    a::set_enabled(true);
    a::frame();
    ASSERT_EQ(status(), "Signing in");
    EXPECT_TRUE(a::state_load_allowed(0));
    ASSERT_TRUE(frames_until_playing()) << status();
    EXPECT_FALSE(a::hardcore_active());
    EXPECT_TRUE(a::state_load_allowed(0));
    a::state_loaded(nullptr);
    a::frame();
    EXPECT_FALSE(a::hardcore_active());
    // The state load went on with the same session, with no second login.
    EXPECT_EQ(service.count("login"), 1u);
}

// Linux keeps one entry in /proc/self/task for each thread of the process, so counting the entries
// counts the threads.
size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST_F(Module, ARestartLeavesNoThreadOfTheSessionItReplaced) {
    insert_disc();
    store_account();
    a::set_enabled(true);
    ASSERT_TRUE(frames_until_playing()) << status();
    // The level with one session playing, to which the count must return after the restarts.
    const size_t running = thread_count();
    for (int restart = 0; restart < 3; ++restart) {
        // Signing out deletes the account file, so the account is stored again before switching
        // off and on starts the next session.
        a::request_sign_out();
        a::frame();
        store_account();
        a::set_enabled(false);
        a::set_enabled(true);
        ASSERT_TRUE(frames_until_playing()) << status();
    }
    // Threads of replaced sessions may still be ending, so they get up to 50 frames, 5 ms apart.
    // The final check wants the exact number, so a thread too few fails as well.
    for (int i = 0; i < 50 && thread_count() > running; ++i) {
        a::frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(thread_count(), running);
}

}  // namespace
