// The start-up phases in a child of the test process, up to the hand-over: what they
// leave in the core for the run that follows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/dispatch/site_tables.h"
#include "host/host_services.h"
#include "host/startup/startup_state.h"
#include "program_run.h"

namespace {

// Runs the configuration, media and device phases on the arguments and prints whether
// the guard's reference image is held and whether the demo's entry address is the
// game's entry.
vt_test::ChildResult run_phases(std::vector<std::string> args) {
    return startup_test::run_phases_in_child(std::move(args), [](startup_state&) {
        cpu_state cpu{};
        const int before = dispatch_game_entry_reached();
        game_entry_check(&cpu, 0x80010000);
        std::fprintf(stderr, "reference=%d entry=%d\n", mem_reference_present(),
                     !before && dispatch_game_entry_reached());
    });
}

std::string last_line(const std::string& text) {
    const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end ? end - 1 : 0);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

TEST(StartupPhases, GuardAndGameEntryOutlastTheGuestPreparation) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;
    };
    const std::string guest = VT_GUEST_DIR;
    const Case cases[] = {
        {"the demo's game description", {"--headless", "--game", guest + "/demo.toml"}, "reference=1 entry=1\n"},
        {"a disc without a game description", {"--headless", "--disc", guest + "/demo.cue"}, "reference=0 entry=0\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--bios", startup_test::boot_rom()});
        const vt_test::ChildResult r = run_phases(args);
        EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << c.name << "\n" << r.err;
    }
}

// Start-up takes the display-settings snapshot itself: a renderer changed after it reads
// as a change that needs a relaunch.
TEST(StartupPhases, TheDisplaySnapshotIsTheStartUps) {
    const vt_test::ChildResult r = startup_test::run_phases_in_child(
        {"--headless", "--bios", startup_test::boot_rom(), "--game", std::string(VT_GUEST_DIR) + "/demo.toml"},
        [](startup_state&) {
            // The demo starts on OpenGL windowed, without render or present thread.
            host_services_set_display_state(0, 0, false, false, false, 1);
            HostDisplaySettings now{};
            host_get_display_settings(&now);
            std::fprintf(stderr, "restart=%d\n", host_apply_display_settings(now));
        });
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(last_line(r.err), "restart=1\n") << r.err;
}

}  // namespace
