// Netplay mod plans on session records the tests fill: the host's published fingerprint,
// a guest's imposed offer and its refusals, own-view candidates and the memory peeks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/bus/mem.h"
#include "host/netplay/netplay_config.h"
#include "mods/hook_dispatch.h"
#include "mods/hook_registry.h"
#include "mods/mod_arm.h"
#include "mods/mod_boot.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// One feature with one choice option. The default is "crt", so a plan that picks "composite"
// differs from what this manifest gives by itself.
const char* const kCrtFeature =
    "[[feature]]\nid = \"crt-filter\"\nname = \"CRT\"\n"
    "[[option]]\nfeature = \"crt-filter\"\nid = \"screen_model\"\nlabel = \"M\"\ntype = \"choice\"\n"
    "default = \"crt\"\n[[option.choice]]\nvalue = \"crt\"\nlabel = \"C\"\n"
    "[[option.choice]]\nvalue = \"composite\"\nlabel = \"O\"\n";

// Boots the runtime over a temporary mods directory with two installed packages, and registers a
// session record that the test fills. The runtime is given the address of the `session` member, so
// TearDown has to withdraw it before the fixture is destroyed.
class Netplay : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    NetplaySessionInfo session;
    void SetUp() override {
        ModsTest::SetUp();
        const fs::path mods = fs::path(dir.path()) / "mods";
        // The manifests must be on disk before the boot below, which is given this directory. Each
        // lies under installed, then package id, then version.
        dir.write("mods/installed/psx.enhancement.crt-filter/1.0.0/manifest.toml",
                  mods_test::package_manifest("psx.enhancement.crt-filter", kCrtFeature));
        dir.write("mods/installed/duo/1.0.0/manifest.toml",
                  mods_test::package_manifest("duo", "[[feature]]\nid = \"a\"\nname = \"A\"\n"));
        std::string error;
        // "G" is the game_id that package_manifest writes, so both packages target the booted
        // game. A failed ASSERT in SetUp makes gtest skip the test body.
        ASSERT_TRUE(mod_runtime_boot(mods, "G", 0x80010000u, {}, &error)) << error;
        mod_netplay_set_session(&session);
        // The text is global to the process. Clearing it keeps a fingerprint published by an
        // earlier test from passing for this one's.
        mod_netplay_content_text().clear();
    }
    void TearDown() override {
        mod_netplay_set_session(nullptr);
        mod_netplay_content_text().clear();
        ModsTest::TearDown();
    }
    // Twenty raw sectors of 2352 bytes, 47040 bytes in all, written again at each call with the
    // same content, so repeated calls give the same disc.
    std::string disc() const { return dir.write("disc.bin", std::string(2352 * 20, '\x11')); }
    // Fills the session record as an offer from a host. `features` is a comma-separated list in
    // which an entry may carry an option, as in "crt-filter=screen_model~composite". snprintf cuts
    // a text that is too long and still terminates it.
    void offer(const char* fingerprint, std::initializer_list<std::pair<const char*, const char*>> mods) {
        session.offer_present = 1;
        std::snprintf(session.host_fingerprint, sizeof session.host_fingerprint, "%s", fingerprint);
        session.mods.clear();
        for (const auto& [package, features] : mods) {
            NetplayOfferedMod m{};
            std::snprintf(m.package_id, sizeof m.package_id, "%s", package);
            std::snprintf(m.features, sizeof m.features, "%s", features);
            session.mods.push_back(m);
        }
        // The count is stored apart from the vector, so it has to be set again whenever the list
        // is rebuilt.
        session.mod_count = int32_t(session.mods.size());
    }
};

TEST_F(Netplay, AHostWithoutModsPublishesThePlanFingerprint) {
    std::string error;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_netplay_host_plan(disc(), &error)) << error;
    ::testing::internal::GetCapturedStdout();
    const std::string& text = mod_netplay_content_text();
    // 64 digits are the hex form of a 32-byte digest. The next check finds no character outside
    // lowercase hex.
    ASSERT_EQ(text.size(), 64u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    EXPECT_TRUE(mod_netplay_plan_matches_host(&error));
}

