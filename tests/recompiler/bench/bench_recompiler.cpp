// Guest instructions per second of the same CPU-heavy guest program natively and in the
// interpreter: the benchmark case of the recompiler cases ROM (BIOS code) and that of
// the game cases EXE (game code).
#include <cstdio>
#include <functional>

#include "../machine.h"
#include "platform/clock.h"

using namespace recomp_test;

namespace {

// Instructions of one run: the interpreter counts every one it runs.
double rate(const char* what, const std::function<GuestRun()>& run, uint64_t insns_per_run, uint64_t* insns_out) {
    const int runs = 5;
    const uint64_t t0 = platform_monotonic_ns();
    uint64_t insns = 0;
    for (int i = 0; i < runs; ++i) {
        const GuestRun r = run();
        insns += insns_per_run ? insns_per_run : r.interpreted;
    }
    const double seconds = double(platform_monotonic_ns() - t0) / 1e9;
    if (insns_out) *insns_out = insns / runs;
    std::printf("%-18s %12.0f guest instructions per second\n", what, double(insns) / seconds);
    return double(insns) / seconds;
}

void compare(const char* kind, const std::function<GuestRun()>& interpreted, const std::function<GuestRun()>& native) {
    uint64_t per_run = 0;
    const double interp = rate((std::string(kind) + " interpreted").c_str(), interpreted, 0, &per_run);
    const double nat = rate((std::string(kind) + " native").c_str(), native, per_run, nullptr);
    std::printf("%s native / interpreted: %.2f (%llu instructions per run, machine set-up included)\n", kind,
                nat / interp, static_cast<unsigned long long>(per_run));
}

}  // namespace

int main() {
    const std::string rom = guest_file("recomp_cases.rom");
    const uint32_t bios_entry = case_symbol("case_bench"), game_entry = game_symbol("case_bench");
    compare("BIOS", [&] { return boot(rom, nullptr, bios_entry); }, [&] { return boot(rom, &vt_cases_backend, bios_entry); });
    const game_tables interpreted = hooks_only(vt_gamecases_game_tables);
    compare("game", [&] { return run_game(interpreted, game_entry); },
            [&] { return run_game(vt_gamecases_game_tables, game_entry); });
    return 0;
}
