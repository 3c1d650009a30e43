// GTE and precise-geometry commands, and the geometry correction status: the switches
// and records are the precise shadow's, the correction switches the GPU's.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "debug/server/debug_args.h"
#include "devices/gte/gte.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "devices/gte/pgxp/pgxp_sites_lists.h"
#include "gpu/wide/gpu_enhance.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The ring's own text, or the empty list when it does not fit.
void ring_text(int (*dump)(char*, size_t), char (&out)[256]) {
    // A negative return means the text did not fit; cutting it to an empty string makes the caller
    // print "[]" instead of half a record. Taking the array by reference keeps its length in the
    // type, so sizeof gives 256 and not the size of a pointer.
    if (dump(out, sizeof out) < 0) out[0] = '\0';
}

// The number after "key", spaces, quotes and colons skipped, when it starts a number.
bool decimal_arg(const char* request, const char* key, float* out) {
    char pattern[40];
    // The quotes belong to the pattern, so a key does not match inside a longer one.
    std::snprintf(pattern, sizeof pattern, "\"%s\"", key);
    const char* p = std::strstr(request, pattern);
    if (!p) return false;
    p += std::strlen(pattern);
    while (*p == ' ' || *p == '"' || *p == ':') ++p;
    // strtof returns 0 for text that is no number, which the caller would take as a real setting,
    // so the first character is tested before. After "tolerance" the text : "0.5" is skipped up to
    // the 0 and gives 0.5, while true is refused. The cast is needed because isdigit is undefined
    // for negative char values.
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.')) return false;
    *out = std::strtof(p, nullptr);
    return true;
}

// The shadow's switches as both status replies print them.
struct PgxpNow {
    // pgxp_now fills this by position, so the order of the fields must match its initializer; five
    // ints of one type would swap without a compiler error.
    int enabled, cpu_mode, position_fallback, preserve_projection, culling;
    float tolerance;
};
PgxpNow pgxp_now() {
    return {pgxp_precise_enabled(), pgxp_cpu_mode_enabled(), pgxp_position_fallback_enabled(),
            pgxp_extended_range_enabled(), pgxp_culling_enabled(), pgxp_match_tolerance()};
}

// The renderer's depth-buffer counters report nothing: no depth consumer keeps them.
void pgxp_status(int32_t id) {
    // Read afresh for each reply, so after cmd_pgxp has set its switches the client sees the
    // values now in force, not the ones it asked for.
    const PgxpNow p = pgxp_now();
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"cpu_mode\":%d,\"tolerance\":%.3f,\"position_fallback\":%d,"
                "\"preserve_projection\":%d,\"culling\":%d,\"suppress\":%u,\"active\":%d,\"depth_buffer\":0,"
                "\"depth_tris\":0,\"depth_clears\":0,\"seam_tris\":0,\"depth_clear_reasons\":{\"config\":0,\"area\":0,"
                "\"fill\":0,\"threshold\":0,\"present\":0}}",
                id, p.enabled, p.cpu_mode, double(p.tolerance), p.position_fallback, p.preserve_projection, p.culling,
                pgxp_precise_nest_depth(), pgxp_precise_active());
}

}  // namespace

void cmd_gte_state(int32_t id, const char*) {
    const cpu_state* cpu = debug_context();
    if (!cpu) return debug_reply_error(id, "no cpu");
    // Each register takes 13 bytes with its comma, so the 64 registers need about 830 and the keys
    // fit in the rest of the 1024.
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
    // A negative offset is echoed as 0.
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
    // -1 stands for an absent key and leaves that switch as it is, so a request with no switches
    // only reads the status.
    const int32_t geometry = debug_arg_int(request, "geometry", -1), texture = debug_arg_int(request, "texture", -1);
    // Through the GPU: its switches turn the vertex cache, the tracking and precise
    // projection on; texturing set again decides precise projection for the new geometry.
    if (geometry >= 0) gpu_set_geometry_correction(geometry != 0);
    if (texture >= 0) gpu_set_perspective_texturing(texture != 0);
    else if (geometry >= 0) gpu_set_perspective_texturing(gpu_perspective_texturing_enabled());
    struct {
        const char* key;
        void (*set)(int);
    } const flags[] = {{"cpu_mode", pgxp_set_cpu_mode},
                       {"position_fallback", pgxp_set_position_fallback},
                       {"preserve_projection", pgxp_set_extended_range},
                       {"culling", pgxp_set_culling}};
    // Each switch is set only when its key is present, and a nonzero value is passed on as 1. A
    // new switch needs a row here, and a field in PgxpNow if the status is to show it.
    for (const auto& f : flags) {
        const int32_t v = debug_arg_int(request, f.key, -1);
        if (v >= 0) f.set(v != 0);
    }
    float tolerance = 0;
    // An absent or non-numeric tolerance keeps the current one.
    if (decimal_arg(request, "tolerance", &tolerance)) pgxp_set_match_tolerance(tolerance);
    pgxp_status(id);
}

