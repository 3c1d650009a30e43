// Boot, content check and commit of the mod plan, timed as provider phases.
#include "mods/mod_boot.h"
#include "mods/mod_netplay.h"

#include <cstdio>
#include <system_error>

#include "core/dispatch/site_tables.h"
#include "core/hash/checksum.h"
#include "devices/boot/disc_fingerprint.h"
#include "mods/hd_textures_plugin.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_counters.h"
#include "mods/mod_derived_disc.h"
#include "mods/mod_disc_index.h"
#include "mods/mod_overlay_verify.h"
#include "mods/mod_runtime.h"
#include "mods/mod_texture_replacements.h"
#include "mods/overrides.h"

namespace fs = std::filesystem;

namespace MorvelantV4 {

namespace {

// A function-local static is built on first use, so it is ready whatever order the program's
// globals start in. It stays empty until mod_set_own_packages_dir fills it, and neither boot nor
// end clears it.
fs::path& own_packages_dir() {
    static fs::path folder;
    return folder;
}

// Keeps the text in last_error and hands it to the caller.
bool fail(std::string* error) {
    ModRuntimeState& s = mod_runtime_state();
    // A null error is allowed. Callers may also pass last_error itself as the target, and then
    // there is nothing to copy.
    if (error && error != &s.last_error) *error = s.last_error;
    return false;
}

// Stores the text first, so last_error holds the reason even when the caller passed no error
// string. The result is false in both forms, which lets a caller write return fail(...).
bool fail(std::string* error, std::string text) {
    mod_runtime_state().last_error = std::move(text);
    return fail(error);
}

// A zero appended_track_start is what the sector code reads as no appended track, so it is reset
// together with the ranges.
void clear_plan_sectors(ModRuntimeState& s) {
    s.appended_ranges.clear();
    s.overlay_buffers.clear();
    s.disc_layout.clear();
    s.appended_track_start = 0;
}

void clear_hooks(ModRuntimeState& s) {
    mod_hooks_disarm();
    clear_plan_sectors(s);
    mod_pc_hooks_clear();
}

// A target of "*" fits every game, while a package that lists no targets fits none.
bool targets_game(const ModPackage& package, const std::string& game_id) {
    for (const ModTarget& t : package.targets)
        if (t.game_id == game_id || t.game_id == "*") return true;
    return false;
}

// Texture folder trouble goes to stderr and is not returned, so boot carries on without the
// folder.
void texture_pack_line(const std::string& text) {
    std::fprintf(stderr, "morvelant: texture pack folder: %s\n", text.c_str());
}

// Each HD texture plugin without a chosen pack gets its folder below the mods root.
void default_texture_folders(ModRuntimeState& s) {
    // The path is relative here; the manager turns it into the real folder, which is asked back
    // below once the default is stored. A game id of "AB.12" gives texture-packs/AB_12.
    const std::string relative = "texture-packs/" + mod_texture_folder_name(s.game_id);
    for (const auto& [id, versions] : s.manager.catalog) {
        const ModPackage* package = s.manager.find_package(id);
        if (!package || !targets_game(*package, s.game_id)) continue;
        for (const ModPlugin& plugin : package->plugins) {
            // A path that is not empty means a pack is already chosen, and a default must not
            // replace it.
            if (plugin.id != "psx.hd-textures" || !s.manager.resource_path(id, plugin.feature, "pack").empty()) continue;
            const ModResource* pack = package->find_resource(plugin.feature, "pack");
            if (!pack || (pack->format != "directory" && pack->format != "folder")) continue;
            std::string error;
            if (!s.manager.set_generated_resource_default(id, plugin.feature, "pack", relative, &error)) {
                texture_pack_line(error);
                continue;
            }
            const fs::path folder = s.manager.resource_path(id, plugin.feature, "pack");
            std::error_code ec;
            fs::create_directories(folder / "replacements", ec);
            // The second folder is tried only when the first worked; otherwise its result would
            // overwrite the first error in ec.
            if (!ec) fs::create_directories(folder / "dumps", ec);
            if (ec) texture_pack_line(ec.message());
        }
    }
}

// Accepts exactly 64 lowercase hex digits. Uppercase is refused, so one digest has a single
// accepted spelling.
bool is_hex_digest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

// Boot copies this folder into the manager, so a change made after boot has no effect until the
// next one.
void mod_set_own_packages_dir(const fs::path& folder) { own_packages_dir() = folder; }

std::string mod_texture_folder_name(const std::string& game_id) {
    if (game_id.empty()) return "game";
    std::string name = game_id;
    for (char& c : name) {
        // The ranges are compared by hand rather than with isalnum, so the locale cannot change a
        // folder name. Each byte outside them becomes one '_', so a two-byte character gives two.
        const unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '_'))
            c = '_';
    }
    return name;
}

