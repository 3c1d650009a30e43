// Start-up failures of the real program: each ends with status 1 and its own text on the
// stream the program writes it to.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Runs the real program once for each table row, in a sandbox of its own, and compares the exit
// status and the whole text of both output streams. A row's setup writes the files and sets the
// environment first, then returns the arguments. Because the sandbox folder is known only at run
// time, expected texts hold "%R", which the parameterized test fills in just before comparing. A
// BIOS file without read permission has its own test, since that run must first give up
// capabilities in a child process.
struct ExitCase {
    // case_name() turns this into the suffix of the test's name, and GoogleTest needs those
    // suffixes to differ within a suite.
    const char* name;
    // Prepares the sandbox and returns the arguments.
    std::function<std::vector<std::string>(Sandbox&)> setup;
    int exit_code;
    std::string err_tail;   // what standard error holds after the opening lines ("%R": the sandbox)
    // Compared with the real output after after_game_config_line() and masked_first_frame() have
    // gone over it, so a row holds the text as they leave it, such as "first frame # s".
    std::string out;        // the whole standard output ("%R": the sandbox)
};

// Works on a copy, so the table row keeps its "%R". With the root /tmp/x, "%R/gone.cue" becomes
// "/tmp/x/gone.cue". Each search starts again at the front, so the root itself must not contain
// "%R", or the loop would not end.
std::string fill(std::string text, const Sandbox& box) {
    for (size_t at; (at = text.find("%R")) != std::string::npos;) text.replace(at, 2, box.root());
    return text;
}

// The table copies this text during static initialization, which follows the order of definition
// within a source file, so the shared strings must stay above kCases.
const std::string kNoBios = "morvelant: no BIOS selected; exiting.\n";
// The first-run prompt of a build without native BIOS code, which a headless run refuses.
std::string bios_prompt(const std::string& app) {
    // The application name appears three times: in the title, in the first sentence and in the
    // prompt that is refused. It is "Morvelant" without a game and the game's own name with one.
    return app + " — PlayStation BIOS needed: " + app +
           " requires a PlayStation BIOS.\n\nStep 1 of 2 — PlayStation BIOS\n\nIn the next window, select your "
           "PlayStation BIOS dump. Any 512 KB PlayStation BIOS image runs, in the interpreter. Usually named .BIN and "
           "exactly 512 KB. Dump from your own console or otherwise legally obtain it.\n\n(This is NOT the game disc "
           "— that is asked for next.)\nmorvelant: headless — cannot prompt for '" +
           app +
           " — Step 1 of 2: select PlayStation BIOS (any 512 KB image)'.\n  Supply it on the command line:  --bios "
           "<path>   (or set it in game.toml).\n";
}
// Starts with a colon because each row supplies the first half of the sentence, such as "That file
// is empty".
const std::string kNotABios = ": a console BIOS image is 512 KB (524288 bytes).\n\nAny 512 KB PlayStation BIOS "
                              "image runs, in the interpreter.\n";
const std::string kDiscPrompt =
    "morvelant: headless — cannot prompt for 'Select Test Game disc image (.cue / .bin / .img / .iso / .car / "
    ".chd)'.\n  Supply it on the command line:  --disc <path>   (or set it in game.toml).\n";

// The standard fixes the number sequence of std::mt19937 for a given seed, so a case gets the same
// bytes on every run. The cast to char keeps the low 8 bits of each number.
std::string random_bytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(rng());
    return bytes;
}

std::string demo_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

// What a headless demo run prints up to the hand-over, from the disc check on (the
// region line only for a disc whose serial is found).
std::string demo_run_lines(const std::string& bios, bool region = true) {
    // The path may be "%R/...", since the test fills the finished text. Without the region line,
    // the later line with the serial still stays. The guarded range 0x80010000..0x80010800 and the
    // floor 0x10800 agree: the floor is the range's end as a physical address, without the segment
    // bits.
    return "morvelant runtime: loading BIOS from " + bios +
           "\nmorvelant: renderer backend requested: software (headless)\n"
           "morvelant: overlay_region_floor = 0x10800 (game text end), text_image_lo = 0x10000\n" +
           (region ? "morvelant: disc region NTSC-U (serial SLUS-99999)\n" : "") +
           "morvelant: text image guard armed (0x80010000..0x80010800, local EXE)\nmorvelant: "
           "headless frontend enabled\nvantorque: settings at start: #\nmorvelant: idle_skip disabled\nmorvelant: bios_hle kernel-call tier "
           "unavailable on interpreted (no DeliverEvent anchor); kernel calls stay LLE\nmorvelant: BIOS boot-skip "
           "unavailable on interpreted (no shell entry anchor); playing the real intro\nmorvelant: "
           "bios_backend=LLE (interpreted BIOS)  bios_boot=LLE (real intro)  image=interpreted\nmorvelant: no "
           "native code for this image in this build; it runs in the interpreter\nvantorque: disc serial SLUS-99999 is "
           "not the supported game; the game layer stays off\nmorvelant runtime: executing from PC=0xBFC00000\n"
           "morvelant: thread scheduler = HLE (deterministic TCB) (PSX_HLE_SCHEDULER)\n";
}

