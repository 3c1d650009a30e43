// The real program running our boot ROM headless to its end, with the options, switches
// and settings that shape the run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// The standard output of a headless run of the boot ROM up to the hand-over, then the
// end of the run (its counters vary with the guest and are checked apart).
std::string run_lines(const std::string& bios, const std::string& before_executing = "") {
    return "morvelant runtime: loading BIOS from " + bios +
           "\nmorvelant: renderer backend requested: software (headless)\n"
           "morvelant: headless frontend enabled\n"
           "vantorque: settings at start: #\n"
           "morvelant: bios_backend=LLE (interpreted BIOS)  bios_boot=LLE (real intro)  image=interpreted\n"
           "morvelant: no native code for this image in this build; it runs in the interpreter\n" +
           before_executing +
           "morvelant runtime: executing from PC=0xBFC00000\n"
           "morvelant: thread scheduler = HLE (deterministic TCB) (PSX_HLE_SCHEDULER)\n"
           "vantorque: first frame # s after the start\n"
           "morvelant runtime: execution completed, PC=0x00000000\n";
}

// Everything before the slice counters line, which closes a completed run.
std::string without_slice_line(const std::string& out) {
    const size_t at = out.find("morvelant runtime: [slice diag] ");
    if (at == std::string::npos) return out + "<no slice line>";
    EXPECT_EQ(out.find('\n', at), out.size() - 1) << "the slice line is the last line";
    return masked_first_frame(out.substr(0, at));
}

TEST(HeadlessRun, BootRomRunsToItsEndAndLeavesTheExitTrace) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(masked(r.err), opening_lines());
    EXPECT_EQ(without_slice_line(r.out), run_lines(boot_rom()));
    const std::string trace = vt_test::read_file(box.user_dir() + "/psx_cps_exit_trace.json");
    EXPECT_EQ(trace.rfind("{\n  \"final_pc\": \"0x00000000\",\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("\"stack\": [\n    {\"addr\":\"0x"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(box.user_dir() + "/psx_last_run_report.json"));
    // A BIOS named on the command line is not remembered.
    EXPECT_FALSE(std::filesystem::exists(box.user_dir() + "/bios.cfg"));
}

struct OptionCase {
    const char* name;
    std::vector<std::string> args;            // "%ROM": the boot ROM
    std::map<std::string, std::string> env;
    std::string err_extra;                    // after the opening lines
    std::string stdout_before_executing;
};

const OptionCase kOptionCases[] = {
    {"unknown options are ignored, each named",
     {"--frobnicate", "-x", "--headless", "--bios", "%ROM", "--no-launcher", "--regional-probe"}, {},
     "morvelant: ignoring unknown option --frobnicate\nmorvelant: ignoring unknown option -x\n", ""},
    {"an unknown renderer word is consumed",
     {"--renderer", "metal", "--headless", "--bios", "%ROM"}, {}, "", ""},
    {"a positional BIOS and a later positional argument",
     {"--headless", "%ROM", "stray"}, {},
     "morvelant: ignoring unexpected positional argument after BIOS selection: stray\n", ""},
    {"a value option as the last argument is ignored and named", {"--headless", "--bios", "%ROM", "--game"}, {},
     "morvelant: ignoring option --game: it needs a value and is the last argument\n", ""},
    {"a disc option without its value is ignored and named", {"--headless", "--bios", "%ROM", "--disc"}, {},
     "morvelant: ignoring option --disc: it needs a value and is the last argument\n", ""},
    {"the headless switch", {"--bios", "%ROM"}, {{"PSX_HEADLESS", "1"}}, "", ""},
};

class OptionRun : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionRun, RunsTheBootRom) {
    const OptionCase& c = GetParam();
    Sandbox box;
    for (const auto& [k, v] : c.env) box.env[k] = v;
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        if (a == "%ROM") a = boot_rom();
    const ProgramResult r = box.run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(masked(r.err), opening_lines() + c.err_extra);
    EXPECT_EQ(without_slice_line(r.out), run_lines(boot_rom(), c.stdout_before_executing));
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionRun, ::testing::ValuesIn(kOptionCases), [](const auto& info) { return case_name(info.param.name); });