// Slots from the start key on until one has no record (a register past the last, a word
// without shadow), the count is reached or the text is nearly full.
void cmd_pgxp_shadow(int32_t id, const char* request) {
    char space[16] = "";
    debug_arg_str(request, "space", space, sizeof space);
    // 1 selects the CPU registers, 2 the GTE registers and 0 memory words. An absent or unknown
    // space also means memory, which is addressed by "addr" and not by "index".
    const int kind = !std::strcmp(space, "gpr") ? 1 : !std::strcmp(space, "gte") ? 2 : 0;
    uint32_t start = 0;
    if (kind == 0) {
        if (!arg_hex(id, request, "addr", &start)) return;
    } else {
        start = uint32_t(debug_arg_range(request, "index", 0, 0, 0xFFFF));
    }
    const int32_t count = debug_arg_range(request, "count", 1, 1, 256);
    ReplyText t(28800);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"slots\":[", id);
    // Leaves 128 bytes of the buffer for the last slot and the closing brackets.
    for (int32_t i = 0; i < count && t.length() < 28672; ++i) {
        // Memory keys step by one word, register keys by one. From address 0x80010000 the slot i =
        // 3 is 0x8001000C; from index 5 it is 8.
        const uint32_t key = kind == 0 ? start + 4u * uint32_t(i) : start + uint32_t(i);
        pgxp_reg_view v{};
        if (!pgxp_precise_record(kind, key, &v)) break;
        t.add("%s{\"key\":\"0x%08X\",\"live\":%d,\"value\":\"0x%08X\",\"flags\":%u,\"x16\":%d,\"y16\":%d,\"z\":%u}", sep(i),
              key, v.current ? 1 : 0, v.value, unsigned(v.flags), v.x, v.y, unsigned(v.z));
    }
    t.add("]}");
    t.send();
}

// The shadow's miss ring; nothing fills it yet, so the entries stay empty.
void cmd_pgxp_miss_ring(int32_t id, const char*) {
    uint64_t written = 0;
    // Only the running count is wanted, so no entry pointer is asked for.
    pgxp_miss_ring(nullptr, &written);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[]}", id, ull(written));
}

void cmd_pgxp_tri_ring(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":0,\"tris\":[]}", id);
}

// The shadow's store ring, allocated the first time precise projection is turned on.
// The newest matching stores are collected walking back, then written oldest first.
void cmd_pgxp_store_ring(int32_t id, const char* request) {
    uint32_t capacity = 0;
    uint64_t written = 0;
    const pgxp_store_entry* ring = pgxp_store_ring(&capacity, &written);
    // The capacity test also protects the modulo below from a division by zero.
    if (!ring || capacity == 0) return debug_reply_error(id, "pgxp store ring not allocated (engine never armed)");
    // The address range takes in lo but not hi: 0x80010000 to 0x80010004 matches a single word.
    // Without arguments it spans from 0 to just under 0xFFFFFFFF.
    uint32_t lo = 0, hi = 0xFFFFFFFFu, pc = 0;
    // Tells a filter on pc 0 from no pc filter at all, as both leave pc at 0.
    bool pc_given = false;
    if (!arg_hex(id, request, "addr_lo", &lo) || !arg_hex(id, request, "addr_hi", &hi) ||
        !arg_hex(id, request, "pc", &pc, &pc_given))
        return;
    const int32_t frame = debug_arg_int(request, "frame", -1);
    const int32_t count = debug_arg_range(request, "count", 1024, 1, 65536);
    std::vector<const pgxp_store_entry*> picked;
    // Until the ring has filled once, only the first slots hold stores, so the walk is limited to
    // what was written.
    const uint64_t held = std::min<uint64_t>(written, capacity);
    for (uint64_t k = 0; k < held && picked.size() < size_t(count); ++k) {
        // Walks back from the newest store. With a capacity of 8 and 10 written, k = 0 reads slot
        // 1, k = 1 slot 0 and k = 2 slot 7, until k = 7 reaches slot 2, the oldest. As k stays
        // below written, the subtraction cannot wrap.
        const pgxp_store_entry& e = ring[(written - 1 - k) % capacity];
        if (e.address < lo || e.address >= hi) continue;
        // In these entries zero1 is compared and printed as the pc, and zero0 as the frame.
        if (pc_given && e.zero1 != pc) continue;
        if (frame >= 0 && e.zero0 != uint32_t(frame)) continue;
        // Keeps pointers into the ring, not copies, so the ring must not change before the reply
        // text is built.
        picked.push_back(&e);
    }
    // The writing loop has no length check, so the buffer is sized from the matches: 224 bytes for
    // each store and 128 for the frame, 800 for three stores. A new key in the record needs a
    // larger figure.
    ReplyText t(picked.size() * 224 + 128);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%d,\"stores\":[", id, ull(written), int(picked.size()));
    // The test before the decrement lets the unsigned index reach 0 without wrapping. For three
    // stores i goes 2, 1, 0 while the separator position goes 0, 1, 2.
    for (size_t i = picked.size(); i-- > 0;) {
        const pgxp_store_entry& e = *picked[i];
        t.add("%s{\"seq\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"a\":\"0x%08X\",\"v\":\"0x%08X\",\"op\":\"0x%02X\",\"reg\":%u,"
              "\"src_live\":%u,\"src_flags\":%u,\"dst_flags\":%u,\"x16\":%d,\"y16\":%d}",
              sep(int(picked.size() - 1 - i)), ull(e.sequence), e.zero0, e.zero1, e.address, e.value,
              unsigned(e.opcode), unsigned(e.reg), unsigned(e.source_current), unsigned(e.source_flags),
              unsigned(e.stored_flags), e.x, e.y);
    }
    t.add("]}");
    t.send();
}

