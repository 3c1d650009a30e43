// Mouse aim in the real program, as a new user would try it: the layout in a hidden window
// under an X server of the test's own, with the environment's switch on, leaves the
// controls' events log in the data folder.
#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "program_run.h"
#include "xvfb.h"

namespace {

using namespace startup_test;

std::string guest_file(const char* name) { return std::string(VT_GUEST_DIR) + "/" + name; }

TEST(ControlsProgram, MouseAimWritesItsEventsLogInTheDataFolder) {
    Sandbox box;
    vt_test::Xvfb x(box.root());
    ASSERT_TRUE(x.up()) << vt_test::read_file(box.root() + "/xvfb.log");
    use_x_server(box, x.display(), x.auth());
    box.env["PSX_VANTORQUE_MOUSE_AIM"] = "1";
    const ProgramResult r = box.run({"--hidden-window", "--renderer", "software", "--bios", boot_rom(), "--game",
                                     guest_file("vtlayout.toml"), "--disc", guest_file("vtlayout.cue")});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string log = vt_test::read_file(box.user_dir() + "/vantorque-mouse-aim.log");
    EXPECT_EQ(log.rfind("VANTORQUE MODERN CONTROLS AND MOUSE CAMERA v3\nyaw_address=0x80077624\nmouse_aim=true\n", 0), 0u)
        << log << r.out;
    EXPECT_NE(log.find("\nevent=ready frame=1 yaw=0x"), std::string::npos) << log;
}

}  // namespace
