// GPU state commands: display and drawing state, GP0 opcode counts, the transfer logs,
// the shaded-quad capture. This build has no GPU command ring, no vertical split and
// no widescreen: those answer with their empty values.
#include <algorithm>
#include <cstdint>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/port/quad_capture.h"
#include "gpu/transfer/gpu_transfer_log.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The widescreen object with every field at rest.
constexpr const char kWidescreenAtRest[] =
    "\"ws\":{\"configured\":0,\"active\":0,\"game_mode\":0,\"present_native_43\":0,\"x_margin\":0,"
    "\"activation_margin\":0,\"squash\":[0,0],\"mode\":0,\"nw_extra\":0,\"view_anchor\":0,\"view_left\":0,"
    "\"view_right\":0,\"view_shift\":0,\"view_padding\":[0,0],\"bg2d_generations\":0,\"cur_frame\":0,"
    "\"last_tag_frame\":0,\"last_3d_frame\":0,\"gte_verts\":0,\"last_world3d_frame\":0,\"ovh_prims\":0,"
    "\"last_ovh_frame\":0,\"auto_ui\":{\"configured\":0,\"in_place\":0,\"dense\":0,\"ot_rank\":0,\"candidates\":0,"
    "\"transforms\":0},\"aspect_cone\":{\"calls\":0,\"identity_43\":0,\"vanilla_keep\":0,\"visible_keep\":0,"
    "\"guard_keep\":0,\"hysteresis_keep\":0,\"outside_reject\":0,\"queue_reject\":0,\"queue_highwater\":[0,0,0]},"
    "\"terrain_angle\":{\"calls\":0,\"identity_43\":0,\"max_vanilla\":0,\"max_widened\":0},\"backdrop\":{\"veto\":0,"
    "\"eval_frame\":0,\"rects\":0,\"full\":0,\"short\":0,\"x\":[0,0],\"reveal\":0,\"canon_pct\":0,\"left_pct\":0,"
    "\"right_pct\":0,\"last_short\":0,\"evaluations\":0,\"short_frames\":0}}";

}  // namespace

void cmd_gpu_state(int32_t id, const char*) {
    const GpuState& g = gpu_state;
    GpuDisplayInfo d{};
    gpu_display_info(&d);
    debug_reply("{\"id\":%d,\"ok\":true,\"display_x\":%d,\"display_y\":%d,\"width\":%d,\"height\":%d,"
                "\"screen_offset_y\":%d,\"depth\":%d,\"depth24\":%d,\"disabled\":%d,\"h_display\":[%u,%u],"
                "\"v_display\":[%u,%u],\"hres1\":%u,\"hres2\":%u,\"gpustat\":\"0x%08X\",\"gp0_writes\":%llu,"
                "\"gp0_nop\":%llu,\"gp0_fill\":%llu,\"gp0_draw\":%llu,\"gp0_env\":%llu,\"gp0_copy\":%llu,"
                "\"draw_area\":[%u,%u,%u,%u],\"draw_offset\":[%d,%d],\"vertical_split\":{\"active\":0,\"left_age\":0,"
                "\"right_age\":0},%s}",
                id, d.start_x, d.start_y, d.width, d.visible_height, d.top_offset, d.depth24 ? 24 : 15, d.depth24,
                d.display_off, unsigned(g.hrange_x1), unsigned(g.hrange_x2), unsigned(g.vrange_y1),
                unsigned(g.vrange_y2), unsigned(g.hres1), unsigned(g.hres2), gpu_status_word(),
                ull(gpu_gp0_word_count()), ull(g.count_nop), ull(g.count_fill), ull(g.count_draw), ull(g.count_env),
                ull(g.count_transfer), unsigned(g.area_x1), unsigned(g.area_y1), unsigned(g.area_x2),
                unsigned(g.area_y2), g.offset_x, g.offset_y, kWidescreenAtRest);
}

