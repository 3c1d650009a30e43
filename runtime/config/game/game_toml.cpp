/*
 * Turns the path of a game.toml into a filled game_config, or throws at the first fault. The load
 * checks the path, settles the project folder, parses the text and then hands the root table to
 * each reader in kSections. The readers share one context and one record, so a later reader can
 * rely on what an earlier one stored there.
 */
#include "config/game/game_toml.h"

#include "config/game/game_toml_sections.h"
#include "config/project_dir.h"
#include "config/toml_read.h"
#include "config/value_readers.h"

namespace fs = std::filesystem;

namespace {

// Adapts the check to the reader signature so that it takes a place in the list; faults in the
// sections before it are reported first.
void check_quality_presets(const toml::value& root, game_toml_context& ctx, game_config&) {
    reject_quality_presets(root, ctx.config_path);
}

// The order in which the sections are read; a later section's reader goes in
// at its place in this list.
constexpr game_toml_section_reader kSections[] = {
    read_game_section,
    read_netplay_section,
    read_recompiler_inputs,
    read_video_offer_vulkan,
    read_data_shards_section,
    read_recompiler_code_lists,
    read_vsync_query_section,
    read_widescreen_section,
    read_cull_section,
    read_widescreen_layers,
    read_runtime_sections,
    read_draw_distance_section,
    check_quality_presets,
    read_mod_immediate_section,
};

}  // namespace

// The mere presence of a "quality" key fails the load, even if its table is empty.
void reject_quality_presets(const toml::value& root, const fs::path& config_path) {
    if (root.contains("quality"))
        config_fail("{}: [quality.*] graphics presets are no longer supported; delete the [quality] "
                    "tables (the title's [video] keys are its only look, and players adjust it "
                    "through the built-in CRT Filter and Image Filtering mods, docs/config_schema.md)",
                    config_path.string());
}

game_config load_game_toml(const std::string& path) {
    game_toml_context ctx;
    ctx.config_path = fs::absolute(fs::path(path));
    ctx.config_text = ctx.config_path.string();
    if (!fs::exists(ctx.config_path)) config_fail("game config not found: {}", ctx.config_text);
    // The TOML library would take a folder's size as a file length and exhaust memory.
    if (fs::is_directory(ctx.config_path)) config_fail("game config is a folder, not a file: {}", ctx.config_text);
    ctx.project_dir = check_project_dir(ctx.config_path);

    toml::value root;
    try {
        root = toml_read_file(ctx.config_path);
    } catch (const toml::syntax_error& e) {
        // Both parse failures get the same message; other exceptions leave unchanged.
        config_fail("TOML syntax error in {}: {}", ctx.config_text, e.what());
    } catch (const toml_read_error& e) {
        config_fail("TOML syntax error in {}: {}", ctx.config_text, e.what());
    }

    game_config cfg;
    cfg.config_path = ctx.config_path;
    cfg.project_dir = ctx.project_dir;
    // The record is local, so a throwing reader leaves the caller with no half-filled result.
    for (game_toml_section_reader read : kSections) read(root, ctx, cfg);
    return cfg;
}
