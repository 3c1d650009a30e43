// A package of regional programs: copies of the game program beside regional-launch.toml.
// The catalog's refusals, the probes, the start of another program with the disc and the
// selection record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "devices/boot/disc_fingerprint.h"
#include "files.h"
#include "program_run.h"

using namespace startup_test;
namespace fs = std::filesystem;

namespace {

// Runs a copy of the real program as a child process inside a throwaway sandbox and judges it from
// outside, by exit code, output streams and the files it leaves. A catalog beside or above the
// copy ties a disc's SHA-256 and size to the program that should play it. The refusal table feeds
// in bad catalogs. The later tests build a Package of two discs and two programs, then check which
// program a disc leads to, what arguments it receives and when the choice is recorded. A Package
// must be complete before its first run, since the child reads the catalog at start-up.
std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

std::string sha_of(const std::string& path) {
    uint8_t d[32];
    EXPECT_EQ(file_sha256(path, d), 0);
    return hex_digest(d);
}

std::string profile(const std::string& id, const std::string& sha, uint64_t size, const std::string& backend) {
    return "[[profile]]\nid = \"" + id + "\"\nsha256 = \"" + sha + "\"\nsize = " + std::to_string(size) +
           "\nbackend = \"" + backend + "\"\n";
}

// The program copied to <sandbox>/<where>/VantorqueNative.
std::string copy_program(const Sandbox& box, const std::string& where) {
    // The launcher looks for its catalog relative to the program, so each test needs a real copy
    // at a chosen depth; running the built program in place would search the build tree instead.
    const fs::path dir = fs::path(box.root()) / where;
    fs::create_directories(dir);
    const fs::path to = dir / "VantorqueNative";
    fs::copy_file(VT_NATIVE_PROGRAM, to);
    return to.string();
}

// A well-formed digest, 64 hex digits, for catalog entries that must pass the format check without
// a real disc behind them.
const std::string kSha = std::string(64, 'a');

struct RefusalCase {
    const char* name;
    const char* program_dir;  // where the copy goes; the catalog is at the sandbox root
    std::string catalog;
    std::string want;         // the error line, empty: no catalog found
};

TEST(RegionalCatalog, RefusalsEndTheRun) {
    // Order matters here: the two bad-backend entries also have an empty id, an empty digest and
    // size 0, yet the backend error is expected, so the path is judged before the identity. The
    // last case repeats one digest and size under two ids and is not called a duplicate; the
    // duplicate case differs in that both backends lead to the same file.
    const RefusalCase cases[] = {
        {"a catalog three levels up is found", "a/b/c", profile("X", kSha, 1, "other"),
         "regional launcher: Executable not declared in regional catalog\n"},
        {"a catalog four levels up is not", "a/b/c/d", profile("X", kSha, 1, "other"), ""},
        {"a backend leading out of the package", "p", profile("", "", 0, "../elsewhere"),
         "regional launcher: Profile backend escapes package\n"},
        {"an absolute backend", "p", profile("", "", 0, "/usr/bin/true"),
         "regional launcher: Profile backend must be relative\n"},
        {"a 63-character sha256", "p", profile("X", std::string(63, 'a'), 1, "p/VantorqueNative"),
         "regional launcher: Invalid regional identity\n"},
        {"a size of 0", "p", profile("X", kSha, 0, "p/VantorqueNative"), "regional launcher: Invalid regional identity\n"},
        {"one file named by two paths", "p",
         profile("X", kSha, 1, "p/VantorqueNative") + profile("Y", kSha, 1, "p/alias"),
         "regional launcher: Duplicate regional profile\n"},
        {"a catalog of other programs only", "p", profile("X", kSha, 1, "p/other") + profile("Y", kSha, 1, "q"),
         "regional launcher: Executable not declared in regional catalog\n"},
    };
    for (const RefusalCase& c : cases) {
        Sandbox box;
        box.program = copy_program(box, c.program_dir);
        // The link gives the program a second name for the same file, which the duplicate case
        // lists as p/alias. It is made in every case so that the table needs no special step, and
        // it must follow the copy it links to.
        fs::create_hard_link(box.program, fs::path(box.program).parent_path() / "alias");
        box.write("regional-launch.toml", c.catalog);
        const ProgramResult r = box.run({"--headless", "--regional-probe"});
        // With no catalog the launcher must stay silent and let the ordinary start go on, so both
        // are checked: no launcher line, and main() reached. The exit code is left open because
        // this run has no disc or game to finish with.
        if (c.want.empty()) {
            EXPECT_EQ(r.err.find("regional launcher"), std::string::npos) << c.name << r.err;
            EXPECT_NE(r.err.find("morvelant: main() entered\n"), std::string::npos) << c.name << r.err;
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << c.name;
        // Compared whole, not searched: a refusal prints this one line and stops, so a "main()
        // entered" line after it would fail the test.
        EXPECT_EQ(r.err, c.want) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// A package of this program (the demo disc) and a recording stand-in (a disc of another serial).
struct Package {
    Sandbox box;
    std::string other_disc;
    Package(bool upper_case = false) {
        box.program = copy_program(box, "pkg");
        std::string bin = vt_test::read_file(guest_file("demo.bin"));
        // Both names have four letters before the underscore, so the replacement keeps the image's
        // length and each later offset. The loop ends because a replaced name no longer matches
        // the search.
        for (size_t at; (at = bin.find("SLUS_999.99")) != std::string::npos;) bin.replace(at, 4, "SLES");
        box.write("discs/other.bin", bin);
        other_disc = box.write("discs/other.cue", "FILE \"other.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
        // The script prints each argument in brackets on its own line, so "a b" passed as one
        // argument shows as [a b] and not as two. It writes args.tmp and then renames it within
        // the same directory, so args.txt appears only when complete.
        const std::string stand_in = box.write(
            "pkg/standin", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\nmv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
        ::chmod(stand_in.c_str(), 0755);
        std::string demo_sha = sha_of(guest_file("demo.bin"));
        // Upper-case digits spell the same digest, but the catalog then matches no disc;
        // DiscsThatMatchNoProfile relies on this.
        if (upper_case)
            for (char& ch : demo_sha) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        // The backends are relative to the catalog's own directory, pkg. Both entries carry the
        // same size, as the second image is an equal-length edit of the first, so the digest alone
        // tells the two discs apart.
        box.write("pkg/regional-launch.toml",
                  profile("SLUS-99999", demo_sha, fs::file_size(guest_file("demo.bin")), "VantorqueNative") +
                      profile("SLES-99999", sha_of(box.root() + "/discs/other.bin"), bin.size(), "standin"));
    }
    std::string selection() const { return vt_test::read_file(box.root() + "/pkg/europe-selection.toml"); }
    // The arguments the stand-in was started with; it runs on after this program ended and
    // publishes its record whole.
    std::string standin_args() const {
        const std::string args_file = box.root() + "/pkg/args.txt";
        for (int i = 0; i < 1000 && !fs::exists(args_file); ++i) ::usleep(10000);
        return vt_test::read_file(args_file);
    }
};

TEST(RegionalPrescan, Probes) {
    Package p;
    // The plain probe only names the matching profile and its backend, then exits before main().
    const ProgramResult probe = p.box.run({"--regional-probe", "--disc", guest_file("demo.cue")});
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out, "regional profile=SLUS-99999 backend=VantorqueNative\n");
    EXPECT_EQ(probe.err, "");

    // Without a disc there is nothing to look up: the probe fails through its exit code alone and
    // prints nothing on either stream.
    const ProgramResult bare = p.box.run({"--regional-probe"});
    EXPECT_EQ(bare.exit_code, 1);
    EXPECT_EQ(bare.out + bare.err, "");

    // This probe reports that the matching program was entered. It must leave no selection behind,
    // or a probe would change which disc the next plain start uses.
    const ProgramResult entered = p.box.run({"--regional-exec-probe", "--disc", guest_file("demo.cue")});
    EXPECT_EQ(entered.exit_code, 0) << entered.err;
    EXPECT_EQ(entered.out, "regional entered=SLUS-99999\n");
    EXPECT_FALSE(fs::exists(p.box.root() + "/pkg/europe-selection.toml"));
}

TEST(RegionalPrescan, AnotherProgramsDiscStartsItWithTheForwardedArguments) {
    Package p;
    // Covers each kind of argument at once: an option to keep, a --game pair to drop, a space and
    // a quote that would break if passed through a shell, and a last --disc with no value.
    const ProgramResult r = p.box.run({"--headless", "--disc", p.other_disc, "--game", "g.toml", "a b", "q\"x", "--disc"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("main() entered"), std::string::npos) << r.err;
    // The disc pair is moved to the front, --game and g.toml are gone, and the rest keeps its
    // order. The dangling --disc is passed on as it stands.
    EXPECT_EQ(p.standin_args(), "[--disc]\n[" + p.other_disc + "]\n[--headless]\n[a b]\n[q\"x]\n[--disc]\n");
    EXPECT_NE(p.selection().find("SLES-99999"), std::string::npos) << p.selection();
    EXPECT_NE(p.selection().find(p.other_disc), std::string::npos);
}

// The player's route: the disc chosen for the other program, which is handed the disc
// and the arguments (its entry probe among them); the choice is saved once it started.
TEST(RegionalPrescan, ThePlayersRouteHandsTheDiscToTheOtherProgram) {
    Package p;
    const ProgramResult r = p.box.run({"--headless", "--regional-ui-route-probe", "--disc", p.other_disc});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("main() entered"), std::string::npos) << r.err;
    // The route probe's own flag is not forwarded; the other program gets --regional-exec-probe as
    // its last argument instead.
    EXPECT_EQ(p.standin_args(), "[--disc]\n[" + p.other_disc + "]\n[--headless]\n[--regional-exec-probe]\n");
    EXPECT_NE(p.selection().find("SLES-99999"), std::string::npos) << p.selection();
}

// A back end that cannot be started keeps the last choice: no selection is saved.
TEST(RegionalPrescan, ABackEndThatCannotStartSavesNoSelection) {
    Package p;
    ::chmod((p.box.root() + "/pkg/standin").c_str(), 0644);
    const ProgramResult r = p.box.run({"--headless", "--disc", p.other_disc});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("cannot start"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.box.root() + "/pkg/europe-selection.toml"));
}

TEST(RegionalPrescan, DiscsThatMatchNoProfile) {
    {
        Package upper(true);
        const ProgramResult r = upper.box.run({"--regional-probe", "--disc", guest_file("demo.cue")});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "Unsupported European disc or missing backend\n");
    }
    {
        Package p;
        // A cue naming a missing file falls back to the BIN beside it, which is no verified dump.
        p.box.write("discs/demo.bin", vt_test::read_file(guest_file("demo.bin")));
        // The BIN beside this cue is a byte-for-byte copy of the catalogued disc, so its digest
        // would match. The refusal therefore comes from how the image was reached, through a cue
        // that names another file.
        const std::string cue = p.box.write("discs/demo.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
        const ProgramResult r = p.box.run({"--regional-probe", "--disc", cue});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "Unsupported European disc or missing backend\n");
    }
    {
        Package p;
        // A remembered disc that has since vanished. Unlike a disc named on the command line, it
        // must not end the run: the message comes first on stderr and the start still reaches
        // main().
        p.box.write("pkg/europe-selection.toml", "profile = \"SLUS-99999\"\ndisc = \"" + p.box.root() + "/nothing.cue\"\n");
        const ProgramResult r = p.box.run({"--headless"});
        EXPECT_EQ(r.err.rfind("Unsupported European disc or missing backend\n", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("morvelant: main() entered\n"), std::string::npos) << r.err;
    }
}

TEST(RegionalPrescan, ThisProgramsDiscIsSavedAndTheStartGoesOn) {
    Package p;
    const ProgramResult r = p.box.run({"--headless", "--disc", guest_file("demo.cue")});
    EXPECT_NE(r.err.find("morvelant: main() entered\n"), std::string::npos) << r.err;
    EXPECT_NE(p.selection().find("SLUS-99999"), std::string::npos);
    // The record must be left under its final name only, with no temporary file beside it.
    for (const auto& e : fs::directory_iterator(p.box.root() + "/pkg")) EXPECT_NE(e.path().extension(), ".tmp");
}

// With a catalog the program's own game description beside it is the one; without it
// the start ends.
TEST(RegionalPrescan, ThisProgramsDiscNeedsTheGameDescriptionBesideIt) {
    Package p;
    // The disc matches this program, so the launcher lets it through; the start then fails because
    // pkg holds no game.toml yet. The same package is run again below with only that file and a
    // boot ROM added.
    const ProgramResult missing = p.box.run({"--headless", "--disc", guest_file("demo.cue")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("\nMissing regional backend game.toml\n"), std::string::npos) << missing.err;
    p.box.write("pkg/game.toml", vt_test::read_file(guest_file("demo.toml")));
    const ProgramResult found = p.box.run({"--headless", "--bios", boot_rom(), "--disc", guest_file("demo.cue")});
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_EQ(found.err.find("Missing regional backend"), std::string::npos) << found.err;
    // No --game was passed, so this path shows the description was found beside the program.
    EXPECT_NE(found.out.find("/pkg/game.toml (Vantorque Demo, SLUS-99999)\n"), std::string::npos) << found.out;
}

}  // namespace
