// manifest.toml: the package header, targets, dependencies, conflicts, features, options,
// constraints and requirements, read and checked in one fixed order so that the first
// failing rule is the one reported. The content entries are read by mod_manifest_content.cpp
// and mod_manifest_patch.cpp in between and after them.
#include <algorithm>
#include <set>

#include "config/toml_read.h"
#include "mods/packages/mod_manifest_keys.h"
#include "mods/packages/mod_package_manager.h"
#include "mods/packages/mod_values.h"

namespace MorvelantV4 {

namespace manifest_reading {

namespace {

// A link's name acts as its key: it must be non-empty and unlike the names stored so far, compared
// exactly, so "Docs" and "docs" can stand side by side while a second "Docs" is refused.
void read_author_links(const toml::value& root, ModPackage& p) {
    for (const auto& e : entries(root, "author_link")) {
        ModAuthorLink link{toml::find<std::string>(e, "name"), toml::find<std::string>(e, "url")};
        const bool taken = std::any_of(p.author_links.begin(), p.author_links.end(),
                                       [&](const ModAuthorLink& l) { return l.name == link.name; });
        if (link.name.empty() || taken) refuse("empty or duplicate author link name");
        if (!is_http_url(link.url)) refuse("author link URL must use http or https");
        p.author_links.push_back(std::move(link));
    }
}

// The callers store the result straight away, so they count on refuse() leaving by an exception; c
// would otherwise come back as the value-initialised channel.
ModChannel channel_of(const std::string& text) {
    ModChannel c{};
    if (!parse_channel(text, c)) refuse("channel must be stable, experimental or developer");
    return c;
}

// Most keys are read first and checked further down, so a missing id or a key of the wrong type is
// reported before an unsupported format_version. Author links, the source URL and the channel are
// the exceptions and are checked as they are read.
void read_header(const toml::value& root, ModPackage& p) {
    // Held in 64 bits until the range check has passed. Narrowed here, a value such as 4294967297
    // would turn into 1 and be taken for a supported format.
    const int64_t format = toml::find<int64_t>(root, "format_version");
    p.id = toml::find<std::string>(root, "id");
    p.version = toml::find<std::string>(root, "version");
    p.name = toml::find<std::string>(root, "name");
    p.author = optional_key<std::string>(root, "author", "");
    read_author_links(root, p);
    p.description = optional_key<std::string>(root, "description", "");
    p.license = optional_key<std::string>(root, "license", "");
    p.source_name = optional_key<std::string>(root, "source_name", "");
    p.source_url = optional_key<std::string>(root, "source_url", "");
    if (!p.source_url.empty() && !is_http_url(p.source_url)) refuse("source URL must use http or https");
    // A source URL without a name gets this label. A name without a URL is kept as it stands.
    if (!p.source_url.empty() && p.source_name.empty()) p.source_name = "Project page";
    p.resolver = optional_key<std::string>(root, "resolver", "declarative");
    p.save_compatibility = optional_key<std::string>(root, "save_compatibility", "shared");
    // This is also the channel that read_features() hands to features without one of their own.
    p.channel = channel_of(optional_key<std::string>(root, "channel", "stable"));

    // The upper bound goes with the format gates in the later readers, which compare against
    // p.format_version; the highest of those here is 11. A key gated on a higher format could not
    // be used until this bound is raised too.
    if (format < 1 || format > 11) refuse("unsupported format_version");
    p.format_version = int32_t(format);
    if (!mod_group_name_valid(p.id)) refuse("invalid package id");
    // The parse result is used for its valid flag alone; p.version keeps the text as written.
    if (!parse_semantic_version(p.version).valid) refuse("invalid semantic version");
    if (p.name.empty()) refuse("package name is empty");
    // rfind() with position 0 can match at the very start and nowhere else, so this is a prefix
    // test: "builtin:abc" passes and "my builtin:abc" does not.
    if (p.resolver != "declarative" && p.resolver.rfind("builtin:", 0) != 0)
        refuse("resolver must be declarative or builtin:<id>");
    if (p.save_compatibility != "shared" && p.save_compatibility != "isolated")
        refuse("save_compatibility must be shared or isolated");

    // Read after p.format_version is set because its gate depends on it. read_resource() later
    // looks at p.prepare: an input_only resource is refused when it is empty.
    p.prepare = lenient_string(root, "prepare", "");
    if (!p.prepare.empty() && (p.format_version < 9 || !mod_group_name_valid(p.prepare)))
        refuse("media preparation requires format_version 9 and a valid provider id");
}

// At least one target is required, while its two hashes are optional here. read_overlays() comes
// back to the targets and demands a disc hash on each of them once the package has overlays.
void read_targets_and_links(const toml::value& root, ModPackage& p) {
    for (const auto& e : entries(root, "target")) {
        ModTarget t{toml::find<std::string>(e, "game_id"), optional_key<std::string>(e, "exe_sha256", ""),
                    optional_key<std::string>(e, "disc_sha256", "")};
        if (t.game_id.empty()) refuse("target game_id is empty");
        p.targets.push_back(std::move(t));
    }
    if (p.targets.empty()) refuse("package has no [[target]] entries");
    for (const auto& e : entries(root, "dependency")) {
        ModDependency d{toml::find<std::string>(e, "id"), optional_key<std::string>(e, "version", "*")};
        if (!mod_group_name_valid(d.id)) refuse("invalid dependency id");
        p.dependencies.push_back(std::move(d));
    }
    for (auto& id : optional_key<std::vector<std::string>>(root, "conflicts", {})) {
        if (!mod_group_name_valid(id)) refuse("invalid conflict id");
        p.conflicts.push_back(std::move(id));
    }
}

// Leaves p.features with at least one entry or refuses the package. read_options() and
// read_requirements() call p.features.front() without a test of their own and depend on that.
void read_features(const toml::value& root, ModPackage& p) {
    if (!has(root, "feature")) {
        ModFeature legacy;
        legacy.id = "legacy";
        legacy.name = p.name;
        legacy.author = p.author;
        legacy.description = p.description;
        legacy.channel = p.channel;
        legacy.legacy = true;
        p.features.push_back(std::move(legacy));
        return;
    }
    for (const auto& e : entries(root, "feature")) {
        ModFeature f;
        f.id = toml::find<std::string>(e, "id");
        f.name = toml::find<std::string>(e, "name");
        f.author = optional_key<std::string>(e, "author", "");
        f.description = optional_key<std::string>(e, "description", "");
        f.group = optional_key<std::string>(e, "group", "General");
        f.default_enabled = lenient_bool(e, "default_enabled", false);
        f.hidden = lenient_bool(e, "hidden", false);
        f.quick = lenient_bool(e, "quick", false);
        // The package channel is the starting value and must be set before the block that may
        // replace it. In an experimental package, a feature without a channel key ends up
        // experimental, and one with channel = "stable" becomes stable if the format is 6 or
        // later.
        f.channel = p.channel;
        // "off" is the one accepted value, so the key can switch vsync_off on but has no spelling
        // that switches it back.
        if (has(e, "vsync")) {
            const std::string vsync = toml::find<std::string>(e, "vsync");
            if (p.format_version < 11) refuse("feature vsync requires format_version 11");
            if (vsync != "off") refuse("feature vsync must be \"off\"");
            f.vsync_off = true;
        }
        if (has(e, "channel")) {
            const std::string channel = toml::find<std::string>(e, "channel");
            if (p.format_version < 6) refuse("per-feature channel requires format_version 6");
            f.channel = channel_of(channel);
        }
        // find_feature() sees the features pushed so far and not f itself, so the check has to
        // stay ahead of push_back(). With ids a, b, a the third entry is refused.
        if (!mod_group_name_valid(f.id) || p.find_feature(f.id)) refuse("invalid or duplicate feature id");
        if (f.name.empty()) refuse("feature name is empty");
        p.features.push_back(std::move(f));
    }
    if (p.features.empty()) refuse("package has no [[feature]] entries");
}

// Whatever the type, the default ends up as text in default_value, the form accepts_value() is
// given and read_ordered_integer() hands to its check. That is why an integer is converted back to
// a string after its bounds are checked.
void read_option_type(const toml::value& e, ModOption& o) {
    const std::string type = toml::find<std::string>(e, "type");
    if (type == "boolean") {
        o.type = ModOptionType::boolean;
        o.default_value = lenient_string(e, "default", "false");
        // The comparison is exact, so "True" or "1" is refused.
        if (o.default_value != "true" && o.default_value != "false")
            refuse("boolean default must be true or false");
    } else if (type == "choice") {
        o.type = ModOptionType::choice;
        o.default_value = toml::find<std::string>(e, "default");
        for (const auto& c : toml::find(e, "choice").as_array())
            o.choices.push_back({toml::find<std::string>(c, "value"), toml::find<std::string>(c, "label")});
        // accepts_value() is asked about o itself, so the type and the list of choices are filled
        // in before the default is tested against them.
        if (!o.accepts_value(o.default_value)) refuse("choice default is not declared");
    } else if (type == "integer") {
        o.type = ModOptionType::integer;
        const int64_t value = toml::find<int64_t>(e, "default");
        o.min = toml::find<int64_t>(e, "min");
        o.max = toml::find<int64_t>(e, "max");
        o.step = lenient_int(e, "step", 1);
        // The upper bound is tested here because integer_value_selectable() is not given max; it
        // gets the value, min and step. With min 0 and max 10, a default of 11 is refused before
        // the step matters.
        if (o.max < o.min || value > o.max || !integer_value_selectable(value, o.min, o.step))
            refuse("invalid integer bounds/default");
        o.default_value = std::to_string(value);
    } else {
        refuse("unknown option type");
    }
}

// Works in two passes. The first stores the options, the second checks disabled_by, so an option
// may name one that is declared further down the manifest.
void read_options(const toml::value& root, ModPackage& p) {
    const bool legacy = p.features.front().legacy;
    for (const auto& e : entries(root, "option")) {
        ModOption o;
        o.feature = legacy ? "legacy" : toml::find<std::string>(e, "feature");
        o.id = toml::find<std::string>(e, "id");
        o.label = toml::find<std::string>(e, "label");
        o.description = optional_key<std::string>(e, "description", "");
        o.group = optional_key<std::string>(e, "group", "General");
        o.disabled_by = optional_key<std::string>(e, "disabled_by", "");
        if (!p.find_feature(o.feature)) refuse("option references unknown feature");
        // Option ids are unique within a feature, not across the package: two features may each
        // have "speed", but one feature may not have it twice.
        if (!mod_group_name_valid(o.id) || p.find_option(o.feature, o.id)) refuse("invalid or duplicate option id");
        read_option_type(e, o);
        p.options.push_back(std::move(o));
    }
    for (const auto& o : p.options) {
        if (o.disabled_by.empty()) continue;
        if (o.disabled_by == o.id) refuse("option disabled_by references itself");
        // The lookup uses o.feature, so a boolean option with the right id in another feature does
        // not count. The pointer goes into p.options, which this loop must therefore not grow.
        const ModOption* by = p.find_option(o.feature, o.disabled_by);
        if (!by || by->type != ModOptionType::boolean)
            refuse("option disabled_by must name a boolean option in the same feature");
    }
}

// Expects c.feature to be set and the package's options to be read already, as the ids are looked
// up under that feature.
void read_ordered_integer(const toml::value& e, const ModPackage& p, ModConstraint& c) {
    const std::string direction = toml::find<std::string>(e, "direction");
    c.options = toml::find<std::vector<std::string>>(e, "options");
    if (direction == "nondecreasing") c.direction = kDirectionNondecreasing;
    else if (direction == "nonincreasing") c.direction = kDirectionNonincreasing;
    else refuse("ordered_integer direction must be nondecreasing or nonincreasing");
    if (c.options.size() < 2) refuse("ordered_integer requires at least two options");
    for (const auto& id : c.options) {
        const ModOption* o = p.find_option(c.feature, id);
        if (!o || o->type != ModOptionType::integer) refuse("ordered_integer must reference same-feature integer options");
    }
    // A set drops repeats, so a smaller size betrays them: a, b, a gives a set of 2 against a list
    // of 3.
    if (std::set<std::string>(c.options.begin(), c.options.end()).size() != c.options.size())
        refuse("ordered_integer contains a duplicate option");
    std::string reason;
    // Dereferences the lookup without a test, which holds because the loop above has found every
    // id in c.options. Keep it after that loop.
    auto default_of = [&](const std::string& id) { return p.find_option(c.feature, id)->default_value; };
    // The rule is tried on the options' default values, so a manifest whose own defaults break it
    // is refused, and the reason filled in by the check is added to the message.
    if (!p.ordered_integer_satisfied(c, default_of, &reason)) refuse("constraint defaults are invalid: " + reason);
}

// Has two forms: the feature alone, or the feature plus an option of it that must have a given
// value.
void read_requires_feature(const toml::value& e, const ModPackage& p, ModConstraint& c) {
    if (p.format_version < 4) refuse("requires_feature constraints require format_version 4");
    c.requires_feature = toml::find<std::string>(e, "requires_feature");
    if (!p.find_feature(c.requires_feature)) refuse("requires_feature references unknown feature");
    c.requires_option = lenient_string(e, "requires_option", "");
    c.requires_value = lenient_string(e, "requires_value", "");
    // The two emptiness results differ exactly when one half of the pair is given. An option
    // "mode" without a value compares false with true and is refused; both or neither passes.
    if (c.requires_option.empty() != c.requires_value.empty())
        refuse("requires_feature option constraint requires both requires_option and requires_value");
    if (c.requires_option.empty()) return;
    // The option is looked up in the required feature, not in c.feature, the one that carries the
    // constraint.
    const ModOption* o = p.find_option(c.requires_feature, c.requires_option);
    if (!o) refuse("requires_feature references unknown option");
    if (!o->accepts_value(c.requires_value)) refuse("requires_feature references invalid option value");
}

void read_constraints(const toml::value& root, ModPackage& p) {
    const auto& list = entries(root, "constraint");
    // The gate applies when there are entries; an empty list is accepted in any supported format.
    if (!list.empty() && p.format_version < 3) refuse("constraints require format_version 3");
    for (const auto& e : list) {
        ModConstraint c;
        c.feature = toml::find<std::string>(e, "feature");
        const std::string kind = toml::find<std::string>(e, "kind");
        // Checked before the kind is looked at, since read_ordered_integer() searches for its
        // options under c.feature.
        if (!p.find_feature(c.feature)) refuse("constraint references unknown feature");
        if (kind == "ordered_integer") {
            c.kind = kConstraintOrderedInteger;
            read_ordered_integer(e, p, c);
        } else if (kind == "requires_feature") {
            c.kind = kConstraintRequiresFeature;
            read_requires_feature(e, p, c);
        } else {
            refuse("unknown constraint kind");
        }
        p.constraints.push_back(std::move(c));
    }
}

void read_requirements(const toml::value& root, ModPackage& p) {
    const auto& list = entries(root, "requirement");
    if (list.empty()) return;
    if (p.features.front().legacy) refuse("requirements require explicit [[feature]] ownership");
    if (p.format_version < 7) refuse("requirements require format_version 7");
    // A new requirement key has to be added here as well as read below, or manifests that use it
    // are refused. The three "when" names are listed because read_conditions() takes them from the
    // same table.
    static const std::set<std::string> known = {"feature", "package", "version", "requires_feature",
                                                "when", "when_option", "when_value"};
    for (const auto& e : list) {
        // Comes before the reads, so a misspelt key is reported by its own name and not as the
        // absence of the right one.
        refuse_unknown_keys(e, known, "requirement has unknown field: ");
        ModRequirement r;
        r.feature = toml::find<std::string>(e, "feature");
        if (!p.find_feature(r.feature)) refuse("requirement references unknown feature");
        r.package = toml::find<std::string>(e, "package");
        r.requires_feature = toml::find<std::string>(e, "requires_feature");
        r.version = lenient_string(e, "version", "*");
        // These two ids belong to another package, so their form is checked and nothing more.
        // r.feature belongs to this one and must exist.
        if (!mod_group_name_valid(r.package) || !mod_group_name_valid(r.requires_feature))
            refuse("requirement references an invalid id");
        if (r.package == p.id) refuse("requirement names its own package; use a requires_feature [[constraint]] instead");
        if (r.version.empty()) refuse("requirement version is empty");
        r.conditions = read_conditions(e, "requirement", r.feature, p);
        p.requirements.push_back(std::move(r));
    }
}

}  // namespace

// Merges two spellings into one map from option id to wanted value: the when_option/when_value
// pair and the "when" table. The pair mode/fast with when = { mode = "fast", hud = "true" } gives
// two conditions, while mode = "slow" in the table is refused as a conflict. An empty result means
// there are no conditions. The options must be read before this is called.
ModConditions read_conditions(const toml::value& e, const std::string& label, const std::string& feature,
                              const ModPackage& p) {
    const std::string option = optional_key<std::string>(e, "when_option", "");
    const std::string value = optional_key<std::string>(e, "when_value", "");
    if (option.empty() != value.empty()) refuse(label + " condition requires both when_option and when_value");
    ModConditions set;
    if (!option.empty()) set[option] = value;
    if (has(e, "when")) {
        std::map<std::string, std::string> more;
        // as_string() throws on other TOML types, so a boolean option is written hud = "true", not
        // hud = true. The copy into a std::map sorts the keys, so the conflict reported first does
        // not depend on the table's own order.
        for (const auto& [k, v] : toml::find(e, "when").as_table()) more[k] = v.as_string().str;
        for (const auto& [k, v] : more) {
            // emplace() leaves an existing entry alone, and the test then compares it with the new
            // value. The same condition given twice is therefore harmless.
            const auto [it, added] = set.emplace(k, v);
            if (!added && it->second != v) refuse(label + " has conflicting conditions for " + k);
        }
    }
    for (const auto& [k, v] : set) {
        const ModOption* o = p.find_option(feature, k);
        // refuse() has to leave here, as the next line dereferences o.
        if (!o) refuse(label + " references unknown option");
        if (!o->accepts_value(v)) refuse(label + " condition has invalid option value");
    }
    return set;
}

}  // namespace manifest_reading

// Turns exceptions derived from std::exception into a false result, with the manifest path in
// front of the message. On failure out may be half filled, so it is meaningful after a true result
// alone. The order below carries dependencies: features come before options, options before
// anything with conditions, and resources before the overlays that refer to them.
bool ModPackageManager::read_manifest(const std::filesystem::path& manifest, ModPackage& out, std::string* error) {
    using namespace manifest_reading;
    try {
        const toml::value root = toml_read_file(manifest);
        // Clears what an earlier read may have left, since the readers append to the lists. The
        // root is set after this because the reset would wipe it, and the overlay and derived disc
        // paths are built on it.
        out = ModPackage{};
        out.root = manifest.parent_path();
        read_header(root, out);
        read_targets_and_links(root, out);
        read_features(root, out);
        read_options(root, out);
        read_resources(root, out);
        read_constraints(root, out);
        read_requirements(root, out);
        read_patches(root, out);
        read_overlays(root, out);
        read_plugins(root, out);
        read_derived_discs(root, out);
        // Has to run after the patches, overlays, plugins, resources and requirements are in
        // place, because it searches those lists.
        apply_host_only_rule(out);
        return true;
    } catch (const std::exception& e) {
        // The error pointer may be null, in which case the failure shows in the return value
        // alone.
        if (error) *error = manifest.string() + ": " + e.what();
        return false;
    }
}

}  // namespace MorvelantV4