// Everything an earlier run left is reset before the new root is scanned. A failure on the way
// returns with booted still false, which the other entry points test before they use the catalog.
bool mod_runtime_boot(const fs::path& mods_root, const std::string& game_id, uint32_t entry_pc,
                      const fs::path& main_exe, std::string* error) {
    ModRuntimeState& s = mod_runtime_state();
    mod_netplay_boot_reset();
    s.manager.set_root({});
    clear_hooks(s);
    s.committed_plan = ModResolution{};
    s.last_resolution = ModResolution{};
    s.feature_option_cache.clear();
    s.committed = false;
    mod_disc_index_clear(s);
    s.game_id.clear();
    s.last_error.clear();
    s.exe_fingerprint.clear();
    s.disc_fingerprint.clear();
    s.disc_path.clear();
    s.derived_disc_path.clear();
    s.entry_pc = 0;
    s.booted = s.entry_decided = s.entry_rejected = s.disc_patches_active = s.disc_guard_failed = false;

    s.manager.set_root(mods_root);
    s.manager.preinstalled_root_override = own_packages_dir();
    s.manager.skipped_package_ids.clear();
    s.game_id = game_id;
    // Keeps the low 29 bits, so the same code reached through different address segments compares
    // equal: 0x80010000 and 0xA0010000 both become 0x00010000.
    s.entry_pc = entry_pc & 0x1FFFFFFFu;
    // The stored choices are read only after the scan succeeded. Either failure ends the boot,
    // whereas the single bad manifests and inactive selections below are just reported.
    if (!s.manager.rescan(&s.last_error) || !s.manager.read_mod_state(&s.last_error)) return fail(error);
    for (const std::string& line : s.manager.scan_errors)
        std::fprintf(stderr, "morvelant: mod manifest ignored: %s\n", line.c_str());
    for (const std::string& id : s.manager.inactive_selections())
        std::printf("morvelant: mod selection kept but inactive: %s is not in this build's mod catalog\n", id.c_str());
    // Needs the scanned catalog and the game id, so it cannot move above the rescan.
    default_texture_folders(s);
    uint8_t digest[32];
    // The executable is optional: with no path, or a file that cannot be hashed, the fingerprint
    // stays empty and boot still succeeds.
    if (!main_exe.empty() && file_sha256(main_exe.string(), digest) == 0) s.exe_fingerprint = hex_digest(digest);
    s.booted = true;
    return true;
}

bool mod_preparation_step(float, const std::string&, std::string*) {
    // No progress sink is installed in this build, so nothing can ask to cancel.
    return true;
}

// The phase counts as failed unless succeeded() is reached, so the early return needs no marking
// of its own. The counter goes up before the hash and therefore counts attempts, leaving out empty
// paths.
bool mod_disc_hash(const fs::path& image, std::string* fingerprint, std::string* error) {
    ModPhase phase(MOD_PHASE_DISC_HASH);
    if (!image.empty()) mod_counter_add("startup.disc_hash", 1);
    ModRuntimeState& s = mod_runtime_state();
    if (!disc_fingerprint(image.string(), fingerprint, &s.last_error)) return fail(error);
    phase.succeeded();
    return true;
}

bool mod_set_disc(const fs::path& image, std::string* error) {
    ModRuntimeState& s = mod_runtime_state();
    s.disc_path = image;
    // The old fingerprint goes before the new image is hashed, so a failed hash cannot leave the
    // new path paired with the previous disc's fingerprint.
    s.disc_fingerprint.clear();
    return mod_disc_hash(image, &s.disc_fingerprint, error);
}

