// Widescreen commands: the GPU's margin and status, the GTE's aspect factors, the
// host's native-wide switch, the dome probe and the drawing-command census. The backdrop
// stretch knobs are the renderers' backdrop settings and the GPU's debug backdrop test;
// knobs whose owner is not in this build (HUD tag mode, the sky-dome override, the
// fresh-column fix) are kept here with their values as set.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/report/picture_events.h"
#include "debug/pictures/picture_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_text.h"
#include "devices/gte/gte_project.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/backdrop_settings.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"

using namespace debug_detail;

namespace {

constexpr int32_t kNoMargin = -123456789;

struct Knobs {
    int32_t margin_override = -1, hud_tag_rects = 0, projection_correction = 0;
    int32_t backdrop_margin = 0;
    int32_t dbg_mode = 0;
    uint32_t dbg_lo = 0, dbg_hi = 0, dbg_clut = 0;
    int32_t dome_on = 0, dome_num = 1, dome_den = 1;
    int32_t freshfix = 0;
} knobs;

WidescreenStatus status() {
    WidescreenStatus s{};
    gpu_widescreen_status(&s);
    return s;
}

uint32_t hex_arg(const char* request, const char* key, uint32_t fallback) {
    char text[40];
    if (!debug_arg_str(request, key, text, sizeof text) || !*text) return fallback;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    return uint32_t(std::strtoul(p, nullptr, 16));
}

void tag_group(std::string& out, const char* name) {
    char piece[256];
    std::snprintf(piece, sizeof piece,
                  "\"%s\":{\"tag_calls\":%llu,\"tag_rejected\":%llu,\"hit\":%llu,\"stale\":%llu,\"guard_mismatch\":%llu,"
                  "\"last_tag_frame\":%u,\"last_hit_frame\":%u}",
                  name, 0ull, 0ull, 0ull, 0ull, 0ull, 0u, 0u);
    if (!out.empty()) out += ',';
    out += piece;
}

}  // namespace

namespace debug_detail {
void widescreen_commands_reset() {
    knobs = Knobs{};
    backdrop_settings_reset();
    gpu_set_backdrop_debug_mode(0, 0, 0, 0);
}
// The sky-dome factor ws_dome set last (for tests).
void ws_dome_factor(int32_t* on, int32_t* num, int32_t* den) {
    *on = knobs.dome_on;
    *num = knobs.dome_num;
    *den = knobs.dome_den;
}
}  // namespace debug_detail

void cmd_ws_margin(int32_t id, const char* request) {
    const int32_t value = debug_arg_int(request, "value", -2);
    if (value < -1) return debug_reply_error(id, "missing value (>=0 to force, -1 to clear)");
    ws_set_margin_override(value);
    knobs.margin_override = value;
    const WidescreenStatus s = status();
    debug_reply("{\"id\":%d,\"ok\":true,\"override\":%d,\"x_margin\":%d,\"activation_margin\":%d,\"active\":%d}", id,
                value, s.x_margin, s.x_margin > 0 ? s.activation_margin : 0, s.active);
}

void cmd_ws_hud_mode(int32_t id, const char* request) {
    const int32_t mode = debug_arg_int(request, "tag_rects", -1);
    if (mode < 0) return debug_reply_error(id, "missing tag_rects (0|1)");
    knobs.hud_tag_rects = mode ? 1 : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"tag_rects\":%d}", id, knobs.hud_tag_rects);
}

void cmd_ws_tag_stats(int32_t id, const char*) {
    // No tagging counters are kept by this build's GPU: every group is zero.
    std::string groups;
    for (const char* name : {"hud", "background", "hud_roles", "world_roles"}) tag_group(groups, name);
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%llu,%s}", id, (unsigned long long)display_events_host_frame(),
                groups.c_str());
}

void cmd_ws_aspect(int32_t id, const char* request) {
    const int32_t num = debug_arg_int(request, "num", 0), den = debug_arg_int(request, "den", 0);
    if (num <= 0 || den <= 0) return debug_reply_error(id, "need num>0 den>0 (4 3 = squash off)");
    gte_set_aspect(num, den);
    debug_reply("{\"id\":%d,\"ok\":true,\"num\":%d,\"den\":%d}", id, num, den);
}

