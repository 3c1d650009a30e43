/* [netplay]: what a peer's disc must match, and the shared-screen local view. */
#include <algorithm>

#include "config/game/game_toml_sections.h"
#include "config/value_readers.h"

namespace {

// The limit is repeated as text in the message below, so the two must change together.
constexpr std::size_t kMaxWidthSites = 16;

// Works on the finished record, not the TOML, so both the site list and the renderer must have
// been read before the call.
void check_width_sites(const game_config& cfg) {
    const auto& sites = cfg.local_viewport_width_sites;
    // Without sites there is nothing to require, so either renderer is accepted.
    if (sites.empty()) return;
    if (cfg.local_viewport_renderer != "projection")
        config_fail("[netplay] local_viewport_width_sites requires projection renderer");
    if (sites.size() > kMaxWidthSites)
        config_fail("[netplay] local_viewport_width_sites supports at most 16 sites");
    for (auto it = sites.begin(); it != sites.end(); ++it) {
        // Alignment is tested on the address as written, the range on its physical form, whose
        // highest accepted value is the last byte of 8 MiB. For example 0x80010006 leaves 2 when
        // divided by 4 and is refused.
        if (*it % 4 != 0 || guest_physical(*it) > 0x7FFFFFu)
            config_fail("[netplay] local_viewport_width_sites requires aligned main RAM addresses");
        const std::uint32_t phys = guest_physical(*it);
        // Each site is compared with those before it by physical address, so two spellings of one
        // location count as a duplicate. With 16 sites at most, that is no more than 120
        // comparisons.
        if (std::any_of(sites.begin(), it, [phys](std::uint32_t s) { return guest_physical(s) == phys; }))
            config_fail("[netplay] duplicate local_viewport_width_sites address");
    }
}

}  // namespace

void read_netplay_section(const toml::value& root, game_toml_context&, game_config& cfg) {
    // Without the table the record keeps the defaults it came with.
    if (!root.contains("netplay")) return;
    const toml::value& net = toml::find(root, "netplay");

    cfg.content_negotiation = read_or(net, "content_negotiation", false);
    cfg.require_cue = read_or(net, "require_cue", false);
    cfg.required_tracks = read_i32_or(net, "required_tracks", 0);
    // Separates a lead-out given as 0 from one not given, since both leave 0 in the value below.
    cfg.has_required_leadout_lba = net.contains("required_leadout_lba");
    cfg.required_leadout_lba = read_i32_or(net, "required_leadout_lba", 0);
    cfg.required_disc_fp = lower_ascii(read_or<std::string>(net, "required_disc_fp", ""));
    // This list has its own field, apart from the one filled from [game]; entries are lower-cased
    // and appended in file order.
    for (auto& fp : read_or<std::vector<std::string>>(net, "required_disc_fps", {}))
        cfg.netplay_required_disc_fps.push_back(lower_ascii(std::move(fp)));

    cfg.local_viewport = lower_ascii(read_or<std::string>(net, "local_viewport", ""));
    // An empty string passes and means the same as no key; the checks below use emptiness to tell
    // that the view is off.
    if (!cfg.local_viewport.empty() && cfg.local_viewport != "vertical_split")
        config_fail("[netplay] local_viewport must be \"vertical_split\", got '{}'", cfg.local_viewport);

    cfg.local_viewport_aspect = lower_ascii(read_or<std::string>(net, "local_viewport_aspect", ""));
    const std::string& aspect = cfg.local_viewport_aspect;
    if (!aspect.empty() && aspect != "16:9" && aspect != "21:9" && aspect != "fixed" && aspect != "adaptive")
        config_fail("[netplay] local_viewport_aspect must be \"16:9\", \"21:9\", \"fixed\", or \"adaptive\", got '{}'",
                    aspect);
    // An aspect is refused without a view to apply it to, so local_viewport has to be read before
    // this point.
    if (!aspect.empty() && cfg.local_viewport.empty())
        config_fail("[netplay] local_viewport_aspect requires local_viewport");

    cfg.local_viewport_width_sites =
        read_hex_list(net, "local_viewport_width_sites", "netplay.local_viewport_width_sites");

    if (net.contains("local_viewport_renderer")) {
        cfg.local_viewport_renderer = lower_ascii(toml::find<std::string>(net, "local_viewport_renderer"));
        const std::string& renderer = cfg.local_viewport_renderer;
        // Here a key that is present must name a renderer: an empty string fails, unlike the two
        // settings above.
        if (renderer != "native_wide" && renderer != "projection")
            config_fail("[netplay] local_viewport_renderer must be \"native_wide\" or \"projection\", got '{}'",
                        renderer);
        if (cfg.local_viewport.empty()) config_fail("[netplay] local_viewport_renderer requires local_viewport");
    }
    check_width_sites(cfg);

    const bool has_addr = net.contains("local_viewport_state_addr");
    // The comparison is true when exactly one of the two keys is present; both or neither is
    // accepted.
    if (has_addr != net.contains("local_viewport_state_values"))
        config_fail("[netplay] local_viewport_state_addr and local_viewport_state_values must be set together");
    if (has_addr) {
        if (cfg.local_viewport.empty()) config_fail("[netplay] local_viewport_state_addr requires local_viewport");
        cfg.local_viewport_state_addr =
            read_hex(net, "local_viewport_state_addr", "netplay.local_viewport_state_addr");
        cfg.local_viewport_state_values =
            read_hex_list(net, "local_viewport_state_values", "netplay.local_viewport_state_values");
        // An empty array counts as present above, so it needs its own check.
        if (cfg.local_viewport_state_values.empty())
            config_fail("[netplay] local_viewport_state_values must not be empty");
    }
}
