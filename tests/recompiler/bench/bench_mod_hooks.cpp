// Interpreted guest instructions per second of the game cases' bench case with 1,000
// entry hooks and 1,000 instruction hooks armed at addresses it never runs, against
// nothing armed. Armed hooks elsewhere cost a count test per call and a table search per
// instruction: the ratio should stay at 0.9 or above. The two sides take turns.
#include <cstdio>
#include <string>

#include "../machine.h"
#include "mods/hook_registry.h"
#include "mods/mod_arm.h"
#include "mods/mod_runtime.h"
#include "platform/clock.h"

using namespace recomp_test;

namespace {

void nothing(cpu_state*, uint32_t) {}

bool armed = false;

void arm() {
    MorvelantV4::ModResolution plan;
    plan.ok = armed;
    if (armed) plan.plugins.push_back({"bench-elsewhere", "bench", "elsewhere"});
    MorvelantV4::mod_commit_plan(plan);
    mod_arm_plan();
}

struct Side {
    uint64_t insns = 0, ns = 0;
    double rate() const { return double(insns) / (double(ns) / 1e9); }
};

void run(Side& side, uint32_t select) {
    const uint64_t t0 = platform_monotonic_ns();
    const GuestRun r = run_game(hooks_only(vt_gamecases_game_tables), select);
    side.ns += platform_monotonic_ns() - t0;
    side.insns += r.interpreted;
}

}  // namespace

int main() {
    for (uint32_t i = 0; i < 1000; ++i) {
        register_pc_hook("bench-elsewhere", 0x80100000u + 8 * i, nothing);
        register_instruction_hook("bench-elsewhere", 0x80180000u + 4 * i, 0, nothing);
    }
    const uint32_t select = game_symbol("case_bench");
    game_set_before_run(arm);
    Side none, elsewhere;
    for (int round = 0; round < 6; ++round) {
        armed = false;
        run(none, select);
        armed = true;
        run(elsewhere, select);
    }
    game_set_before_run(nullptr);
    std::printf("none armed    %12.0f interpreted instructions per second\n", none.rate());
    std::printf("2,000 armed   %12.0f interpreted instructions per second\n", elsewhere.rate());
    std::printf("armed / none: %.2f (machine set-up included)\n", elsewhere.rate() / none.rate());
    return 0;
}
