// Discs the boot ROM cannot boot: the real program says the boot failed, with the ROM's
// result code and its meaning, leaves the crash text and the run report with that reason, and exits 1
// instead of reporting a completed run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>

#include "../guest/bootrom/bootrom.h"
#include "files.h"
#include "iso_image.h"
#include "program_run.h"

using namespace startup_test;

namespace {

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

std::string random_bytes(size_t size) {
    std::mt19937 rng(27);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = char(rng());
    return bytes;
}

struct FailedBootCase {
    const char* name;
    std::string (*disc)(const Sandbox& box);  // the disc image's path
    uint32_t result;                           // the ROM's BOOT_FAIL_* code
    const char* meaning;                       // what the program says it means
};

const FailedBootCase kCases[] = {
    // The demo's track cut after its volume descriptor: its root directory is gone, and
    // with it SYSTEM.CNF.
    {"a truncated track",
     [](const Sandbox& box) {
         return box.write("cut.bin", vt_test::read_file(guest_file("demo.bin")).substr(0, 2352 * 17));
     },
     BOOT_FAIL_NO_CONFIG, "no SYSTEM.CNF in the disc's root folder"},
    {"a random track", [](const Sandbox& box) { return box.write("random.bin", random_bytes(2352 * 64)); },
     BOOT_FAIL_NO_VOLUME, "no ISO 9660 volume at sector 16 of the disc"},
    {"a volume without SYSTEM.CNF",
     [](const Sandbox& box) {
         const vt_test::TempDir dir;
         return box.write("plain.iso", vt_test::make_iso(dir, {{"README.TXT", "hello\n"}}, "VTBOOT"));
     },
     BOOT_FAIL_NO_CONFIG, "no SYSTEM.CNF in the disc's root folder"},
    {"a boot file that is no program",
     [](const Sandbox& box) {
         const vt_test::TempDir dir;
         return box.write("text.iso", vt_test::make_iso(dir,
                                                        {{"SYSTEM.CNF", "BOOT = cdrom:\\MAIN.EXE;1\n"},
                                                         {"MAIN.EXE", std::string(4096, 'x')}},
                                                        "VTBOOT"));
     },
     BOOT_FAIL_NOT_EXE, "no PS-X EXE named by SYSTEM.CNF: the boot file does not begin with \"PS-X EXE\""},
};

class FailedBoot : public ::testing::TestWithParam<FailedBootCase> {};

TEST_P(FailedBoot, SaysSoAndExitsWithOne) {
    const FailedBootCase& c = GetParam();
    Sandbox box;
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--disc", c.disc(box)});
    const std::string text = "boot failed: the boot ROM could not start a program from the disc: " +
                             std::string(c.meaning) + " (result code " + std::to_string(c.result) + ")";
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("\nFATAL: " + text + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("execution completed"), std::string::npos) << r.out;
    EXPECT_EQ(vt_test::read_file(box.user_dir() + "/psx_crash.txt"), text + "\n");
    const nlohmann::json report =
        nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"));
    EXPECT_EQ(report.value("reason", ""), text);
}

INSTANTIATE_TEST_SUITE_P(Discs, FailedBoot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return case_name(info.param.name); });

}  // namespace
