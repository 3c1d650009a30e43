// GTE and precise-geometry commands, and the geometry correction status.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "debug/devices/pgxp_standin.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/gte/gte.h"
#include "devices/gte/pgxp/pgxp_vertex.h"

using namespace debug_detail;

namespace debug_detail {

PgxpSwitches& pgxp_switches() {
    static PgxpSwitches switches;
    return switches;
}

}  // namespace debug_detail

namespace {

using ull = unsigned long long;

// The ring's own text, or the empty list when it does not fit.
void ring_text(int (*dump)(char*, size_t), char (&out)[256]) {
    if (dump(out, sizeof out) < 0) out[0] = '\0';
}

// The number after "key", spaces, quotes and colons skipped, when it starts a number.
bool decimal_arg(const char* request, const char* key, float* out) {
    char pattern[40];
    std::snprintf(pattern, sizeof pattern, "\"%s\"", key);
    const char* p = std::strstr(request, pattern);
    if (!p) return false;
    p += std::strlen(pattern);
    while (*p == ' ' || *p == '"' || *p == ':') ++p;
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.')) return false;
    *out = std::strtof(p, nullptr);
    return true;
}

void pgxp_status(int32_t id) {
    const PgxpSwitches& s = pgxp_switches();
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"cpu_mode\":%d,\"tolerance\":%.3f,\"position_fallback\":%d,"
                "\"preserve_projection\":%d,\"culling\":%d,\"suppress\":%u,\"active\":%d,\"depth_buffer\":0,"
                "\"depth_tris\":0,\"depth_clears\":0,\"seam_tris\":0,\"depth_clear_reasons\":{\"config\":0,\"area\":0,"
                "\"fill\":0,\"threshold\":0,\"present\":0}}",
                id, int(pgxp_precise_enabled()), s.cpu_mode, double(s.tolerance), s.position_fallback,
                s.preserve_projection, s.culling, 0u, 0);
}

}  // namespace

void cmd_gte_state(int32_t id, const char*) {
    const cpu_state* cpu = debug_context();
    if (!cpu) return debug_reply_error(id, "no cpu");
    ReplyText t(1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"gte_exec\":%llu,\"gte_ctrl\":[", id, ull(gte_exec_count()));
    for (int i = 0; i < 32; ++i) t.add("%s\"0x%08X\"", sep(i), cpu->gte_ctrl[i]);
    t.add("],\"gte_data\":[");
    for (int i = 0; i < 32; ++i) t.add("%s\"0x%08X\"", sep(i), cpu->gte_data[i]);
    t.add("]}");
    t.send();
}

void cmd_gte_ring_dump(int32_t id, const char*) {
    char entries[256];
    ring_text(gte_ring_dump, entries);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"emitted\":0,\"entries\":[%s]}", id, ull(gte_ring_total()),
                entries);
}

void cmd_gte_intpl_dump(int32_t id, const char* request) {
    char entries[256];
    ring_text(gte_intpl_dump, entries);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"emitted\":0,\"offset\":%d,\"entries\":[%s]}", id,
                ull(gte_intpl_total()), std::max(debug_arg_int(request, "offset", 0), 0), entries);
}

void cmd_gte_frame_stats(int32_t id, const char*) {
    char frames[256];
    ring_text(gte_frame_stats_dump, frames);
    debug_reply("{\"id\":%d,\"ok\":true,\"emitted\":0,\"frames\":[%s]}", id, frames);
}

void cmd_gte_latch_dump(int32_t id, const char*) {
    char entries[256];
    ring_text(gte_latch_dump, entries);
    debug_reply("{\"id\":%d,\"ok\":true,\"latch_total\":%llu,\"emitted\":0,\"entries\":[%s]}", id,
                ull(gte_latch_total()), entries);
}

void cmd_pgxp(int32_t id, const char* request) {
    PgxpSwitches& s = pgxp_switches();
    const int32_t geometry = debug_arg_int(request, "geometry", -1);
    if (geometry >= 0) pgxp_mem_enable(geometry != 0);
    const int32_t texture = debug_arg_int(request, "texture", -1);
    if (texture >= 0) s.texture = texture != 0;
    struct {
        const char* key;
        int32_t* field;
    } const flags[] = {{"cpu_mode", &s.cpu_mode},
                       {"position_fallback", &s.position_fallback},
                       {"preserve_projection", &s.preserve_projection},
                       {"culling", &s.culling}};
    for (const auto& f : flags) {
        const int32_t v = debug_arg_int(request, f.key, -1);
        if (v >= 0) *f.field = v != 0;
    }
    float tolerance = 0;
    if (decimal_arg(request, "tolerance", &tolerance)) s.tolerance = tolerance;
    pgxp_status(id);
}

// No shadow slots exist in this build: every lookup finds none, so the list is empty,
// whatever the space and start.
void cmd_pgxp_shadow(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true,\"slots\":[]}", id); }

void cmd_pgxp_miss_ring(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":0,\"entries\":[]}", id);
}

void cmd_pgxp_tri_ring(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":0,\"tris\":[]}", id);
}

void cmd_pgxp_store_ring(int32_t id, const char*) {
    if (!pgxp_store_ring_allocated()) return debug_reply_error(id, "pgxp store ring not allocated (engine never armed)");
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":0,\"stores\":[]}", id);
}

void cmd_geom_correction(int32_t id, const char*) {
    const PgxpSwitches& s = pgxp_switches();
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"geometry_correction\":%d,\"texture_correction\":%d,\"geometry_vertex_hits\":0,"
          "\"perspective_triangles\":0,\"texcorr\":{\"attempts\":0,\"armed\":0,\"no_correction\":0,\"no_source\":0,"
          "\"no_depth\":0},\"lookups\":0,\"miss_unrecorded\":0,\"miss_ambiguous\":0,\"pgxp\":{\"enabled\":%d,"
          "\"cpu_mode\":%d,\"tolerance\":%.3f,\"position_fallback\":%d,\"preserve_projection\":%d,\"culling\":%d",
          id, pgxp_mem_enabled() ? 1 : 0, s.texture, int(pgxp_precise_enabled()), s.cpu_mode, double(s.tolerance),
          s.position_fallback, s.preserve_projection, s.culling);
    static const char* const counters[] = {
        "lookups", "dataflow_hit", "fallback_hit", "native", "value_mismatch", "trunc_reject", "tolerance_reject",
        "depth_only", "w_valid", "produced", "swc2_stores", "ppp_produced", "ppp_window_fallback", "tri_precise",
        "tri_mixed", "tri_native", "rect_bypass", "rect_partial", "nclip_precise", "nclip_disagree",
        "nclip_corrected"};
    for (const char* name : counters) t.add(",\"%s\":0", name);
    t.add(",\"word\":{\"lookups\":0,\"hit\":0,\"untracked\":0,\"mismatch\":0,\"partial\":0,\"no_z\":0}}}");
    t.send();
}
