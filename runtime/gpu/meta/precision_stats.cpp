// Per-frame statistics of the precise vertex positions: how far they lie from the
// integer ones, where and at what depth, kept running, per frame and for the last
// eligible frame, and copied out as one 2248-byte snapshot.
#include <string.h>

#include <initializer_list>

#include "devices/gte/pgxp/pgxp_vertex.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/renderer/renderer_ops.h"
#include "gpu/wide/gpu_enhance.h"

namespace {

// Counts the triangles and lookups reported to it in a running table and, while the display state
// is eligible, in a table for the current frame. At each vblank an eligible frame's table is kept
// as the last one, and the frame table starts again from zero. The on switch governs only the
// depth, place and error measures; the plain counts go on without it. The snapshot holds the
// running and last tables, not the frame in progress.
constexpr uint64_t kAllOnes = ~uint64_t(0);

struct Stats {
    GpuPrecisionTable running, frame, last;
    uint64_t frames = 0, eligible_frames = 0, last_index = 0;
    uint32_t last_valid = 0;
    int on = 0;
};
Stats stats;

void add_sat(uint64_t& a, uint64_t v, GpuPrecisionTable& t) {
    // Tested before adding, as the sum itself would wrap. A total that hits the ceiling stays
    // there and the table is flagged.
    if (a > kAllOnes - v) {
        a = kAllOnes;
        t.overflow = 1;
    } else {
        a += v;
    }
}

// Each edge belongs to the bin above it: 255 gives 0, 256 gives 1, and 32768 or more gives 5.
int depth_bin(uint16_t z) {
    static const uint32_t kEdges[] = {256, 1024, 4096, 16384, 32768};
    for (int i = 0; i < 5; ++i)
        if (z < kEdges[i]) return i;
    return 5;
}

// Errors are in 1/65536 pixel, so the limits are a quarter, a half and three quarters: 0x4000
// falls in bin 2 and 0xC000 in bin 4.
int error_bin(uint32_t e) {
    if (e == 0) return 0;
    if (e <= 0x3FFF) return 1;
    if (e <= 0x7FFF) return 2;
    if (e < 0xC000) return 3;
    return 4;
}

void note(GpuPrecisionTable& t, int count, int64_t sum, int cls, int kind, const int32_t* xs, const int32_t* ys,
          const int32_t* pxs, const int32_t* pys, int sw, int sh, const uint16_t* depths, bool detail) {
    ++t.primitives;
    t.vertices += uint64_t(count);
    t.value_sum += uint64_t(sum);
    ++t.by_class[cls & 7];
    ++t.by_kind[kind & 7];
    if (!detail || !pxs || !pys) return;
    for (int i = 0; i < count; ++i) {
        // The integer position is raised to 16.16 and subtracted in 64 bits, where the difference
        // cannot overflow.
        const int64_t ex = int64_t(pxs[i]) - (int64_t(xs[i]) << 16), ey = int64_t(pys[i]) - (int64_t(ys[i]) << 16);
        const uint64_t dx = uint64_t(ex < 0 ? -ex : ex), dy = uint64_t(ey < 0 ? -ey : ey);
        const uint64_t m = dx > dy ? dx : dy;
        if (depths) ++t.depth[depth_bin(depths[i])];
        const int w = sw > 0 ? sw : 320, h = sh > 0 ? sh : 240;
        const bool off = xs[i] < 0 || ys[i] < 0 || xs[i] >= w || ys[i] >= h;
        // Nine screen cells, row by row, and 9 for anything outside. On 320 by 240, the point
        // (200, 100) is in column 1 and row 1, so cell 4.
        ++t.cells[off ? 9 : (xs[i] * 3 / w) + 3 * (ys[i] * 3 / h)];
        add_sat(t.sum_dx, dx, t);
        add_sat(t.sum_dy, dy, t);
        add_sat(t.sum_max, m, t);
        add_sat(t.sum_dx2, dx * dx, t);
        add_sat(t.sum_dy2, dy * dy, t);
        add_sat(t.sum_max2, m * m, t);
        if (m > t.largest) t.largest = m;
        // Capped before narrowing, so that a huge error cannot wrap into a small bin.
        ++t.error_size[error_bin(uint32_t(m > 0xFFFFFFFFu ? 0xFFFFFFFFu : m))];
    }
}

void clear_histograms(GpuPrecisionTable& t) {
    // Clears everything from depth through overflow in one stretch; the assertion on their offsets
    // below holds the fields to that layout.
    memset(&t.depth, 0, sizeof(uint64_t) * GPU_PRECISION_HISTOGRAM_WORDS);
}

}  // namespace

static_assert(sizeof(GpuPrecisionTable) == 1056);
static_assert(offsetof(GpuPrecisionTable, overflow) - offsetof(GpuPrecisionTable, depth) ==
              8 * (GPU_PRECISION_HISTOGRAM_WORDS - 1));

