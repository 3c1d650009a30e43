// The netplay request the start-up reads from the environment: with no title netplay
// profile in force, PSX_NET_MODE's rollback is kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/startup/startup_state.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// The environment is set in the test process before the child starts, so the child inherits it.
// The child then prints its options to standard error, which is how its startup_state reaches the
// parent for checking.
TEST(NetplayEnvironment, RollbackIsKeptWithoutATitleProfile) {
    const std::string demo = std::string(VT_GUEST_DIR) + "/demo.toml";
    const struct {
        const char* mode;
        const char* line;
    } cases[] = {{"rb", "rollback=1 delay=5\n"}, {"delay-sync", "rollback=0 delay=5\n"}};
    for (const auto& c : cases) {
        setenv("PSX_NET_MODE", c.mode, 1);
        setenv("PSX_NET_DELAY", "5", 1);
        const vt_test::ChildResult r =
            run_phases_in_child({"--headless", "--bios", boot_rom(), "--game", demo}, [](startup_state& s) {
                std::fprintf(stderr, "rollback=%d delay=%d\n", int(s.opt.net.rollback), int(s.opt.net.delay));
            });
        // Both variables are cleared at once, so neither the next case nor a later test in this
        // process starts with them. The expected line's final newline keeps delay=5 from matching
        // delay=50.
        unsetenv("PSX_NET_MODE");
        unsetenv("PSX_NET_DELAY");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.mode << ": " << r.err;
    }
}

}  // namespace
