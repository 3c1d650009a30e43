// The real program's start-up with game descriptions, settings files and switches that
// the start-up clamps, refuses or reports: the lines the player reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "files.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Returns the description as text, so each test can append to it or edit it and write its own copy
// into a sandbox, leaving the shared demo file untouched.
std::string demo_toml() { return vt_test::read_file(std::string(VT_GUEST_DIR) + "/demo.toml"); }

struct LineCase {
    const char* name;
    std::string toml_extra;  // appended to the demo's game description
    std::string settings;    // settings.toml text; empty: none
    std::map<std::string, std::string> env;
    // End it with a newline, because has_line anchors only the start of the match. "%T" stands for
    // the path of the game description written for the run.
    std::string out_line;    // a whole line of standard output ("" none)
    // Matched anywhere in the output, not just at the start of a line, so a short fragment is
    // enough to rule out a whole family of messages.
    std::string absent;      // a text standard output must not hold ("" none)
};

// toml_extra is appended after the demo's own text, and TOML forbids defining a table twice, so a
// row may only open tables that demo.toml does not have. Several rows come in pairs that mark a
// boundary: 21:9 is clamped to 16:9 unless ultrawide is offered, and "1080P" is accepted where
// "1080i" is not. In the watch row ",,0x10" splits into three items, of which the two empty ones
// are dropped, leaving 1 watch.
const LineCase kLineCases[] = {
    {"widescreen not offered clamps 16:9", "\n[widescreen]\noffer = false\n", "[video]\naspect_ratio = \"16:9\"\n", {},
     "morvelant: widescreen is mod-owned on PSX; clamping display aspect 16:9 -> 4:3\n", "morvelant: widescreen 16:"},
    {"ultrawide not offered clamps 21:9", "\n[widescreen]\noffer = true\n", "[video]\naspect_ratio = \"21:9\"\n", {},
     "morvelant: 21:9 is not offered for this title; clamping to 16:9\n", ""},
    {"the wide picture is reported", "", "[video]\naspect_ratio = \"21:9\"\n", {},
     "morvelant: widescreen 16:9 (native-wide, present 1:1; engages at game entry)\n", ""},
    {"ultrawide offered keeps 21:9", "\n[widescreen]\noffer_ultrawide = true\nnative_wide = false\n",
     "[video]\naspect_ratio = \"21:9\"\n", {},
     "morvelant: widescreen 21:9 (GTE X-squash + stretched present; engages at game entry)\n", "clamping"},
    {"supersampling beyond the software maximum", "\n[video]\nsupersampling = 12\n", "", {},
     "morvelant: supersampling 12x clamped to 8x (software maximum)\n", ""},
    {"antialiasing words are exact", "", "", {{"PSX_AA_MODE", "FXAA"}},
     "morvelant: PSX_AA_MODE=FXAA not understood (off, fxaa, fxaa_hq)\n", ""},
    {"resolution words in any case", "", "", {{"PSX_INTERNAL_RESOLUTION", "1080P"}}, "",
     "PSX_INTERNAL_RESOLUTION=1080P not understood"},
    {"a resolution word not understood", "", "", {{"PSX_INTERNAL_RESOLUTION", "1080i"}},
     "morvelant: PSX_INTERNAL_RESOLUTION=1080i not understood (native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or "
     "lines)\n",
     ""},
    {"empty watch items are skipped", "", "", {{"PSX_PARITY_TRACE", "1"}, {"PSX_PARITY_WATCH", ",,0x10"}},
     "morvelant: parity trace ARMED tcb=0xA000E35C trigger=0x800CD3F8 (1 watch)\n", ""},
    {"the Vulkan renderer not offered", "", "[video]\nrenderer = \"vulkan\"\n", {},
     "morvelant: settings requested Vulkan, but this game does not offer Vulkan in the launcher; using OpenGL.\n", ""},
    {"the deprecated load keys", "\n[runtime]\nturbo_loads = true\noffer_turbo_loads = true\n", "", {},
     "morvelant: game.toml [runtime] turbo_loads / offer_turbo_loads is DEPRECATED and ignored; load acceleration is "
     "off unless the player enables the \"Fast Loading (host pacing)\" mod. Remove the key from game.toml.\n",
     ""},
    {"the game description is named", "", "", {}, "morvelant: loaded game config %T (Vantorque Demo, SLUS-99999)\n", ""},
    {"the idle skip as the title gives it", "", "", {}, "morvelant: idle_skip disabled\n", "store-counter"},
    {"the idle skip switches", "", "", {{"PSX_IDLE_SKIP", "1"}, {"PSX_IDLE_SKIP_EXT", "1"}},
     "morvelant: idle_skip store-counter loops on (environment override), 0 audited site(s) -- none listed, so "
     "nothing is skipped\n",
     "idle_skip disabled"},
    {"the title's JogCon force feedback", "\n[controller]\nexperimental_jogcon_force_feedback = true\n",
     "[controller]\njogcon_force_feedback = false\n", {},
     "morvelant: EXPERIMENTAL JogCon wheel force feedback off (player setting)\n", ""},
};

