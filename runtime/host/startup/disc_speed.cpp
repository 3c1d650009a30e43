/*
 * Turns a game description's load settings into calls on the CD-ROM drive, with the host's mod
 * values taking precedence over the description's speed and budget.
 */
#include "host/startup/disc_speed.h"

#include <cstdio>
#include <vector>

#include "config/game/runtime_defaults.h"
#include "devices/cdrom/cdrom_accel.h"
#include "host/host_services.h"

// The match is exact, so "4X" gives 1 like any unknown word.
int32_t disc_speed_divisor(const std::string& word) {
    if (word == "instant") return 0;
    if (word == "4x") return 4;
    if (word == "2x") return 2;
    return 1;
}

void arm_warm_cd_routes(const runtime_defaults& rt) {
    for (const warm_cd_route& route : rt.warm_cd_routes) {
        const std::vector<int32_t> entries(route.lbas.begin(), route.lbas.end());
        const int32_t rate = int32_t(route.instant_max_per_frame);
        // A route the drive refuses is skipped without a line, and the rest are still tried.
        if (!cdrom_add_route(int32_t(route.arm_lba), entries.data(), int32_t(entries.size()), rate)) continue;
        std::printf("morvelant: warm CD route armed at LBA %d (%zu entries, %d sectors/frame)\n", int(route.arm_lba),
                    entries.size(), int(rate));
    }
}

void apply_disc_speed(const runtime_defaults& rt) {
    int32_t divisor = disc_speed_divisor(rt.disc_speed), mod_divisor = -1, mod_budget = -1;
    host_mod_disc_speed(&mod_divisor, &mod_budget);
    // 0 is a real divisor (instant), so -1 marks no mod choice: "2x" with a mod's 0 gives 0.
    if (mod_divisor >= 0) divisor = mod_divisor;
    cdrom_set_speed_divisor(divisor);
    // A mod budget of 0 or less leaves the description's to apply.
    if (mod_budget > 0) cdrom_set_delay_cap(mod_budget);
    else if (rt.has_instant_max_per_frame && rt.instant_max_per_frame > 0)
        cdrom_set_delay_cap(int32_t(rt.instant_max_per_frame));
    if (divisor != 1)
        std::printf("morvelant: disc speed divisor=%d (applied post-BIOS, instant budget %d/frame)\n", int(divisor),
                    int(cdrom_delay_cap()));
}
