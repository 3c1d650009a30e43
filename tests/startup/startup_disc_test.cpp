// The real program's start-up around a disc: the game description's required disc, the
// disc's region and the video standard it picks, and the guard over the game's text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../guest/bootrom/bootrom.h"
#include "../guest/demo/demo.h"
#include "cd_sector.h"
#include "chd_image.h"
#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "devices/boot/preboot_survey.h"
#include "files.h"
#include "iso_image.h"
#include "program_run.h"
#include "temp_dir.h"

using namespace startup_test;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }
const std::string kDemoCue = guest_file("demo.cue");

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes.at(at + i))) << (8 * i);
    return v;
}

// The text size in the packed demo program's header.
uint32_t demo_text_size() { return le32(vt_test::read_file(guest_file("demo.exe")), 28); }

std::string hex32(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string guard_line(const std::string& source) {
    return "morvelant: text image guard armed (0x80010000.." + hex32(0x80010000 + demo_text_size()) + ", " + source +
           ")\n";
}
const std::string kGuardWarning =
    "morvelant: WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) — native text dispatch will be "
    "conservative\n";

// A game description of the demo program by another name, with its layout given.
std::string demo_game(const std::string& exe, uint32_t text_size, const std::string& extra = "") {
    return "[game]\nname = \"Demo\"\nid = \"SLUS-99999\"\nexe = \"" + exe +
           "\"\nload_address = \"0x80010000\"\nentry_pc = \"0x80010000\"\ntext_size = \"" + hex32(text_size) +
           "\"\nstack_base = \"0x801FFF00\"\n" + extra + "\n[recompiler]\nseeds = \"seeds.txt\"\n";
}

std::string sha256_hex(const std::string& bytes) {
    uint8_t d[32];
    sha256(bytes.data(), bytes.size(), d);
    return hex_digest(d);
}

std::string hash_list(const char* key, const std::string& hash) { return std::string(key) + " = [\"" + hash + "\"]\n"; }

// Each line in turn, each after the one before.
void expect_in_order(const std::string& out, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "in:\n" << out;
        at = found + line.size();
    }
}

// A word the guest left in the scratchpad, as the run report of the sandbox's last run
// shows it (the boot ROM and the demo mirror their result words there).
uint32_t scratch_word(const Sandbox& box, uint32_t addr) {
    const nlohmann::json report =
        nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"));
    const std::string hex = report.at("ram_peeks").at("scratchpad").at("hex");
    const size_t at = 2 * (addr - 0x1F800000u);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(std::stoul(hex.substr(at + 2 * i, 2), nullptr, 16)) << (8 * i);
    return v;
}

uint32_t boot_word(const Sandbox& box, uint32_t off) { return scratch_word(box, BOOT_SCRATCH + off); }
uint32_t demo_word(const Sandbox& box, uint32_t off) { return scratch_word(box, DEMO_SCRATCH + off); }

const std::string kExecuting = "morvelant runtime: executing from PC=0xBFC00000\n";
const std::string kCompleted = "morvelant runtime: execution completed, PC=0x00000000\n";

// The boot ROM, the demo disc and the demo's game description, as scripts/run runs them.
TEST(DemoDisc, InspectedAndItsTextGuardedBeforeTheRun) {
    Sandbox box;
    const ProgramResult r =
        box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml"), "--disc", kDemoCue});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(masked(r.err), opening_lines());  // the disc carries the game's ID: no box
    expect_in_order(r.out, {"morvelant: renderer backend requested: software (headless)\n",
                            "morvelant: disc region NTSC-U (serial SLUS-99999)\n", guard_line("local EXE"),
                            "morvelant: headless frontend enabled\n", kExecuting, kCompleted,
                            "morvelant runtime: [slice diag] "});
    // The boot ROM booted the demo through the CD-ROM, and the demo ran to its end.
    EXPECT_EQ(boot_word(box, BOOT_STAGE_OFF), uint32_t(BOOT_STAGE_STARTED));
    EXPECT_EQ(boot_word(box, BOOT_FAIL_OFF), 0u);
    EXPECT_EQ(demo_word(box, DEMO_MAGIC_OFF), uint32_t(DEMO_MAGIC));
    EXPECT_EQ(demo_word(box, DEMO_FRAMES_OFF), uint32_t(DEMO_FRAMES));
    EXPECT_EQ(demo_word(box, DEMO_DONE_OFF), 1u);
    // The run ended by the demo's return, and its report says so.
    const nlohmann::json report = nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"));
    EXPECT_EQ(report.value("exit_origin", ""), "guest_return");
}