extern "C" {

int gpu_precision_stats_enabled(void) { return stats.on; }

void gpu_set_precision_stats(int on) {
    // Only a change from off to on clears the histograms; switching on twice keeps them.
    if (on && !stats.on) {
        clear_histograms(stats.running);
        clear_histograms(stats.frame);
        clear_histograms(stats.last);
    }
    stats.on = on ? 1 : 0;
}

void gpu_precision_note_triangle(int count, int64_t sum, int cls, int kind, const int32_t* xs, const int32_t* ys,
                                 const int32_t* precise_xs, const int32_t* precise_ys, int sx, int sy,
                                 const uint16_t* depths) {
    if (count <= 0 || count > 4) return;
    note(stats.running, count, sum, cls, kind, xs, ys, precise_xs, precise_ys, sx, sy, depths, stats.on);
    if (gpu_precision_frame_eligible())
        note(stats.frame, count, sum, cls, kind, xs, ys, precise_xs, precise_ys, sx, sy, depths, stats.on);
}

void gpu_precision_note_lookup(const GpuLookupNote* n) {
    const bool eligible = gpu_precision_frame_eligible();
    for (GpuPrecisionTable* t : {&stats.running, &stats.frame}) {
        // The running table comes first in the list, so leaving here skips only the frame table.
        if (t == &stats.frame && !eligible) break;
        ++t->polygons;
        ++t->by_type[(n->opcode & 0x04) ? 1 : 0];
        // Slot 2 counts quads on top of the first two slots: a textured quad raises both 1 and 2.
        if (n->opcode & 0x08) ++t->by_type[2];
        ++t->by_opcode[n->opcode & 31];
        if (!n->fetched) {
            t->not_fetched += uint64_t(n->count);
            continue;
        }
        t->polygon_vertices += uint64_t(n->count);
        for (int i = 0; i < n->count && i < 4; ++i) {
            // Zero is a match, a negative value a record that disagreed with the packet, and a
            // positive one the lookup's miss code, with codes above 10 sharing slot 10.
            const int o = n->outcome[i];
            if (o == 0) ++t->matched;
            else if (o < 0) ++t->mismatched;
            else ++t->failures[o > 10 ? 10 : o];
        }
        if (n->partial) {
            ++t->partial;
            if (n->count == 4) ++t->partial_quads;
        }
    }
}

void gpu_precision_note_textured_quad(uint32_t opcode) {
    // Opcode 0x3D gives 1 + 4 = 5. Both tables are raised here whether or not the frame is
    // eligible.
    const int i = int(opcode & 3) + ((opcode & 0x10) ? 4 : 0);
    ++stats.running.textured_quads[i];
    ++stats.frame.textured_quads[i];
}

int gpu_precision_frame_eligible(void) {
    const GpuState& g = gpu_state;
    if (g.display_off || g.depth24 || gpu_display_width() <= 0 || gpu_visible_height() <= 0) return 0;
    if (!gpu_geometry_correction() || gpu_frame_is_2d()) return 0;
    const RendererOps* ops = renderer_current();
    if (!ops || !ops->render_wide_display) return 0;
    const int n = g.recent_display_count < 4 ? g.recent_display_count : 4;
    for (int i = 0; i < n; ++i)
        if (g.recent_display_x[i] == g.area_x1) return 1;
    return 0;
}

void gpu_precision_vblank(void) {
    ++stats.frames;
    if (gpu_precision_frame_eligible()) {
        // Copied before the frame table is emptied below, which happens for ineligible frames too.
        stats.last = stats.frame;
        stats.last_index = stats.frames;
        stats.last_valid = 1;
        ++stats.eligible_frames;
    }
    stats.frame = GpuPrecisionTable{};
}

void gpu_precision_stats_clear(void) {
    // Clearing keeps the switch as it was.
    const int on = stats.on;
    stats = Stats{};
    stats.on = on;
}

uint32_t gpu_precision_stats_copy(void* buffer, uint32_t size) {
    uint8_t out[GPU_PRECISION_SNAPSHOT] = {};
    uint8_t* p = out;
    // The order of these calls is the snapshot's layout. Their sizes add up to 2248 bytes, so a
    // new field needs a larger snapshot constant.
    auto put = [&](const void* v, size_t n) {
        memcpy(p, v, n);
        p += n;
    };
    const uint32_t version = 1, total = GPU_PRECISION_SNAPSHOT, zero = 0;
    pgxp_mem_counters c;
    pgxp_mem_counters_get(&c);
    static_assert(sizeof c == 12 * sizeof(uint64_t), "twelve precise-geometry counters");
    uint64_t pgxp[12];
    memcpy(pgxp, &c, sizeof pgxp);
    put(&version, 4);
    put(&total, 4);
    put(&stats.frames, 8);
    put(&stats.eligible_frames, 8);
    put(&stats.last_index, 8);
    put(&stats.last_valid, 4);
    put(&zero, 4);
    put(pgxp, 3 * 8);
    put(&stats.running, sizeof stats.running);
    put(&stats.last, sizeof stats.last);
    put(pgxp + 3, 9 * 8);
    // A short buffer gets the leading bytes only; a null one gets nothing, yet the count is still
    // returned.
    const uint32_t n = size < total ? size : total;
    if (buffer) memcpy(buffer, out, n);
    return n;
}

}  // extern "C"
