// Version requirements, feature states, constraints judged with and without a change made
// ahead, and requirements on other packages switching their features on.
#include <gtest/gtest.h>

#include "mods/packages/mod_versions.h"
#include "plan_fixture.h"

namespace {

using namespace plan_test;

// Requirement cases install lib: core needs base, on is on by default.
class ModVersions : public ::testing::Test {
protected:
    ModPackageManager m;
    // The lists filled by expand(). GoogleTest builds a new fixture for each test, so they start
    // empty.
    std::vector<ModAutoEnabledFeature> switched;
    std::vector<ModPlanProblem> problems;
    std::vector<std::string> errors;

    void SetUp() override {
        ModPackage lib = package("lib", {feature("core", false, "Core"), feature("base"), feature("on", true)});
        lib.constraints.push_back(requires_feature("core", "base"));
        install(m, lib);
    }
    // Works on the selections stored in m and returns the resulting ones by value, with the
    // required features switched on.
    ModSelections expand() { return expand_requirements(m, &switched, problems, errors); }
};

TEST_F(ModVersions, RequirementsMatchByTheirPrefix) {
    // "^1.2.0" takes 1.9.3 but neither 1.1.9 nor 2.0.0. Parts compare as numbers, so 1.10.0 is
    // above 1.9.0 and rc.10 above rc.9, and a pre-release lies below its release. Without a prefix
    // the text must be equal: 01.0.0 is not 1.0.0. Text that is no version fails "^", yet can
    // still be ordered by ">=", as b and a show.
    const struct {
        const char* version;
        const char* requirement;
        bool ok;
    } cases[] = {
        {"1.2.0", "^1.2.0", true},        {"1.9.3", "^1.2.0", true},        {"2.0.0", "^1.2.0", false},
        {"1.1.9", "^1.2.0", false},       {"1.2.0", "^x", false},           {"x", "^x", false},
        {"1.0.0-rc.1", ">1.0.0", false},  {"1.0.1", ">1.0.0", true},        {"1.0.0", "1.0.0", true},
        {"1.0.0", "01.0.0", false},       {"1.0.0", "1.0", false},          {"anything", "", true},
        {"anything", "*", true},          {"b", ">=a", true},               {"a", ">=b", false},
        {"1.0.0-rc.10", "<1.0.0-rc.9", true}, {"1.10.0", ">=1.9.0", true},   {"1.9.0", "<=1.10.0", true},
        {"1.0.0", "< 2.0.0", false},  // the rest is taken as it stands: " 2.0.0" is no version
        {"1.0.0-beta", ">1.0.0-alpha", true},
    };
    for (const auto& c : cases) EXPECT_EQ(version_satisfies(c.version, c.requirement), c.ok) << c.version << " " << c.requirement;
}

TEST_F(ModVersions, ExplicitChoiceDecidesOverTheDefault) {
    const ModPackage p = package("p", {feature("f", true)});
    ModSelection s;
    s.features["f"].enabled = false;
    // The stored false does not count as long as explicit_choice is unset: the feature's default,
    // on, still decides.
    EXPECT_TRUE(p.feature_enabled(s, p.features[0]));
    s.features["f"].explicit_choice = true;
    EXPECT_FALSE(p.feature_enabled(s, p.features[0]));
    EXPECT_FALSE(p.feature_enabled_with_override(s, "nope", nullptr, nullptr));
    const std::string name = "nope";
    const bool on = true;
    // An override is a pair of pointers, feature id and state, with null for none. It is taken
    // before the feature is looked up, so even an id the package lacks counts as on.
    EXPECT_TRUE(p.feature_enabled_with_override(s, "nope", &name, &on));
    EXPECT_EQ(p.feature_selection(s, "nope"), nullptr);
    // The package's only feature is now off by explicit choice.
    EXPECT_FALSE(p.any_feature_enabled(s));
}

// Alpha needs Bravo with Mode = fast; lo must not exceed hi.
ModPackage constrained() {
    ModPackage p = package("p", {feature("a", false, "Alpha"), feature("b", false, "Bravo"), feature("c")});
    p.options.push_back(choice_option("b", "mode", "slow", {"slow", "fast"}, "Mode"));
    // The defaults break the rule on purpose: 5 is above 3, so c fails as soon as it is on, with
    // no value stored.
    p.options.push_back(integer_option("c", "lo", "5", 100, "Low"));
    p.options.push_back(integer_option("c", "hi", "3", 100, "High"));
    p.constraints.push_back(requires_feature("a", "b", "mode", "fast"));
    p.constraints.push_back(ordered("c", {"lo", "hi"}));
    return p;
}

TEST_F(ModVersions, ConstraintReasonsWithAndWithoutOverrides) {
    const ModPackage p = constrained();
    // The overrides hold pointers, so these values need names and must live as long as the case
    // table.
    const std::string a = "a", b = "b", c = "c", mode = "mode", fast = "fast", hi = "hi", seven = "7";
    const bool on = true;
    const struct {
        const char* name;
        std::vector<std::pair<std::string, bool>> chosen;
        // Five pointers: a feature and its state, then an option's feature, its id and its value.
        // Null entries override nothing, and an option override with one part missing is ignored
        // as a whole.
        ModConstraintOverrides overrides;
        const char* failing;  // "" when satisfied
        const char* reason;
    } cases[] = {
        {"a off, b off", {}, {}, "", ""},
        {"a on, b off", {{"a", true}}, {}, "a", "requires Bravo to be enabled"},
        {"a on, b slow", {{"a", true}, {"b", true}}, {}, "a", "requires Bravo Mode = fast"},
        {"a on, b slow as if fast", {{"a", true}, {"b", true}}, {nullptr, nullptr, &b, &mode, &fast}, "", ""},
        {"a on, b as if on", {{"a", true}}, {&b, &on}, "a", "requires Bravo Mode = fast"},
        {"a as if on", {}, {&a, &on}, "a", "requires Bravo to be enabled"},
        {"option override needs all three parts", {{"a", true}, {"b", true}}, {nullptr, nullptr, &b, nullptr, &fast},
         "a", "requires Bravo Mode = fast"},
        {"c on, 5 above 3", {{"c", true}}, {}, "c", "Low must be less than or equal to High"},
        {"c on, hi as if 7", {{"c", true}}, {nullptr, nullptr, &c, &hi, &seven}, "", ""},
    };
    // The state and the value of a required feature are judged apart. With b as if on, the first
    // part holds, but mode is still at its default slow, so the reason changes from "to be
    // enabled" to "Mode = fast".
    for (const auto& k : cases) {
        ModSelection s;
        for (const auto& [f, state] : k.chosen) choose(s, f, state);
        std::string failing, reason;
        const bool ok = p.constraints_satisfied(s, k.overrides, &failing, &reason);
        // An empty failing string marks a satisfied case; the call must then return true and leave
        // both output strings empty.
        EXPECT_EQ(ok, *k.failing == 0) << k.name;
        EXPECT_EQ(failing, k.failing) << k.name;
        EXPECT_EQ(reason, k.reason) << k.name;
    }
}

TEST_F(ModVersions, LabelsFallBackToIdsAndUnknownKindsFail) {
    ModPackage p = package("p", {feature("a", true), feature("b", true)});
    p.options.push_back(choice_option("b", "mode", "slow", {"slow", "fast"}));
    p.constraints.push_back(requires_feature("a", "b", "mode", "fast"));
    std::string reason;
    // Both features are on by default and mode defaults to slow, so an empty selection already
    // fails. The failing-feature output may be null when only the reason is wanted.
    EXPECT_FALSE(p.constraints_satisfied({}, {}, nullptr, &reason));
    EXPECT_EQ(reason, "requires b mode = fast");
    // A kind the check does not know counts as unsatisfied; it is not skipped, so a rule that
    // cannot be judged blocks the feature.
    p.constraints[0].kind = 7;
    EXPECT_FALSE(p.constraints_satisfied({}, {}, nullptr, &reason));
    EXPECT_EQ(reason, "unsupported constraint kind");
}

TEST_F(ModVersions, SwitchingOnFollowsRequirementsAndStopsAtACycle) {
    ModPackage p = package("p", {feature("A"), feature("B"), feature("C")});
    p.options.push_back(choice_option("B", "mode", "slow", {"slow", "fast"}));
    p.constraints.push_back(requires_feature("A", "B", "mode", "fast"));
    p.constraints.push_back(requires_feature("B", "A"));
    p.constraints.push_back(requires_feature("C", "B"));
    ModSelection s;
    // Holds the features being worked on along the current path. It must be empty again after each
    // call, failed ones included, because the same set is passed to the next call.
    std::set<std::string> visiting;
    std::string reason;
    // A needs B with mode fast, so B is switched on and its mode set. B needs A, which is already
    // being visited, and the walk ends there instead of recursing for ever.
    ASSERT_TRUE(p.enable_feature_requirements(s, "A", visiting, &reason)) << reason;
    EXPECT_TRUE(visiting.empty());
    ASSERT_TRUE(s.features.count("B"));
    EXPECT_TRUE(s.features["B"].enabled && s.features["B"].explicit_choice);
    EXPECT_EQ(s.features["B"].values["mode"], "fast");
    ModSelection u;
    // From C the walk goes on through B to A and back to B, so requirements of requirements are
    // followed as well.
    ASSERT_TRUE(p.enable_feature_requirements(u, "C", visiting, &reason)) << reason;
    EXPECT_FALSE(u.features.count("C"));  // C itself is the caller's to switch
    EXPECT_TRUE(p.feature_enabled(u, p.features[1]));

    p.constraints.push_back(requires_feature("B", "missing"));
    ModSelection t;
    // The bad requirement lies one step down, and the reason names B, which holds it, not A, which
    // was asked for.
    EXPECT_FALSE(p.enable_feature_requirements(t, "A", visiting, &reason));
    EXPECT_EQ(reason, "B: has an invalid feature requirement");
    EXPECT_TRUE(visiting.empty());
}

TEST_F(ModVersions, SwitchingOffTakesTheDependentsAlong) {
    ModPackage p = package("p", {feature("A"), feature("B"), feature("C"), feature("D")});
    p.constraints.push_back(requires_feature("C", "A"));  // before the one it follows from
    p.constraints.push_back(requires_feature("A", "B"));
    ModSelection s;
    for (const char* f : {"A", "B", "C", "D"}) choose(s, f, true);
    choose(s, "B", false);
    // With B off, A loses its requirement and then C loses A. C's constraint is listed first, so
    // one pass in list order would still find A on and leave C enabled; the check has to repeat
    // until nothing changes.
    p.disable_unsatisfied_features(s);
    for (const char* f : {"A", "C"}) {
        EXPECT_FALSE(s.features[f].enabled) << f;
        // The off state is stored as an explicit choice, since without that mark the feature's
        // default would decide.
        EXPECT_TRUE(s.features[f].explicit_choice) << f;
    }
    EXPECT_TRUE(s.features["D"].enabled);
}

TEST_F(ModVersions, IntegerAndOptionConditions) {
    ModPackage p = package("p", {feature("f", true)});
    p.options.push_back(integer_option("f", "n", "4"));
    p.options.push_back(choice_option("f", "mode", "slow", {"slow", "fast"}));
    ModPatch patch;
    patch.feature = "f";
    // A patch without an integer condition always applies.
    EXPECT_TRUE(when_integer_holds(p, {}, patch));
    patch.has_when_integer = true;
    patch.when_integer_option = "n";
    patch.when_integer_value = 4;
    // The option n is at its default 4 and is compared with 4, so exactly the operators that admit
    // equality hold: eq, le and ge.
    const std::pair<ModIntegerOp, bool> ops[] = {{ModIntegerOp::eq, true}, {ModIntegerOp::ne, false},
                                                 {ModIntegerOp::lt, false}, {ModIntegerOp::le, true},
                                                 {ModIntegerOp::gt, false}, {ModIntegerOp::ge, true}};
    for (const auto& [op, holds] : ops) {
        patch.when_integer_op = op;
        EXPECT_EQ(when_integer_holds(p, {}, patch), holds) << int(op);
    }
    // The loop leaves the operator at ge. A value that cannot be read as an integer fails the
    // condition instead of counting as 0.
    patch.when_integer_option = "mode";  // "slow" is no integer
    EXPECT_FALSE(when_integer_holds(p, {}, patch));
    // An empty condition list holds. Otherwise every pair must match, and values compare as text:
    // "04" is not "4", even for an integer option.
    EXPECT_TRUE(conditions_hold(p, {}, "f", {}));
    EXPECT_TRUE(conditions_hold(p, {}, "f", {{"mode", "slow"}, {"n", "4"}}));
    EXPECT_FALSE(conditions_hold(p, {}, "f", {{"mode", "slow"}, {"n", "04"}}));
}


TEST_F(ModVersions, SwitchOnWhatIsRequiredWithWhatThatRequires) {
    ModPackage app = package("app", {feature("f", true), feature("g")});
    app.requirements.push_back(requirement("f", "lib", "core", "^1.0.0"));
    app.requirements.push_back(requirement("f", "lib", "on"));  // already on: nothing to do
    app.requirements.push_back(requirement("g", "lib", "base"));  // g is off
    install(m, app);
    const ModSelections before = m.selections;
    const ModSelections working = expand();
    EXPECT_TRUE(errors.empty());
    // Only core is listed. The feature base, which core needs inside lib, is switched on too, as
    // checked below, but gets no entry of its own.
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].package, "lib");
    EXPECT_EQ(switched[0].feature, "core");
    EXPECT_EQ(switched[0].required_by_package, "app");
    EXPECT_EQ(switched[0].required_by_feature, "f");
    const ModSelection& lib = working.at("lib");
    // Both switches are explicit choices in the returned selections, so the defaults of lib, which
    // are off, no longer decide.
    for (const char* f : {"core", "base"}) EXPECT_TRUE(lib.features.at(f).enabled && lib.features.at(f).explicit_choice) << f;
    EXPECT_TRUE(m.selections.empty());  // the stored selections are not touched
}

