/* [[runtime.warm_cd_routes]] and the deprecated [runtime.warm_cd_route]: CD-ROM
 * warm-up routes, each an arm sector and the sectors to warm. */
#include <algorithm>
#include <cstdio>

#include "config/game/runtime_sections.h"
#include "config/value_readers.h"

namespace {

// Collects CD warm-up routes from the old single table and the newer array into one list. Both
// forms pass through read_route, which checks a route completely before appending it, so each
// stored route has at least one sector. The old table is read first, which means a clash with it
// is reported against the array entry.
constexpr std::size_t kMaxRoutes = 16;
constexpr std::size_t kMaxLbas = 64;
constexpr std::int64_t kMaxLba = 2147483647;

void read_route(const toml::value& table, const std::string& name, runtime_defaults& rt) {
    if (!table.contains("arm_lba") || !table.contains("lbas")) config_fail("{} arm_lba and lbas are required", name);
    warm_cd_route route;
    const auto arm = toml::find<std::int64_t>(table, "arm_lba");
    if (arm < 0 || arm > kMaxLba) config_fail("{} arm_lba out of range: {}", name, arm);
    // Narrowing loses nothing, since the check above limits the value to 31 bits.
    route.arm_lba = low32(arm);

    const auto lbas = toml::find<std::vector<std::int64_t>>(table, "lbas");
    if (lbas.empty() || lbas.size() > kMaxLbas) config_fail("{} lbas must contain 1..64 entries", name);
    for (std::int64_t lba : lbas) {
        if (lba < 0 || lba > kMaxLba) config_fail("{} LBA out of range: {}", name, lba);
        route.lbas.push_back(low32(lba));
    }
    if (table.contains("instant_max_per_frame")) {
        const auto n = toml::find<std::int64_t>(table, "instant_max_per_frame");
        if (n < 1 || n > 4096) config_fail("{} instant_max_per_frame out of range (1..4096): {}", name, n);
        route.instant_max_per_frame = low32(n);
    }
    // Two routes clash when arm sector and first sector both match; later sectors are ignored.
    // With arm 100, the lists 200, 201 and 200, 300 clash, but 201, 200 is a different route.
    const bool duplicate = std::any_of(rt.warm_cd_routes.begin(), rt.warm_cd_routes.end(), [&](const warm_cd_route& r) {
        return r.arm_lba == route.arm_lba && r.lbas.front() == route.lbas.front();
    });
    if (duplicate) config_fail("{} duplicates route arm {} / first LBA {}", name, route.arm_lba, route.lbas.front());
    rt.warm_cd_routes.push_back(std::move(route));
}

}  // namespace

void read_warm_cd_routes(const toml::value& runtime, runtime_defaults& rt) {
    if (runtime.contains("warm_cd_route")) {
        std::fputs("morvelant: warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]\n",
                   stderr);
        read_route(toml::find(runtime, "warm_cd_route"), "[runtime.warm_cd_route]", rt);
    }
    if (!runtime.contains("warm_cd_routes")) return;
    const toml::value& routes = toml::find(runtime, "warm_cd_routes");
    // The limit covers the array alone; a route from the old table is not counted. An array that
    // is present but empty is an error.
    if (!routes.is_array() || routes.as_array().empty() || routes.as_array().size() > kMaxRoutes)
        config_fail("[[runtime.warm_cd_routes]] must contain 1..16 routes");
    std::size_t index = 0;
    for (const toml::value& entry : routes.as_array()) {
        if (!entry.is_table()) config_fail("[[runtime.warm_cd_routes]] entries must be tables");
        // Entries are numbered from 0 in messages, so the second table is "entry 1".
        read_route(entry, fmt::format("[[runtime.warm_cd_routes]] entry {}", index++), rt);
    }
}
