// Dynamic resolution asked for on the headless demo, which has no live internal scale:
// start-up says once that it is off, and nothing is forced.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"

namespace startup_test {
namespace {

TEST(DynresRun, HeadlessRunSaysOffOnce) {
    const std::string off =
        "morvelant: dynamic resolution off: the internal scale is fixed here (1x, the high-resolution window, or "
        "dual raster)\n";
    Sandbox box;
    box.env["PSX_DYNRES_FORCE"] = "3";
    const ProgramResult r = box.run({"--headless", "--bios", boot_rom(), "--game",
                                     std::string(VT_GUEST_DIR) + "/demo.toml", "--disc",
                                     std::string(VT_GUEST_DIR) + "/demo.cue"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const size_t first = r.out.find(off);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(off, first + 1), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("dynamic resolution on"), std::string::npos);
}

}  // namespace
}  // namespace startup_test