void cmd_ws_nw(int32_t id, const char* request) {
    const DisplayView& host = display_view();
    const int32_t on = debug_arg_int(request, "on", -1), pc = debug_arg_int(request, "projection_correction", -1);
    if (on >= 0 && host.set_native_wide) host.set_native_wide(on ? 1 : 0);
    if (pc >= 0) {
        knobs.projection_correction = pc ? 1 : 0;
        gpu_set_projection_correction(knobs.projection_correction);
    }
    const WidescreenStatus s = status();
    debug_reply("{\"id\":%d,\"ok\":true,\"native_wide\":%d,\"mode\":%d,\"nw_extra\":%d,\"projection_correction\":%d,"
                "\"projection_vertices\":%llu,\"nclip_rescues\":%llu,\"oversize_triangles\":%llu}",
                id, host.native_wide ? host.native_wide() : 0, s.mode, s.nw_extra, knobs.projection_correction, 0ull,
                0ull, 0ull);
}

void cmd_ws_backdrop_ring(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"seq\":%u,\"n\":%d,\"ents\":[]}", id, 0u, 0);
}

void cmd_ws_ui_groups(int32_t id, const char*) {
    const WidescreenStatus s = status();
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":%d,\"squash\":%d,\"dense\":%d,\"rank\":%d,\"disp_x\":%d,"
                "\"disp_w\":%d,\"join_gap\":%d,\"rejected\":{\"opcode\":0,\"not_axis\":0,\"degenerate\":0,\"too_big\":0,"
                "\"cap\":0,\"rank\":0,\"stale\":0},\"stale_why\":[0,0,0,0,0],\"stale_addr\":\"0x%08X\","
                "\"backing_panels\":0,\"enclosed_parts\":0,\"n\":0,\"rank_dropped\":[],\"items\":[]}",
                id, s.auto_ui.configured, 0, s.auto_ui.dense, s.auto_ui.ot_rank, ws_display_x(), ws_display_width(), 0,
                0u);
}

void cmd_ws_backdrop_margin(int32_t id, const char* request) {
    const int32_t m = debug_arg_int(request, "m", kNoMargin);
    if (m != kNoMargin) knobs.backdrop_margin = m;
    const int32_t v = knobs.backdrop_margin;
    debug_reply("{\"id\":%d,\"ok\":true,\"margin\":%d,\"mode\":\"%s\"}", id, v,
                v == -2 ? "adaptive" : v < 0 ? "whole-row" : v > 0 ? "widen-cols" : "off");
}

void cmd_ws_backdrop_stretch(int32_t id, const char* request) {
    BackdropSettings b = backdrop_settings_now();
    static const char* const keys[4] = {"on", "pct", "thresh", "mode"};
    int32_t* const fields[4] = {&b.on, &b.pct, &b.threshold, &b.mode};
    for (int k = 0; k < 4; ++k) {
        const int32_t v = debug_arg_int(request, keys[k], -1);
        if (v >= 0) *fields[k] = v;
    }
    backdrop_settings_store(&b);
    debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"pct\":%d,\"thresh\":%d,\"mode\":%d,\"dbg\":{\"applied\":0,\"prims\":0,"
                "\"wide_cur\":0,\"base\":0,\"wide_w\":0,\"off\":0,\"bd_lo\":\"%08x\",\"bd_hi\":\"%08x\",\"src_lo\":\"%08x\","
                "\"src_hi\":\"%08x\"}}",
                id, b.on, b.pct, b.threshold, b.mode, 0u, 0u, 0u, 0u);
}

void cmd_ws_dbg_stretch(int32_t id, const char* request) {
    const int32_t mode = debug_arg_int(request, "mode", -1), pct = debug_arg_int(request, "pct", -1);
    BackdropSettings b = backdrop_settings_now();
    if (mode >= 0) {
        knobs.dbg_mode = mode;
        b.on = 1;
        b.mode = 1;
    }
    if (pct >= 0) b.pct = pct;
    backdrop_settings_store(&b);
    knobs.dbg_lo = hex_arg(request, "lo", knobs.dbg_lo) & 0x1FFFFFFFu;
    knobs.dbg_hi = hex_arg(request, "hi", knobs.dbg_hi) & 0x1FFFFFFFu;
    knobs.dbg_clut = hex_arg(request, "clut", knobs.dbg_clut) & 0xFFFFu;
    // The GPU's backdrop answer follows the debug test while its mode is not 0.
    gpu_set_backdrop_debug_mode(knobs.dbg_mode, knobs.dbg_clut, knobs.dbg_lo, knobs.dbg_hi);
    debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d,\"on\":%d,\"pct\":%d,\"lo\":\"%08x\",\"hi\":\"%08x\",\"clut\":\"%04x\","
                "\"matched\":0,\"matched_tagged\":0,\"applied\":0}",
                id, knobs.dbg_mode, b.on, b.pct, knobs.dbg_lo, knobs.dbg_hi, knobs.dbg_clut);
}

