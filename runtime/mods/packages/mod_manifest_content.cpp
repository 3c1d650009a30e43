// manifest.toml's content entries other than patches: resources, overlays, plugins and
// derived discs, and the host-only rule that closes the reading.
#include <algorithm>
#include <cstdint>
#include <system_error>

#include "mods/packages/mod_manifest_keys.h"
#include "mods/packages/mod_values.h"

namespace MorvelantV4::manifest_reading {

namespace {

bool one_of(const std::string& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return text == n; });
}

// A psx-mode2 track holds at most 450000 sectors of 2336 bytes; other media 512 MiB.
int64_t verified_size_limit(const std::string& format) {
    // The first figure is 450000 * 2336 and the second 512 * 1024 * 1024, both in bytes.
    return format == "psx-mode2" ? int64_t(1051200000) : int64_t(536870912);
}

// A size, a hash or one of the three media formats is enough to make a resource verified, and then
// both size and sha256 are mandatory because toml::find() throws on an absent key. A plain "file"
// with neither returns early with r.size and r.sha256 untouched.
void read_verified_media(const toml::value& e, const ModPackage& p, ModResource& r) {
    const bool verified = has(e, "size") || has(e, "sha256") || one_of(r.format, {"n64-rom", "psx-disc", "psx-mode2"});
    if (!verified) return;
    if (p.format_version < 8) refuse("verified media requires format_version 8");
    r.size = toml::find<int64_t>(e, "size");
    r.sha256 = toml::find<std::string>(e, "sha256");
    // A size of 0 is refused, which lets read_overlay_source() take 0 as the sign of an unverified
    // resource. The format list also turns away a directory that carries a size or hash.
    if (r.size < 1 || r.size > verified_size_limit(r.format) || !is_lowercase_sha256(r.sha256) ||
        !one_of(r.format, {"file", "n64-rom", "psx-disc", "psx-mode2"}))
        refuse("invalid verified media identity or format");
}

void read_resource(const toml::value& e, const ModPackage& p, ModResource& r) {
    // In a legacy package r.feature keeps its default, which still has to pass the find_feature()
    // check further down.
    if (!is_legacy(p)) r.feature = toml::find<std::string>(e, "feature");
    r.id = toml::find<std::string>(e, "id");
    r.label = toml::find<std::string>(e, "label");
    r.description = lenient_string(e, "description", "");
    r.file_patterns = lenient_string(e, "file_patterns", "");
    r.file_description = lenient_string(e, "file_description", "");
    r.texture_game_id = lenient_string(e, "texture_game_id", "");
    r.format = lenient_string(e, "format", "file");
    r.required = lenient_bool(e, "required", false);
    r.conditions = read_conditions(e, "resource", r.feature, p);
    if (!r.conditions.empty() && p.format_version < 10) refuse("conditional resources require format_version 10");
    // Needs r.format, so it has to follow the line that reads it.
    read_verified_media(e, p, r);

    r.shared_source = lenient_string(e, "shared_source", "");
    r.input_only = lenient_bool(e, "input_only", false);
    r.hidden = lenient_bool(e, "hidden", false);
    r.default_path = lenient_string(e, "default", "");
    // A default path is for resources the package can supply itself: it excludes input_only, a
    // shared source and the disc and ROM formats. A "file" with a verified size and hash may still
    // have one.
    if (!r.default_path.empty() &&
        (!is_safe_relative_path(r.default_path) || r.input_only || !r.shared_source.empty() ||
         !one_of(r.format, {"file", "directory", "folder"})))
        refuse("resource default must be a safe package-relative file or folder");
    if ((r.input_only || !r.shared_source.empty() || r.hidden) && p.format_version < 9)
        refuse("source bindings require format_version 9");
    // The rules form a chain: shared_source needs input_only, which in turn needs the package's
    // prepare key, which read_header() accepts from format 9 on.
    if (!r.shared_source.empty() && (!r.input_only || !mod_group_name_valid(r.shared_source)))
        refuse("shared_source requires an input resource and valid id");
    if (r.input_only && p.prepare.empty()) refuse("source inputs require a trusted preparer");

    if (!p.find_feature(r.feature)) refuse("resource references unknown feature");
    // p.find_resource() covers the resources stored before this one, so read_resources() must push
    // r after this function returns. The same id may be used again under another feature.
    if (!mod_group_name_valid(r.id) || p.find_resource(r.feature, r.id)) refuse("invalid or duplicate resource id");
    if (r.label.empty()) refuse("resource label is empty");
    if (!one_of(r.format, {"file", "directory", "folder", "n64-rom", "psx-disc", "psx-mode2"}))
        refuse("unsupported resource format");
}

