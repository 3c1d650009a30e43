// GPU state commands: display and drawing state with the widescreen status, GP0 opcode
// counts, the transfer logs, the shaded-quad capture and the aspect-cone sites. This
// build keeps no GPU command ring: its statistics and dump are empty.
#include <algorithm>
#include <cstdint>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_queries.h"
#include "gpu/port/quad_capture.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/transfer/gpu_transfer_log.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The widescreen object of the GPU's status, fields in its key order.
void widescreen_object(ReplyText& t) {
    // Zeroed first, so a field the status call leaves alone prints as 0.
    WidescreenStatus w{};
    gpu_widescreen_status(&w);
    const auto& c = w.aspect_cone;
    const auto& b = w.backdrop;
    // Values are matched to the format by position alone, so a key and its argument must be moved
    // together; squash prints the denominator first. Each part but the last ends in a comma
    // because the next adds its key without one.
    t.add("\"ws\":{\"configured\":%d,\"active\":%d,\"game_mode\":%d,\"present_native_43\":%d,\"x_margin\":%d,"
          "\"activation_margin\":%d,\"squash\":[%d,%d],\"mode\":%d,\"nw_extra\":%d,\"view_anchor\":%d,"
          "\"view_left\":%d,\"view_right\":%d,\"view_shift\":%d,\"view_padding\":[%d,%d],\"bg2d_generations\":%u,"
          "\"cur_frame\":%llu,\"last_tag_frame\":%u,\"last_3d_frame\":%u,\"gte_verts\":%u,\"last_world3d_frame\":%u,"
          "\"ovh_prims\":%u,\"last_ovh_frame\":%u,",
          w.configured, w.active, w.game_mode, w.present_native_43, w.x_margin, w.activation_margin, w.squash_den,
          w.squash_num, w.mode, w.nw_extra, w.view_anchor, w.view_left, w.view_right, w.view_shift, w.view_padding[0],
          w.view_padding[1], w.bg2d_generations, ull(w.cur_frame), w.last_tag_frame, w.last_3d_frame, w.gte_verts,
          w.last_world3d_frame, w.ovh_prims, w.last_ovh_frame);
    t.add("\"auto_ui\":{\"configured\":%d,\"in_place\":%d,\"dense\":%d,\"ot_rank\":%d,\"candidates\":%llu,"
          "\"transforms\":%llu},",
          w.auto_ui.configured, w.auto_ui.in_place, w.auto_ui.dense, w.auto_ui.ot_rank, ull(w.auto_ui.candidates),
          ull(w.auto_ui.transforms));
    t.add("\"aspect_cone\":{\"calls\":%llu,\"identity_43\":%llu,\"vanilla_keep\":%llu,\"visible_keep\":%llu,"
          "\"guard_keep\":%llu,\"hysteresis_keep\":%llu,\"outside_reject\":%llu,\"queue_reject\":%llu,"
          "\"queue_highwater\":[%u,%u,%u]},",
          ull(c.calls), ull(c.identity_43), ull(c.vanilla_keep), ull(c.visible_keep), ull(c.guard_keep),
          ull(c.hysteresis_keep), ull(c.outside_reject), ull(c.queue_reject), c.queue_highwater[0], c.queue_highwater[1],
          c.queue_highwater[2]);
    t.add("\"terrain_angle\":{\"calls\":%llu,\"identity_43\":%llu,\"max_vanilla\":%u,\"max_widened\":%u},",
          ull(w.terrain_angle.calls), ull(w.terrain_angle.identity_43), unsigned(w.terrain_angle.max_vanilla),
          unsigned(w.terrain_angle.max_widened));
    // The closing braces end "backdrop" and then "ws"; the reply's own object stays open for the
    // caller.
    t.add("\"backdrop\":{\"veto\":%d,\"eval_frame\":%u,\"rects\":%u,\"full\":%d,\"short\":%d,\"x\":[%d,%d],"
          "\"reveal\":%d,\"canon_pct\":%u,\"left_pct\":%u,\"right_pct\":%u,\"last_short\":%u,"
          "\"evaluations\":%llu,\"short_frames\":%llu}}",
          b.veto, b.eval_frame, b.rects, b.full, b.short_, b.x[0], b.x[1], b.reveal, b.canon_pct, b.left_pct,
          b.right_pct, b.last_short, ull(b.evaluations), ull(b.short_frames));
}

}  // namespace