// The shadow counts its NCLIP decisions; its other statistics, the vertex cache's
// lookups and the texture-correction counters are not kept by any module yet.
void cmd_geom_correction(int32_t id, const char*) {
    const PgxpNow p = pgxp_now();
    // The slots are used by index: 0 lookups, 1 hits, 2 unrecorded misses and 3 ambiguous misses.
    // Each is printed as 32 bits, so a larger count loses its high part.
    uint64_t cache[4] = {};
    pgxp_geometry_vertex_counters(cache);
    pgxp_precise_counters c{};
    pgxp_precise_counters_get(&c);
    ReplyText t(2048);
    if (!t.ok()) return debug_reply_error(id, "oom");
    // The text ends inside the "pgxp" object, which stays open for the counters that follow.
    t.add("{\"id\":%d,\"ok\":true,\"geometry_correction\":%d,\"texture_correction\":%d,\"geometry_vertex_hits\":%u,"
          "\"perspective_triangles\":%u,\"texcorr\":{\"attempts\":0,\"armed\":0,\"no_correction\":0,\"no_source\":0,"
          "\"no_depth\":0},\"lookups\":%u,\"miss_unrecorded\":%u,\"miss_ambiguous\":%u,\"pgxp\":{\"enabled\":%d,"
          "\"cpu_mode\":%d,\"tolerance\":%.3f,\"position_fallback\":%d,\"preserve_projection\":%d,\"culling\":%d",
          id, gpu_geometry_correction(), gpu_perspective_texturing_enabled(), uint32_t(cache[1]),
          gpu_frame_polygon_count(), uint32_t(cache[0]), uint32_t(cache[2]), uint32_t(cache[3]), p.enabled, p.cpu_mode,
          double(p.tolerance), p.position_fallback, p.preserve_projection, p.culling);
    // Only the three nclip entries carry measured values; the rest are fixed zeros that keep their
    // keys in the reply.
    const struct {
        const char* name;
        uint64_t value;
    } counters[] = {{"lookups", 0}, {"dataflow_hit", 0}, {"fallback_hit", 0}, {"native", 0}, {"value_mismatch", 0},
                    {"trunc_reject", 0}, {"tolerance_reject", 0}, {"depth_only", 0}, {"w_valid", 0}, {"produced", 0},
                    {"swc2_stores", 0}, {"ppp_produced", 0}, {"ppp_window_fallback", 0}, {"tri_precise", 0},
                    {"tri_mixed", 0}, {"tri_native", 0}, {"rect_bypass", 0}, {"rect_partial", 0},
                    {"nclip_precise", c.nclip_evaluated}, {"nclip_disagree", c.nclip_disagree},
                    {"nclip_corrected", c.nclip_override}};
    // Each counter brings its own leading comma, which works because "culling" has already been
    // written before the first one.
    for (const auto& k : counters) t.add(",\"%s\":%llu", k.name, ull(k.value));
    // The three braces close "word", "pgxp" and the reply, in that order.
    t.add(",\"word\":{\"lookups\":0,\"hit\":0,\"untracked\":0,\"mismatch\":0,\"partial\":0,\"no_z\":0}}}");
    t.send();
}
