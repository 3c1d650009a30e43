// The coverage dump tried as a user would: the real program headless on the display-list
// demo with PSX_COVERAGE_DUMP naming a folder writes one picture per drawn frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "program_run.h"

namespace startup_test {
namespace {

// Runs the real program on the same arguments in two separate sandboxes, first with
// PSX_COVERAGE_DUMP set and then without it, so the variable is the only difference between the
// runs. The first run's pictures are counted, then read back as raw bytes and compared pixel by
// pixel with a triangle worked out in the test. The second run must leave no such file anywhere in
// its sandbox.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> dl_demo_run() {
    const std::string guest = VT_GUEST_DIR;
    return {"--headless", "--bios", boot_rom(), "--game", guest + "/dl_demo.toml", "--disc", guest + "/dl_demo.cue"};
}

TEST(CoverageDumpRun, EachFrameOfTheDisplayListDemoBecomesAPicture) {
    Sandbox box;
    const std::string folder = box.root() + "/coverage";
    std::filesystem::create_directories(folder);
    box.env["PSX_COVERAGE_DUMP"] = folder;
    const ProgramResult r = box.run(dl_demo_run());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string header = "P5\n320 240\n255\n";
    int pictures = 0;
    // Counts unbroken numbers from 0 and stops at the first gap; picture 12 is looked up as "0000"
    // + "12".
    for (; std::filesystem::exists(folder + "/coverage_" + std::string(6 - std::to_string(pictures).size(), '0') +
                                   std::to_string(pictures) + ".pgm");
         ++pictures) {
    }
    ASSERT_GE(pictures, 4) << "one per offset change";
    for (int n = 0; n < pictures; ++n) {
        SCOPED_TRACE(n);
        char name[32];
        snprintf(name, sizeof name, "/coverage_%06d.pgm", n);
        const std::string pgm = slurp(folder + name);
        // One byte per pixel, 320 * 240 = 76800; a short file has to stop the test here, before
        // the indexing below.
        ASSERT_EQ(pgm.size(), header.size() + 76800);
        EXPECT_EQ(pgm.substr(0, header.size()), header);
        const std::string px = pgm.substr(header.size());
        // The triangle (80, 40), (240, 40), (80, 200): its pixels 2, all others 0.
        int triangle = 0, other = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t v = uint8_t(px[size_t(y) * 320 + size_t(x)]);
                const bool inside = x >= 80 && y >= 40 && (x - 80) + (y - 40) < 160;
                if (inside) triangle += v == 2;
                else other += v != 0;
            }
        // The inside test holds for 160 + 159 + ... + 1 = 12880 pixels, so a few hundred edge
        // pixels may differ.
        EXPECT_GT(triangle, 12000);
        EXPECT_EQ(other, 0);
    }
    // Pixel (230, 70) lies outside the triangle, since 150 + 30 = 180 is not below 160.
    EXPECT_EQ(uint8_t(slurp(folder + "/coverage_000000.pgm")[header.size() + 70 * 320 + 230]), 0)
        << "the semi-transparent quad leaves none";

    Sandbox plain;
    const ProgramResult p = plain.run(dl_demo_run());
    EXPECT_EQ(p.exit_code, 0) << p.err;
    for (const auto& e : std::filesystem::recursive_directory_iterator(plain.root()))
        EXPECT_EQ(e.path().filename().string().rfind("coverage_", 0), std::string::npos) << e.path();
}

}  // namespace
}  // namespace startup_test
