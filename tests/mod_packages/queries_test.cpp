// The manager's queries: which version a selection means, feature states, option values
// and the path of a resource, chosen, packaged, recorded or shared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_versions.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// Asks for versions, feature states, option values and resource paths in catalogs built by hand,
// so no manifest is parsed and no scan runs. The version test works on a local catalog. The others
// share a fixture that lays out one package folder on disk and enters three packages into the
// manager. They change the manager's selections and sources step by step, and later expectations
// build on earlier changes, so the order of the statements matters.
TEST(ModVersionChoice, HighestByVersionOrderOrThePinnedOne) {
    ModCatalog catalog;
    // Key and version field get the same text, because the expectations read the field of the
    // package that comes back.
    for (const char* v : {"1.0.0", "1.10.0", "1.9.0", "not-a-version"}) catalog["p"][v].version = v;
    ModSelection any;
    ASSERT_NE(select_package_version(catalog, "p", any), nullptr);
    EXPECT_EQ(select_package_version(catalog, "p", any)->version, "not-a-version");  // bytes: 'n' is above '1'
    // Without that entry the numbers decide: 10 is above 9, so 1.10.0 wins, where a comparison of
    // bytes would put 1.9.0 on top.
    catalog["p"].erase("not-a-version");
    EXPECT_EQ(select_package_version(catalog, "p", any)->version, "1.10.0");
    ModSelection pinned;
    pinned.version = "1.9.0";
    EXPECT_EQ(select_package_version(catalog, "p", pinned)->version, "1.9.0");
    // A pin is exact. With 2.0.0 absent the answer is null, not the highest version there is, and
    // an unknown id gives null too.
    pinned.version = "2.0.0";
    EXPECT_EQ(select_package_version(catalog, "p", pinned), nullptr);
    EXPECT_EQ(select_package_version(catalog, "q", any), nullptr);

    // The result must be exactly -1, 0 or 1. A suffix puts a version below the plain one, leading
    // zeros do not count, and a text that is the start of another is lower. In the suffix rc.10 is
    // below rc.9, since '1' is below '9', while in the main numbers 10 is above 9.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10.0", "1.9.0", 1},      {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0-beta", "1.0.0-alpha", 1},
        {"1.0.0-rc.10", "1.0.0-rc.9", -1}, {"01.2.3", "1.2.3", 0}, {"abc", "abd", -1}, {"ab", "abc", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " " << c.b;
}

class Queries : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vt_queries_" + std::to_string(getpid()));
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    ModPackageManager m{dir};

    void SetUp() override {
        fs::create_directories(dir / "pkg/data");
        fs::create_directories(dir / "outside");
        std::ofstream(dir / "pkg/data/default.bin") << "d";
        std::ofstream(dir / "outside/secret.bin") << "s";
        // The link lies inside the package but its target is in a sibling folder, which is what
        // the resource "escaping" needs.
        fs::create_symlink(dir / "outside/secret.bin", dir / "pkg/data/link.bin");
        m.catalog["pkg"]["1.0.0"] = package("pkg");
        // Same shape and same root folder as pkg under another id; it has no selection until a
        // test gives it one.
        m.catalog["other"]["1.0.0"] = package("other");
        m.catalog["old"]["1.0.0"] = legacy();
    }
    void TearDown() override { fs::remove_all(dir); }

    // One installed version with one feature and one option of it.
    static ModPackage one_feature(const std::string& id, const std::string& feature, const std::string& option,
                                  const std::string& default_value) {
        ModPackage p;
        p.id = id;
        p.version = "1.0.0";
        p.features.push_back(ModFeature{});
        p.features[0].id = feature;
        p.options.push_back(ModOption{});
        p.options[0].feature = feature;
        p.options[0].id = option;
        p.options[0].default_value = default_value;
        return p;
    }

    // Gives the feature one resource for each case the path test needs: no default, a packaged
    // file, a packaged folder, a format that does not fit what is on disk, a link out of the
    // package and a shared source. It reads dir for the root, so it cannot be static like its
    // neighbours.
    ModPackage package(const std::string& id) const {
        ModPackage p = one_feature(id, "f", "speed.max", "1");
        p.root = dir / "pkg";
        p.features[0].default_enabled = true;
        p.options[0].type = ModOptionType::integer;
        p.options[0].max = 9;
        auto add = [&](const std::string& rid, const std::string& format, const std::string& def, const std::string& shared) {
            ModResource r;
            r.feature = "f";
            r.id = rid;
            r.format = format;
            r.default_path = def;
            r.shared_source = shared;
            r.input_only = !shared.empty();
            p.resources.push_back(r);
        };
        add("plain", "file", "", "");
        add("packaged", "file", "data/default.bin", "");
        add("folder", "folder", "data", "");
        add("wrong.type", "folder", "data/default.bin", "");
        add("escaping", "file", "data/link.bin", "");
        // The one resource with a shared source, so the lambda marks it input_only. "disc2" is the
        // key under which shared_sources is searched.
        add("donor", "psx-disc", "", "disc2");
        return p;
    }

    // A legacy feature takes its switch and values from the selection of the package itself, not
    // from an entry under features. It has no resources.
    static ModPackage legacy() {
        ModPackage p = one_feature("old", "legacy", "n", "false");
        p.features[0].legacy = true;
        return p;
    }
};