// Each bad start-up says what is wrong once, and no line contradicts another: a file
// that is not there, not readable, not a BIOS or not a disc is named as such.
const ExitCase kCases[] = {
    {"no BIOS named and none of the build s own",
     [](Sandbox&) { return std::vector<std::string>{"--headless"}; }, 1, bios_prompt("Morvelant") + kNoBios, ""},
    {"a BIOS option without its value",
     [](Sandbox&) { return std::vector<std::string>{"--headless", "--bios"}; }, 1,
     "morvelant: ignoring option --bios: it needs a value and is the last argument\n" + bios_prompt("Morvelant") +
         kNoBios,
     ""},
    {"a named BIOS that does not exist",
     [](Sandbox& b) { return std::vector<std::string>{"--headless", "--bios", b.root() + "/missing.bin"}; }, 1,
     "morvelant: the BIOS file %R/missing.bin does not exist\n" + bios_prompt("Morvelant") + kNoBios, ""},
    {"a BIOS path that is a folder",
     [](Sandbox& b) { return std::vector<std::string>{"--headless", "--bios", b.root()}; }, 1,
     "morvelant: the BIOS file %R is a folder, not a BIOS image\n" + kNoBios, ""},
    {"an empty BIOS file",
     [](Sandbox& b) { return std::vector<std::string>{"--headless", "--bios", b.write("empty.bin", "")}; }, 1,
     "BIOS Mismatch: That file is empty" + kNotABios + kNoBios, ""},
    {"a game that keeps no bundled BIOS asks for one, which a headless run refuses",
     [](Sandbox& b) {
         // Four raw sectors of 2352 bytes, 9408 in all. An ISO 9660 volume descriptor would be in
         // sector 16, beyond the end, so the disc brings a warning but the run still gets as far
         // as asking for a BIOS.
         b.write("disc.bin", std::string(2352 * 4, '\0'));
         b.write("game.toml", game_toml("", "openbios = false\n"));
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc", "disc.bin"};
     },
     1, kNoVolumeWarning + bios_prompt("Test Game") + kNoBios, ""},
    {"a BIOS of the wrong size is refused before it is read",
     [](Sandbox& b) {
         // The expected message quotes the size and a CRC32 of this file, so a change of its
         // length or fill character needs a new message too.
         b.write("short.bin", std::string(1000, 'x'));
         return std::vector<std::string>{"--headless", "--bios", b.root() + "/short.bin"};
     },
     1, "BIOS Mismatch: That file (1000 bytes, CRC32 3B41C9E6) is not a PlayStation BIOS image" + kNotABios + kNoBios,
     ""},
    // No table row matches it, so it runs in the interpreter: it jumps to 0 at once and
    // never starts the game.
    {"random bytes as a BIOS",
     [](Sandbox& b) {
         // Exactly 512 KB, so the size check lets it through and the run gets as far as executing
         // it.
         std::string image = random_bytes(512 * 1024, 84);
         // The length 8 is needed because the literal holds zero bytes: without it the string
         // would end after \x08. Read as little-endian words these are 0x00000008 and 0x00000000,
         // the jump and its delay slot. Replacing 8 bytes with 8 keeps the image at 512 KB.
         image.replace(0, 8, std::string("\x08\0\0\0\0\0\0\0", 8));  // jr zero; nop
         return std::vector<std::string>{"--headless", "--bios", b.write("noise.bin", image), "--game",
                                         demo_file("demo.toml"), "--disc", demo_file("demo.cue")};
     },
     1,
     "morvelant: the BIOS returned (PC=0x00000000) before it started the game program at 0x80010000; it is not a "
     "BIOS that can boot this disc\n",
     demo_run_lines("%R/noise.bin")},
    {"random bytes as a cue sheet",
     [](Sandbox& b) {
         return std::vector<std::string>{"--headless", "--bios", boot_rom(), "--game", demo_file("demo.toml"),
                                         "--disc", b.write("noise.cue", random_bytes(3000, 85))};
     },
     1,
     "Disc Image Not Usable: The cue sheet \"noise.cue\" names no FILE.\n\nSelected path:\n%R/noise.cue\n"
     "morvelant: no disc image selected; exiting.\n",
     ""},
    // The demo's track cut after its volume descriptor: the disc mounts, the boot finds no
    // SYSTEM.CNF and says so.
    {"a truncated track behind a cue sheet",
     [](Sandbox& b) {
         // Keeps sectors 0 to 16, which is 17 * 2352 = 39984 bytes. Sector 16 holds the volume
         // descriptor, so one sector less would cut that off as well and bring a different
         // failure.
         b.write("cut.bin", vt_test::read_file(demo_file("demo.bin")).substr(0, 2352 * 17));
         return std::vector<std::string>{
             "--headless", "--bios", boot_rom(), "--game", demo_file("demo.toml"), "--disc",
             b.write("cut.cue", "FILE \"cut.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n")};
     },
     1,
     "Disc Image Warning: The disc header is readable, but it does not contain the expected game ID SLUS-99999 in "
     "the early disc metadata.\n\nThis may be the wrong game or a corrupt image. The runtime will try to run it "
     "anyway.\nFATAL: boot failed: the boot ROM could not start a program from the disc: no SYSTEM.CNF in the "
     "disc's root folder (result code 6)\n",
     demo_run_lines(boot_rom(), false) + "vantorque: first frame # s after the start\n"},
    {"a game.toml and no disc image",
     [](Sandbox& b) {
         // The BIOS is named here, so the missing disc is the one thing left to ask for.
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
         // Well-formed TOML, so the failure comes from the missing block and not from the parser.
         // The expected message names the path twice, and fill() replaces both.
         b.write("game.toml", "[recompiler]\nseeds = \"s\"\n");
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml"};
     },
     1, "morvelant: failed to load --game %R/game.toml: %R/game.toml: missing [game] (or [program]) block\n", ""},
    {"the disc is not the required one",
     [](Sandbox& b) {
         // The expected text quotes the disc's SHA-256, so the size and content written here are
         // tied to it.
         b.write("disc.bin", std::string(2352 * 4, '\0'));
         b.write("game.toml", game_toml("required_disc_sha256 = [\"" + std::string(64, '0') + "\"]\n"));
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc",
                                         b.root() + "/disc.bin", "--bios", boot_rom()};
     },
     1,
     kNoVolumeWarning + "morvelant: Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: "
     "2a42ca28eb429bd56b07dea2293db3db180e700ab1502402e6c9c45437f2a5da\n",
     ""},
    {"an empty disc image",
     [](Sandbox& b) {
         // The file exists, so the failure comes from mounting it, unlike the missing cue sheet
         // above, which could not be read.
         b.write("empty.bin", "");
         b.write("game.toml", game_toml());
         return std::vector<std::string>{"--headless", "--game", b.root() + "/game.toml", "--disc",
                                         b.root() + "/empty.bin", "--bios", boot_rom()};
     },
     1,
     "Disc Image Not Usable: The file cannot be mounted as a disc: it is empty or damaged, or it is not a cue "
     "sheet, a BIN, IMG or ISO track or a CHD file.\n\nSelected path:\n%R/empty.bin\nmorvelant: no disc image "
     "selected; exiting.\n",
     ""},
    // SDL's dummy video driver has no OpenGL.
    {"a hidden OpenGL run never falls back to software",
     [](Sandbox& b) {
         // Takes effect because the test calls setup before it runs the program on the same
         // sandbox.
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
         // A regular file where a parent folder is needed makes the creation fail with ENOTDIR.
         // That holds for root too, which a folder without write permission would not ensure.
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
    // EXPECT rather than ASSERT, so one failing run shows the status and both streams together.
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(masked(r.err), opening_lines() + fill(c.err_tail, box));
    EXPECT_EQ(masked_first_frame(after_game_config_line(r.out)), fill(c.out, box));
}

// Row names contain spaces, which GoogleTest does not accept in test names, so they go through
// case_name().
INSTANTIATE_TEST_SUITE_P(Cases, StartupExit, ::testing::ValuesIn(kCases), [](const auto& info) { return case_name(info.param.name); });

// The folder case above covers a path that cannot be read as root too. Root reads a file
// without read permission by its right to pass over file permissions: the run here gives
// that right up (from the rights its programs start with) in a child of the test, so the
// program is refused the file as any other user is.
TEST(StartupExitUnreadable, ABiosFileWithoutReadPermissionIsNamedSo) {
    Sandbox box;
    // The right size for a BIOS, so only the missing permission can be the reason for the refusal.
    const std::string path = box.write("locked.bin", std::string(512 * 1024, '\0'));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const vt_test::ChildResult child = vt_test::run_in_child([&] {
        // Dropping from the bounding set limits what a program started later by root can gain, and
        // it cannot be undone, hence the child process. Both capabilities must go, because either
        // one alone lets root read the file. For another user the first test is false and nothing
        // is dropped.
        if (geteuid() == 0 && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                               prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)) {
            std::printf("cannot give up the right to pass over file permissions: %s", std::strerror(errno));
            std::_Exit(100);
        }
        const ProgramResult r = box.run({"--headless", "--bios", path});
        // The program's standard error leaves through the child's standard output, which the
        // parent reads as child.out.
        std::printf("%s", r.err.c_str());
        // std::_Exit need not flush stdio buffers, so the text could be lost without this.
        std::fflush(stdout);
        std::_Exit(r.exit_code);
    });
    // Status 100 is the child's own sign that a capability could not be dropped, distinct from the
    // 1 expected of the program. Root could then still read the file, so the test is skipped
    // instead of failing.
    if (child.exit_code == 100) GTEST_SKIP() << child.out;
    EXPECT_EQ(child.exit_code, 1);
    // No BIOS prompt is expected: as with the folder case, a path that exists but cannot be used
    // ends the run directly, while a missing file leads to the prompt.
    EXPECT_EQ(masked(child.out), opening_lines() + "morvelant: the BIOS file " + path +
                                     " cannot be read: Permission denied\n" + kNoBios);
}

}  // namespace