TEST_F(Netplay, AGuestRefusesOffersItCannotMatch) {
    // The first 16 digits of the fingerprint this machine gets from its own selection, taken
    // before an offer is made. The lambda uses EXPECT because ASSERT returns without a value,
    // which a lambda returning a string can't do.
    const std::string local_16 = [&] {
        std::string error;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(mod_netplay_host_plan(disc(), &error)) << error;
        ::testing::internal::GetCapturedStdout();
        return mod_netplay_content_text().substr(0, 16);
    }();
    // Has the length and digits of a real fingerprint, so the refusals below come from the offer's
    // content or from the comparison, not from a malformed text.
    const std::string wrong(64, 'a');
    // The first case names a valid package and feature, so the empty fingerprint alone is refused.
    // In "a,b" the first feature exists and the second doesn't. "=~x" has no option name, and
    // "=screen_model" has no "~" and value.
    const struct {
        const char* fingerprint;
        const char *package, *features;
        std::string expected;
    } cases[] = {
        {"", "duo", "a", "Netplay mod plan is missing its fingerprint."},
        {wrong.c_str(), "duo", "a,b", "duo: unknown netplay feature b"},
        {wrong.c_str(), "missing", "", "missing is not installed"},
        {wrong.c_str(), "psx.enhancement.crt-filter", "crt-filter=~x",
         "psx.enhancement.crt-filter/crt-filter: malformed option in netplay mod plan"},
        {wrong.c_str(), "psx.enhancement.crt-filter", "crt-filter=screen_model",
         "psx.enhancement.crt-filter/crt-filter: malformed option in netplay mod plan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features);
        // The faulty entry comes first and a plain "duo" follows it, so the expected text must
        // name the first entry.
        offer(c.fingerprint, {{c.package, c.features}, {"duo", ""}});
        // A copy, not a reference, because the call below works on the live selections and the
        // sizes are compared afterwards.
        const auto before = mod_runtime_state().manager.selections;
        std::string error;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(mod_netplay_guest_plan(disc(), &error));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(mod_runtime_state().manager.selections.size(), before.size());
        // In the "a,b" case "a" is valid by itself, yet it must stay disabled: a refused offer is
        // not taken in part.
        EXPECT_FALSE(mod_runtime_state().manager.feature_enabled("duo", "a"));
    }
    // The offer is imposed, but this machine's plan is not the host's.
    offer(wrong.c_str(), {{"psx.enhancement.crt-filter", "crt-filter=screen_model~composite"}});
    std::string error;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(mod_netplay_guest_plan(disc(), &error));
    ::testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this tests the prefix. The host's
    // fingerprint is shown by its first 16 digits.
    EXPECT_EQ(error.rfind("this machine resolves the session's mods differently from the host (host " +
                              wrong.substr(0, 16) + ", here ",
                          0),
              0u)
        << error;
    // The fixed text plus 32 characters: 16 digits for the host and 16 for this machine.
    EXPECT_EQ(error.size(), std::string("this machine resolves the session's mods differently from the host (host "
                                        ", here )")
                                    .size() +
                                32);
    // The message ends with the local digits and ")", so the 16 digits start 17 characters before
    // the end. They differ from local_16 because the offer turned on the filter with "composite".
    EXPECT_NE(error.substr(error.size() - 17, 16), local_16);  // the offer changed the plan
    // The mismatch is found after the offer was imposed, so the feature must have been switched
    // off again.
    EXPECT_FALSE(mod_runtime_state().manager.feature_enabled("psx.enhancement.crt-filter", "crt-filter"));
}

TEST_F(Netplay, TheVanillaResetClearsThePlanAndSaysSo) {
    // The cache entry and the stale error are planted so that the checks below can see both being
    // emptied.
    mod_feature_option_cache()["k"] = "v";
    std::string error = "stale";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_netplay_vanilla_plan(disc(), &error));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "morvelant: mods cleared for netplay (vanilla session)\n");
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(mod_feature_option_cache().empty());
    // A vanilla session still ends with a commit: `committed` is true while the committed plan
    // itself is not ok.
    EXPECT_TRUE(mod_runtime_state().committed);
    EXPECT_FALSE(mod_runtime_state().committed_plan.ok);
}

TEST(NetplayOwnView, CandidatesAreFeaturesWhosePluginsAllShapeTheOwnView) {
    ModResolution plan;
    // Only p/view qualifies. p/mixed has v3 without the flag, p/written has a write in the plan,
    // and r/plain has no flagged plugin. q/view is flagged, but a derived disc belongs to package
    // q.
    plan.plugins = {{"v1", "p", "view", true}, {"v2", "p", "mixed", true}, {"v3", "p", "mixed"},
                    {"v4", "p", "written", true}, {"v5", "q", "view", true}, {"v6", "r", "plain"}};
    plan.writes.push_back({});
    plan.writes.back().package = "p";
    plan.writes.back().feature = "written";
    plan.derived_discs.push_back({});
    plan.derived_discs.back().package = "q";
    EXPECT_EQ(mod_own_view_candidates(plan), std::vector<std::string>{"p/view"});
}

