// A program from the disc that gives the GTE a command it does not have: the real
// program stops there through the fatal stop, with the reason on standard error, the
// crash text, the run report and exit code 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "files.h"
#include "iso_image.h"
#include "program_run.h"

using namespace startup_test;

namespace {

TEST(FatalStop, AnUnknownGteCommandFromTheDiscsProgram) {
    Sandbox box;
    const vt_test::TempDir dir;
    const std::string disc = box.write(
        "gte.iso", vt_test::make_iso(dir,
                                     {{"SYSTEM.CNF", "BOOT = cdrom:\\MAIN.EXE;1\n"},
                                      {"MAIN.EXE", vt_test::read_file(std::string(VT_GUEST_DIR) + "/gte_unknown.exe")}},
                                     "VTGTE"));
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--disc", disc});
    const std::string reason = "unknown GTE command 0x000001A (funct 0x1A)";
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("FATAL: " + reason), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("execution completed"), std::string::npos) << r.out;
    EXPECT_EQ(vt_test::read_file(box.user_dir() + "/psx_crash.txt").rfind(reason, 0), 0u);
    const nlohmann::json report =
        nlohmann::json::parse(vt_test::read_file(box.user_dir() + "/psx_last_run_report.json"));
    EXPECT_EQ(report.value("reason", "").rfind(reason, 0), 0u) << report.value("reason", "");
}

}  // namespace
