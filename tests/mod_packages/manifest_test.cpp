// manifest.toml texts and the first rule each one breaks, with the reader's exact message.
#include "manifest_fixture.h"

namespace {

using namespace MorvelantV4;
using namespace mod_manifest_test;

TEST_F(Manifest, HeaderRules) {
    // The message is compared without its path prefix, and "" means that the manifest must be
    // accepted.
    struct Case {
        std::string text;
        const char* message;
    };
    // Apart from the rule under test a text is mostly valid, and where it breaks two rules the
    // expected message fixes which check comes first. Version 12 with an ftp author link reports
    // the link, so links are checked before the version. The texts without a [[target]] report a
    // bad id, version or name first, and the missing target only when those three are good. The
    // integer prepare under version 8 is accepted because a value of the wrong type counts as
    // absent there.
    const Case cases[] = {
        {with_version(12, ""), "unsupported format_version"},
        {with_version(0, ""), "unsupported format_version"},
        {with_version(12, "[[author_link]]\nname = \"a\"\nurl = \"ftp://x\"\n"),
         "author link URL must use http or https"},
        {std::string(kHead) + "[[author_link]]\nname = \"\"\nurl = \"https://x\"\n",
         "empty or duplicate author link name"},
        {std::string(kHead) +
             "[[author_link]]\nname = \"a\"\nurl = \"https://x\"\n[[author_link]]\nname = \"a\"\nurl = \"https://y\"\n",
         "empty or duplicate author link name"},
        {"source_url = \"ftp://x\"\n" + std::string(kHead), "source URL must use http or https"},
        {"resolver = \"builtin:\"\n" + std::string(kHead), ""},
        {"resolver = \"builtin:abc\"\n" + std::string(kHead), ""},
        {"resolver = \"Builtin:abc\"\n" + std::string(kHead), "resolver must be declarative or builtin:<id>"},
        {"save_compatibility = \"private\"\n" + std::string(kHead), "save_compatibility must be shared or isolated"},
        {"channel = \"beta\"\n" + std::string(kHead), "channel must be stable, experimental or developer"},
        {"prepare = \"prep\"\n" + with_version(8, ""), "media preparation requires format_version 9 and a valid provider id"},
        {"prepare = \"Prep\"\n" + with_version(9, ""), "media preparation requires format_version 9 and a valid provider id"},
        {"prepare = 5\n" + with_version(8, ""), ""},
        {"format_version = 1\nid = \"Pkg\"\nversion = \"1.0.0\"\nname = \"P\"\n", "invalid package id"},
        {"format_version = 1\nid = \"pkg\"\nversion = \"1.0\"\nname = \"P\"\n", "invalid semantic version"},
        {"format_version = 1\nid = \"pkg\"\nversion = \"1.0.0\"\nname = \"\"\n", "package name is empty"},
        {"format_version = 1\nid = \"pkg\"\nversion = \"1.0.0\"\nname = \"P\"\n", "package has no [[target]] entries"},
        {std::string(kHead) + "[[target]]\ngame_id = \"\"\n", "target game_id is empty"},
        {std::string(kHead) + "[[dependency]]\nid = \"A\"\n", "invalid dependency id"},
        {"conflicts = [\"ok\", \"no way\"]\n" + std::string(kHead), "invalid conflict id"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the printed
    // text tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;
}

TEST_F(Manifest, HeaderDefaultsAndStrictKeys) {
    ModPackage p;
    // source_url goes in front of the head to be a package key, while the dependency can follow
    // because it opens its own table.
    ASSERT_EQ(read("source_url = \"https://example\"\n" + std::string(kHead) + "[[dependency]]\nid = \"dep\"\n", &p), "");
    EXPECT_EQ(p.source_name, "Project page");
    EXPECT_EQ(p.resolver, "declarative");
    EXPECT_EQ(p.save_compatibility, "shared");
    // The root is the folder that holds the manifest, not the path of the file itself.
    EXPECT_EQ(p.root, dir);
    ASSERT_EQ(p.dependencies.size(), 1u);
    EXPECT_EQ(p.dependencies[0].version, "*");
    // Without any [[feature]] the reader makes up one feature with the id "legacy", which takes
    // the package's name.
    ASSERT_EQ(p.features.size(), 1u);
    EXPECT_EQ(p.features[0].id, "legacy");
    EXPECT_TRUE(p.features[0].legacy);
    EXPECT_EQ(p.features[0].name, "Package");
    // description is strict: another type ends the reading with the library's own text.
    const std::string message = read("description = 5\n" + std::string(kHead));
    // The library's wording is not pinned down, just that the manifest is refused and the key is
    // named. The path prefix is still checked inside read().
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message.find("description"), std::string::npos) << message;
    EXPECT_FALSE(read("format_version = 1\n").empty());  // missing key: the library's text
    EXPECT_FALSE(read("format_version = \n").empty());   // syntax error: the library's text
}

TEST_F(Manifest, FeatureRules) {
    // Ends inside the feature's table, so a key added after it, such as vsync, belongs to feature
    // f.
    const std::string f = "[[feature]]\nid = \"f\"\nname = \"F\"\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // An empty feature array is refused, unlike a missing one, which gives the legacy feature. The
    // version cases use values that are valid in newer formats, such as vsync "off" under version
    // 10, so that nothing but the version can be the reason for the refusal.
    const Case cases[] = {
        {"feature = []\n" + std::string(kHead), "package has no [[feature]] entries"},
        {std::string(kHead) + f + f, "invalid or duplicate feature id"},
        {std::string(kHead) + "[[feature]]\nid = \".f\"\nname = \"F\"\n", "invalid or duplicate feature id"},
        {std::string(kHead) + "[[feature]]\nid = \"f\"\nname = \"\"\n", "feature name is empty"},
        {with_version(10, f + "vsync = \"off\"\n"), "feature vsync requires format_version 11"},
        {std::string(kHead) + f + "vsync = \"on\"\n", "feature vsync must be \"off\""},
        {with_version(5, f + "channel = \"developer\"\n"), "per-feature channel requires format_version 6"},
        {std::string(kHead) + f + "channel = \"nightly\"\n", "channel must be stable, experimental or developer"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // The package channel is experimental and f sets none, so f inherits it, while g overrides it
    // with its own developer channel.
    ASSERT_EQ(read("channel = \"experimental\"\n" + std::string(kHead) + f +
                       "hidden = \"yes\"\nquick = true\nvsync = \"off\"\n[[feature]]\nid = \"g\"\nname = \"G\"\n"
                       "channel = \"developer\"\n",
                   &p),
              "");
    ASSERT_EQ(p.features.size(), 2u);
    // The string "yes" is not a TOML boolean, so hidden falls back to false without an error.
    EXPECT_FALSE(p.features[0].hidden);
    EXPECT_TRUE(p.features[0].quick);
    EXPECT_TRUE(p.features[0].vsync_off);
    EXPECT_EQ(p.features[0].channel, ModChannel::experimental);
    EXPECT_EQ(p.features[1].channel, ModChannel::developer);
    EXPECT_EQ(p.features[1].group, "General");
}

TEST_F(Manifest, OptionRules) {
    const std::string boolean = "type = \"boolean\"\n";
    // There is no step here, and the accepted disabled_by case below shows that an integer option
    // may leave it out.
    const std::string integer = "type = \"integer\"\nmin = 0\nmax = 10\ndefault = 5\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // Option ids must be unique within a feature, not across the package, so "o" may appear in
    // both f and g. A choice default is matched by exact value and not by label: "Fast" fails
    // although a label reads that way. An integer default must lie on the step grid: with min 0
    // and step 5, 7 falls between 5 and 10. disabled_by may name an option declared further down,
    // as b is here, so it can't be resolved until the options have been read.
    const Case cases[] = {
        {featured(option("h", "o", boolean)), "option references unknown feature"},
        {featured(option("f", "o", boolean) + option("f", "o", boolean)), "invalid or duplicate option id"},
        {featured(option("f", "o", boolean) + option("g", "o", boolean)), ""},
        {featured(option("f", "O", boolean)), "invalid or duplicate option id"},
        {featured(option("f", "o", "type = \"float\"\n")), "unknown option type"},
        {featured(option("f", "o", boolean + "default = \"yes\"\n")), "boolean default must be true or false"},
        {featured(option("f", "o", "type = \"choice\"\ndefault = \"Fast\"\n[[option.choice]]\nvalue = \"fast\"\nlabel = \"Fast\"\n")),
         "choice default is not declared"},
        {featured(option("f", "o", "type = \"integer\"\nmin = 0\nmax = 100\nstep = 5\ndefault = 7\n")),
         "invalid integer bounds/default"},
        {featured(option("f", "o", "type = \"integer\"\nmin = 5\nmax = 4\ndefault = 5\n")), "invalid integer bounds/default"},
        {featured(option("f", "o", "type = \"integer\"\nmin = 0\nmax = 4\nstep = 0\ndefault = 0\n")),
         "invalid integer bounds/default"},
        {featured(option("f", "o", integer + "disabled_by = \"o\"\n")), "option disabled_by references itself"},
        {featured(option("f", "o", integer + "disabled_by = \"b\"\n") + option("g", "b", boolean)),
         "option disabled_by must name a boolean option in the same feature"},
        {featured(option("f", "o", integer + "disabled_by = \"p\"\n") + option("f", "p", integer)),
         "option disabled_by must name a boolean option in the same feature"},
        {featured(option("f", "o", integer + "disabled_by = \"b\"\n") + option("f", "b", boolean)), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // The grid counts from min, not from zero: -4, 0, 4, 8, and the default 4 is two steps up from
    // -4.
    ASSERT_EQ(read(featured(option("f", "b", boolean + "default = true\n") +
                            option("f", "n", "type = \"integer\"\nmin = -4\nmax = 8\nstep = 4\ndefault = 4\n")),
                   &p),
              "");
    ASSERT_EQ(p.options.size(), 2u);
    EXPECT_EQ(p.options[0].default_value, "false");  // a TOML boolean counts as absent
    // Defaults are kept as text for integer options too, while step is a number.
    EXPECT_EQ(p.options[1].default_value, "4");
    EXPECT_EQ(p.options[1].step, 4);
    // A legacy package's options belong to the legacy feature whatever they name.
    ASSERT_EQ(read(std::string(kHead) + option("nowhere", "o", boolean), &p), "");
    // read() overwrote p as a whole, so index 0 is the option of this last manifest.
    EXPECT_EQ(p.options[0].feature, "legacy");
}

TEST_F(Manifest, ConstraintRules) {
    // The defaults decide the ordering cases: a is 5 and b is 3, so a, b satisfies nonincreasing
    // and breaks nondecreasing. s has the wrong type for an ordering, and m is of the wrong type
    // and in the other feature as well.
    const std::string ab = option("f", "a", "type = \"integer\"\nmin = 0\nmax = 9\ndefault = 5\n") +
                           option("f", "b", "type = \"integer\"\nmin = 0\nmax = 9\ndefault = 3\n") +
                           option("f", "s", "type = \"boolean\"\n") +
                           option("g", "m", "type = \"choice\"\ndefault = \"x\"\n[[option.choice]]\nvalue = \"x\"\nlabel = \"X\"\n");
    // The options argument is the inside of a TOML array, so its quotes and commas come from the
    // caller.
    auto ordered = [&](const std::string& direction, const std::string& options) {
        return featured(ab + "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\ndirection = \"" + direction +
                        "\"\noptions = [" + options + "]\n");
    };
    // The body holds the keys of the constraint's own table, which is the last one in the text.
    auto requires_feature = [&](const std::string& body) {
        return featured(ab + "[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\n" + body);
    };
    // This constraint is accepted under version 11, as a case below shows, so lowering the version
    // leaves the version rule as the one that is broken.
    std::string old = ordered("nonincreasing", "\"a\", \"b\"");
    // find() returns the first "11", which is the version number in the head at the start of the
    // text.
    old.replace(old.find("11"), 2, "2");
    std::string v3 = requires_feature("requires_feature = \"g\"\n");
    v3.replace(v3.find("11"), 2, "3");
    // An unknown kind under version 3 must be reported as unknown, and not as needing version 4
    // like requires_feature.
    std::string v3kind = featured("[[constraint]]\nfeature = \"f\"\nkind = \"other\"\n");
    v3kind.replace(v3kind.find("11"), 2, "3");
    struct Case {
        std::string text;
        const char* message;
    };
    // The message about defaults uses labels, "a label" and "b label", not ids. It comes from the
    // defaults themselves: 5 is not less than or equal to 3. A required option needs its value
    // too, and the value is compared exactly, so "X" does not match the declared "x".
    const Case cases[] = {
        {old, "constraints require format_version 3"},
        {featured("[[constraint]]\nfeature = \"h\"\nkind = \"ordered_integer\"\n"), "constraint references unknown feature"},
        {v3kind, "unknown constraint kind"},
        {v3, "requires_feature constraints require format_version 4"},
        {ordered("up", "\"a\", \"b\""), "ordered_integer direction must be nondecreasing or nonincreasing"},
        {ordered("nonincreasing", "\"a\""), "ordered_integer requires at least two options"},
        {ordered("nonincreasing", "\"a\", \"s\""), "ordered_integer must reference same-feature integer options"},
        {ordered("nonincreasing", "\"a\", \"m\""), "ordered_integer must reference same-feature integer options"},
        {ordered("nonincreasing", "\"a\", \"b\", \"a\""), "ordered_integer contains a duplicate option"},
        {ordered("nondecreasing", "\"a\", \"b\""), "constraint defaults are invalid: a label must be less than or equal to b label"},
        {ordered("nonincreasing", "\"a\", \"b\""), ""},
        {requires_feature("requires_feature = \"h\"\n"), "requires_feature references unknown feature"},
        {requires_feature("requires_feature = \"g\"\nrequires_option = \"m\"\n"),
         "requires_feature option constraint requires both requires_option and requires_value"},
        {requires_feature("requires_feature = \"g\"\nrequires_option = \"q\"\nrequires_value = \"x\"\n"),
         "requires_feature references unknown option"},
        {requires_feature("requires_feature = \"g\"\nrequires_option = \"m\"\nrequires_value = \"X\"\n"),
         "requires_feature references invalid option value"},
        {requires_feature("requires_feature = \"g\"\nrequires_option = \"m\"\nrequires_value = \"x\"\n"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;
}

TEST_F(Manifest, RequirementsAndConditions) {
    // Both values are declared so that a condition can name either one, and two conditions can
    // disagree while each is valid alone.
    const std::string mode =
        option("f", "mode", "type = \"choice\"\ndefault = \"fast\"\n[[option.choice]]\nvalue = \"fast\"\nlabel = \"F\"\n"
                            "[[option.choice]]\nvalue = \"slow\"\nlabel = \"S\"\n");
    // The package "other" and its feature "x" are declared nowhere, yet such a requirement is
    // accepted: the reader checks the form of the ids and does not look the package up.
    auto requirement = [&](const std::string& body) {
        return featured(mode + "[[requirement]]\nfeature = \"f\"\npackage = \"other\"\nrequires_feature = \"x\"\n" + body);
    };
    std::string v6 = requirement("");
    v6.replace(v6.find("11"), 2, "6");
    struct Case {
        std::string text;
        const char* message;
    };
    // A condition can come from the when_option and when_value pair or from the when table, and
    // the two are merged by option. For mode, "fast" in the pair and "slow" in the table conflict,
    // while "fast" in both is accepted. The package "pkg" is refused because it is the id given in
    // the head. Unlike the wrongly typed keys elsewhere, an unknown key such as colour is an
    // error.
    const Case cases[] = {
        {std::string(kHead) + "[[requirement]]\nfeature = \"legacy\"\n", "requirements require explicit [[feature]] ownership"},
        {v6, "requirements require format_version 7"},
        {requirement("colour = \"red\"\n"), "requirement has unknown field: colour"},
        {featured("[[requirement]]\nfeature = \"h\"\n"), "requirement references unknown feature"},
        {featured("[[requirement]]\nfeature = \"f\"\npackage = \"Other\"\nrequires_feature = \"x\"\n"),
         "requirement references an invalid id"},
        {featured("[[requirement]]\nfeature = \"f\"\npackage = \"pkg\"\nrequires_feature = \"x\"\n"),
         "requirement names its own package; use a requires_feature [[constraint]] instead"},
        {requirement("version = \"\"\n"), "requirement version is empty"},
        {requirement("when_option = \"mode\"\n"), "requirement condition requires both when_option and when_value"},
        {requirement("when_option = \"mode\"\nwhen_value = \"fast\"\nwhen = { mode = \"slow\" }\n"),
         "requirement has conflicting conditions for mode"},
        {requirement("when = { speed = \"1\" }\n"), "requirement references unknown option"},
        {requirement("when = { mode = \"Fast\" }\n"), "requirement condition has invalid option value"},
        {requirement("when_option = \"mode\"\nwhen_value = \"fast\"\nwhen = { mode = \"fast\" }\n"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // An integer version counts as absent and becomes "*", whereas the empty string in the cases
    // above is refused.
    ASSERT_EQ(read(requirement("version = 3\nwhen = { mode = \"slow\" }\n"), &p), "");
    ASSERT_EQ(p.requirements.size(), 1u);
    EXPECT_EQ(p.requirements[0].version, "*");  // lenient
    EXPECT_EQ(p.requirements[0].conditions, (ModConditions{{"mode", "slow"}}));
}

}  // namespace

namespace {

TEST_F(Manifest, PluginsAndTheHostOnlyRule) {
    // The id and feature are always written, and the body adds optional keys to the same plugin
    // table.
    auto plugin = [](const std::string& feature, const std::string& id, const std::string& body) {
        return "[[plugin]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\n" + body;
    };
    std::string v4 = featured(plugin("f", "p", ""));
    v4.replace(v4.find("11"), 2, "4");
    // The same host_only plugin is accepted under version 11 further down, so the refusal here
    // comes from the version alone.
    std::string v10 = featured(plugin("f", "p", "netplay = \"host_only\"\n"));
    v10.replace(v10.find("11"), 2, "10");
    struct Case {
        std::string text;
        const char* message;
    };
    // The host_only rule covers the whole feature: once p in f is host_only, neither an ordinary
    // plugin q nor a requirement may belong to f. The plugin condition names option x, which no
    // [[option]] declares.
    const Case cases[] = {
        {std::string(kHead) + plugin("legacy", "p", ""), "plugins require explicit [[feature]] ownership"},
        {v4, "plugins require format_version 5"},
        {featured(plugin("h", "p", "")), "plugin references unknown feature"},
        {featured(plugin("f", "P", "")), "invalid plugin id"},
        {featured(plugin("f", "p", "netplay = \"all\"\n")),
         "plugin netplay must be \"local_view\", \"input\", \"host_output\" or \"host_only\""},
        {v10, "plugin netplay = \"host_only\" requires format_version 11"},
        {featured(plugin("f", "p", "when_option = \"x\"\nwhen_value = \"1\"\n")), "plugin references unknown option"},
        {featured(plugin("f", "p", "netplay = \"host_only\"\n") + plugin("f", "q", "")),
         "feature f: a netplay = \"host_only\" plugin's feature may contribute nothing but host_only plugins"},
        {featured(plugin("f", "p", "netplay = \"host_only\"\n") +
                  "[[requirement]]\nfeature = \"f\"\npackage = \"other\"\nrequires_feature = \"x\"\n"),
         "feature f: a netplay = \"host_only\" plugin's feature may contribute nothing but host_only plugins"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.message) << c.text;

    ModPackage p;
    // f holds nothing but a host_only plugin, and the ordinary plugins q and r sit in g, so the
    // rule is kept.
    ASSERT_EQ(read(featured(plugin("f", "p", "netplay = \"host_only\"\n") + plugin("g", "q", "order = \"x\"\nnetplay = \"input\"\n") +
                            plugin("g", "r", "order = 7\n")),
                   &p),
              "");
    ASSERT_EQ(p.plugins.size(), 3u);
    // The feature's flag follows from its plugins, as no key in the feature table sets it.
    EXPECT_TRUE(p.features[0].host_only);
    EXPECT_FALSE(p.features[1].host_only);
    // The index counts through all plugins of the package: q is first in g but second overall,
    // which gives 1 and not 0.
    EXPECT_EQ(p.plugins[1].order, 1);  // lenient: its index
    EXPECT_TRUE(p.plugins[1].netplay_input);
    EXPECT_EQ(p.plugins[2].order, 7);
}

}  // namespace