void read_overlay_source(const toml::value& e, const ModPackage& p, ModOverlay& o) {
    // Both sides are booleans, so equality catches the two wrong cases at once: both keys given,
    // or neither.
    if (has(e, "file") == has(e, "resource")) refuse("overlay requires exactly one file or resource");
    if (has(e, "resource")) {
        if (p.format_version < 10) refuse("resource overlays require format_version 10");
        o.resource = toml::find<std::string>(e, "resource");
        o.resource_offset = lenient_int(e, "resource_offset", 0);
        o.size = toml::find<int64_t>(e, "size");
        // Finds the resource only if read_resources() has already run, and only under the
        // overlay's own feature.
        const ModResource* r = p.find_resource(o.feature, o.resource);
        if (!r || r->input_only || r->format != "file" || r->size == 0 || !is_lowercase_sha256(r->sha256))
            refuse("overlay requires a verified same-feature file resource");
        // The slice is tested by subtraction, as at + n could overflow. The check at > s comes
        // before s - at, so the difference is never negative. With s = 1000 and at = 900, n = 100
        // just fits and n = 101 is refused; at = 1000 leaves 0 bytes and fails for any n from 1
        // up.
        const int64_t at = o.resource_offset, n = o.size, s = r->size;
        if (at < 0 || n < 1 || at > s || s - at < n) refuse("overlay resource slice is out of bounds");
        return;
    }
    const std::string file = toml::find<std::string>(e, "file");
    // Must come before the join below: with an absolute path on the right, the / operator of
    // std::filesystem drops p.root.
    if (!is_safe_relative_path(file)) refuse("overlay file path is unsafe");
    o.file = p.root / file;
}

// A file overlay's payload is read and checked now, so a changed payload is caught at scan.
void check_overlay_payload(ModOverlay& o) {
    // An empty o.file marks an overlay that takes its bytes from a resource. Those bytes are not
    // read here, and in exchange expected_sha256, optional for a file overlay, becomes mandatory.
    if (o.file.empty()) {
        if (o.expected_sha256.empty()) refuse("resource overlay requires expected_sha256");
        return;
    }
    ModBytes payload;
    std::string error;
    if (!read_file_bytes(o.file, payload, &error)) refuse(error);
    if (payload.empty()) refuse("overlay payload is empty");
    if (sha256_hex(payload) != o.sha256) refuse("overlay payload checksum failed");
    // For a file overlay the size comes from the bytes just read, not from the manifest; a
    // resource overlay already has the size its slice was checked with.
    o.size = int64_t(payload.size());
}

// The condition may point at a feature of another package, so the ids are checked for form and not
// looked up. All three keys are required once the table is present.
void read_when_feature(const toml::value& e, const ModPackage& p, ModOverlay& o) {
    if (!has(e, "when_feature")) return;
    if (p.format_version < 4) refuse("overlay when_feature requires format_version 4");
    const toml::value& w = toml::find(e, "when_feature");
    refuse_unknown_keys(w, {"package", "feature", "enabled"}, "overlay when_feature has unknown field: ");
    o.when_package = toml::find<std::string>(w, "package");
    o.when_feature = toml::find<std::string>(w, "feature");
    o.when_enabled = toml::find<bool>(w, "enabled");
    if (!mod_group_name_valid(o.when_package) || !mod_group_name_valid(o.when_feature))
        refuse("overlay when_feature references an invalid id");
    // Set last, after the three values have been read and checked, so that the flag vouches for
    // them.
    o.has_when_feature = true;
}