TEST_F(ModVersions, EachFailingRequirementIsReportedOnce) {
    ModPackage app = package("app", {feature("f", true)});
    app.requirements.push_back(requirement("f", "gone", "x"));
    app.requirements.push_back(requirement("f", "lib", "core", ">=2.0.0"));
    app.requirements.push_back(requirement("f", "lib", "nope"));
    // A switch makes a second pass; the failures stay reported once.
    app.requirements.push_back(requirement("f", "lib", "base"));
    install(m, app);
    expand();
    const std::vector<std::string> want = {
        "app/f requires gone/x, but package gone is not in this build's mod catalog",
        "app/f requires lib/core, but lib 1.0.0 does not satisfy >=2.0.0",
        "app/f requires lib/nope, but lib 1.0.0 has no feature nope",
    };
    // One message for each kind of failure: no such package, a version outside the requirement,
    // and no such feature. The failures do not stop the walk, so base is still switched on
    // afterwards.
    EXPECT_EQ(errors, want);
    ASSERT_EQ(problems.size(), 3u);
    // A problem repeats the text of its error and adds the two sides as fields: package and item
    // are the side that requires, other_package and other_item the side that is required.
    EXPECT_EQ(problems[0].message, want[0]);
    EXPECT_EQ(problems[0].location, "requirement:gone/x");
    EXPECT_EQ(problems[0].package, "app");
    EXPECT_EQ(problems[0].item, "f");
    EXPECT_EQ(problems[0].other_package, "gone");
    EXPECT_EQ(problems[0].other_item, "x");
    // The one switch is base; a requirement that failed switches nothing on.
    EXPECT_EQ(switched.size(), 1u);
}