// The window front end opens (on SDL's offscreen driver), so the run paces and presents.
TEST(HeadlessRun, SwitchValuesThatLeaveTheWindowModeOn) {
    for (const char* value : {"0", "", "00"}) {
        Sandbox box;
        box.env["PSX_HEADLESS"] = value;
        box.env["SDL_VIDEODRIVER"] = "offscreen";
        const ProgramResult r = box.run({"--bios", boot_rom()});
        EXPECT_EQ(r.exit_code, 0) << value << r.err;
        EXPECT_EQ(r.out.find("morvelant: headless frontend enabled\n"), std::string::npos) << value;
        EXPECT_NE(r.out.find("morvelant: present cadence: "), std::string::npos) << "PSX_HEADLESS='" << value << "'";
    }
}

// A game with a disc: the load slot switch is read once the entry PC is known.
TEST(HeadlessRun, LoadSlotSwitch) {
    struct SlotCase {
        const char* value;
        std::string err_line;
        std::string out_line;
    };
    Sandbox box3;
    // A valid slot is staged; its file is missing, so the service's load fails.
    const std::string slot3 = box3.user_dir() + "/scph1001/state_80010100_slot03.pst";
    const SlotCase cases[] = {
        {"12", "morvelant: PSX_LOAD_SLOT=12 ignored (expected 0..11)\n", ""},
        {"3x", "morvelant: PSX_LOAD_SLOT=3x ignored (expected 0..11)\n", ""},
        {"-1", "morvelant: PSX_LOAD_SLOT=-1 ignored (expected 0..11)\n", ""},
        {"3",
         "boot_state: reject: missing, unreadable or too big " + slot3 + "\nsavestate: LOAD FAILED slot 3 " + slot3 + "\n",
         "morvelant: PSX_LOAD_SLOT=3 staged\n"},
        {"", "", ""},
    };
    for (const SlotCase& c : cases) {
        Sandbox fresh;
        Sandbox& box = c.out_line.empty() ? fresh : box3;
        box.write("disc.bin", std::string(2352 * 4, '\0'));
        box.write("game.toml", game_toml());
        box.env["PSX_LOAD_SLOT"] = c.value;
        const ProgramResult r =
            box.run({"--headless", "--game", box.root() + "/game.toml", "--disc", box.root() + "/disc.bin",
                     "--bios", boot_rom()});
        // The blank disc holds no volume: the boot ROM's failed boot ends every run.
        EXPECT_EQ(r.exit_code, 1) << c.value << "\n" << r.err;
        EXPECT_EQ(masked(r.err), opening_lines() + kNoVolumeWarning + c.err_line +
                                     "FATAL: boot failed: the boot ROM could not start a program from the disc: "
                                     "no ISO 9660 volume at sector 16 of the disc (result code 4)\n")
            << c.value;
        EXPECT_NE(r.out.find("morvelant runtime: executing from PC=0xBFC00000\n"), std::string::npos);
        if (!c.out_line.empty()) {
            EXPECT_NE(r.out.find(c.out_line), std::string::npos) << r.out;
        }
    }
}

TEST(HeadlessRun, MemoryCardFolderFromTheCommandLine) {
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--memcard-dir", "cards/../cards2", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("morvelant: CLI writable-state directory = " + box.user_dir() + "/cards2\n", 0), 0u) << r.out;
    EXPECT_TRUE(std::filesystem::is_directory(box.user_dir() + "/cards2"));
}