// The steps build on each other: read_overlay_source() fills o.file or the slice, the hashes are
// read and checked for form, and check_overlay_payload() then needs both.
void read_overlay(const toml::value& e, const ModPackage& p, int64_t index, ModOverlay& o) {
    o.feature = toml::find<std::string>(e, "feature");
    if (!p.find_feature(o.feature)) refuse("overlay references unknown feature");
    const std::string target = toml::find<std::string>(e, "target");
    if (target == "disc_raw") o.target = ModPatchTarget::disc_raw;
    else if (target == "disc_user") o.target = ModPatchTarget::disc_user;
    else refuse("overlay target must be disc_raw or disc_user");
    o.offset = toml::find<int64_t>(e, "offset");
    if (o.offset < 0) refuse("overlay offset is negative");
    read_overlay_source(e, p, o);
    o.sha256 = toml::find<std::string>(e, "sha256");
    o.expected_sha256 = optional_key<std::string>(e, "expected_sha256", "");
    if (!is_lowercase_sha256(o.sha256) || (!o.expected_sha256.empty() && !is_lowercase_sha256(o.expected_sha256)))
        refuse("overlay hashes must be lowercase SHA-256");
    check_overlay_payload(o);
    if (uint64_t(o.offset) > UINT64_MAX - uint64_t(o.size)) refuse("overlay range overflows");
    // Without an order key the entry's zero-based place in the manifest counts, so the third
    // overlay gets 2. The same default is used for plugins.
    o.order = lenient_int(e, "order", index);
    o.conditions = read_conditions(e, "overlay", o.feature, p);
    read_when_feature(e, p, o);
}

}  // namespace

void read_resources(const toml::value& root, ModPackage& p) {
    // Tested before the format gate, so a manifest of format 1 to 4 without resources still reads.
    if (!has(root, "resource")) return;
    if (p.format_version < 5) refuse("resources require format_version 5");
    for (const auto& e : entries(root, "resource")) {
        ModResource r;
        read_resource(e, p, r);
        p.resources.push_back(std::move(r));
    }
}

void read_overlays(const toml::value& root, ModPackage& p) {
    if (!has(root, "overlay")) return;
    if (is_legacy(p)) refuse("disc overlays require explicit [[feature]] ownership");
    const auto& list = entries(root, "overlay");
    for (size_t i = 0; i < list.size(); ++i) {
        ModOverlay o;
        read_overlay(list[i], p, int64_t(i), o);
        p.overlays.push_back(std::move(o));
    }
    // An empty overlay list asks nothing of the targets.
    if (p.overlays.empty()) return;
    // The disc hash that read_targets_and_links() left optional becomes mandatory here. One target
    // without it is enough to refuse the package, even if the others have theirs.
    for (const auto& t : p.targets)
        if (!is_lowercase_sha256(t.disc_sha256))
            refuse("feature disc overlays require an exact disc_sha256 on every [[target]]");
}

void read_plugins(const toml::value& root, ModPackage& p) {
    if (!has(root, "plugin")) return;
    if (is_legacy(p)) refuse("plugins require explicit [[feature]] ownership");
    if (p.format_version < 5) refuse("plugins require format_version 5");
    const auto& list = entries(root, "plugin");
    for (size_t i = 0; i < list.size(); ++i) {
        const toml::value& e = list[i];
        ModPlugin plugin;
        plugin.feature = toml::find<std::string>(e, "feature");
        if (!p.find_feature(plugin.feature)) refuse("plugin references unknown feature");
        plugin.id = toml::find<std::string>(e, "id");
        if (!mod_group_name_valid(plugin.id)) refuse("invalid plugin id");
        plugin.order = lenient_int(e, "order", int64_t(i));
        // The text maps to at most one of the four flags. Without the key, or with an empty
        // string, they keep their defaults.
        const std::string netplay = lenient_string(e, "netplay", "");
        if (netplay == "local_view") plugin.netplay_local_view = true;
        else if (netplay == "input") plugin.netplay_input = true;
        else if (netplay == "host_output") plugin.netplay_host_output = true;
        else if (netplay == "host_only") plugin.netplay_host_only = true;
        else if (!netplay.empty())
            refuse("plugin netplay must be \"local_view\", \"input\", \"host_output\" or \"host_only\"");
        if (plugin.netplay_host_only && p.format_version < 11)
            refuse("plugin netplay = \"host_only\" requires format_version 11");
        // Conditions are checked against the options of the plugin's own feature, so
        // plugin.feature has to be read first.
        plugin.conditions = read_conditions(e, "plugin", plugin.feature, p);
        p.plugins.push_back(std::move(plugin));
    }
}