class StartupLines : public ::testing::TestWithParam<LineCase> {};

bool has_line(const std::string& text, const std::string& line) {
    // A match counts only at the very start of the text or straight after a newline, so a message
    // with something printed in front of it on the same line fails. The rfind from position 0 can
    // match only at the start.
    return text.rfind(line, 0) == 0 || text.find("\n" + line) != std::string::npos;
}

TEST_P(StartupLines, AppearExactly) {
    const LineCase& c = GetParam();
    Sandbox box;
    for (const auto& [k, v] : c.env) box.env[k] = v;
    std::filesystem::create_directories(box.user_dir());
    // A row without settings gets no file at all, which is a different case from an empty file.
    if (!c.settings.empty()) box.write("user/settings.toml", c.settings);
    const std::string toml = box.write("game.toml", demo_toml() + c.toml_extra);
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", toml});
    // Each clamp, refusal or deprecated key in the table is only reported; none may stop the
    // program.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string line = c.out_line;
    // The sandbox path is known only at run time, so the placeholder is filled in here, after the
    // file has been written.
    if (const size_t at = line.find("%T"); at != std::string::npos) line.replace(at, 2, toml);
    if (!line.empty()) {
        EXPECT_TRUE(has_line(r.out, line)) << r.out;
    }
    // The guard is needed because searching for an empty text succeeds at position 0, which would
    // fail the check for rows that rule nothing out.
    if (!c.absent.empty()) {
        EXPECT_EQ(r.out.find(c.absent), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return case_name(info.param.name); });

// A settings file that is not TOML is moved aside with its box, and the run goes on
// on the defaults; one that cannot be read is named and left where it is.
TEST(SettingsFile, SyntaxErrorMovesItAside) {
    Sandbox box;
    std::filesystem::create_directories(box.user_dir());
    // An older preserved file is already in place, so the run has to replace it rather than fail
    // or keep it.
    box.write("user/settings.toml.bad", "older\n");
    // The table header lacks its closing bracket, which makes the whole file invalid TOML rather
    // than giving it one bad value.
    box.write("user/settings.toml", "[video\nrenderer = \"software\"\n");
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string bad = box.user_dir() + "/settings.toml.bad";
    // The message goes to standard error and names the preserved file by its full path, so the
    // player can find it.
    EXPECT_NE(r.err.find("Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were "
                         "ignored this run (renderer, BIOS/disc paths, everything).\n\nThe broken file was preserved "
                         "as:\n" +
                         bad +
                         "\n\nFix the syntax error and restore the file, or set your options again from the launcher "
                         "(a fresh settings.toml will be written).\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(box.user_dir() + "/settings.toml"));
    // The preserved copy must hold the broken text unchanged, and nothing of "older" may remain.
    EXPECT_EQ(vt_test::read_file(bad), "[video\nrenderer = \"software\"\n");
}

TEST(SettingsFile, UnreadableIsNamedAndLeft) {
    Sandbox box;
    // A directory under the file's name cannot be read as a file by any user, whereas removing
    // read permission would not stop a test run as root.
    std::filesystem::create_directories(box.user_dir() + "/settings.toml");
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("morvelant: " + box.user_dir() +
                         "/settings.toml could not be read; its settings were ignored this run\n"),
              std::string::npos)
        << r.err;
    // An unreadable file must not take the syntax error path, which would move it aside; the next
    // check confirms that it is still in place.
    EXPECT_EQ(r.err.find("Settings file ignored"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(box.user_dir() + "/settings.toml"));
}

// The options file is named by the serial only when that is a plain file name.
TEST(GameOptions, FileNamedBySerialOnlyWhenPlain) {
    const struct {
        const char* serial;
        // "../x" would lead out of the user directory, so that serial falls back to the fixed name
        // game.options.
        const char* file;
    } cases[] = {{"SLUS-99999", "SLUS-99999.options"}, {"../x", "game.options"}};
    for (const auto& c : cases) {
        Sandbox box;
        std::string toml = demo_toml();
        // 12 is the length of the serial with both quotes. Only the first occurrence is replaced,
        // and if the demo no longer had this serial, replace would throw instead of testing the
        // wrong name.
        toml.replace(toml.find("\"SLUS-99999\""), 12, std::string("\"") + c.serial + "\"");
        const std::string path = box.write("game.toml", toml);
        // The two entries written next to game.toml are the "2 field(s)" of the expected line. The
        // options file itself is expected in the user directory, not beside the description.
        box.write("game_options.toml",
                  "[[option]]\nname = \"magic\"\naddr = \"0x80000F80\"\nsize = 2\n"
                  "[[option]]\nname = \"other\"\naddr = \"0x80000F90\"\nsize = 1\nmax = 3\n");
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", path});
        EXPECT_EQ(r.exit_code, 0) << c.serial << r.err;
        EXPECT_TRUE(has_line(r.out, "morvelant: game options persistence armed (2 field(s)) -> " + box.user_dir() +
                                        "/" + c.file + "\n"))
            << r.out;
    }
}

}  // namespace
