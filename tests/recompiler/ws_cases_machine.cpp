// The widescreen site cases on the recompiler tests' machine: the sites of ws_cases.toml
// handed to the GPU as start-up hands them, and what the GPU's start installs (this
// machine starts no GPU, nor an MDEC).
#include <toml.hpp>

#include "config/game/game_toml_sections.h"
#include "devices/gte/gte_services.h"
#include "gpu/display/gpu_display.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_sites.h"
#include "host/startup/startup_state.h"
#include "machine.h"

namespace recomp_test {

const GameExe& ws_exe() {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("ws_cases.exe"));
    return exe;
}

void ws_cases_configure(int num, int den, int mode) {
    const toml::value root = toml::parse(VT_WS_CASES_TOML);
    game_toml_context ctx;
    ctx.config_text = VT_WS_CASES_TOML;
    game_config cfg;
    read_cull_section(root, ctx, cfg);
    cfg.gte_game_mode = true;
    ws_configure_from_game(&cfg);
    ws_install_interp_hooks();
    gte_set_vertex_note(ws_note_gte_count);
    ws_set_movie_probe([](uint32_t) { return 0; });
    gpu_gp1_write(0x08000001u);  // 320 wide
    gpu_gp1_write(0x03000000u);  // display on
    gpu_set_widescreen_mode(num, den, 0, 0, mode);
}

void ws_cases_forget() {
    gpu_set_widescreen_mode(4, 3, 0, 0, 0);
    ws_set_movie_probe(nullptr);
    const game_config none;
    ws_configure_from_game(&none);
}

}  // namespace recomp_test