TEST(HeadlessRun, BiosFromTheSettingsFile) {
    Sandbox box;
    std::filesystem::create_directories(box.user_dir());
    box.write("user/settings.toml", "[bios]\npath = \"" + boot_rom() + "\"\n");
    const ProgramResult r = box.run({"--headless"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(without_slice_line(r.out), run_lines(boot_rom()));
}

// The hook groups the game's own package declares, in name order.
std::vector<std::string> game_layer_groups() {
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/game/package/manifest.toml");
    std::vector<std::string> groups;
    bool in_plugin = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[[", 0) == 0) in_plugin = line == "[[plugin]]";
        const std::string key = "id = \"";
        if (in_plugin && line.rfind(key, 0) == 0) groups.push_back(line.substr(key.size(), line.size() - key.size() - 1));
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

TEST(ModPluginAudit, RunsInsteadOfTheGame) {
    struct AuditCase {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
    };
    Sandbox box;
    const std::string manifest = "format_version = 1\nid = \"a\"\nversion = \"1.0.0\"\nname = \"A\"\n"
                                 "[[target]]\ngame_id = \"SLUS-00001\"\n";
    std::filesystem::create_directories(box.root() + "/modA");
    box.write("modA/manifest.toml", manifest);
    std::filesystem::create_directories(box.root() + "/modB");
    const std::string broken = box.root() + "/modB/manifest.toml";
    box.write("modB/manifest.toml", "format_version = 12" + manifest.substr(manifest.find('\n')));
    box.write("plain.txt", "");
    // A feature package whose overlay payload is not the one its hash names.
    std::filesystem::create_directories(box.root() + "/modC");
    box.write("modC/payload.bin", "changed");
    const std::string overlaid = box.root() + "/modC/manifest.toml";
    box.write("modC/manifest.toml", "format_version = 5\nid = \"c\"\nversion = \"1.0.0\"\nname = \"C\"\n[[target]]\n"
                                    "game_id = \"SLUS-00001\"\ndisc_sha256 = \"" + std::string(64, 'a') + "\"\n"
                                    "[[feature]]\nid = \"f\"\nname = \"F\"\n[[overlay]]\nfeature = \"f\"\n"
                                    "target = \"disc_raw\"\noffset = 0\nfile = \"payload.bin\"\nsha256 = \"" +
                                        std::string(64, 'b') + "\"\n");
    // The program's eleven built-in plugins and the game layer's groups are registered before
    // main; a package declaring the built-ins beside the game's own package passes.
    const char* const builtins[] = {"psx.8mb-ram",     "psx.bezel",         "psx.cd-speed",
                                    "psx.crt-filter",  "psx.enhanced-audio", "psx.fast-loading",
                                    "psx.hd-textures", "psx.image-filtering", "psx.internal-resolution",
                                    "psx.pgxp",        "psx.rewind"};
    std::vector<std::string> registered_ids(std::begin(builtins), std::end(builtins));
    for (const std::string& g : game_layer_groups()) registered_ids.push_back(g);
    std::sort(registered_ids.begin(), registered_ids.end());
    std::string undeclared, declaring = "format_version = 5\nid = \"d\"\nversion = \"1.0.0\"\nname = \"D\"\n"
                                        "[[target]]\ngame_id = \"SLUS-00001\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n";
    for (const std::string& id : registered_ids) undeclared += "  UNDECLARED (can never run): " + id + "\n";
    for (const char* id : builtins) declaring += std::string("[[plugin]]\nfeature = \"f\"\nid = \"") + id + "\"\n";
    std::filesystem::create_directories(box.root() + "/modD");
    box.write("modD/manifest.toml", declaring);
    const std::string count = std::to_string(registered_ids.size());
    const std::string registered = " " + count + " registered id(s)\n";
    const std::string own = std::filesystem::path(VT_NATIVE_PROGRAM).parent_path() / "mods/bundled/vantorque.game/1.0.0";
    const AuditCase cases[] = {
        {{"--bios", boot_rom(), "--audit-mod-plugins"}, 1,
         "mod plugin audit: 0 manifest(s), 0 declared id(s)," + registered + undeclared + "mod plugin audit: FAIL\n"},
        {{"--audit-mod-plugins", box.root() + "/modA", "--headless"}, 1,
         "mod plugin audit: 1 manifest(s), 0 declared id(s)," + registered + undeclared + "mod plugin audit: FAIL\n"},
        {{"--audit-mod-plugins", box.root() + "/modD", box.root() + "/modA", own, "--headless"}, 0,
         "mod plugin audit: 3 manifest(s), " + count + " declared id(s)," + registered + "mod plugin audit: PASS\n"},
        {{"--audit-mod-plugins", box.root() + "/modB"}, 1,
         "mod plugin audit: 0 manifest(s), 0 declared id(s)," + registered + "  manifest error: " + broken + ": " +
             broken + ": unsupported format_version\n" + undeclared + "mod plugin audit: FAIL\n"},
        {{"--audit-mod-plugins", box.root() + "/plain.txt"}, 1,
         "mod plugin audit: 0 manifest(s), 0 declared id(s)," + registered + "  manifest error: " + box.root() +
             "/plain.txt: not a directory\n" + undeclared + "mod plugin audit: FAIL\n"},
        {{"--audit-mod-plugins", box.root() + "/modC"}, 1,
         "mod plugin audit: 0 manifest(s), 0 declared id(s)," + registered + "  manifest error: " + overlaid + ": " +
             overlaid + ": overlay payload checksum failed\n" + undeclared + "mod plugin audit: FAIL\n"},
    };
    for (const AuditCase& c : cases) {
        const ProgramResult r = box.run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(masked(r.err), opening_lines());
    }
}

// Starts a program that waits inside its start-up (its settings file is a pipe nobody
// has written yet) while holding its data folder. *writer is the pipe's writing end:
// opening it waits until the program opened the pipe, which it does after taking the
// folder; closing it lets the program go on.
int start_held(Sandbox& box, int* writer) {
    std::filesystem::create_directories(box.user_dir());
    const std::string fifo = box.user_dir() + "/settings.toml";
    if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
    const int pid = box.start({"--headless", "--bios", boot_rom()}, "first");
    *writer = open(fifo.c_str(), O_WRONLY);
    return pid;
}

// While a first program holds the data folder, a second one on the same folder cannot start.
TEST(SingleInstance, SecondProgramOnOneDataFolderCannotStart) {
    Sandbox box;
    int writer = -1;
    const int first = start_held(box, &writer);
    ASSERT_GE(writer, 0);

    const ProgramResult second = box.wait(box.start({"--headless", "--bios", boot_rom()}, "second"), "second");
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(second.err,
              "morvelant: main() entered\nCannot start: Vantorque is already running with this folder for your "
              "saves and settings: " +
                  box.user_dir() + "\n");
    EXPECT_EQ(second.out, "");

    close(writer);  // an empty settings file: the first program goes on and ends normally
    const ProgramResult r = box.wait(first, "first");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("morvelant runtime: execution completed, PC=0x00000000\n"), std::string::npos);

    // With the first program gone the folder is free again.
    std::filesystem::remove(box.user_dir() + "/settings.toml");
    EXPECT_EQ(box.run({"--headless", "--bios", boot_rom()}).exit_code, 0);
}

TEST(SingleInstance, OtherDataFoldersRunSideBySide) {
    Sandbox box;
    int writer = -1;
    const int first = start_held(box, &writer);
    ASSERT_GE(writer, 0);

    Sandbox other;  // its own data folder, the same folder of locks
    other.env["XDG_RUNTIME_DIR"] = box.root() + "/run";
    const ProgramResult r = other.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    close(writer);
    EXPECT_EQ(box.wait(first, "first").exit_code, 0);
}

// The report folder takes data folder paths of up to 3,967 bytes.
TEST(DataFolder, PathLengthLimit) {
    for (const size_t length : {size_t(3967), size_t(3968)}) {
        Sandbox box;
        std::string folder = box.root() + "/d";
        while (folder.size() + 201 < length) folder += "/" + std::string(200, 'a');
        folder += "/" + std::string(length - folder.size() - 1, 'b');
        ASSERT_EQ(folder.size(), length);
        box.env["PSX_USER_DIR"] = folder;
        const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
        if (length == 3967) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, "morvelant: main() entered\nCannot start: The path of the folder for your saves and "
                             "settings is too long: " + folder + "\n");
        }
    }
}

// A data folder that takes no files (procfs: even root cannot create one there) is named in
// one warning line, and the run still goes on.
TEST(DataFolder, AFolderThatTakesNoFilesIsNamedOnce) {
    Sandbox box;
    box.env["PSX_USER_DIR"] = "/proc";
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string line = "morvelant: WARNING: cannot write to the data folder /proc; run reports and saves will "
                             "not be kept\n";
    const size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos);
    EXPECT_EQ(r.err.rfind("morvelant: main() entered\n", 0), 0u);
}

}  // namespace
