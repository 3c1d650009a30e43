// The game's start: its arguments and environment, and startup.log as a started child
// (argv_echo standing in for the game program) leaves it, header first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "launcher/report/log_header.h"
#include "launcher/start/game_start.h"
#include "start_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// Checks what the launcher hands the game at its start, and what is left on disk afterwards.
// Argument list, environment and log header are compared as plain values; the later tests lay out
// a program and a data folder and start a real child process there. A child that echoes its
// arguments, environment and working folder lets startup.log be taken apart again by echoed_items.
// Such a test has to wait for the child's end before it reads the log.
const SupportedDisc kDisc{"SLUS-09921", "Vantorque", 0, "", "game.toml"};

// Filled in by hand and not by a disc check: nothing is written at either path, and the starts
// below succeed all the same. The disc pointer refers to kDisc, which outlives each test, so the
// returned value can be copied freely.
VerifiedDisc installed_disc(const fs::path& data) {
    VerifiedDisc disc;
    disc.disc = &kDisc;
    disc.image = data / "input/discs/SLUS-09921/disc.bin";
    disc.source = data / "input/discs/SLUS-09921/disc.cue";
    return disc;
}

// The started child's output items after the header (each ended by a NUL byte).
std::vector<std::string> echoed_items(const std::string& log) {
    std::vector<std::string> items;
    // The header is skipped by looking for the first "arg:", so no header line may hold that text.
    // A log without it gives an empty list.
    size_t at = log.find("arg:");
    while (at != std::string::npos && at < log.size()) {
        const size_t end = log.find('\0', at);
        // Items are cut at NUL bytes because a value can itself hold a line feed, as the language
        // with its disc does. "arg:a\0env:B=1\0" gives two items; a last piece without its NUL is
        // dropped.
        if (end == std::string::npos) break;
        items.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    return items;
}

TEST(GameStart, TheFiveArgumentsNameTheGameDescriptionAndTheInstalledSheet) {
    const VerifiedDisc disc = installed_disc("/d");
    // game.toml comes from the program folder /p, while the disc is the .cue sheet in disc.source,
    // not the .bin image.
    EXPECT_EQ(game_arguments("/p", disc),
              (std::vector<std::string>{"--no-launcher", "--game", "/p/game.toml", "--disc",
                                        "/d/input/discs/SLUS-09921/disc.cue"}));
    EXPECT_EQ(application_id(), "");
}

TEST(GameStart, TheEnvironmentNamesTheDataFolderAndTheLanguageAfterAllThatIsInherited) {
    const RegionDisc french{"French", true, "/discs/fr.cue"};
    struct Case {
        const char* what;
        Environment inherited;
        std::optional<RegionDisc> language;
        Environment expected;
    };
    const Case cases[] = {
        {"no language: English", {{"HOME", "/h"}}, std::nullopt,
         {{"HOME", "/h"}, {"PSX_USER_DIR", "/data"}, {"VANTORQUE_LAUNCH_LANGUAGE", "English"}}},
        {"French: its name, a line feed, its disc", {}, french,
         {{"PSX_USER_DIR", "/data"}, {"VANTORQUE_LAUNCH_LANGUAGE", "French\n/discs/fr.cue"}}},
        {"an inherited data folder in any case is dropped",
         {{"psx_user_dir", "/old"}, {"PSX_HEADLESS", "1"}, {"VANTORQUE_LAUNCH_LANGUAGE", "German"}, {"Z", ""}},
         std::nullopt,
         {{"PSX_HEADLESS", "1"}, {"Z", ""}, {"PSX_USER_DIR", "/data"}, {"VANTORQUE_LAUNCH_LANGUAGE", "English"}}},
    };
    // Both variables the launcher sets replace inherited ones: in the last case "psx_user_dir" and
    // the inherited "German" go, while PSX_HEADLESS and the empty Z stay. Without a language the
    // value is "English" with no line feed and no disc path.
    for (const Case& c : cases) EXPECT_EQ(game_environment(c.inherited, "/data", c.language), c.expected) << c.what;
}

TEST(GameStart, TheHeaderIsTheStartLineAndALauncherLineForEachHeaderLine) {
    const std::string header = startup_log_header();
    EXPECT_TRUE(std::regex_search(header, std::regex("^launcher: started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                     "UTC\r\nlauncher: Vantorque Native v0\\.20\\.0\r\n")))
        << header;
    EXPECT_NE(header.find("\r\nlauncher: System: "), std::string::npos) << header;
    // Two line ends in a row would mean an empty line, for example from a header line that already
    // brought its own end.
    EXPECT_EQ(header.find("\r\n\r\n"), std::string::npos) << header;
    // The closing line end lets the child's output begin on a line of its own; the first-frame
    // watch counts its marker only there.
    EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
}

TEST(GameStart, StartupLogHoldsTheHeaderAndTheGamesOutputAndTheLastRunMovesAside) {
    // The echo program is copied in under the name VantorqueNative, so start_game runs it as it
    // would the game.
    start_test::Layout layout(VT_ARGV_ECHO);
    const VerifiedDisc disc = installed_disc(layout.data());
    const fs::path log = layout.data() / "startup.log";

    std::unique_ptr<ChildProcess> first = start_game(layout.program(), layout.data(), disc, std::nullopt);
    // The log is whole only once the child has ended, so a failed wait stops the test before
    // anything is read.
    ASSERT_EQ(first->wait(20000), 0u);
    const std::string first_log = start_test::read_file(log);
    EXPECT_EQ(first_log.rfind("launcher: started ", 0), 0u) << first_log;
    const std::vector<std::string> items = echoed_items(first_log);
    ASSERT_GE(items.size(), 5u);
    // Order matters for the five arguments, so they are compared as a block; the environment items
    // are searched for, since inherited variables may lie around them.
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 5),
              (std::vector<std::string>{"arg:--no-launcher", "arg:--game", "arg:" + (layout.program() / "game.toml").string(),
                                        "arg:--disc", "arg:" + disc.source.string()}));
    EXPECT_NE(std::find(items.begin(), items.end(), "env:PSX_USER_DIR=" + layout.data().string()), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "env:VANTORQUE_LAUNCH_LANGUAGE=English"), items.end());
    EXPECT_EQ(items.back(), "cwd:" + layout.program().string());
    EXPECT_FALSE(fs::exists(layout.data() / "startup.previous.log"));

    const RegionDisc german{"German", true, layout.root() / "de.cue"};
    std::unique_ptr<ChildProcess> second = start_game(layout.program(), layout.data(), disc, german);
    ASSERT_EQ(second->wait(20000), 0u);
    // Byte for byte the first run's log: it was moved aside before the second run wrote, and
    // neither run's text was added to the other's.
    EXPECT_EQ(start_test::read_file(layout.data() / "startup.previous.log"), first_log);
    const std::vector<std::string> again = echoed_items(start_test::read_file(log));
    EXPECT_NE(std::find(again.begin(), again.end(),
                        "env:VANTORQUE_LAUNCH_LANGUAGE=German\n" + (layout.root() / "de.cue").string()),
              again.end());
}

TEST(GameStart, AnIncompleteInstallationStartsNothingAndMovesNoLog) {
    // A BIOS of 1000 bytes in place of 524288 makes the installation check fail.
    start_test::Layout layout(VT_ARGV_ECHO, 1000);
    start_test::write_file(layout.data() / "startup.log", "last run\n");
    EXPECT_THROW(start_game(layout.program(), layout.data(), installed_disc(layout.data()), std::nullopt),
                 std::runtime_error);
    // The old log still under its own name shows that the check comes before the move. The other
    // way round, a refused start would push the last run's log aside and leave nothing new in its
    // place.
    EXPECT_EQ(start_test::read_file(layout.data() / "startup.log"), "last run\n");
    EXPECT_FALSE(fs::exists(layout.data() / "startup.previous.log"));
}

TEST(GameStart, AProgramTheSystemWillNotStartIsToldWithItsPathAndWhatToCheck) {
    start_test::Layout layout;  // a game program file without the right to run
    try {
        start_game(layout.program(), layout.data(), installed_disc(layout.data()), std::nullopt);
        FAIL() << "started";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        // Only the text up to the path and its colon is fixed here; the system's reason follows
        // and is left open.
        EXPECT_EQ(text.rfind("The game could not be started: cannot start " +
                                 (layout.program() / "VantorqueNative").string() + ": ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("\nCheck that the game is installed whole and the libraries it needs too\nHelp in the "
                            "side bar has the steps"),
                  std::string::npos)
            << text;
    }
}

TEST(GameStart, AGameProcessKnowsItsEndAndHowLongItRan) {
    start_test::Layout layout(VT_ARGV_ECHO);
    GameProcess game(layout.program(), layout.data(), installed_disc(layout.data()), std::nullopt);
    // Polls at most 2000 times with 10 ms between, about 20 s. The condition asks whether there is
    // a code at all, so an exit code of 0 ends the loop too; if time runs out, the empty value
    // fails the comparison below.
    for (int i = 0; i < 2000 && !game.exit_code(); ++i) usleep(10000);
    EXPECT_EQ(game.exit_code(), 0u);
    EXPECT_LT(game.seconds_running(), 20u);
}

}  // namespace
