// Interpreted guest instructions per second of the widescreen site cases (a loop of
// listed kinds) at 16:9 in mode 2, with every address list full (256 sites each, the
// loop's own among them) against every list empty. The lists cost a bounded search per
// instruction of a listed kind: the ratio should stay at 0.9 or above.
#include <cstdio>
#include <vector>

#include "../../guest/ws_cases/ws_cases.h"
#include "../machine.h"
#include "config/game/game_config.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_sites.h"
#include "host/startup/startup_state.h"
#include "platform/clock.h"

extern "C" const game_tables vt_wscases_game_tables;

using namespace recomp_test;

namespace {

constexpr uint32_t kRounds = 3000;

// 255 addresses no instruction runs at, then the site itself.
std::vector<uint32_t> full(uint32_t site) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 255; ++i) v.push_back(0x80100000u + 4 * i);
    v.push_back(site);
    return v;
}

void fill_lists() {
    const auto none = full(0x80100FFCu);
    ws_set_bias_sites(none.data(), 256, full(0x80010220u).data(), 256, none.data(), 256);
    ws_set_slti_lower_sites(none.data(), 256);
    ws_set_bias_lower_sites(none.data(), 256);
    ws_set_negsub_sites(none.data(), 256);
    ws_set_vxrange_sites(full(0x80010240u).data(), 256);
    ws_set_depth_sites(none.data(), 256);
    ws_set_plane_nx_sites(none.data(), 256);
    ws_set_xclip_load_sites(full(0x80010288u).data(), 256);
    ws_set_branch_sites(full(0x80010200u).data(), 256, full(0x80010260u).data(), 256, full(0x800102A4u).data(), 256);
    ws_set_clip_edge_sites(none.data(), 256, 320);
    ws_set_screen_x_sites(none.data(), 256);
}

double rate(const char* what, const GameExe& exe, const game_tables& tables) {
    const int runs = 5;
    uint64_t insns = 0, ns = 0;
    for (int i = 0; i < runs; ++i) {
        const uint64_t t0 = platform_monotonic_ns();
        const GuestRun r = run_exe(exe, tables, kRounds);
        ns += platform_monotonic_ns() - t0;
        insns += r.interpreted;
        if (i == 0) std::printf("%-12s mask 0x%02X\n", what, ram_word(r, WS_OUT + 4 * WS_KINDS));
    }
    const double per_s = double(insns) / (double(ns) / 1e9);
    std::printf("%-12s %12.0f interpreted instructions per second\n", what, per_s);
    return per_s;
}

}  // namespace

int main() {
    const GameExe exe = vt_test::read_guest_exe(guest_file("ws_cases.exe"));
    const game_tables interpreted = hooks_only(vt_wscases_game_tables);
    ws_cases_configure(16, 9, 2);
    const game_config none;
    ws_configure_from_game(&none);
    ws_set_gte_game_mode(1);
    const double empty = rate("lists empty", exe, interpreted);
    fill_lists();
    const double filled = rate("lists full", exe, interpreted);
    std::printf("full / empty: %.2f (machine set-up included)\n", filled / empty);
    return 0;
}