void cmd_gpu_opcodes(int32_t id, const char*) {
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"opcodes\":{", id);
    int written = 0;
    for (int op = 0; op < 256; ++op)
        if (gpu_state.opcode_counts[op]) t.add("%s\"0x%02X\":%u", sep(written++), op, gpu_state.opcode_counts[op]);
    t.add("}}");
    t.send();
}

void cmd_gpu_ring_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"max_words\":%u,\"oldest_frame\":%u,"
                "\"newest_frame\":%u}",
                id, 0ull, 0u, 12u, 0u, 0u);
}

void cmd_gpu_frame_dump(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    if (frame < 0) return debug_reply_error(id, "missing frame");
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%u,\"count\":%d,\"max_words\":%u,\"entries\":[]}", id,
                uint32_t(frame), 0, 12u);
}

void cmd_a0_history(int32_t id, const char*) {
    ReplyText t(65536);
    if (!t.ok()) {
        debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"OOM\"}", id);
        return;
    }
    const int count = gpu_upload_log_count();
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"uploads\":[", id, count);
    for (int i = 0; i < count && t.length() < 65036; ++i) {
        GpuUploadRecord r{};
        if (!gpu_upload_log_record(i, &r)) break;
        t.add("%s{\"i\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"words\":%d,"
              "\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\","
              "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"frame\":%u,\"stk\":[",
              sep(i), i, r.x, r.y, r.w, r.h, r.first_words[0], r.first_words[1], int(r.words), r.func, r.sp, r.ra,
              r.s1, r.s2, r.a0, r.a1, r.frame);
        for (int k = 0; k < 10; ++k) t.add("%s\"0x%08X\"", sep(k), r.stack[k]);
        t.add("]}");
    }
    t.add("]}");
    t.send();
}

void cmd_c0_history(int32_t id, const char*) {
    ReplyText t(65536);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const uint64_t total = gpu_download_ring_count();
    const uint64_t count = std::min<uint64_t>(total, GPU_DOWNLOAD_RING_SIZE);
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"total\":%llu,\"reads\":[", id, int(count), ull(total));
    int written = 0;
    for (uint64_t n = total - count; n < total && t.length() < 65236; ++n) {
        GpuDownloadRecord r{};
        if (!gpu_download_ring_record(n, &r)) continue;
        t.add("%s{\"i\":%d,\"frame\":%u,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"func\":\"0x%08X\",\"sp\":\"0x%08X\","
              "\"s1\":\"0x%08X\",\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"reads\":%d}",
              sep(written), written, r.frame, r.x, r.y, r.w, r.h, r.func, r.sp, r.s1, r.first_reads[0],
              r.first_reads[1], int(r.reads));
        ++written;
    }
    t.add("]}");
    t.send();
}

void cmd_capture_quads(int32_t id, const char*) {
    gpu_capture_quads_start();
    debug_reply_ok(id);
}

void cmd_get_quads(int32_t id, const char*) {
    GpuQuadRecord quads[GPU_QUAD_CAPTURE_MAX];
    const int count = gpu_capture_quads_take(quads);
    ReplyText t(8192);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"quads\":[", id, count);
    for (int i = 0; i < count && t.length() < 7936; ++i) {
        const GpuQuadRecord& q = quads[i];
        t.add("%s{\"v\":[%d,%d,%d,%d,%d,%d,%d,%d],\"c\":[\"0x%06X\",\"0x%06X\",\"0x%06X\",\"0x%06X\"]}", sep(i), q.x[0],
              q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], q.colors[0], q.colors[1], q.colors[2],
              q.colors[3]);
    }
    t.add("]}");
    t.send();
}

// No aspect-cone site is configured in this build.
void cmd_ws_aspect_cone_site(int32_t id, const char* request) {
    uint32_t address = 0;
    if (!arg_hex_required(id, request, "address", &address, "missing address")) return;
    debug_reply_error(id, "aspect-cone site not configured");
}