TEST_F(Queries, FeatureStatesAndOptionValues) {
    EXPECT_TRUE(m.feature_enabled("pkg", "f"));  // no selection: default_enabled
    EXPECT_FALSE(m.feature_enabled("pkg", "g"));
    EXPECT_FALSE(m.feature_enabled("none", "f"));
    // Creates the selection and its feature entry. f refers into the manager, so the next query
    // sees each change made through it.
    ModFeatureSelection& f = m.selections["pkg"].features["f"];
    f.enabled = false;
    f.values["speed.max"] = "7";
    EXPECT_TRUE(m.feature_enabled("pkg", "f"));  // not explicit: still the default
    // A stored value counts at once, even while the switch beside it is not yet explicit.
    EXPECT_EQ(m.current_option_value("pkg", "f", "speed.max"), "7");
    f.explicit_choice = true;
    EXPECT_FALSE(m.feature_enabled("pkg", "f"));
    EXPECT_EQ(m.current_option_value("other", "f", "speed.max"), "1");
    // An unknown option or package gives an empty text, not a failure.
    EXPECT_EQ(m.current_option_value("other", "f", "unknown"), "");
    EXPECT_EQ(m.current_option_value("none", "f", "speed.max"), "");

    EXPECT_FALSE(m.feature_enabled("old", "legacy"));
    // The package's own switch is enough here; a legacy feature needs no explicit_choice.
    m.selections["old"].enabled = true;
    m.selections["old"].values["n"] = "true";
    EXPECT_TRUE(m.feature_enabled("old", "legacy"));
    EXPECT_EQ(m.current_option_value("old", "legacy", "n"), "true");

    // The manager still holds "7" for this option, so "4" can only come from the plan. A package
    // the plan leaves out falls back to the default "1".
    ModResolution plan;  // the plan's selections, not the manager's
    plan.selections["pkg"].features["f"].values["speed.max"] = "4";
    EXPECT_EQ(m.option_value(plan, "pkg", "f", "speed.max"), "4");
    EXPECT_EQ(m.option_value(plan, "other", "f", "speed.max"), "1");
    EXPECT_EQ(m.option_value(plan, "none", "f", "speed.max"), "");

    m.selections["pkg"].version = "2.0.0";  // pinned to a version that is not installed
    EXPECT_EQ(m.find_package("pkg"), nullptr);
    EXPECT_FALSE(m.feature_enabled("pkg", "f"));
}

TEST_F(Queries, ResourcePaths) {
    const fs::path recorded = dir / "generated.bin";
    // This file is never created: a recorded source is handed back without having to exist.
    m.resource_sources[{"pkg", "f", "plain"}] = recorded;
    EXPECT_EQ(m.resource_source("pkg", "f", "plain"), recorded);
    // Asks for the record alone, so the packaged default does not show up here.
    EXPECT_EQ(m.resource_source("pkg", "f", "packaged"), fs::path());
    EXPECT_EQ(m.resource_path("pkg", "f", "plain"), recorded);  // nothing chosen: the recorded source
    m.selections["pkg"].features["f"].resources["plain"] = "/chosen/file.bin";
    EXPECT_EQ(m.resource_path("pkg", "f", "plain"), "/chosen/file.bin");
    EXPECT_EQ(m.resource_path("pkg", "f", "packaged"), dir / "pkg/data/default.bin");
    // The format decides what the default must be on disk: "folder" takes a directory.
    EXPECT_EQ(m.resource_path("pkg", "f", "folder"), dir / "pkg/data");
    EXPECT_EQ(m.resource_path("pkg", "f", "wrong.type"), fs::path());  // a file where a folder is asked
    EXPECT_EQ(m.resource_path("pkg", "f", "escaping"), fs::path());    // its link leaves the package
    EXPECT_EQ(m.resource_path("old", "legacy", "plain"), fs::path());
    EXPECT_EQ(m.resource_path("none", "f", "plain"), fs::path());

    // A shared source: the binding of [sources] first, then another selected package's choice.
    EXPECT_EQ(m.resource_path("pkg", "f", "donor"), fs::path());
    // other declares the same shared source "disc2" for its donor, so the path chosen there also
    // serves pkg, which has none of its own.
    m.selections["other"].features["f"].resources["donor"] = "/discs/two.bin";
    EXPECT_EQ(m.resource_path("pkg", "f", "donor"), "/discs/two.bin");
    m.shared_sources["disc2"] = "/bound/disc2.bin";
    EXPECT_EQ(m.resource_path("pkg", "f", "donor"), "/bound/disc2.bin");
}

}  // namespace