// The demo disc made into a CHD starts and runs the same; its fingerprint (over its raw
// sectors) is the BIN's SHA-256 and its layout the cue's, so the required disc lists take it.
TEST(DemoDisc, AsACHDItRunsAndIsTheRequiredDisc) {
    Sandbox box;
    const std::string chd = box.root() + "/demo.chd";
    vt_test::make_chd(kDemoCue, chd);
    box.write("game.toml",
              demo_game("MAIN.EXE", demo_text_size(),
                        hash_list("required_disc_sha256", sha256_hex(vt_test::read_file(guest_file("demo.bin")))) +
                            hash_list("required_disc_fps", inspect_disc_image(kDemoCue, "", nullptr).toc_fingerprint)));
    const ProgramResult r =
        box.run({"--headless", "--bios", boot_rom(), "--game", box.root() + "/game.toml", "--disc", chd});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(masked(r.err), opening_lines());
    expect_in_order(r.out, {"morvelant: disc region NTSC-U (serial SLUS-99999)\n", kExecuting, kCompleted});
    EXPECT_EQ(boot_word(box, BOOT_STAGE_OFF), uint32_t(BOOT_STAGE_STARTED));
    EXPECT_EQ(demo_word(box, DEMO_DONE_OFF), 1u);
}

// A BIOS image other than the main boot ROM: an exception vector stub that runs as guest
// code and a CD-ROM interrupt handler whose load is cancelled by its delay slot. The
// demo still boots and ends normally.
TEST(DemoDisc, BootsWithAStubVectorRom) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", guest_file("bootrom_stub.rom"), "--game",
                                     guest_file("demo.toml"), "--disc", kDemoCue});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_in_order(r.out, {kExecuting, kCompleted});
    EXPECT_EQ(boot_word(box, BOOT_STAGE_OFF), uint32_t(BOOT_STAGE_STARTED));
    EXPECT_EQ(boot_word(box, BOOT_FAIL_OFF), 0u);
    EXPECT_EQ(demo_word(box, DEMO_FRAMES_OFF), uint32_t(DEMO_FRAMES));
    EXPECT_EQ(demo_word(box, DEMO_DONE_OFF), 1u);
}

// The description's disc is the one mounted when none is named.
TEST(DemoDisc, TheGameDescriptionNamesTheDisc) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game", guest_file("demo.toml")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_in_order(r.out, {"morvelant: disc region NTSC-U (serial SLUS-99999)\n", guard_line("local EXE"), kCompleted});
}

struct GuardCase {
    const char* name;
    std::string exe;      // as game.toml names it, beside game.toml
    uint32_t text_extra;  // bytes past the program's text
    std::string line;
};

class TextGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(TextGuard, ArmedFromTheMountedDisc) {
    const GuardCase& c = GetParam();
    Sandbox box;
    box.write("game.toml", demo_game(c.exe, demo_text_size() + c.text_extra));
    const ProgramResult r =
        box.run({"--headless", "--bios", boot_rom(), "--game", box.root() + "/game.toml", "--disc", kDemoCue});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    expect_in_order(r.out, {"morvelant: disc region NTSC-U (serial SLUS-99999)\n", c.line, kExecuting, kCompleted});
}

