// The BIOS plan's requests: the PSX_ switches over what the game description and the
// settings resolved, the anchors of the selected backend, and the lines the real program
// prints for them on the demo.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "config/game/game_config.h"
#include "core/dispatch/backend.h"
#include "host/startup/startup_state.h"
#include "program_run.h"

using namespace startup_test;

namespace {

// Each BiosRequest case clears these names before it sets its own and again afterwards, so neither
// the caller's environment nor an earlier case leaks in. A switch used in a row's env must be
// listed here too.
const char* const kSwitches[] = {"PSX_BIOS_HLE", "PSX_BIOS_HLE_KEEP_INTRO", "PSX_VANTORQUE_SKIP_INTRO"};

struct RequestCase {
    const char* name;
    std::map<std::string, std::string> env;
    std::array<bool, 3> resolved;  // tier, keep intro, boot skip as the configuration resolved them
    bool game;                     // a game description with an entry PC
    std::array<bool, 2> anchors;   // the descriptor's tier and boot-skip anchors
    std::array<int32_t, 6> want;   // tier, keep intro, skip; tier anchor, skip anchor, skip allowed
};

// PSX_BIOS_HLE and PSX_BIOS_HLE_KEEP_INTRO replace the resolved value in both directions, while
// PSX_VANTORQUE_SKIP_INTRO at 0 leaves a resolved 1 standing. The anchors are passed on whatever
// was requested, and a missing game description clears only the skip-allowed result, not the
// request.
const RequestCase kRequestCases[] = {
    {"the resolved requests stand", {}, {1, 1, 1}, true, {1, 1}, {1, 1, 1, 1, 1, 1}},
    {"nothing requested", {}, {0, 0, 0}, true, {0, 0}, {0, 0, 0, 0, 0, 1}},
    {"PSX_BIOS_HLE=0 turns the tier off", {{"PSX_BIOS_HLE", "0"}}, {1, 0, 0}, true, {0, 0}, {0, 0, 0, 0, 0, 1}},
    {"an empty PSX_BIOS_HLE is off", {{"PSX_BIOS_HLE", ""}}, {1, 0, 0}, true, {0, 0}, {0, 0, 0, 0, 0, 1}},
    {"PSX_BIOS_HLE=1 over a resolved off", {{"PSX_BIOS_HLE", "1"}}, {0, 0, 0}, true, {0, 0}, {1, 0, 0, 0, 0, 1}},
    {"PSX_BIOS_HLE_KEEP_INTRO=1", {{"PSX_BIOS_HLE_KEEP_INTRO", "1"}}, {1, 0, 0}, true, {0, 0}, {1, 1, 0, 0, 0, 1}},
    {"PSX_BIOS_HLE_KEEP_INTRO=0", {{"PSX_BIOS_HLE_KEEP_INTRO", "0"}}, {1, 1, 0}, true, {0, 0}, {1, 0, 0, 0, 0, 1}},
    {"the skip-intro switch", {{"PSX_VANTORQUE_SKIP_INTRO", "1"}}, {0, 0, 0}, true, {0, 1}, {0, 0, 1, 0, 1, 1}},
    {"the skip-intro switch at 0", {{"PSX_VANTORQUE_SKIP_INTRO", "0"}}, {0, 0, 1}, true, {0, 0}, {0, 0, 1, 0, 0, 1}},
    {"no game description, no skip", {}, {0, 0, 1}, false, {0, 0}, {0, 0, 1, 0, 0, 0}},
};

class BiosRequest : public ::testing::TestWithParam<RequestCase> {
  protected:
    // The environment belongs to the whole test process, and TearDown runs even when the body
    // fails, so later tests start without the switches.
    void TearDown() override {
        for (const char* name : kSwitches) unsetenv(name);
    }
};

TEST_P(BiosRequest, TakesTheSwitchesOverTheResolvedRequests) {
    const RequestCase& c = GetParam();
    for (const char* name : kSwitches) unsetenv(name);
    for (const auto& [k, v] : c.env) setenv(k.c_str(), v.c_str(), 1);
    startup_state s;
    s.bios_hle_request = c.resolved[0];
    s.bios_hle_keep_intro = c.resolved[1];
    s.boot_skip_request = c.resolved[2];
    // Without a game description s.game stays null, which is the state the last row checks.
    if (c.game) {
        s.game = std::make_unique<game_config>();
        s.game->entry_pc = 0x80010000;
    }
    // The descriptor is zeroed first, so a field left at 0 means a missing anchor. The results are
    // compared as 0 or 1, so for a present anchor it only matters that the address is not zero.
    bios_descriptor head{};
    head.deliver_event_ret = c.anchors[0] ? 0x1234 : 0;
    head.shell_entry_phys = c.anchors[1] ? 0x30000 : 0;
    const bios_plan_request r = startup_bios_request(s, head);
    EXPECT_EQ(
        (std::array{r.tier_requested, r.keep_intro, r.skip_requested, r.tier_anchor, r.skip_anchor, r.skip_allowed}),
        c.want);
}

// gtest wants unique test names made of plain identifier characters, so the row's sentence goes
// through case_name; two rows must not come out the same.
INSTANTIATE_TEST_SUITE_P(Cases, BiosRequest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return case_name(info.param.name); });

