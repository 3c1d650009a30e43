// The real game program started as the launcher starts it: from build/program-folder,
// laid out as a release, with the padded demo disc installed in a new data folder and
// PSX_HEADLESS=1 in the launcher's environment, which the game inherits. What the player
// then finds: startup.log with the launcher's header, the game's lines and the exit
// line, and a problem report that packs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "launcher/disc/disc_import.h"
#include "launcher/report/log_header.h"
#include "launcher/report/problem_report.h"
#include "launcher/start/game_start.h"
#include "launcher/start/game_watch.h"
#include "launcher/start/installation.h"
#include "start_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// The variables the game inherits for this test, put back after it.
class InheritedEnvironment {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~InheritedEnvironment() {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(GameProgram, StartedFromTheProgramFolderItLeavesStartupLogAndAReport) {
    const fs::path program_folder = VT_PROGRAM_FOLDER;
    vt_test::TempDir dir;
    const fs::path root = dir.path(), data = root / "data";
    // The demo disc installed as the import leaves it, its data file linked, not copied.
    const fs::path installed = data / "input/discs/SLUS-09921";
    fs::create_directories(installed);
    start_test::write_file(installed / "disc.cue", kDiscCueText);
    fs::create_symlink(fs::path(VT_GUEST_DIR) / "demo-full.bin", installed / "disc.bin");
    // This build compiles in no BIOS code, so the game takes the bundled image only when the
    // player's settings name it.
    start_test::write_file(data / "settings.toml", "[bios]\npath = \"bios/openbios.bin\"\n");
    fs::create_directories(root / "home");
    fs::create_directories(root / "run");
    ::chmod((root / "run").c_str(), 0700);
    InheritedEnvironment env;
    env.set("PSX_HEADLESS", "1");
    env.set("HOME", (root / "home").string());
    env.set("XDG_RUNTIME_DIR", (root / "run").string());
    env.set("PSX_USER_DIR", "/elsewhere");  // the launcher's value wins

    const fs::path found = find_installed_disc(program_folder, data);
    ASSERT_EQ(found, installed / "disc.cue");
    VerifiedDisc disc;
    disc.disc = &supported_discs()[0];
    disc.image = installed / "disc.bin";
    disc.source = found;
    ASSERT_NO_THROW(check_installation(program_folder, *disc.disc));

    GameProcess game(program_folder, data, disc, std::nullopt);
    // Watched as the launcher watches it: the log read every 250 ms, once more at the end.
    const fs::path log = data / "startup.log";
    FirstFrameWatch watch;
    std::optional<uint32_t> code;
    for (int i = 0; i < 480 && !(code = game.exit_code()); ++i) {
        watch.poll(log);
        usleep(250000);
    }
    ASSERT_TRUE(code) << "the game did not end";
    EXPECT_TRUE(watch.poll(log)) << start_test::read_file(log);
    EXPECT_EQ(*code, 0u) << start_test::read_file(log);
    const uint64_t seconds = game.seconds_running();
    append_exit_line(log, *code, seconds);

    const std::string text = start_test::read_file(log);
    EXPECT_TRUE(std::regex_search(text, std::regex("^launcher: started \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                   "UTC\r\nlauncher: Vantorque Native v0\\.20\\.0\r\n")))
        << text;
    EXPECT_NE(text.find("morvelant: main() entered\n"), std::string::npos) << text;
    // The game took the launcher's data folder, not the one it would have inherited.
    EXPECT_NE(text.find("morvelant: data folder " + fs::canonical(data).string() + "\n"), std::string::npos) << text;
    const std::string exit_line =
        "launcher: the game ended with code 0x00000000 after " + std::to_string(seconds) + " s\r\n";
    ASSERT_GE(text.size(), exit_line.size());
    EXPECT_EQ(text.substr(text.size() - exit_line.size()), exit_line) << text;
    EXPECT_TRUE(read_run_start(log));
    EXPECT_NE(read_log_tail(log, 8).find(exit_line), std::string::npos);

    const std::string stamp = report_timestamp();
    const ProblemReport report = write_problem_report(data, report_header_lines(), stamp, true);
    ASSERT_TRUE(report.zipped);
    EXPECT_EQ(report.path, data / "reports" / ("vantorque-report-" + stamp + ".zip"));
    const fs::path unpacked = root / "unpacked";
    const std::string command = "unzip -q '" + report.path.string() + "' -d '" + unpacked.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const fs::path folder = unpacked / ("vantorque-report-" + stamp);
    const std::string note = start_test::read_file(folder / "system.txt");
    EXPECT_NE(note.find("\r\nstartup.log: " + std::to_string(text.size()) + " bytes, written "), std::string::npos)
        << note;
    EXPECT_EQ(note.find("Freeze dumps: none taken"), std::string::npos) << note;
    EXPECT_EQ(start_test::read_file(folder / "startup.log"), cut_user_names(text));
}

}  // namespace