bool mod_prepare_resources(const fs::path& disc, std::string* error) {
    ModPhase phase(MOD_PHASE_PREPARE_RESOURCES);
    ModRuntimeState& s = mod_runtime_state();
    // Without a booted runtime there are no mod resources to prepare, and that counts as success.
    if (!s.booted) return phase.succeeded(), true;
    // Hashing a whole disc is slow, so it is repeated only for another path or when no fingerprint
    // is held. The second case also catches a hash that failed in mod_check_selected_content.
    if (!disc.empty() && (disc != s.disc_path || s.disc_fingerprint.empty())) {
        std::string fingerprint;
        if (!mod_disc_hash(disc, &fingerprint, error)) return false;
        s.disc_path = disc;
        s.disc_fingerprint = fingerprint;
    }
    fs::path imports;
    // mod_imports_dir can throw when it falls back to the temporary folder; the exception becomes
    // an ordinary refusal here.
    try {
        imports = mod_imports_dir();
    } catch (const fs::filesystem_error& e) {
        return fail(error, e.what());
    }
    if (!s.manager.prepare_media(s.game_id, disc, imports, &s.last_error, false, nullptr)) return fail(error);
    phase.succeeded();
    return true;
}

bool mod_check_selected_content(const fs::path& disc, std::string* error, bool reuse_fingerprint) {
    ModPhase phase(MOD_PHASE_COMMIT);
    ModRuntimeState& s = mod_runtime_state();
    std::string refusal;
    // The layout check comes before the booted test, so it also applies when no mods are in use.
    if (!verify_disc_layout(disc.string(), disc_supported_digests(), &refusal, disc_supported_tocs()))
        return fail(error, refusal);
    s.own_view_active = false;
    if (!s.booted) return phase.succeeded(), true;
    if (!mod_preparation_step(-1.0f, "Checking selected content", error)) return false;
    if (!(reuse_fingerprint && disc == s.disc_path)) {
        std::string fingerprint;
        // A failed hash is not final at this point: the fingerprint is left empty, and
        // mod_prepare_resources then hashes again and refuses the disc if that fails too.
        if (!mod_disc_hash(disc, &fingerprint, nullptr)) fingerprint.clear();
        s.disc_path = disc;
        s.disc_fingerprint = fingerprint;
    }
    if (!mod_prepare_resources(disc, error)) return false;
    ModResolution resolution;
    {
        // The inner scope closes the resolve phase before the commit starts its own phases.
        ModPhase resolve(MOD_PHASE_RESOLVE);
        resolution = s.manager.resolve(s.game_id, s.exe_fingerprint, s.disc_fingerprint, false);
        if (resolution.ok) resolve.succeeded();
    }
    // One flag drives two opposite choices: with a reused fingerprint the mod state is saved and
    // the netplay checks are skipped; otherwise the checks run and nothing is saved.
    if (!mod_commit_resolution(std::move(resolution), reuse_fingerprint, !reuse_fingerprint, error)) return false;
    phase.succeeded();
    return true;
}

