// Start-up failures of the real program: each ends with status 1 and its own text on the
// stream the program writes it to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "program_run.h"

using namespace startup_test;

namespace {

struct ExitCase {
    const char* name;
    // Prepares the sandbox and returns the arguments.
    std::function<std::vector<std::string>(Sandbox&)> setup;
    int exit_code;
    std::string err_tail;   // what standard error holds after the opening lines ("%R": the sandbox)
    std::string out;        // the whole standard output ("%R": the sandbox)
};

std::string fill(std::string text, const Sandbox& box) {
    for (size_t at; (at = text.find("%R")) != std::string::npos;) text.replace(at, 2, box.root());
    return text;
}

const std::string kBundledMissing =
    "Bundled BIOS Missing: This build ships its own BIOS (interpreted), but the bundled image is missing or does not "
    "match.\n\nExpected next to the executable:\nbios/openbios.bin\n\nReinstall or rebuild.\n";
const std::string kNoBios = "morvelant: no BIOS selected; exiting.\n";
const std::string kBiosPrompt =
    "Test Game — PlayStation BIOS needed: Test Game requires a PlayStation BIOS.\n\nStep 1 of 2 — PlayStation "
    "BIOS\n\nIn the next window, select your PlayStation BIOS dump. This build requires the exact image it was "
    "compiled from: (this build ships its own BIOS). Usually named .BIN and exactly 512 KB. Dump from your own "
    "console or otherwise legally obtain it.\n\n(This is NOT the game disc — that is asked for next.)\n"
    "morvelant: headless — cannot prompt for 'Test Game — Step 1 of 2: select PlayStation BIOS ((this build "
    "ships its own BIOS))'.\n  Supply it on the command line:  --bios <path>   (or set it in game.toml).\n";
const std::string kDiscPrompt =
    "morvelant: headless — cannot prompt for 'Select Test Game disc image (.cue / .bin / .img / .iso / .car / "
    ".chd)'.\n  Supply it on the command line:  --disc <path>   (or set it in game.toml).\n";

const ExitCase kCases[] = {
    {"no BIOS named and no bundled image",
     [](Sandbox&) { return std::vector<std::string>{"--headless"}; }, 1, kBundledMissing + kNoBios, ""},
    {"a BIOS option without its value",
     [](Sandbox&) { return std::vector<std::string>{"--headless", "--bios"}; }, 1, kBundledMissing + kNoBios, ""},
    {"a named BIOS that does not exist and no bundled image",
     [](Sandbox&) { return std::vector<std::string>{"--headless", "--bios", "missing.bin"}; }, 1,
     kBundledMissing + kNoBios, ""},
    {"a game that keeps no bundled BIOS asks for one, which a headless run refuses",
     [](Sandbox& b) {
         b.write("disc.bin", std::string(2352 * 4, '\0'));
         b.write("game.toml", game_toml("", "openbios = false\n"));
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc", "disc.bin"};
     },
     1, kNoVolumeWarning + kBiosPrompt + kNoBios, ""},
    {"a BIOS of the wrong size is refused before it is read",
     [](Sandbox& b) {
         b.write("short.bin", std::string(1000, 'x'));
         return std::vector<std::string>{"--headless", "--bios", b.root() + "/short.bin"};
     },
     1,
     "BIOS Mismatch: That BIOS (1000 bytes, CRC32 3B41C9E6) is not an image this build was compiled from.\n\nThis "
     "build accepts: (this build ships its own BIOS)\n\nThe compiled-in code would execute against mismatched data "
     "and crash.\n" +
         kBundledMissing + kNoBios,
     ""},
    {"a game.toml and no disc image",
     [](Sandbox& b) {
         b.write("game.toml", game_toml());
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--bios", boot_rom()};
     },
     1, kDiscPrompt + "morvelant: no disc image selected; exiting.\n", ""},
    {"a game.toml whose disc was named but is missing",
     [](Sandbox& b) {
         b.write("game.toml", game_toml());
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc",
                                         b.root() + "/gone.cue"};
     },
     1, "Disc Image Not Found: The cue sheet \"gone.cue\" could not be read.\n\nSelected path:\n%R/gone.cue\nmorvelant: no disc image selected; exiting.\n",
     ""},
    {"a game.toml that cannot be loaded",
     [](Sandbox& b) {
         b.write("game.toml", "[recompiler]\nseeds = \"s\"\n");
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml"};
     },
     1, "morvelant: failed to load --game %R/game.toml: %R/game.toml: missing [game] (or [program]) block\n", ""},
    {"the disc is not the required one",
     [](Sandbox& b) {
         b.write("disc.bin", "");
         b.write("game.toml", game_toml("required_disc_sha256 = [\"" + std::string(64, '0') + "\"]\n"));
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc",
                                         b.root() + "/disc.bin", "--bios", boot_rom()};
     },
     1,
     kNoVolumeWarning + "morvelant: Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: "
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n",
     ""},
    {"a disc the drive cannot mount",
     [](Sandbox& b) {
         b.write("empty.bin", "");
         b.write("game.toml", game_toml());
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc",
                                         b.root() + "/empty.bin", "--bios", boot_rom()};
     },
     1,
     kNoVolumeWarning + "Disc Could Not Be Mounted: The disc image was found and verified, but the CD-ROM drive could not mount it, so "
     "the game would boot with an empty drive.\n\nSelected:\n%R/empty.bin\n\nIf this is a .cue, check that every "
     "FILE line it names exists next to it; selecting the .bin directly also works.\n",
     "morvelant runtime: loading BIOS from " + boot_rom() + "\nmorvelant: renderer backend requested: software "
     "(headless)\n"},
    // SDL's dummy video driver has no OpenGL.
    {"a hidden OpenGL run never falls back to software",
     [](Sandbox& b) {
         b.env["SDL_VIDEODRIVER"] = "dummy";
         return std::vector<std::string>{"--headless-opengl", "--bios", boot_rom()};
     },
     1,
     "morvelant: hidden OpenGL window failed: OpenGL support is either not configured in SDL or not available in "
     "current SDL video driver (dummy) or platform\n",
     "morvelant runtime: loading BIOS from " + boot_rom() +
         "\nmorvelant: renderer = opengl (opengl)\nmorvelant: renderer backend requested: opengl (hidden context)\n"},
    {"a memory-card folder that cannot be created",
     [](Sandbox& b) {
         b.write("blocker", "");
         return std::vector<std::string>{"--headless", "--memcard-dir", b.root() + "/blocker/cards"};
     },
     1, "morvelant: cannot create --memcard-dir %R/blocker/cards: Not a directory\n", ""},
};

class StartupExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(StartupExit, EndsWithItsText) {
    const ExitCase& c = GetParam();
    Sandbox box;
    const std::vector<std::string> args = c.setup(box);
    const ProgramResult r = box.run(args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(masked(r.err), opening_lines() + fill(c.err_tail, box));
    EXPECT_EQ(after_game_config_line(r.out), fill(c.out, box));
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupExit, ::testing::ValuesIn(kCases), [](const auto& info) { return case_name(info.param.name); });

}  // namespace