// What the netplay glue asks of an own-view plan: whether it holds plugins, and one that
// reads input.
TEST_F(Netplay, OwnViewQueriesAnswerOnlyForAnActiveOwnViewPlan) {
    // In the plugin lists the fourth value marks an own-view plugin and the fifth one that reads
    // input. The first two cases hold an input plugin and still expect 0 for both queries, since
    // the plan must be ok and the own view active before its plugins count.
    const struct {
        const char* name;
        bool ok, own_view;
        std::vector<ModPlanPlugin> plugins;
        int has_plugins, has_input;
    } cases[] = {
        {"not own view", true, false, {{"v", "p", "f", false, true}}, 0, 0},
        {"plan not ok", false, true, {{"v", "p", "f", false, true}}, 0, 0},
        {"no plugins", true, true, {}, 0, 0},
        {"a view plugin", true, true, {{"v", "p", "f", true}}, 1, 0},
        {"an input plugin", true, true, {{"v", "p", "f", true}, {"i", "p", "g", false, true}}, 1, 1},
    };
    for (const auto& c : cases) {
        ModResolution plan;
        plan.plugins = c.plugins;
        mod_commit_plan(std::move(plan));
        // Both fields are set after the commit, so the case decides them whatever the commit left
        // there.
        mod_runtime_state().committed_plan.ok = c.ok;
        mod_runtime_state().own_view_active = c.own_view;
        EXPECT_EQ(mod_own_view_plan_has_plugins(), c.has_plugins) << c.name;
        EXPECT_EQ(mod_own_view_plan_has_input_plugin(), c.has_input) << c.name;
    }
}

TEST_F(Netplay, PeeksReadTheAlignedWord) {
    // The word lies in memory as DD CC BB AA from the low address up. Byte 3 is therefore 0xAA and
    // the halfword at 2 is 0xAABB. Unaligned addresses round down: the halfword at 1 is read at 0
    // and gives 0xCCDD, and the word at 3 is read at 0.
    mem_write32(0x80001000u, 0xAABBCCDDu);
    EXPECT_EQ(mod_peek32(0x80001003u), 0xAABBCCDDu);
    EXPECT_EQ(mod_peek8(0x80001003u), 0xAAu);
    EXPECT_EQ(mod_peek16(0x80001002u), 0xAABBu);
    EXPECT_EQ(mod_peek16(0x80001001u), 0xCCDDu);
}

}  // namespace

namespace {

using namespace MorvelantV4;

uint32_t seen_word = 0;
const ModPlanPlugin* seen_plugin = nullptr;
// Does what an own-view pass must contain: it stores to RAM and asks to skip the function. What it
// saw goes into file-level variables, because a hook is a plain function without a context of its
// own.
void own_view_hook(cpu_state* ctx, uint32_t) {
    seen_word = ctx->read32(0x80001000u);
    seen_plugin = MorvelantV4::mod_runtime_state().current_feature;
    ctx->write32(0x80001000u, 0);
    MorvelantV4::mod_runtime_state().skip_requested = true;
}

TEST_F(Netplay, TheOwnViewPassRunsHostOutputHooksOnAPeekingCopy) {
    const std::string group = mods_test::fresh_group("own-view");
    const std::string plain = mods_test::fresh_group("own-view-plain");
    ASSERT_EQ(register_pc_hook(group.c_str(), 0x80002000u, own_view_hook), 1);
    ASSERT_EQ(register_pc_hook(plain.c_str(), 0x80002000u, own_view_hook), 1);
    ModResolution plan;
    plan.ok = true;
    // Both plugins hook the same address with the same function. They differ in the last flag, the
    // host output role, which the first one leaves unset.
    plan.plugins = {{plain, "p", "plain"}, {group, "p", "view", false, false, true}};
    mod_commit_plan(std::move(plan));
    mod_arm_plan();
    mod_runtime_state().own_view_active = true;
    mem_write32(0x80001000u, 0x12345678u);
    // The CPU gets the real bus functions, so the hook's store would reach RAM if the pass handed
    // it this CPU unchanged.
    cpu.read32 = mem_read32;
    cpu.write32 = mem_write32;
    cpu.pc = 0x80002000u;
    // 0 although the hook asked for a skip: the request must not leak out of the pass. The checks
    // below show the same for the store, the pc and the depth counter, which is back at 0.
    EXPECT_EQ(mod_pc_hooks_at_entry(&cpu, 0x80002000u), 0);
    EXPECT_EQ(seen_word, 0x12345678u);
    ASSERT_NE(seen_plugin, nullptr);
    EXPECT_EQ(seen_plugin->id, group);  // the plugin without the role did not run
    EXPECT_EQ(mem_read32(0x80001000u), 0x12345678u);
    EXPECT_EQ(cpu.pc, 0x80002000u);
    EXPECT_FALSE(mod_runtime_state().skip_requested);
    EXPECT_EQ(mod_own_view_depth, 0);
}

}  // namespace
