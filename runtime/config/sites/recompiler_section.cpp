/* [recompiler] inputs: seeds, tool inputs, output naming and the patches. */
#include <algorithm>

#include "config/game/game_toml_sections.h"
#include "config/project_dir.h"
#include "config/sites/recompiler.h"
#include "config/value_readers.h"

namespace {

// Fills the [recompiler] inputs of game_config: seed and tool paths, output naming, the strict and
// discovery settings, and the word patches. read_recompiler_inputs demands the block and its seeds
// and resolves the paths against ctx.project_dir. Without a written out_stem, last_component and
// strip_exe_extension derive one from ctx.exe_as_written, so ctx must hold both values before the
// call. read_patches comes last and appends to cfg.patches, the same list it searches for
// duplicates.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           lower_ascii(std::string(text.substr(text.size() - suffix.size()))) == suffix;
}

// Written paths may use either separator, whatever the host's is.
std::string_view last_component(std::string_view path) {
    // Cuts after whichever separator comes last, so "disc\sub/GAME.EXE" gives "GAME.EXE". A path
    // without one is returned whole. The view shares the caller's characters.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void read_patches(const toml::value& rec, const game_toml_context& ctx, game_config& cfg) {
    if (!rec.contains("patch")) return;
    for (const toml::value& entry : toml::find<toml::array>(rec, "patch")) {
        recompiler_patch patch;
        patch.id = toml::find<std::string>(entry, "id");
        patch.address = read_hex(entry, "address", "recompiler.patch.address");
        patch.expected = read_hex(entry, "expected", "recompiler.patch.expected");
        patch.replacement = read_hex(entry, "replacement", "recompiler.patch.replacement");
        patch.note = read_or<std::string>(entry, "note", "");

        // Comes before the other rules because their messages name the patch by its id.
        if (patch.id.empty()) config_fail("recompiler.patch.id must not be empty");
        if (patch.address % 4 != 0)
            config_fail("{}: recompiler patch '{}' address 0x{:08X} is not instruction-aligned", ctx.config_text,
                        patch.id, patch.address);
        const auto& seen = cfg.patches;
        if (std::any_of(seen.begin(), seen.end(), [&](const recompiler_patch& p) { return p.id == patch.id; }))
            config_fail("{}: duplicate [[recompiler.patch]] id '{}'", ctx.config_text, patch.id);
        // Addresses are compared in physical form, so 0x80012340 and 0x00012340 count as one site
        // and cannot both be patched.
        const std::uint32_t phys = guest_physical(patch.address);
        if (std::any_of(seen.begin(), seen.end(),
                        [phys](const recompiler_patch& p) { return guest_physical(p.address) == phys; }))
            config_fail("{}: duplicate [[recompiler.patch]] physical address 0x{:08X} (KUSEG/KSEG aliases are one site)",
                        ctx.config_text, phys);
        // Appended only after both searches, or the patch would be found as its own duplicate. The
        // move leaves `patch` unusable from here.
        cfg.patches.push_back(std::move(patch));
    }
}

}  // namespace

std::string strip_exe_extension(std::string_view name) {
    // The suffixes must be given in lower case, since only the name is lowered for the comparison.
    // Both have four characters, which the fixed removal relies on. One extension is removed:
    // "a.bin.exe" becomes "a.bin".
    if (ends_with_ignoring_case(name, ".bin") || ends_with_ignoring_case(name, ".exe"))
        name.remove_suffix(4);
    return std::string(name);
}

void read_recompiler_inputs(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    if (!root.contains("recompiler")) config_fail("{}: missing [recompiler] block", ctx.config_text);
    const toml::value& rec = toml::find(root, "recompiler");
    if (!rec.contains("seeds")) config_fail("{}: [recompiler] missing 'seeds' field", ctx.config_text);

    const auto& project = ctx.project_dir;
    cfg.seeds = resolve_path(project, toml::find<std::string>(rec, "seeds"));
    // An absent bios key leaves its field as it was, whereas out_dir, strict and discovery below
    // are set to a default.
    if (rec.contains("bios_thunks")) cfg.bios_thunks = resolve_path(project, toml::find<std::string>(rec, "bios_thunks"));
    if (rec.contains("bios_config")) cfg.bios_config = resolve_path(project, toml::find<std::string>(rec, "bios_config"));
    cfg.out_dir = resolve_path(project, read_or<std::string>(rec, "out_dir", "generated"));
    cfg.strict = read_or(rec, "strict", true);
    cfg.discovery = read_or<std::string>(rec, "discovery", "whole-image");
    if (cfg.discovery != "whole-image" && cfg.discovery != "reachable")
        config_fail("{}: [recompiler].discovery must be 'whole-image' or 'reachable'", ctx.config_text);
    // A written out_stem is taken as it stands, extension included. Otherwise "disc/GAME.EXE" is
    // cut to "GAME.EXE" and then to "GAME".
    cfg.out_stem = rec.contains("out_stem") ? toml::find<std::string>(rec, "out_stem")
                                             : strip_exe_extension(last_component(ctx.exe_as_written));
    read_patches(rec, ctx, cfg);
}