// Joins three sources in one reply: the raw GpuState registers and counters, the display geometry
// worked out by gpu_display_info, and the split-screen ages. The widescreen object is appended
// last.
void cmd_gpu_state(int32_t id, const char*) {
    const GpuState& g = gpu_state;
    GpuDisplayInfo d{};
    gpu_display_info(&d);
    int split = 0, left_age = 0, right_age = 0;
    gpu_ws_frame_counters(&split, &left_age, &right_age);
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "oom");
    // "depth" is derived from the flag printed next to it: a nonzero depth24 gives 24, otherwise
    // 15. "height" is the visible height. The text ends in a comma because widescreen_object
    // starts straight with its key.
    t.add("{\"id\":%d,\"ok\":true,\"display_x\":%d,\"display_y\":%d,\"width\":%d,\"height\":%d,"
          "\"screen_offset_y\":%d,\"depth\":%d,\"depth24\":%d,\"disabled\":%d,\"h_display\":[%u,%u],"
          "\"v_display\":[%u,%u],\"hres1\":%u,\"hres2\":%u,\"gpustat\":\"0x%08X\",\"gp0_writes\":%llu,"
          "\"gp0_nop\":%llu,\"gp0_fill\":%llu,\"gp0_draw\":%llu,\"gp0_env\":%llu,\"gp0_copy\":%llu,"
          "\"draw_area\":[%u,%u,%u,%u],\"draw_offset\":[%d,%d],\"vertical_split\":{\"active\":%d,\"left_age\":%d,"
          "\"right_age\":%d},",
          id, d.start_x, d.start_y, d.width, d.visible_height, d.top_offset, d.depth24 ? 24 : 15, d.depth24,
          d.display_off, unsigned(g.hrange_x1), unsigned(g.hrange_x2), unsigned(g.vrange_y1), unsigned(g.vrange_y2),
          unsigned(g.hres1), unsigned(g.hres2), gpu_status_word(), ull(gpu_gp0_word_count()), ull(g.count_nop),
          ull(g.count_fill), ull(g.count_draw), ull(g.count_env), ull(g.count_transfer), unsigned(g.area_x1),
          unsigned(g.area_y1), unsigned(g.area_x2), unsigned(g.area_y2), g.offset_x, g.offset_y, split, left_age,
          right_age);
    widescreen_object(t);
    t.add("}");
    t.send();
}

void cmd_gpu_opcodes(int32_t id, const char*) {
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"opcodes\":{", id);
    int written = 0;
    // Only opcodes seen at least once are listed. The separator follows the number written, not
    // the opcode: if 0x02 is the first one counted, it still gets position 0 and the object stays
    // valid JSON.
    for (int op = 0; op < 256; ++op)
        if (gpu_state.opcode_counts[op]) t.add("%s\"0x%02X\":%u", sep(written++), op, gpu_state.opcode_counts[op]);
    t.add("}}");
    t.send();
}

// The reply is built from constants. Its max_words of 12 matches the one in cmd_gpu_frame_dump, so
// the two should be changed together.
void cmd_gpu_ring_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"max_words\":%u,\"oldest_frame\":%u,"
                "\"newest_frame\":%u}",
                id, 0ull, 0u, 12u, 0u, 0u);
}

void cmd_gpu_frame_dump(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    // The default of -1 makes an absent frame and a negative one the same error, while frame 0 is
    // accepted.
    if (frame < 0) return debug_reply_error(id, "missing frame");
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%u,\"count\":%d,\"max_words\":%u,\"entries\":[]}", id,
                uint32_t(frame), 0, 12u);
}