// Works on any list whose items have a feature member, which lets one helper serve patches,
// overlays, resources and requirements.
template <typename List>
bool feature_owns(const List& list, const std::string& feature) {
    return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.feature == feature; });
}

// A feature with a host-only plugin contributes nothing else, so the other players'
// plans stay the same whether or not they have it.
void apply_host_only_rule(ModPackage& p) {
    for (auto& f : p.features) {
        // Two flags are needed because a feature can have several plugins. One host_only plugin
        // next to an "input" plugin sets both, and the feature is refused; two host_only plugins
        // set just the first and pass.
        bool host_only = false, other_plugin = false;
        for (const auto& plugin : p.plugins) {
            if (plugin.feature != f.id) continue;
            (plugin.netplay_host_only ? host_only : other_plugin) = true;
        }
        if (!host_only) continue;
        // Options and constraints are not in this test, so a host-only feature may still have
        // them.
        if (other_plugin || feature_owns(p.patches, f.id) || feature_owns(p.overlays, f.id) ||
            feature_owns(p.resources, f.id) || feature_owns(p.requirements, f.id))
            refuse("feature " + f.id + ": a netplay = \"host_only\" plugin's feature may contribute nothing but host_only plugins");
        // Reached when the feature has passed the test above, so the flag also says that it owns
        // nothing from those lists.
        f.host_only = true;
    }
}


void read_derived_discs(const toml::value& root, ModPackage& p) {
    if (!has(root, "derived_disc")) return;
    // The reverse of the rule for overlays and plugins: those need declared features, while this
    // entry is accepted only without them.
    if (!is_legacy(p))
        refuse("derived_disc is a legacy conversion artifact and may not be used by feature-style packages");
    for (const auto& e : entries(root, "derived_disc")) {
        ModDerivedDisc d;
        d.kind = lenient_string(e, "kind", "vcdiff");
        const std::string patch = toml::find<std::string>(e, "patch");
        d.patch_sha256 = toml::find<std::string>(e, "patch_sha256");
        d.output_size = toml::find<int64_t>(e, "output_size");
        d.output_sha256 = toml::find<std::string>(e, "output_sha256");
        if (d.kind != "vcdiff") refuse("derived_disc kind must be vcdiff");
        if (!is_safe_relative_path(patch)) refuse("derived_disc patch path is unsafe");
        if (!is_lowercase_sha256(d.patch_sha256) || !is_lowercase_sha256(d.output_sha256))
            refuse("derived_disc hashes must be lowercase SHA-256");
        if (d.output_size < 1) refuse("derived_disc output_size must be positive");
        d.conditions = read_conditions(e, "derived_disc", "legacy", p);
        // Takes d once its conditions are in place, so it has to stay after read_conditions().
        set_first_condition(d);
        d.patch = p.root / patch;
        // With an error code exists() does not throw. A path that cannot be examined gives false
        // and is reported as a missing asset, with the path as the manifest spells it.
        std::error_code ec;
        if (!std::filesystem::exists(d.patch, ec)) refuse("derived_disc patch asset is missing: " + patch);
        p.derived_discs.push_back(std::move(d));
    }
}

}  // namespace MorvelantV4::manifest_reading
