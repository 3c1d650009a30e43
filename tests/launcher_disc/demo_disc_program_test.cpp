// The padded demo disc, whose digest this build takes as the supported one, imported into
// a new data folder with the real table, checked as the launcher checks the installed
// disc, and booted from its installed sheet by the real game program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "disc_fixture.h"
#include "launcher/disc/disc_import.h"
#include "program_run.h"

namespace fs = std::filesystem;
using namespace vantorque::launcher;

namespace {

const fs::path kGuest = VT_GUEST_DIR;

TEST(DemoFullDisc, ImportedCheckedAndBootedByTheGameProgram) {
    const fs::path demo = kGuest / "demo-full.bin";
    ASSERT_EQ(fs::file_size(demo), 636350064u);
    vt_test::TempDir dir;
    const fs::path data = fs::path(dir.path()) / "data";
    const fs::path library = data / "input" / "discs";
    CancelFlag cancel{false};
    std::vector<unsigned> copying;
    const VerifiedDisc imported = import_disc_image(kGuest / "demo-full.cue", library, cancel,
        [&](const std::string& text, unsigned percent) {
            if (text == "Copying and verifying your disc image...") copying.push_back(percent);
        }, supported_discs());
    // One report per 1 MiB block, the last one at 100.
    EXPECT_EQ(copying.size(), (636350064u + (1u << 20) - 1) >> 20);
    EXPECT_EQ(copying.back(), 100u);

    const fs::path installed = library / "SLUS-09921";
    EXPECT_EQ(imported.disc, &supported_discs()[0]);
    EXPECT_EQ(imported.image, installed / "disc.bin");
    EXPECT_EQ(disc_test::read_file(installed / "disc.cue"),
              "FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    EXPECT_EQ(search_installed_disc(data, supported_discs()), installed_cue_path(data, supported_discs()[0]));
    // The same bytes: the head that holds the volume, and the padding by the digest.
    EXPECT_EQ(fs::file_size(installed / "disc.bin"), 636350064u);
    const std::string head = disc_test::read_file(kGuest / "demo.bin");
    std::ifstream copy(installed / "disc.bin", std::ios::binary);
    std::string copied(head.size(), '\0');
    copy.read(copied.data(), static_cast<std::streamsize>(copied.size()));
    EXPECT_EQ(copied, head);

    const uint64_t before = hash_counters().bytes_hashed.load();
    check_disc_image(installed / "disc.cue", cancel, {}, supported_discs());
    EXPECT_EQ(hash_counters().bytes_hashed.load() - before, 636350064u);
    struct stat st {};
    ASSERT_EQ(::stat((installed / "disc.bin").c_str(), &st), 0);
    const int64_t ticks = int64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100 + 116444736000000000;
    EXPECT_EQ(disc_test::read_file(installed / "disc.bin.known"),
              "636350064 " + std::to_string(ticks) + " SLUS-09921 " + supported_discs()[0].sha256 + "\n");

    startup_test::Sandbox box;
    const startup_test::ProgramResult run =
        box.run({"--headless", "--bios", startup_test::boot_rom(), "--game", (kGuest / "demo.toml").string(), "--disc",
                 (installed / "disc.cue").string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("morvelant runtime: execution completed, PC=0x00000000\n"), std::string::npos) << run.out;
}

}  // namespace