void cmd_a0_history(int32_t id, const char*) {
    ReplyText t(65536);
    if (!t.ok()) {
        // This error is written by hand with "OOM" in capitals, unlike the "oom" of the
        // neighbouring commands, which matters to a client that compares the text.
        debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"OOM\"}", id);
        return;
    }
    const int count = gpu_upload_log_count();
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"uploads\":[", id, count);
    // Stopping at 65036 of 65536 bytes keeps 500 for one more record, its ten stack words and the
    // closing brackets. "count" is printed before the loop, so it can be higher than the number of
    // uploads listed when the text fills up.
    for (int i = 0; i < count && t.length() < 65036; ++i) {
        GpuUploadRecord r{};
        // The first record that cannot be read ends the list, whereas cmd_c0_history skips such a
        // record and goes on.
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
    // The total keeps growing past the ring's size, so only the newest GPU_DOWNLOAD_RING_SIZE
    // reads are asked for. For a ring of size S and a total of S + 5, n runs from 5 to S + 4;
    // below S it starts at 0.
    const uint64_t count = std::min<uint64_t>(total, GPU_DOWNLOAD_RING_SIZE);
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"total\":%llu,\"reads\":[", id, int(count), ull(total));
    int written = 0;
    // The limit keeps 300 bytes of the buffer for the last record and the closing text.
    for (uint64_t n = total - count; n < total && t.length() < 65236; ++n) {
        GpuDownloadRecord r{};
        if (!gpu_download_ring_record(n, &r)) continue;
        // "i" is the position in this reply, not the read's number n, so it stays continuous when
        // records are skipped.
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
    // Only starts the capture and confirms it; the quads are fetched by a later cmd_get_quads.
    gpu_capture_quads_start();
    debug_reply_ok(id);
}

void cmd_get_quads(int32_t id, const char*) {
    // The array is passed without a length, so it must hold GPU_QUAD_CAPTURE_MAX records.
    GpuQuadRecord quads[GPU_QUAD_CAPTURE_MAX];
    const int count = gpu_capture_quads_take(quads);
    ReplyText t(8192);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"quads\":[", id, count);
    // Ends with 256 bytes left, room for one more quad and the closing brackets.
    for (int i = 0; i < count && t.length() < 7936; ++i) {
        const GpuQuadRecord& q = quads[i];
        // The four corners are flattened into x, y pairs, so corner k sits at v[2k] and v[2k + 1]
        // and its colour at c[k].
        t.add("%s{\"v\":[%d,%d,%d,%d,%d,%d,%d,%d],\"c\":[\"0x%06X\",\"0x%06X\",\"0x%06X\",\"0x%06X\"]}", sep(i), q.x[0],
              q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], q.colors[0], q.colors[1], q.colors[2],
              q.colors[3]);
    }
    t.add("]}");
    t.send();
}

void cmd_ws_aspect_cone_site(int32_t id, const char* request) {
    uint32_t address = 0;
    // The helper is given the id and the error text and answers a bad request itself; a second
    // reply here would break the one reply per command.
    if (!arg_hex_required(id, request, "address", &address, "missing address")) return;
    GpuConeSiteRecord r{};
    if (!gpu_aspect_cone_site_lookup(address, &r)) return debug_reply_error(id, "aspect-cone site not configured");
    const uint64_t* o = r.outcomes;
    // The outcomes are read by index, so the keys from "calls" to "queue_reject" must keep the
    // order of slots 0 to 7. The address printed is the one in the found record.
    debug_reply("{\"id\":%d,\"ok\":true,\"address\":\"0x%08X\",\"calls\":%llu,\"identity_43\":%llu,\"vanilla_keep\":%llu,"
                "\"visible_keep\":%llu,\"guard_keep\":%llu,\"hysteresis_keep\":%llu,\"outside_reject\":%llu,"
                "\"queue_reject\":%llu}",
                id, r.address, ull(o[0]), ull(o[1]), ull(o[2]), ull(o[3]), ull(o[4]), ull(o[5]), ull(o[6]), ull(o[7]));
}
