// A game of two discs started on one of them, headless: the disc the command line or the
// settings name is the one the roster says is in the drive and the one the save-state
// slots are named after; a change to the other disc is kept in the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.h"
#include "window_run.h"

namespace window_test {
namespace {

// demo-live's game description listing both discs; empty when it names no disc.
std::string two_disc_game(startup_test::Sandbox& box, const std::string& one, const std::string& two) {
    std::string game = vt_test::read_file(guest_file("demo-live.toml"));
    const size_t at = game.find("\ndisc = ");
    if (at == std::string::npos) return "";
    game.insert(at + 1, "discs = [\"" + one + "\", \"" + two + "\"]\n");
    return box.write("two.toml", game);
}

TEST(MultiDisc, TheChosenDiscIsTheRostersAndTheSlotsDisc) {
    const std::string one = guest_file("demo-live.cue"), two = guest_file("demo-live_disc2.cue");
    const struct {
        const char* what;
        std::string command_line_disc, settings;
        int selected;
    } cases[] = {
        {"disc 2 on the command line", two, "", 2},
        {"disc 2 as the settings' path", "", "[disc]\npath = \"" + two + "\"\n", 2},
        {"disc 1 on the command line", one, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startup_test::Sandbox box;
        const std::string toml = two_disc_game(box, one, two);
        ASSERT_FALSE(toml.empty());
        if (!c.settings.empty()) box.write("user/settings.toml", c.settings);
        std::vector<std::string> args = {"--headless", "--bios", startup_test::boot_rom(), "--game", toml,
                                         "--debug-port", "0"};
        if (!c.command_line_disc.empty()) args.insert(args.end(), {"--disc", c.command_line_disc});
        const int pid = box.start(args, "run");
        const int port = debug_test::listening_port(box, "run");
        ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.out");
        const nlohmann::json roster = debug_test::ask_json(box, port, {"disc_select"});
        EXPECT_EQ(roster.value("count", 0), 2);
        EXPECT_EQ(roster.value("selected", 0), c.selected);
        ASSERT_TRUE(debug_test::ask_json(box, port, {"savestate", "op=save", "slot=0"}).value("ok", false));
        const std::string slot = "state_80010000_disc" + std::to_string(c.selected) + "_slot00.pst";
        EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(box.user_dir() + "/scph1001/" + slot); }, 10000))
            << slot;
        EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
        EXPECT_EQ(box.wait(pid, "run").exit_code, 0);
    }
}

// The player's settings keep the disc changed to, with every other key.
TEST(MultiDisc, AChangeToTheOtherDiscIsKeptInTheSettings) {
    const std::string one = guest_file("demo-live.cue"), two = guest_file("demo-live_disc2.cue");
    startup_test::Sandbox box;
    const std::string toml = two_disc_game(box, one, two);
    ASSERT_FALSE(toml.empty());
    const std::string settings = box.write("user/settings.toml", "[launcher]\nskip_launcher = true\n");
    const int pid = box.start({"--headless", "--bios", startup_test::boot_rom(), "--game", toml, "--disc", one,
                               "--debug-port", "0"},
                              "run");
    const int port = debug_test::listening_port(box, "run");
    ASSERT_GT(port, 0) << vt_test::read_file(box.root() + "/run.out");
    // A save is served once the game runs: the change then comes after the boot's reads.
    ASSERT_TRUE(debug_test::ask_json(box, port, {"savestate", "op=save", "slot=0"}).value("ok", false));
    const std::string slot = box.user_dir() + "/scph1001/state_80010000_disc1_slot00.pst";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(slot); }, 10000)) << slot;
    const nlohmann::json changed = debug_test::ask_json(box, port, {"disc_select", "n=2"});
    EXPECT_TRUE(changed.value("ok", false)) << changed;
    EXPECT_EQ(changed.value("selected", 0), 2) << changed;
    EXPECT_EQ(debug_test::debug_client(box, port, {"quit"}).exit_code, 0);
    EXPECT_EQ(box.wait(pid, "run").exit_code, 0) << vt_test::read_file(box.root() + "/run.err");
    const std::string kept = vt_test::read_file(settings);
    EXPECT_NE(kept.find("selected = 2"), std::string::npos) << kept;
    EXPECT_NE(kept.find(two), std::string::npos) << kept;
    EXPECT_NE(kept.find("skip_launcher = true"), std::string::npos) << kept;
}

}  // namespace
}  // namespace window_test