bool mod_commit_resolution(ModResolution resolution, bool persist_state, bool netplay_checks, std::string* error) {
    ModRuntimeState& s = mod_runtime_state();
    // Kept even when the plan is refused below, so last_resolution can differ from committed_plan.
    s.last_resolution = resolution;
    for (const ModAutoEnabledFeature& a : resolution.auto_enabled)
        std::printf("morvelant: mod feature %s/%s activated implicitly (required by %s/%s)\n", a.package.c_str(),
                    a.feature.c_str(), a.required_by_package.c_str(), a.required_by_feature.c_str());
    if (!resolution.ok) {
        std::string joined;
        for (const std::string& e : resolution.errors) joined += (joined.empty() ? "" : "\n") + e;
        return fail(error, joined);
    }
    if (netplay_checks &&
        (!mod_plan_resources_verified(resolution, &s.last_error) || !mod_netplay_plan_matches_host(&s.last_error)))
        return fail(error);
    // A plan plugin names its package only by id, so the package itself is looked up among the
    // plan's packages.
    for (const ModPlanPlugin& plugin : resolution.plugins) {
        if (plugin.id != MOD_HD_TEXTURES_PLUGIN) continue;
        for (const auto& package : resolution.packages)
            if (package->id == plugin.package &&
                !mod_install_texture_replacements(*package, plugin.feature, &s.last_error, true))
                return fail(error);
    }
    {
        ModPhase phase(MOD_PHASE_OVERLAY_VERIFY);
        if (!mod_verify_overlay_ranges(s, resolution, &s.last_error)) return fail(error);
        phase.succeeded();
    }
    fs::path derived;
    {
        ModPhase phase(MOD_PHASE_DERIVED_DISC);
        if (!build_derived_disc(s, resolution, &derived, &s.last_error)) return fail(error);
        phase.succeeded();
    }
    if (!mod_preparation_step(1.0f, "Content ready", error)) return fail(error, "Preparation canceled.");
    if (persist_state) {
        ModPhase phase(MOD_PHASE_SAVE_STATE);
        // Saving comes before the plan is swapped in, so a failed write refuses the commit while
        // the previous plan is still in place.
        if (!s.manager.write_mod_state(&s.last_error)) return fail(error);
        phase.succeeded();
    }
    // The steps that can refuse the plan are behind us. The hooks are disarmed and the old sector
    // data dropped before committed_plan changes under them.
    mod_hooks_disarm();
    clear_plan_sectors(s);
    s.committed_plan = std::move(resolution);
    s.committed = true;
    s.feature_option_cache.clear();
    mod_pc_hooks_clear();
    {
        ModPhase phase(MOD_PHASE_BUILD_DISC_INDEX);
        // Must follow the move into committed_plan, because the indexes hold positions in that
        // plan's writes and overlays.
        mod_disc_index_build(s);
        phase.succeeded();
    }
    s.derived_disc_path = derived;
    s.entry_decided = s.entry_rejected = false;
    s.last_error.clear();
    return true;
}

// Success with an empty text means the save states need no scope of their own. Both pointers may
// be null, in which case only the result tells.
bool mod_save_state_content_id(std::string* text, std::string* error) {
    if (text) text->clear();
    if (error) error->clear();
    const ModRuntimeState& s = mod_runtime_state();
    auto refuse = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // No root means mods are not in use, which is fine. A root without a finished boot means the
    // catalog never loaded, and saving is refused.
    if (!s.booted) return s.manager.root.empty() ? true : refuse("Save-state mod catalog is unavailable");
    if (!s.committed) return refuse("Save-state content plan has not been committed");
    const ModResolution& plan = s.committed_plan;
    for (const auto& package : plan.packages) {
        if (package->save_compatibility != "isolated") continue;
        bool verified = plan.ok && is_hex_digest(plan.fingerprint);
        // All resources of the plan must carry a payload and a digest, not just those of the
        // isolated package. The plan fingerprint then serves as the id, so the first isolated
        // package settles it.
        for (const ModPlanResource& r : plan.resources)
            verified = verified && r.payload && is_hex_digest(r.sha256);
        if (!verified) return refuse("Isolated save states require a verified content plan");
        if (text) *text = plan.fingerprint;
        break;
    }
    // Fixed immediates change what the code does, so a state belongs to their selection too.
    if (immediate_table_active()) {
        std::string data = "morvelant/fixed-immediates/v1\n" + (text ? *text : std::string()) + "\n";
        // The comma after each value keeps neighbours apart: 1 then 23 gives "1,23,", while 12
        // then 3 gives "12,3,". The plan fingerprint is already in the data, so the new id depends
        // on both.
        for (uint32_t slot = 0; slot < 64; ++slot) data += std::to_string(immediate_selector_value(slot)) + ",";
        uint8_t digest[32];
        sha256(data.data(), data.size(), digest);
        if (text) *text = hex_digest(digest);
    }
    return true;
}

fs::path mod_derived_disc_path() { return mod_runtime_state().derived_disc_path; }

void mod_runtime_end() {
    ModRuntimeState& s = mod_runtime_state();
    clear_hooks(s);
    mod_override_clear_plan();
    // With the root empty and booted false, mod_save_state_content_id answers as it does when mods
    // are not in use.
    s.manager.set_root({});
    s.committed_plan = ModResolution{};
    s.last_resolution = ModResolution{};
    mod_disc_index_clear(s);
    s.committed = s.booted = s.entry_decided = s.entry_rejected = s.disc_patches_active = false;
}

}  // namespace MorvelantV4
