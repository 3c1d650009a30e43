// Resolution of the stored selection: who takes part, the checks between packages, and
// what a failed or a successful plan holds.
#include <gtest/gtest.h>

#include "plan_fixture.h"

namespace {

using namespace plan_test;

class ModResolve : public ::testing::Test {
protected:
    ModPackageManager m;
    // The target hashes are compared with "exe" and with disc, so a test stands for another disc
    // image by passing "d2".
    ModResolution resolve(const std::string& disc = "d1") { return m.resolve("SLUS-1", "exe", disc, false); }
    static std::vector<std::string> ids(const ModResolution& plan) {
        std::vector<std::string> out;
        for (const auto& p : plan.packages) out.push_back(p->id);
        return out;
    }
};

TEST_F(ModResolve, WhoTakesPart) {
    install(m, package("on", {feature("f", true)}));
    ModPackage off = package("off", {feature("f")});
    off.targets.clear();  // absent without a word, targeted or not
    install(m, off);
    m.selections["unknown"].enabled = true;  // not in the catalog: left to start-up
    ModResolution plan = resolve();
    // The condition keeps errors[0] from being read when the list is empty, as it is on success.
    EXPECT_TRUE(plan.ok) << (plan.errors.empty() ? "" : plan.errors[0]);
    EXPECT_EQ(ids(plan), std::vector<std::string>{"on"});
    EXPECT_EQ(plan.fingerprint.size(), 64u);
    // The plan carries the selection of the unknown package along even though its package list
    // holds only on.
    EXPECT_EQ(plan.selections.count("unknown"), 1u);

    // This creates a selection entry for on and pins a version that is not installed. The pin is
    // not replaced by the installed version: the plan fails and lists no packages.
    m.selections["on"].version = "9.9.9";
    plan = resolve();
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"selected package/version is not installed: on"});
    EXPECT_TRUE(plan.packages.empty());
}

TEST_F(ModResolve, TargetsMatchByGameAndExactHashes) {
    // "*" stands for any game id and an empty hash for any image. A hash that is given must be
    // equal to the letter: "EXE" does not match "exe", and "d2" does not match the default "d1".
    const struct {
        ModTarget target;
        bool matches;
    } cases[] = {
        {{"*", "", ""}, true},        {{"SLUS-1", "", ""}, true},     {{"SLUS-2", "", ""}, false},
        {{"*", "exe", "d1"}, true},   {{"*", "EXE", ""}, false},      {{"*", "", "d2"}, false},
    };
    for (const auto& c : cases) {
        ModPackage p = package("p", {feature("f", true)});
        p.targets = {c.target};
        // Each case starts from an empty catalog, so the target under test belongs to the only
        // package there is.
        m.catalog.clear();
        install(m, p);
        const ModResolution plan = resolve();
        EXPECT_EQ(plan.ok, c.matches) << c.target.game_id << " " << c.target.exe_sha256 << " " << c.target.disc_sha256;
        if (!c.matches) {
            EXPECT_EQ(plan.errors, std::vector<std::string>{"package does not target this game/image: p"});
        }
    }
}

// A package of the program's own for another game stays out of this game's plan, until
// the player's stored choices name it.
TEST_F(ModResolve, TheProgramsOwnPackageOfAnotherGameIsAbsentUnlessChosen) {
    ModPackage own = package("own", {feature("f", true)});
    own.targets = {{"SLUS-2", "", ""}};
    // The origin is what makes the mismatch silent. A package without it and with the same SLUS-2
    // target gives an error, as the target cases above show.
    own.origin = ModPackageOrigin::preinstalled;
    install(m, own);
    ModResolution plan = resolve();
    EXPECT_TRUE(plan.ok) << (plan.errors.empty() ? "" : plan.errors[0]);
    EXPECT_TRUE(ids(plan).empty());
    // An explicit choice stored for the package ends the silence, and the same mismatch now fails
    // the plan.
    choose(m.selections["own"], "f", true);
    plan = resolve();
    EXPECT_EQ(plan.errors, std::vector<std::string>{"package does not target this game/image: own"});
}

TEST_F(ModResolve, ChecksBetweenPackages) {
    ModPackage a = package("a", {feature("f", true)});
    // Two ways to miss a dependency: idle is installed, but its only feature is off, so it takes
    // no part; old takes part, but 1.9.0 is below 2.0.0.
    a.dependencies = {{"idle", "*"}, {"old", ">=2.0.0"}};
    a.conflicts = {"c"};
    install(m, a);
    install(m, package("idle", {feature("f")}));
    install(m, package("old", {feature("f", true)}, "1.9.0"));
    ModPackage c = package("c", {feature("f", true)});
    // Both packages name the other as a conflict, and each declaration yields its own message.
    c.conflicts = {"a"};
    c.resolver = "builtin:nothing";
    install(m, c);
    ModPackage k = package("k", {feature("f", true, "F"), feature("g", false, "G")});
    k.constraints = {requires_feature("f", "g")};
    k.options = {integer_option("f", "n", "1", 5)};
    install(m, k);
    // The option allows at most 5, so the stored 6 is refused, not clamped. Only the value is set
    // here; f stays on through its default.
    m.selections["k"].features["f"].values["n"] = "6";
    const ModResolution plan = resolve();
    // The whole list is compared, so the order counts too: the checks go on after a failure and
    // report package by package, a, then c, then k. The constraint message uses the label G, not
    // the id g.
    const std::vector<std::string> want = {
        "a requires enabled package idle",
        "a requires old >=2.0.0",
        "a conflicts with c",
        "c conflicts with a",
        "c: built-in resolver is unavailable: nothing",
        "k/f: requires G to be enabled",
        "k/f: invalid value for n",
    };
    EXPECT_EQ(plan.errors, want);
    EXPECT_FALSE(plan.ok);
    EXPECT_TRUE(plan.packages.empty());
    EXPECT_TRUE(plan.fingerprint.empty());
}

