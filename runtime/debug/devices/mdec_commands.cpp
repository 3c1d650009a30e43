// The MDEC's snapshot and event ring, and the values that decide how movies play.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/time/irq_delivery.h"
#include "debug/machine/debug_host_view.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/pad.h"

// Answers requests about movie playback with the decoder's snapshot and, for the movie view, the
// host's settings, CD-ROM and interrupt counters and the pad word. The snapshot is a plain array
// of 21 words whose positions carry their meaning, so cmd_mdec_state and cmd_fmv_state must agree
// on the indexes. The trace command turns the decoder's event total into a window clamped to what
// a ring of kRing entries could hold.
int cdrom_xa_streaming(void);  // the CD-ROM's own, kept beside its internals

using namespace debug_detail;

namespace {

using ull = unsigned long long;
constexpr uint64_t kRing = 4096;

}  // namespace

void cmd_mdec_state(int32_t id, const char*) {
    // Positions follow the order of the reply's keys from command to dma_read_underflows. A value
    // inserted in the middle would shift the later ones in both commands that read the array.
    uint32_t s[21] = {};
    mdec_debug_snapshot(s);
    debug_reply("{\"id\":%d,\"ok\":true,\"command\":\"0x%08X\",\"expected_halfwords\":%u,\"input_count\":%u,"
                "\"output_size\":%u,\"output_pos\":%u,\"output_depth\":%u,\"output_signed\":%u,\"output_bit15\":%u,"
                "\"busy\":%u,\"input_full\":%u,\"enable_dma_in\":%u,\"enable_dma_out\":%u,\"last_status\":\"0x%08X\","
                "\"decode_macroblocks\":%u,\"decode_blocks\":%u,\"decode_stop_reason\":%u,\"decode_input_pos\":%u,"
                "\"decode_input_end\":%u,\"dma_in_words\":%u,\"dma_out_words\":%u,\"dma_read_underflows\":%u,"
                "\"trace_total\":%llu}",
                id, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14],
                s[15], s[16], s[17], s[18], s[19], s[20], ull(mdec_debug_total()));
}

void cmd_fmv_state(int32_t id, const char*) {
    HostFmvConfig c;
    // The host callback is optional; without it c keeps the values it was built with.
    if (host_view().fmv_config) host_view().fmv_config(&c);
    char path[1024];
    // The path goes between JSON quotes, where a bare quote or backslash would break the string.
    debug_json_escape(c.config_path.c_str(), path, sizeof path);
    uint32_t s[21] = {};
    mdec_debug_snapshot(s);
    uint64_t cd_irqs = 0;
    // Only the CD-ROM count is wanted here, so null is passed for the other totals.
    irq_delivery_stats(nullptr, nullptr, nullptr, &cd_irqs, nullptr, nullptr);
    debug_reply("{\"id\":%d,\"ok\":true,\"config_path\":\"%s\",\"auto_skip_fmv\":%d,\"fmv_skip_no_xa_hold\":%d,"
                "\"fmv_skip_total_table\":\"0x%08X\",\"fmv_skip_movie_id\":\"0x%08X\",\"mdec_decode_count\":%u,"
                "\"mdec_decode_macroblocks\":%u,\"mdec_dma_out_words\":%u,\"xa_stream_active\":%d,"
                "\"cd_dataready_fires\":%llu,\"cd_irq_delivered\":%llu,\"pad1\":\"0x%04X\"}",
                id, path, c.auto_skip, c.no_xa_hold, c.total_table, c.movie_id, mdec_decode_count(), s[13], s[19],
                cdrom_xa_streaming() ? 1 : 0, ull(cdrom_int1_count()), ull(cd_irqs), unsigned(sio_pad1_buttons()));
}

// The ring has no producer: the window is computed as for a filled ring and lists what
// the MDEC returns (nothing).
void cmd_mdec_trace(int32_t id, const char* request) {
    const uint64_t total = mdec_debug_total();
    const uint64_t oldest = ring_oldest(total, kRing);
    // The default is the last 256 events, or everything from the oldest when there are no more
    // than that. With a total of 1000 the window is 744 to 1000.
    uint64_t lo = total > 256 ? total - 256 : oldest, hi = total;
    debug_arg_u64(request, "seq_lo", &lo);
    debug_arg_u64(request, "seq_hi", &hi);
    // Limits from the request are pulled into the range held: a seq_hi of 5000 with a total of
    // 1000 becomes 1000.
    lo = std::max(lo, oldest);
    hi = std::min(hi, total);
    const int32_t count = debug_arg_range(request, "count", 256, 1, int32_t(kRing));
    ReplyText t(size_t(count) * 384 + 256);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", id,
          ull(total), ull(oldest), ull(lo), ull(hi));
    t.add("],\"emitted\":%u}", 0u);
    t.send();
}

void cmd_mdec_trace_clear(int32_t id, const char*) {
    mdec_trace_clear();
    debug_reply_ok(id);
}
