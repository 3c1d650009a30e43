// The game description's guest-site tables handed to the interpreter: the draw-distance
// clamps and the mod immediate sites, then their session base state (the clamp off, no
// immediate selected) until a mod turns them on.
#include <cstdio>
#include <vector>

#include "config/game/game_config.h"
#include "core/dispatch/site_tables.h"
#include "host/startup/startup_state.h"

namespace {

std::vector<clamp_site> clamp_sites(const std::vector<draw_distance_clamp>& given) {
    std::vector<clamp_site> sites;
    for (const draw_distance_clamp& c : given) sites.push_back({c.address, c.expected, uint32_t(c.reg), c.max});
    return sites;
}

// A site with more values than a table entry holds is kept with its count as given, so
// the table drops it as it drops every other invalid site.
std::vector<immediate_site> immediate_sites(const std::vector<mod_immediate_site>& given) {
    std::vector<immediate_site> sites;
    for (const mod_immediate_site& m : given) {
        immediate_site s{m.address, m.expected, m.group, uint32_t(m.values.size()), {}};
        for (size_t i = 0; i < m.values.size() && i < 16; ++i) s.values[i] = m.values[i];
        sites.push_back(s);
    }
    return sites;
}

}  // namespace

void install_site_tables(const game_config* game) {
    const std::vector<clamp_site> clamps = game ? clamp_sites(game->draw_distance_clamps) : std::vector<clamp_site>{};
    const std::vector<immediate_site> immediates =
        game ? immediate_sites(game->mod_immediate_sites) : std::vector<immediate_site>{};
    const int32_t kept_clamps = clamp_table_set(clamps.data(), int32_t(clamps.size()));
    const int32_t kept_immediates = immediate_table_set(immediates.data(), int32_t(immediates.size()));
    clamp_table_enable(0);
    immediate_selector_clear();
    if (kept_clamps || kept_immediates)
        std::printf("morvelant: site tables: %d draw-distance clamp(s) (%s), %d mod immediate site(s)\n", kept_clamps,
                    clamp_table_active() ? "on" : "off until a mod enables it", kept_immediates);
}