const GuardCase kGuardCases[] = {
    {"the program named by game.toml on the disc", "SLUS_999.99", 0, guard_line("disc SLUS_999.99 payload +0x0")},
    {"a program missing here and on the disc leaves the boot program",
     "MAIN.EXE", 0, guard_line("disc SLUS_999.99 payload +0x0")},
    {"a text size past the program's text", "SLUS_999.99", 0x800, kGuardWarning},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextGuard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return case_name(info.param.name); });

// Without a game description there is nothing to guard.
TEST(TextGuard, NotArmedWithoutAGameDescription) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--disc", kDemoCue});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("text image guard"), std::string::npos) << r.out;
    expect_in_order(r.out, {"morvelant: disc region NTSC-U (serial SLUS-99999)\n", kCompleted});
}

struct RequiredCase {
    const char* name;
    std::string disc;        // "%DEMO": the demo disc; else a file of the sandbox
    std::string game_lines;  // "%SHA": the demo disc's SHA-256, "%TOC": its layout fingerprint
    int exit_code;
    std::string err_tail;    // after the opening lines
};

std::string fill(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

class RequiredDisc : public ::testing::TestWithParam<RequiredCase> {};

TEST_P(RequiredDisc, CheckedBeforeTheBiosIsLoaded) {
    const RequiredCase& c = GetParam();
    const std::map<std::string, std::string> values = {
        {"%SHA", sha256_hex(vt_test::read_file(guest_file("demo.bin")))},
        {"%TOC", inspect_disc_image(kDemoCue, "", nullptr).toc_fingerprint},
        {"%ZERO", std::string(64, '0')},
    };
    Sandbox box;
    const std::string disc = c.disc == "%DEMO" ? kDemoCue : box.write(c.disc, std::string(2352 * 40, '\0'));
    box.write("game.toml", demo_game("MAIN.EXE", demo_text_size(), fill(c.game_lines, values)));
    const ProgramResult r =
        box.run({"--headless", "--bios", boot_rom(), "--game", box.root() + "/game.toml", "--disc", disc});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(masked(r.err), opening_lines() + fill(c.err_tail, values));
    if (c.exit_code == 1) EXPECT_EQ(after_game_config_line(r.out), "");  // refused before the BIOS is loaded
    else expect_in_order(r.out, {"morvelant runtime: loading BIOS from ", kCompleted});
}

const RequiredCase kRequiredCases[] = {
    {"another disc image", "%DEMO", hash_list("required_disc_sha256", "%ZERO"), 1,
     "morvelant: Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: "
     "%SHA\n"},
    {"another track layout", "%DEMO", hash_list("required_disc_fps", "%ZERO"), 1,
     "morvelant: Unsupported disc layout. Use the original disc and track layout; apply changes through Mods.\n"},
    {"a layout that cannot be read", "blank.bin", hash_list("required_disc_fps", "%TOC"), 1,
     kNoVolumeWarning +
         "morvelant: Cannot verify the required original disc layout. Select the original supported disc image.\n"},
    {"the required disc image and layout", "%DEMO",
     "required_disc_sha256 = [\"%ZERO\", \"%SHA\"]\nrequired_disc_fps = [\"%ZERO\", \"%TOC\"]\n", 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, RequiredDisc, ::testing::ValuesIn(kRequiredCases),
                         [](const auto& info) { return case_name(info.param.name); });

struct DiscSpeedCase {
    const char* name;
    std::string runtime_lines;  // of [runtime]
    std::string route_line;     // empty: none armed
    std::string speed_line;     // empty: real speed, nothing said
};

class DiscSpeed : public ::testing::TestWithParam<DiscSpeedCase> {};

// The drive's speed and warm routes are handed over at start-up; the boot keeps real
// timing and the demo still runs to its end.
TEST_P(DiscSpeed, HandedToTheDriveAtStartUp) {
    const DiscSpeedCase& c = GetParam();
    Sandbox box;
    box.write("game.toml", demo_game("MAIN.EXE", demo_text_size(), "\n[runtime]\n" + c.runtime_lines));
    const ProgramResult r =
        box.run({"--headless", "--bios", boot_rom(), "--game", box.root() + "/game.toml", "--disc", kDemoCue});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines;
    if (!c.route_line.empty()) lines.push_back(c.route_line);
    lines.push_back("morvelant: disc region NTSC-U (serial SLUS-99999)\n");
    if (!c.speed_line.empty()) lines.push_back(c.speed_line);
    lines.insert(lines.end(), {kExecuting, kCompleted});
    expect_in_order(r.out, lines);
    if (c.speed_line.empty()) {
        EXPECT_EQ(r.out.find("disc speed"), std::string::npos) << r.out;
    }
    if (c.route_line.empty()) {
        EXPECT_EQ(r.out.find("warm CD route"), std::string::npos) << r.out;
    }
    EXPECT_EQ(demo_word(box, DEMO_DONE_OFF), 1u);
}

const DiscSpeedCase kDiscSpeedCases[] = {
    {"double speed", "disc_speed = \"2x\"\n", "",
     "morvelant: disc speed divisor=2 (applied post-BIOS, instant budget 32/frame)\n"},
    {"instant with its budget and a warm route",
     "disc_speed = \"instant\"\ninstant_max_per_frame = 64\n[[runtime.warm_cd_routes]]\narm_lba = 23\n"
     "lbas = [24, 25]\ninstant_max_per_frame = 16\n",
     "morvelant: warm CD route armed at LBA 23 (2 entries, 16 sectors/frame)\n",
     "morvelant: disc speed divisor=0 (applied post-BIOS, instant budget 64/frame)\n"},
    {"a speed word it does not know", "disc_speed = \"8x\"\ninstant_max_per_frame = 64\n", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, DiscSpeed, ::testing::ValuesIn(kDiscSpeedCases),
                         [](const auto& info) { return case_name(info.param.name); });

// A disc that boots the demo program under the name its SYSTEM.CNF gives.
std::string region_disc(const vt_test::TempDir& dir, const std::string& boot_name) {
    const std::string cnf = "BOOT = cdrom:\\" + boot_name + ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";
    const std::string iso = vt_test::make_iso(
        dir, {{"SYSTEM.CNF", cnf}, {boot_name, vt_test::read_file(guest_file("demo.exe"))}}, "VTREGION");
    return vt_test::write_cue_bin(dir, "region", vt_test::wrap_mode2_form1(iso));
}

TEST(DiscRegion, ChoosesTheVideoStandard) {
    struct RegionCase {
        const char* boot_name;
        std::string line;  // empty: the disc names no game ID
        bool pal;
    };
    const RegionCase cases[] = {
        {"SLES_999.99", "morvelant: disc region PAL (serial SLES-99999)\n", true},
        {"SLPS_999.99", "morvelant: disc region NTSC-J (serial SLPS-99999)\n", false},
        {"SCUS_999.99", "morvelant: disc region NTSC-U (serial SCUS-99999)\n", false},
        {"PSX.EXE", "", false},
    };
    for (const RegionCase& c : cases) {
        vt_test::TempDir discs;
        Sandbox box;
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--disc", region_disc(discs, c.boot_name)});
        EXPECT_EQ(r.exit_code, 0) << c.boot_name << "\n" << r.err;
        if (c.line.empty()) {
            EXPECT_EQ(r.out.find("morvelant: disc region"), std::string::npos) << r.out;
        }
        expect_in_order(r.out, {c.line, kExecuting, kCompleted});
        // The demo counts the scan lines of a frame with a root counter.
        EXPECT_NEAR(double(demo_word(box, DEMO_LINES_OFF)), c.pal ? 314.0 : 263.0, 1.0) << c.boot_name;
    }
}

}  // namespace