TEST_F(ModResolve, AFailedPlanKeepsWhatRequirementsSwitchedOn) {
    ModPackage app = package("app", {feature("f", true)});
    // The requirement switches lib/core on, which is off by default. Only then do both patches
    // take part and meet on the same byte, one writing 1 and the other 2.
    app.requirements = {requirement("f", "lib", "core")};
    ModPatch patch;
    patch.feature = "f";
    patch.expected = {0};
    patch.replace = {1};
    app.patches = {patch};
    install(m, app);
    ModPackage lib = package("lib", {feature("core")});
    ModPatch other = patch;
    other.feature = "core";
    other.replace = {2};  // the same byte, another value
    lib.patches = {other};
    install(m, lib);
    ModResolution plan = resolve();
    // The range excludes its end: one byte at address 0 is 0x0-0x1.
    EXPECT_EQ(plan.errors, std::vector<std::string>{"lib/core collides at main_exe:0x0-0x1 with app/f"});
    // The switched features and the problems outlive the failure, so a caller can still tell why
    // lib took part. Everything that could be applied, and the selections, must be empty.
    ASSERT_EQ(plan.auto_enabled.size(), 1u);
    EXPECT_EQ(plan.auto_enabled[0].feature, "core");
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_TRUE(plan.writes.empty() && plan.overlays.empty() && plan.plugins.empty() && plan.resources.empty());
    EXPECT_TRUE(plan.packages.empty() && plan.selections.empty());

    // Without lib's patch nothing collides, and the same requirement leads to a plan that holds
    // both packages and the one write from app.
    m.catalog["lib"]["1.0.0"].patches.clear();
    plan = resolve();
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(ids(plan), (std::vector<std::string>{"app", "lib"}));
    EXPECT_TRUE(plan.selections.at("lib").features.at("core").enabled);
    EXPECT_EQ(plan.writes.size(), 1u);
    // The switch is recorded in the plan's selections only; the manager's stored ones stay empty.
    EXPECT_TRUE(m.selections.empty());
}

TEST_F(ModResolve, FingerprintFollowsSelectionAndDisc) {
    ModPackage p = package("p", {feature("f", true)});
    p.options = {integer_option("f", "n", "1", 5)};
    install(m, p);
    const std::string first = resolve().fingerprint;
    // Resolving again with nothing changed must give the same fingerprint; the checks below change
    // one input at a time.
    EXPECT_EQ(resolve().fingerprint, first);
    EXPECT_NE(resolve("d2").fingerprint, first);
    // Storing a value makes no explicit choice about f, so the feature stays on by default and the
    // changed value alone alters the fingerprint.
    m.selections["p"].features["f"].values["n"] = "2";
    EXPECT_NE(resolve().fingerprint, first);
}

TEST_F(ModResolve, ABuiltInResolverAddsWrites) {
    // The resolver uses the number of packages in its context as the address. With p alone taking
    // part that is 1, so the address checked below shows that the context was filled in.
    register_builtin_resolver("resolve-test-writes", [](const ModPackage& p, const ModSelection&,
                                                         const ModResolverContext& context,
                                                         std::vector<ModPlanWrite>& writes, std::vector<std::string>&) {
        writes.push_back({ModPatchTarget::main_exe, context.packages.size(), {0}, {7}, {}, p.id, "f"});
        return true;
    });
    // It returns false without adding an error, so the message expected at the end has to come
    // from the resolution itself.
    register_builtin_resolver("resolve-test-fails",
                              [](const ModPackage&, const ModSelection&, const ModResolverContext&,
                                 std::vector<ModPlanWrite>&, std::vector<std::string>&) { return false; });
    ModPackage p = package("p", {feature("f", true)});
    p.resolver = "builtin:resolve-test-writes";
    install(m, p);
    ModResolution plan = resolve();
    ASSERT_TRUE(plan.ok);
    ASSERT_EQ(plan.writes.size(), 1u);
    EXPECT_EQ(plan.writes[0].address, 1u);
    m.catalog["p"]["1.0.0"].resolver = "builtin:resolve-test-fails";
    plan = resolve();
    EXPECT_EQ(plan.errors, std::vector<std::string>{"p: built-in resolver failed"});
}

TEST_F(ModResolve, ACycleStopsBeforeContent) {
    ModPackage a = package("a", {feature("f", true)}), b = package("b", {feature("f", true)});
    a.dependencies = {{"b", "*"}};
    b.dependencies = {{"a", "*"}};
    ModPlugin plugin;
    plugin.feature = "f";
    plugin.id = "resolve-test-no-group";
    // The plugin has only a feature and an id. The exact error list below shows that content was
    // not looked at once the order had failed.
    a.plugins = {plugin};
    install(m, a);
    install(m, b);
    const ModResolution plan = resolve();
    EXPECT_EQ(plan.errors, std::vector<std::string>{"dependency cycle includes a"});  // not the plugin
    EXPECT_TRUE(plan.packages.empty());
}

}  // namespace
