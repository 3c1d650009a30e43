// Start-up's roster: the game's disc list when it names two or more discs (with the disc
// the run booted), else the booted disc alone; a change then reaches the slot names and
// settings.toml, and the in-game menu reads the roster.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings/settings_reader.h"
#include "devices/cdrom/cdrom_roster.h"
#include "files.h"
#include "host/menu/service_table.h"
#include "host/startup/startup_roster.h"
#include "state/savestate.h"
#include "state_machine.h"
#include "temp_dir.h"

using namespace state_test;

namespace {

TEST(StartupRoster, TheGamesDiscListOrTheBootedDisc) {
    const std::string one = guest_file("demo_long.cue"), two = guest_file("demo_long_disc2.cue");
    struct Case {
        std::vector<std::string> discs;
        int selected, raw, count, index;
    } cases[] = {
        {{one, two}, 2, 2, 2, 2},
        {{one}, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        startup_state s;
        s.game = std::make_unique<game_config>();
        for (const std::string& d : c.discs) s.game->discs.emplace_back(d);
        s.selected_disc = c.selected;
        s.disc = c.discs[size_t(c.selected) - 1];
        disc_roster_reset();
        host_set_service_neighbours(nullptr);
        start_disc_roster(s);
        EXPECT_EQ(disc_roster_raw_count(), c.raw);
        EXPECT_EQ(disc_roster_count(), c.count);
        EXPECT_EQ(disc_roster_index(), c.index);
        EXPECT_STREQ(disc_roster_path(c.raw), c.discs.back().c_str());
        const host_service_neighbours& menu = host_service_neighbours_in_use();
        ASSERT_TRUE(menu.disc_configured && menu.disc_roster_select);
        EXPECT_EQ(menu.disc_configured(), c.count);
    }
    // The two-disc roster booted on disc 1, then the menu's change to disc 2.
    startup_state s;
    s.game = std::make_unique<game_config>();
    s.game->discs = {one, two};
    s.disc = one;
    vt_test::TempDir dir;
    const std::string settings = dir.write("settings.toml", "[launcher]\nskip_launcher = true\n");
    s.data_dir = dir.path();
    cpu_state cpu{};
    reset_machine(cpu, one);
    start_disc_roster(s);
    savestate_reset();
    savestate_configure(dir.path().c_str(), kBios, kEntry, "scph1001", 0);
    ASSERT_EQ(host_service_neighbours_in_use().disc_roster_select(2, DISC_CHANGE_MENU), DISC_CHANGE_OK);
    char path[600] = {};
    ASSERT_TRUE(savestate_slot_path(0, path, sizeof path));
    EXPECT_NE(std::string(path).find("_disc2"), std::string::npos) << path;
    const user_settings kept = load_settings_toml(settings);
    EXPECT_TRUE(kept.has_disc_selected && kept.disc_selected == 2) << vt_test::read_file(settings);
    EXPECT_EQ(kept.disc_path, two);
    EXPECT_TRUE(kept.has_skip_launcher && kept.skip_launcher) << "the other keys stay";
    host_set_service_neighbours(nullptr);
    disc_roster_reset();
    savestate_reset();
}

// The roster holds each disc as it would be mounted: a track file beside its sheet is the
// sheet, so a change to that disc mounts every track.
TEST(StartupRoster, EachDiscAsItWouldBeMounted) {
    vt_test::TempDir dir;
    startup_state s;
    s.game = std::make_unique<game_config>();
    std::vector<std::string> sheets;
    for (const char* stem : {"d1", "d2"}) {
        const std::string bin = dir.write(std::string(stem) + ".bin", std::string(2352, '\0'));
        sheets.push_back(dir.write(std::string(stem) + ".cue", "FILE \"" + std::string(stem) +
                                                                   ".bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"));
        s.game->discs.emplace_back(bin);
    }
    s.disc = s.game->discs[0];
    disc_roster_reset();
    host_set_service_neighbours(nullptr);
    start_disc_roster(s);
    ASSERT_EQ(disc_roster_raw_count(), 2);
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(std::filesystem::equivalent(disc_roster_path(n), sheets[size_t(n) - 1])) << disc_roster_path(n);
    host_set_service_neighbours(nullptr);
    disc_roster_reset();
}

}  // namespace