TEST_F(ModVersions, PackagesRequiringEachOtherSettle) {
    ModPackage a = package("a", {feature("f", true)}), b = package("b", {feature("g")});
    a.requirements.push_back(requirement("f", "b", "g"));
    // The loop closes here: a/f is on by default and switches b/g on, which requires a/f again.
    // That is already on, so nothing more changes and one switch is recorded.
    b.requirements.push_back(requirement("g", "a", "f"));
    install(m, a);
    install(m, b);
    const ModSelections working = expand();
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_TRUE(working.at("b").features.at("g").enabled);
}

TEST_F(ModVersions, APinnedVersionThatIsGoneIsNamed) {
    ModPackage app = package("app", {feature("f", true)});
    app.requirements.push_back(requirement("f", "lib", "core"));
    install(m, app);
    // The installed lib has the feature core, but the pin comes first. A pinned version that is
    // missing is an error of its own, with no fallback to the installed one.
    m.selections["lib"].version = "3.0.0";
    expand();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "app/f requires lib/core, but the selected version of lib is not installed");
}

TEST_F(ModVersions, TheHighestVersionIsTheOneRequired) {
    for (const char* v : {"1.0.0", "1.9.0"}) install(m, package("lib", {feature("core")}, v));
    // As text, 1.9.0 would sort above 1.10.0; as versions, 1.10.0 is the highest.
    install(m, package("lib", {feature("core")}, "1.10.0"));
    ModPackage app = package("app", {feature("f", true)});
    // The version is picked first and judged afterwards. 1.9.0 would satisfy "<1.10.0", but no
    // older version is searched for, so the requirement fails on 1.10.0.
    app.requirements.push_back(requirement("f", "lib", "core", "<1.10.0"));
    install(m, app);
    expand();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "app/f requires lib/core, but lib 1.10.0 does not satisfy <1.10.0");
}

}  // namespace
