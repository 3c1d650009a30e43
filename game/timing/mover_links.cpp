// Mover motion's attachments: on odd guest frames, a model drawn attached to a moving
// parent has its packed vertex words shifted by the parent's half step, put back at the
// next hook of the cycle.
#include <algorithm>

#include "game/timing/movers.h"
#include "game/timing/movers_internal.h"

namespace vantorque::movers {
namespace {

constexpr uint32_t kAttachments = 0x80071424u, kAttachmentCount = 0x80071498u, kAttachedCaller = 0x800411A4u,
                   kEnd = 0xFFFFFFFFu, kMostRange = 0x4000u;

uint32_t object(const screens::Memory& m, uint32_t index) { return m.read32(kObjectTable + 4 * index); }

// The first attachment whose parent (not the player) is drawing this model; 0 when none.
uint32_t attachment_of(const screens::Memory& m, uint32_t model) {
    const uint32_t list = m.read32(kAttachments), count = std::min<uint32_t>(m.read32(kAttachmentCount), 64);
    const uint32_t player = m.read8(kPlayerIndex);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t e = m.read32(list + 4 * k), parent_index = m.read8(e + 14);
        if (parent_index == 255 || parent_index == player) continue;
        const uint32_t parent = object(m, parent_index);
        if (parent && m.read32(parent + 16) == model) return e;
    }
    return 0;
}

// The step's sign: -1, 1, or 0 for no shift.
int32_t step_sign(const screens::Memory& m, uint32_t e) {
    uint32_t t = m.read8(e);
    if (t == 1 && m.read8(e + 4) == 1) t = 2;
    const uint32_t s = m.read8(e + 1);
    if ((t == 1 && m.read8(e + 15) == 1) || t == 2) return s ? -1 : 0;
    if (t != 3) return 0;
    if (s == 0) {
        const uint32_t q = m.read32(object(m, m.read8(e + 14)) + 20);
        if (!object(m, m.read8(q + 12)) || !object(m, m.read8(q + 28))) return 0;
    }
    return s != m.read8(e + 2) ? 1 : 0;
}

// The vertex word ranges of the model's blocks; none past eight blocks or a long range.
std::vector<Range> vertex_ranges(const screens::Memory& m, uint32_t model) {
    std::vector<Range> ranges;
    for (uint32_t block = model + (m.read32(model) >> 8); m.read32(block) != kEnd;
         block += m.read32(block) >> 8) {
        if (ranges.size() == kMaxRanges) return {};
        const uint32_t first = block + 8 + m.read32(block + 4);
        uint32_t end = first;
        while (m.read32(end) != kEnd) {
            end += 4;
            if (end - first > kMostRange) return {};
        }
        ranges.push_back({first, end, 0});
    }
    return ranges;
}

int32_t product(uint32_t a, int32_t x) { return int32_t(a * uint32_t(x)) >> 16; }

// The parent's half step in the three packed 10-bit lanes of range j.
int32_t lane_shift(const screens::Memory& m, uint32_t e, uint32_t j, int32_t u) {
    const uint32_t c = m.read32(e + 20), s = m.read8(e + 1);
    const uint32_t d = s * c, k = (uint32_t(u) + 2 * s) * c >> 1;
    const uint32_t w1 = m.read32(e + 24 + 8 * j), w2 = m.read32(e + 28 + 8 * j);
    const int32_t x1 = int32_t(w1) >> 17, x3 = int32_t(w2) >> 17;
    const int32_t x2 = int32_t((w2 >> 1 & 0x7FFFu) << 17) >> 17;
    const auto lane = [&](int32_t x) { return uint32_t(product(k, x) - product(d, x)); };
    return int32_t(((lane(x1) * 1024u + lane(x2)) * 1024u) + lane(x3));
}

void shift_attachments(const screens::Memory& m, uint32_t model) {
    const uint32_t e = attachment_of(m, model);
    if (!e) return;
    const int32_t u = step_sign(m, e);
    if (!u) return;
    State& st = state();
    const std::vector<Range> ranges = vertex_ranges(m, model);
    for (uint32_t j = 0; j < ranges.size(); ++j) {
        const int32_t g = lane_shift(m, e, j, u);
        const Range& r = ranges[j];
        if (!g || st.linked.size() + (r.end - r.first) / 4 > kMaxLinked) continue;
        for (uint32_t a = r.first; a < r.end; a += 4) {
            m.write32(a, m.read32(a) + uint32_t(g));
            st.linked.push_back(m.read32(a));
        }
        st.ranges.push_back({r.first, r.end, g});
    }
}

}  // namespace

void draw_hook(cpu_state* ctx, uint32_t) {
    const screens::Memory m = screens::memory(ctx);
    put_back_links(m);
    if (ctx->r[screens::kRa] != kAttachedCaller || !active() || !(m.read32(kFrameCounter) & 1u)) return;
    shift_attachments(m, ctx->r[screens::kA0]);
}

}  // namespace vantorque::movers
