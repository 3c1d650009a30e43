// How the precise-geometry options are chosen: an environment switch wins, else the
// player's setting (unless mod-only) or the feature plugin's request.
#include <cstdio>
#include <cstdlib>

#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "devices/gte/pgxp/pgxp_vertex.h"

namespace {

// The three plugin fields last until one take or clear, while the position fallback and the GPU
// flags stay until their setters change them.
struct options_state {
    bool requested = false, cpu_mode = false, culling = false;
    bool position_fallback = true;
    bool gpu_geometry = false, gpu_perspective = false;
};
options_state st;

// A negative env means unset. An env of 0 wins over the rest: pick(0, true) is false, pick(-1,
// true) is true.
bool pick(int env, bool otherwise) { return env >= 0 ? env != 0 : otherwise; }

// Both GPU switches share one tracking enable, so turning perspective off while geometry is on
// still passes true.
void gpu_tracking() { pgxp_mem_enable(st.gpu_geometry || st.gpu_perspective); }

}  // namespace

extern "C" {

int pgxp_plugin_request(int requested, int cpu_mode, int culling) {
    st.requested = requested != 0;
    // Both extras are masked by the request, so a call with (0, 1, 1) stores three falses and
    // withdraws an earlier request.
    st.cpu_mode = st.requested && cpu_mode;
    st.culling = st.requested && culling;
    return st.requested;
}

// Either pointer may be null; that answer is then dropped by the clear, and a second take returns
// 0.
int pgxp_take_plugin_request(int* cpu_mode, int* culling) {
    const int requested = st.requested;
    if (cpu_mode) *cpu_mode = st.cpu_mode;
    if (culling) *culling = st.culling;
    pgxp_clear_plugin_request();
    return requested;
}

void pgxp_clear_plugin_request(void) { st.requested = st.cpu_mode = st.culling = false; }

int pgxp_env_switch(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return -1;
    // Just the first character counts: "01" gives 0, "off" gives 1.
    return v[0] != '\0' && v[0] != '0';
}

pgxp_options pgxp_resolve_options(const pgxp_option_inputs* in) {
    const pgxp_settings& s = in->settings;
    // mod_only masks the player's three switches; the environment and the plugin still count.
    const bool mine = !s.mod_only;
    pgxp_options o{};
    o.geometry_correction = pick(in->env_geometry, (s.geometry_correction && mine) || in->plugin);
    o.perspective_texturing = pick(in->env_perspective, (s.perspective_texturing && mine) || in->plugin);
    // A plugin request alone turns on geometry and perspective, but CPU mode needs the plugin to
    // ask for it as well.
    o.cpu_mode = pick(in->env_cpu_mode, (s.cpu_mode && mine) || (in->plugin && in->plugin_cpu_mode));
    // Netplay or geometry being off beats even an environment switch of 1. This reads the resolved
    // geometry value, so it must follow that assignment.
    o.culling = !in->netplay && o.geometry_correction && pick(in->env_culling, in->plugin && in->plugin_culling);
    return o;
}

pgxp_options pgxp_apply_options(const pgxp_settings* settings, int netplay, pgxp_option_inputs* out_inputs) {
    pgxp_option_inputs in{};
    in.settings = *settings;
    in.netplay = netplay != 0;
    in.env_geometry = int8_t(pgxp_env_switch("PSX_GEOMETRY_CORRECTION"));
    in.env_perspective = int8_t(pgxp_env_switch("PSX_PERSPECTIVE_TEXTURING"));
    in.env_cpu_mode = int8_t(pgxp_env_switch("PSX_PGXP_CPU_MODE"));
    in.env_culling = int8_t(pgxp_env_switch("PSX_PGXP_CULLING"));
    int cpu = 0, cull = 0;
    // Taking the request consumes it: applying again without a new request resolves with plugin at
    // 0.
    in.plugin = uint8_t(pgxp_take_plugin_request(&cpu, &cull));
    in.plugin_cpu_mode = uint8_t(cpu);
    in.plugin_culling = uint8_t(cull);
    const pgxp_options o = pgxp_resolve_options(&in);
    // The has_ flags tell an unset value from a real zero; unset means a tolerance of 0.5 and the
    // fallback on.
    pgxp_set_match_tolerance(settings->has_tolerance ? settings->tolerance : 0.5f);
    pgxp_set_position_fallback(settings->has_position_fallback ? settings->position_fallback : 1);
    pgxp_set_extended_range(settings->extended_range);
    pgxp_set_culling(o.culling);
    gte_geometry_correction_enable(o.geometry_correction);
    pgxp_gpu_set_perspective_texturing(o.perspective_texturing);
    pgxp_set_cpu_mode(o.cpu_mode);
    if (out_inputs) *out_inputs = in;
    return o;
}

int pgxp_position_fallback_enabled(void) { return st.position_fallback; }
void pgxp_set_position_fallback(int on) { st.position_fallback = on != 0; }

void pgxp_gpu_set_geometry_correction(int on) {
    st.gpu_geometry = on != 0;
    // This also advances the vertex generation, on every call, even when the flag keeps its value.
    gte_geometry_correction_enable(on);
    gpu_tracking();
}

void pgxp_gpu_set_perspective_texturing(int on) {
    st.gpu_perspective = on != 0;
    gpu_tracking();
}

int pgxp_gpu_geometry_correction(void) { return st.gpu_geometry; }
int pgxp_gpu_perspective_texturing(void) { return st.gpu_perspective; }

void pgxp_print_summary(const pgxp_options* o, int plugin_present, int applied_scale) {
    // CPU mode on its own prints nothing.
    if (!o->geometry_correction && !o->perspective_texturing) return;
    std::printf("morvelant: geometry correction %s, perspective texturing %s%s%s%s\n",
                o->geometry_correction ? "on" : "off", o->perspective_texturing ? "on" : "off",
                o->culling ? ", precise culling" : "", plugin_present ? " (PGXP mod)" : "",
                o->geometry_correction && applied_scale == 1
                    ? " (needs an internal resolution of 2x or more to be visible)"
                    : "");
    std::fflush(stdout);
}

}  // extern "C"
