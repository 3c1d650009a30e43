/* [widescreen.cull]: the address lists, widths and flags of the game's own
 * visibility tests, and the order in which its site tables are read. */
#include <unordered_set>

#include "config/sites/cull_sites.h"
#include "config/value_readers.h"

namespace {

// Fills the cull part of a game_config from [widescreen.cull] and returns without touching it when
// that table is absent. read_cull_section takes the plain address lists first, then the clip edge
// width, then the site tables whose readers have rules of their own, and last the guards, screen
// immediates and flags. The steps all write to the same game_config, so a rule broken late ends
// the load with the earlier fields already filled. effective_clip_edge_width is a query to be made
// on the finished config.
constexpr std::size_t kMaxSxySites = 64;
// The bound is repeated as literal text in read_guard's message, so the two must change together.
// The same holds for kMaxSxySites.
constexpr std::uint32_t kMaxGuardPixels = 256;
constexpr std::uint32_t kDefaultClipEdgeWidth = 320;

// The pointer to member lets one loop fill any u32_list of game_config, so a further plain list
// needs only a row in the table below.
struct address_list_key {
    const char* key;
    u32_list game_config::*field;
};

// Read first, in this order; the key names its field.
constexpr address_list_key kAddressLists[] = {
    {"bias_sites", &game_config::bias_sites},
    {"bias_lower_sites", &game_config::bias_lower_sites},
    {"range_sites", &game_config::range_sites},
    {"a1_sites", &game_config::a1_sites},
    {"screen_x_sites", &game_config::screen_x_sites},
    {"slti_sites", &game_config::slti_sites},
    {"slti_lower_sites", &game_config::slti_lower_sites},
    {"lower_branch_sites", &game_config::lower_branch_sites},
    {"lower_value_sites", &game_config::lower_value_sites},
    {"upper_value_sites", &game_config::upper_value_sites},
    {"span_value_sites", &game_config::span_value_sites},
    {"bltz_sites", &game_config::bltz_sites},
    {"negsub_sites", &game_config::negsub_sites},
    {"vxrange_sites", &game_config::vxrange_sites},
    {"depth_sites", &game_config::depth_sites},
    {"plane_nx_sites", &game_config::plane_nx_sites},
    {"xclip_load_sites", &game_config::xclip_load_sites},
    {"nclip_keep_sites", &game_config::nclip_keep_sites},
    {"nclip_exact_sites", &game_config::nclip_exact_sites},
    {"branch_keep_sites", &game_config::branch_keep_sites},
    {"bgez_sites", &game_config::bgez_sites},
    {"clip_edge_x_load_sites", &game_config::clip_edge_x_load_sites},
};

void read_sxy_table(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    if (!cull.contains("sxy")) return;
    // Shared by all elements of this call, so an address used by one element is known when the
    // next is parsed. Sites of the other cull tables are not entered here.
    std::unordered_set<std::uint32_t> used;
    for (const toml::value& entry : toml::find<toml::array>(cull, "sxy")) {
        cfg.sxy.push_back(parse_sxy_sites(entry, ctx.config_text, used));
        // Tested after the append: the 64th site passes, the 65th makes the size 65 and fails.
        if (cfg.sxy.size() > kMaxSxySites)
            config_fail("{}: [[widescreen.cull.sxy]] supports at most 64 sites", ctx.config_text);
    }
}

std::uint32_t read_guard(const toml::value& cull, const game_toml_context& ctx, const char* key) {
    // An absent key yields 0, and the caller assigns the result unconditionally, so it also
    // overwrites a value set before.
    if (!cull.contains(key)) return 0;
    const std::uint32_t pixels = low32(toml::find<std::int64_t>(cull, key));
    if (pixels > kMaxGuardPixels) config_fail("{}: [widescreen.cull] {} must be in [0, 256]", ctx.config_text, key);
    return pixels;
}

void read_screen_imms(const toml::value& cull, const char* key, u32_list& field) {
    if (!cull.contains(key)) return;
    // Unlike the other lists, a written key replaces what the field held, while an absent key
    // keeps it. An empty written list therefore leaves the field empty.
    field.clear();
    read_cull_address_list(cull, key, field);
}

}  // namespace

std::uint32_t effective_clip_edge_width(const game_config& cfg) {
    // 0 stands for "not set"; the file cannot supply it, because read_cull_section accepts only
    // 1..1024. Without a set width the first screen_w_imms entry counts, so {384, 400} gives 384,
    // and an empty list gives 320.
    if (cfg.clip_edge_width != 0) return cfg.clip_edge_width;
    return cfg.screen_w_imms.empty() ? kDefaultClipEdgeWidth : cfg.screen_w_imms.front();
}

void read_cull_address_list(const toml::value& cull, const std::string& key, u32_list& out) {
    if (!cull.contains(key)) return;
    const std::string label = "widescreen.cull." + key;
    // Appends in file order to what is already there and keeps duplicates.
    for (const auto& text : toml::find<std::vector<std::string>>(cull, key))
        out.push_back(parse_hex_field(text, label));
}

void read_cull_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    if (!root.contains("widescreen")) return;
    const toml::value& ws = toml::find(root, "widescreen");
    if (!ws.contains("cull")) return;
    const toml::value& cull = toml::find(ws, "cull");

    // `.*` binds less tightly than `.`, so list.field is taken first and then applied to cfg.
    for (const auto& list : kAddressLists) read_cull_address_list(cull, list.key, cfg.*list.field);
    if (cull.contains("clip_edge_width")) {
        const auto width = toml::find<std::int64_t>(cull, "clip_edge_width");
        // The range is tested on the 64-bit value, before low32 narrows it.
        if (!in_range_u64(width, 1, 1024))
            config_fail("{}: [widescreen.cull] clip_edge_width must be 1..1024", ctx.config_text);
        cfg.clip_edge_width = low32(width);
    }
    read_reject_and_keep_tables(cull, ctx, cfg);
    read_sxy_table(cull, ctx, cfg);
    read_compare_tables(cull, ctx, cfg);
    read_aspect_cone(cull, ctx, cfg);
    cfg.guard_pixels = read_guard(cull, ctx, "guard_pixels");
    cfg.activation_guard_pixels = read_guard(cull, ctx, "activation_guard_pixels");
    read_screen_imms(cull, "screen_w_imms", cfg.screen_w_imms);
    read_screen_imms(cull, "screen_h_imms", cfg.screen_h_imms);
    read_into(cull, "auto_screen_x", cfg.auto_screen_x);
    read_into(cull, "auto_backdrop", cfg.auto_backdrop);
}
