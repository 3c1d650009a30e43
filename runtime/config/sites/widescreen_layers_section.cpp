/* [widescreen.bg2d], [widescreen.backdrop] and [widescreen.dome]: the 2D
 * background layers' code sites and ring geometry, and the backdrop and dome
 * site lists. */
#include "config/game/game_toml_sections.h"
#include "config/value_readers.h"

namespace {

// The data addresses keep this game's defaults when absent.
void read_bg2d_data_address(const toml::value& bg, const char* key, std::uint32_t& field) {
    // Calling read_bg2d_address without the test would replace the default with 0.
    if (bg.contains(key)) field = read_bg2d_address(bg, key);
}

// The instruction sites and init_func are assigned unconditionally, so an absent key sets them to
// 0. The data addresses and counts keep the value already in cfg instead.
void read_bg2d(const toml::value& bg, game_config& cfg) {
    cfg.bg2d_count_site = read_bg2d_address(bg, "count_site");
    cfg.bg2d_startcol_site = read_bg2d_address(bg, "startcol_site");
    cfg.bg2d_startx_site = read_bg2d_address(bg, "startx_site");
    cfg.bg2d_stream_left_site = read_bg2d_address(bg, "stream_left_site");
    cfg.bg2d_stream_right_site = read_bg2d_address(bg, "stream_right_site");
    cfg.bg2d_bufbase_site = read_bg2d_address(bg, "bufbase_site");
    cfg.bg2d_cap_site = read_bg2d_address(bg, "cap_site");
    read_bg2d_data_address(bg, "layer_base", cfg.bg2d_layer_base);
    read_bg2d_data_address(bg, "ring_base", cfg.bg2d_ring_base);
    read_bg2d_data_address(bg, "map_size_addr", cfg.bg2d_map_size_addr);
    read_bg2d_data_address(bg, "layer_stride_addr", cfg.bg2d_layer_stride_addr);
    // The current field is passed as the fallback, so an absent key writes the same value back.
    cfg.bg2d_ring_cols = read_bg2d_count(bg, "ring_cols", cfg.bg2d_ring_cols);
    cfg.bg2d_layer_count = read_bg2d_count(bg, "layer_count", cfg.bg2d_layer_count);
    cfg.bg2d_layer_struct_stride = read_bg2d_count(bg, "layer_struct_stride", cfg.bg2d_layer_struct_stride);
    cfg.bg2d_packet_cap = read_bg2d_count(bg, "packet_cap", cfg.bg2d_packet_cap);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32 and
    // fails. The test runs on the final value, so a default is checked too. Zero would pass here,
    // but read_bg2d_count refuses a zero given in the file.
    if ((cfg.bg2d_ring_cols & (cfg.bg2d_ring_cols - 1)) != 0)
        config_fail("widescreen.bg2d.ring_cols must be a power of two");
    cfg.bg2d_init_func = read_bg2d_address(bg, "init_func");
}

}  // namespace

// Returns 0 for an absent key, so an address written as "0x0" cannot be told apart from one left
// out.
std::uint32_t read_bg2d_address(const toml::value& bg2d, const std::string& key) {
    return bg2d.contains(key) ? read_hex(bg2d, key, "widescreen.bg2d." + key) : 0;
}

std::uint32_t read_bg2d_count(const toml::value& bg2d, const std::string& key, std::uint32_t fallback) {
    if (!bg2d.contains(key)) return fallback;
    const auto v = toml::find<std::int64_t>(bg2d, key);
    // The comparison is unsigned, so -1 becomes a huge 64-bit value and is refused along with 0
    // and anything above 0xFFFFFFFF. The narrowing below therefore loses no bits.
    if (!in_range_u64(v, 1, 0xFFFFFFFFu)) config_fail("widescreen.bg2d.{} must be a positive 32-bit integer", key);
    return low32(v);
}

// Without [widescreen] the whole of cfg stays as it was. Each subtable is optional by itself, and
// only one that is present touches its fields.
void read_widescreen_layers(const toml::value& root, game_toml_context&, game_config& cfg) {
    if (!root.contains("widescreen")) return;
    const toml::value& ws = toml::find(root, "widescreen");
    if (ws.contains("bg2d")) read_bg2d(toml::find(ws, "bg2d"), cfg);
    if (ws.contains("backdrop")) {
        const toml::value& backdrop = toml::find(ws, "backdrop");
        // Once the subtable exists, both lists are replaced: a missing key yields an empty list
        // and does not keep an earlier one.
        cfg.backdrop_x_sites = read_hex_list(backdrop, "x_sites", "widescreen.backdrop.x_sites");
        cfg.backdrop_unsquash_funcs = read_hex_list(backdrop, "unsquash_funcs", "widescreen.backdrop.unsquash_funcs");
    }
    // The list reader accepts a missing call_sites key too, leaving dome_call_sites empty.
    if (ws.contains("dome"))
        cfg.dome_call_sites = read_hex_list(toml::find(ws, "dome"), "call_sites", "widescreen.dome.call_sites");
}
