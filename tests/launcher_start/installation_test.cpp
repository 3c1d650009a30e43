// The installation check over program folders laid out whole and with one piece wrong,
// and where discs may lie in a plain and in an installed program folder.
#include <gtest/gtest.h>

#include <stdexcept>

#include "launcher/shared/data_folder.h"
#include "launcher/start/installation.h"
#include "start_fixture.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

// Spoils one piece at a time in an otherwise whole program folder and compares the full text of
// the error that check_installation throws. The remaining tests cover the paths derived from the
// launcher's own place, the rule on discs inside the program folder, and the search for the
// installed disc. They work on real files in temporary folders, because the checks depend on file
// type, size and neighbouring files.
const SupportedDisc kDisc{"SLUS-09921", "Vantorque", 0, "", "game.toml"};

const std::string kPackageMissing =
    "The game's own package is missing or turned off.\nIt belongs in mods/bundled/vantorque.game beside the "
    "program.\nReinstall the game or update it from the launcher.";
const std::string kIncomplete =
    "The game is incomplete\nInstall it again: the launcher, the game, game.toml and the bios folder belong together";
const std::string kBiosIncomplete = "The bundled OpenBIOS is incomplete\nInstall the game again";

// Turns the exception into a string so that the table can hold "" for a whole installation. Only
// std::runtime_error is caught; another exception type would escape and fail the test.
std::string check_message(const fs::path& program_folder) {
    try {
        check_installation(program_folder, kDisc);
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(Installation, EachMissingOrWrongPieceHasItsMessageAndThePackageComesFirst) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas in the table captures
        // anything.
        void (*spoil)(const fs::path& program);
        std::string message;
    };
    // The BIOS must have exactly 524288 bytes: 524287 and 524289 are both refused, with a message
    // of their own that differs from the one for a missing BIOS.
    const Case cases[] = {
        {"whole", [](const fs::path&) {}, ""},
        {"BIOS one byte short",
         [](const fs::path& p) { fs::resize_file(p / "bios/openbios.bin", 524287); }, kBiosIncomplete},
        {"BIOS one byte long",
         [](const fs::path& p) { fs::resize_file(p / "bios/openbios.bin", 524289); }, kBiosIncomplete},
        {"a folder named manifest.toml",
         [](const fs::path& p) {
             // The path still exists after this, but as a folder, so a check for mere existence
             // would let it pass.
             const fs::path manifest = p / "mods/bundled/vantorque.game/1.0.0/manifest.toml";
             fs::remove(manifest);
             fs::create_directory(manifest);
         },
         kPackageMissing},
        {"no package folder", [](const fs::path& p) { fs::remove_all(p / "mods"); }, kPackageMissing},
        {"no package, no program either",
         [](const fs::path& p) {
             // With two pieces gone the package's message is the one expected, which fixes the
             // order of the checks.
             fs::remove_all(p / "mods");
             fs::remove(p / "VantorqueNative");
         },
         kPackageMissing},
        {"no game program", [](const fs::path& p) { fs::remove(p / "VantorqueNative"); }, kIncomplete},
        {"no game.toml", [](const fs::path& p) { fs::remove(p / "game.toml"); }, kIncomplete},
        {"no BIOS", [](const fs::path& p) { fs::remove(p / "bios/openbios.bin"); }, kIncomplete},
        {"the BIOS a folder",
         [](const fs::path& p) {
             // A folder in the BIOS's place counts as a missing piece, not as a BIOS of the wrong
             // size.
             fs::remove(p / "bios/openbios.bin");
             fs::create_directory(p / "bios/openbios.bin");
         },
         kIncomplete},
    };
    for (const Case& c : cases) {
        // Each case gets a new layout, so damage done by one does not reach the next.
        start_test::Layout layout;
        c.spoil(layout.program());
        EXPECT_EQ(check_message(layout.program()), c.message) << c.what;
    }
}

TEST(Installation, TheGameProgramLiesBesideTheLauncher) {
    EXPECT_EQ(game_program_path("/opt/vt"), fs::path("/opt/vt/VantorqueNative"));
    // This test program stands in for the launcher.
    EXPECT_EQ(launcher_program_path().filename(), "test_launcher_start");
    EXPECT_EQ(launcher_folder(), launcher_program_path().parent_path());
    // One true flag of the two is enough for there to be no message; the text comes back only when
    // both are false.
    EXPECT_FALSE(package_missing_text(true, false));
    EXPECT_FALSE(package_missing_text(false, true));
    EXPECT_EQ(package_missing_text(false, false), kPackageMissing);
}

TEST(Installation, OnlyAPlainProgramFolderMayHoldItsOwnDisc) {
    vt_test::TempDir dir;
    const fs::path plain = fs::path(dir.path()) / "plain";
    const fs::path installed = fs::path(dir.path()) / "inst/usr/bin";
    for (const fs::path& folder : {plain, installed}) {
        // 2352 zero bytes are one raw sector, matching the MODE2/2352 track that the sheet
        // declares.
        start_test::write_file(folder / "discs/disc.bin", std::string(2352, '\0'));
        start_test::write_file(folder / "discs/disc.cue",
                               "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    }
    start_test::write_file(installed / "release-manifest.xml", "<release/>");
    start_test::write_file(installed / "vt-update", "");
    // The two files just written are what makes this folder count as installed. Were it taken for
    // a plain one, the refusal expected below would have no ground, so the test stops here.
    ASSERT_EQ(vantorque::install_layout(installed), vantorque::InstallLayout::installed);

    EXPECT_NO_THROW(require_disc_outside_program_folder(plain, plain / "discs/disc.cue"));
    EXPECT_THROW(require_disc_outside_program_folder(installed, installed / "discs/disc.cue"), std::runtime_error);
    // A disc of the data folder outside it passes in both.
    const fs::path outside = fs::path(dir.path()) / "data/disc.cue";
    // The sheet names disc.bin without a folder, so the copied sheet gets an image beside it as
    // well.
    start_test::write_file(fs::path(dir.path()) / "data/disc.bin", std::string(2352, '\0'));
    start_test::write_file(outside, start_test::read_file(plain / "discs/disc.cue"));
    EXPECT_NO_THROW(require_disc_outside_program_folder(installed, outside));
}

TEST(Installation, TheInstalledDiscIsFoundInTheDataFolder) {
    start_test::Layout layout;
    // Nothing found is an empty path, not an exception.
    EXPECT_EQ(find_installed_disc(layout.program(), layout.data()), fs::path());
    const fs::path cue = layout.data() / "input/discs/SLUS-09921/disc.cue";
    // The sheet alone is enough for the search: no disc.bin is written beside it.
    start_test::write_file(cue, "FILE \"disc.bin\" BINARY\r\n");
    EXPECT_EQ(find_installed_disc(layout.program(), layout.data()), cue);
}

}  // namespace