// The demo's game description keeps the build's default bios_hle = true; the
// interpreted backend offers neither anchor, so whatever is asked is unavailable.
struct PlanLineCase {
    const char* name;
    std::map<std::string, std::string> env;
    std::string settings;  // settings.toml, empty: none
    // Each flag is checked both ways: true demands the line, false demands that it is missing.
    bool tier_line, skip_line;
};

// Both texts are searched for as they stand, so after a change of wording the rows that expect
// false would still pass; the rows that expect true are the ones that catch it.
const std::string kTierLine =
    "morvelant: bios_hle kernel-call tier unavailable on interpreted (no DeliverEvent anchor); kernel calls stay LLE\n";
const std::string kSkipLine =
    "morvelant: BIOS boot-skip unavailable on interpreted (no shell entry anchor); playing the real intro\n";

// The skip line in the first row comes with the tier: PSX_BIOS_HLE=0 alone removes both lines.
// With the tier off, the skip line returns only where a row asks for the skip itself, through
// fast_boot or the skip-intro switch.
const PlanLineCase kPlanLineCases[] = {
    {"the game's defaults", {}, "", true, true},
    {"PSX_BIOS_HLE=0 and the intro kept", {{"PSX_BIOS_HLE", "0"}, {"PSX_BIOS_HLE_KEEP_INTRO", "1"}}, "", false, false},
    {"PSX_BIOS_HLE=0 alone", {{"PSX_BIOS_HLE", "0"}}, "", false, false},
    {"the settings turn the tier off", {}, "[video]\nbios_hle = false\n", false, false},
    {"the settings ask for a fast boot", {{"PSX_BIOS_HLE", "0"}}, "[video]\nfast_boot = true\n", false, true},
    {"the skip-intro switch", {{"PSX_BIOS_HLE", "0"}, {"PSX_VANTORQUE_SKIP_INTRO", "1"}}, "", false, true},
};

class BiosPlanLines : public ::testing::TestWithParam<PlanLineCase> {};

TEST_P(BiosPlanLines, DemoRunReportsWhatIsUnavailable) {
    const PlanLineCase& c = GetParam();
    Sandbox box;
    // These switches go into the sandbox's environment for the program it starts, not into the
    // test process, so no clean-up is needed here.
    for (const auto& [k, v] : c.env) box.env[k] = v;
    if (!c.settings.empty()) {
        std::filesystem::create_directories(box.user_dir());
        box.write("user/settings.toml", c.settings);
    }
    const ProgramResult r =
        box.run({"--headless", "--bios", boot_rom(), "--game", std::string(VT_GUEST_DIR) + "/demo.toml"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find(kTierLine) != std::string::npos, c.tier_line) << r.out;
    EXPECT_EQ(r.out.find(kSkipLine) != std::string::npos, c.skip_line) << r.out;
    // This summary is expected in every row: an unavailable request falls back to the interpreted
    // BIOS and the real intro, and the run still exits with 0.
    EXPECT_NE(r.out.find("morvelant: bios_backend=LLE (interpreted BIOS)  bios_boot=LLE (real intro)  "
                         "image=interpreted\n"),
              std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, BiosPlanLines, ::testing::ValuesIn(kPlanLineCases),
                         [](const auto& info) { return case_name(info.param.name); });

}  // namespace