void cmd_ws_far_threshold(int32_t id, const char* request) {
    const int32_t t = debug_arg_int(request, "t", kNoMargin);
    if (t != kNoMargin) gte_set_aspect_depth_threshold(t);
    int32_t lo = 0, hi = 0;
    uint32_t n = 0, far = 0;
    gte_aspect_stats(&lo, &hi, &n, &far);
    debug_reply("{\"id\":%d,\"ok\":true,\"threshold\":%d,\"sz_min\":%d,\"sz_max\":%d,\"sz_n\":%u,\"sz_far\":%u}", id,
                gte_aspect_depth_threshold(), n ? lo : 0, n ? hi : 0, n, far);
}

void cmd_ws_dome(int32_t id, const char* request) {
    const int32_t on = debug_arg_int(request, "on", 1), num = debug_arg_int(request, "num", 16),
                  den = debug_arg_int(request, "den", 9);
    knobs.dome_on = on ? 1 : 0;
    const int64_t wide = 3ll * num, tall = 4ll * den;
    const bool widens = wide > 0 && den > 0 && tall < wide;
    knobs.dome_num = widens ? int32_t(wide) : 1;
    knobs.dome_den = widens ? int32_t(tall) : 1;
    debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"num\":%d,\"den\":%d}", id, on, num, den);
}

void cmd_ws_dome_probe(int32_t id, const char* request) {
    const int32_t on = debug_arg_int(request, "on", -1);
    if (on >= 0) dome_probe_set(on, debug_arg_int(request, "thr", -1));
    uint32_t ra[DOME_PROBE_ENTRIES], count[DOME_PROBE_ENTRIES];
    int32_t largest[DOME_PROBE_ENTRIES];
    const int n = dome_probe_read(ra, count, largest, DOME_PROBE_ENTRIES);
    int order[DOME_PROBE_ENTRIES];
    for (int i = 0; i < n; ++i) order[i] = i;
    // Largest count first; equal counts keep table order.
    std::stable_sort(order, order + n, [&](int a, int b) { return count[a] > count[b]; });
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"n\":%d,\"funcs\":[", id, n);
    for (int i = 0; i < n && t.length() < 4016; ++i)
        t.add("%s{\"ra\":\"0x%08X\",\"n\":%u,\"max_sz\":%d}", i ? "," : "", ra[order[i]], count[order[i]],
              largest[order[i]]);
    t.add("]}");
    t.send();
}

void cmd_ws_census(int32_t id, const char* request) {
    char action[16] = "";
    debug_arg_str(request, "action", action, sizeof action);
    if (!std::strcmp(action, "on") || !std::strcmp(action, "off")) {
        const int on = action[1] == 'n';
        gpu_census_enable(on);
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"seq\":%llu}", id, gpu_census_on(),
                                 (unsigned long long)gpu_census_count());
    }
    const int32_t start = debug_arg_int(request, "start", -1), end = debug_arg_int(request, "end", -1);
    if (start < 0 || end < 0) return debug_reply_error(id, "missing start/end (or action on|off)");
    char out[256] = "psx_census.csv";
    debug_arg_str(request, "out", out, sizeof out);
    int rows = 0;
    // With no census records nothing is written, but the file must be one that could be.
    if (const char* refusal = debug_target_refusal(out)) return debug_reply_error(id, refusal);
    if (gpu_census_count() > 0) {
        const char* error = nullptr;
        FILE* file = debug_file_open(out, "wb", &error);
        if (!file) return debug_reply_error(id, error == kOutsideFolder ? error : "census dump: cannot open file");
        rows = gpu_census_write_file(file, uint32_t(start), uint32_t(end));
        std::fclose(file);
    }
    char quoted[600];
    debug_json_escape(out, quoted, sizeof quoted);
    debug_reply("{\"id\":%d,\"ok\":true,\"rows\":%d,\"path\":\"%s\",\"seq\":%llu}", id, rows, quoted,
                (unsigned long long)gpu_census_count());
}

void cmd_tesk_freshfix(int32_t id, const char* request) {
    const int32_t on = debug_arg_int(request, "on", -1);
    if (on >= 0) knobs.freshfix = on ? 1 : 0;
    const bool validate = debug_arg_int(request, "validate", 0) > 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"freshfix\":%d,\"last_refill_cols\":%ld,\"validate_total\":%d,"
                "\"validate_bad\":%d}",
                id, knobs.freshfix, 0l, 0, validate ? 0 : -1);
}
