// The level-13 vista: its landmark beyond the far distance keeps its reach and fade along
// a chain of portals, and the sector that draws it is drawn with the far distance raised.
#include <algorithm>
#include <cmath>

#include "game/far/edge_pass.h"
#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/vista.h"

namespace vantorque::far_rendering {
namespace {

// Compared with the return address in vista_raise, so only the draw call that returns here gets
// the raised distance.
constexpr uint32_t kSectorDraw = 0x800411A4u;

// The chain from the landmark's side: sector, the neighbour its edge number n leads to.
constexpr struct {
    // Each row's neighbour is the next row's sector, from 0x13 through to 0xBA. No neighbour
    // occurs twice, so a sector id matches at most one row.
    uint32_t sector, neighbour, edge;
} kChain[] = {{0x13, 0x0F, 0}, {0x0F, 0x0E, 0}, {0x0E, 0x0D, 1}, {0x0D, 0x00, 1}, {0x00, 0xBA, 0}};

int raised(int written, int reach) { return std::min(written + reach, kDistanceCap); }

}  // namespace

// Works from the player's offset to a fixed point: d across, c ahead, e the straight distance.
// With px 3328, pz 8592 and t 864, c and e are 2000, g is 2768 and s is (864 - 480) / 768 = 0.5,
// so factor is 0.5 and the reach is at most 1904, scaled down by o and k.
int vista_fade(const screens::Memory& m, int t, double* factor) {
    *factor = 0.0;
    if (state().step == 0 || m.read8(0x80071354u) != 13 || !aligned_ram(m.read32(0x800779CCu))) return 0;
    const double px = int32_t(m.read32(kPlayerX)), pz = int32_t(m.read32(kPlayerZ));
    const double c = 10592 - pz;
    // A positive c also keeps the divisions by c and e below from dividing by zero.
    if (!(c > 0 && c <= 4200)) return 0;
    const double d = 3328 - px, e = std::hypot(d, c), g = std::min(3432.0, e + 768);
    if (t >= g) return 0;
    const double mm = 1520 / c;
    const double o = (208 - std::fabs(3328 - std::min(mm, 1.0) * d - 3336)) / 64;
    const YawVector yaw = yaw_vector(m);
    const double k = (yaw.yb * d + yaw.ya * c) / (e * 256) * 2;
    // A smooth step: the factor rises from 0 to 1 over 768 units of t and is level at both ends.
    const double s = std::clamp((t - std::max(1 - mm, 0.0) * e) / 768, 0.0, 1.0);
    *factor = (3 - 2 * s) * s * s;
    if (*factor == 0) return 0;
    return int(std::lround((g - t) * std::clamp(o, 0.0, 1.0) * std::clamp(k, 0.0, 1.0)));
}

int32_t vista_far_distance(const screens::Memory& m, uint32_t e) {
    const State& s = state();
    const int32_t written = s.patch.written_far;
    if (s.frame.vista_reach == 0 || !in_ram(e, 15)) return written;
    const uint32_t id = m.read8(e + 12);
    for (const auto& row : kChain) {
        if (row.neighbour != id) continue;
        const uint32_t record = sector_record(m, row.sector);
        // The neighbour's id alone is not enough, since another sector may have an edge to it too.
        // The edge must be the very 16-byte record of the row's sector: for edge 1, the one 16
        // bytes past the pointer at record + 20.
        if (!in_ram(record, 24) || e != m.read32(record + 20) + 16 * row.edge || sector_record(m, id) == 0) continue;
        return raised(written, s.frame.vista_reach);
    }
    return written;
}

void restore_vista_distance(const screens::Memory& m) {
    State& s = state();
    if (s.vista_open && s.patch.patched) {
        // The word goes back only while it still holds the raised value; anything written over it
        // since then stands. The open flag is cleared either way, so a second call does nothing.
        if (m.read32(kFarWord) == uint32_t(s.patch.written_far)) {
            m.write32(kFarWord, uint32_t(s.vista_far));
            s.patch.written_far = s.vista_far;
        }
    }
    s.vista_open = false;
}

void vista_raise(const cpu_state* ctx, const screens::Memory& m) {
    // An earlier raise is undone first. Otherwise vista_far would save an already raised distance
    // and the raises would add up.
    restore_vista_distance(m);
    State& s = state();
    if (!s.frame.active || !s.patch.patched || s.frame.vista_reach == 0) return;
    const uint32_t s1 = ctx->r[17], a0 = ctx->r[4];
    if (ctx->r[screens::kRa] != kSectorDraw || !is_sector_entry(m, s1)) return;
    const uint32_t id = m.read8(s1 + 4);
    for (const auto& row : kChain) {
        if (row.neighbour != id) continue;
        const uint32_t record = sector_record(m, id), cursor = m.read32(kPacketCursor);
        if (!in_ram(record, 20) || m.read32(record + 16) != a0 || !packet_span_ok(cursor, 0)) return;
        if (m.read32(kFarWord) != uint32_t(s.patch.written_far)) return;
        s.vista_cursor = cursor;
        // Saved before written_far changes, because restore_vista_distance needs the old distance
        // here and the raised one in written_far to recognise its own write.
        s.vista_far = s.patch.written_far;
        s.patch.written_far = raised(s.patch.written_far, s.frame.vista_reach);
        m.write32(kFarWord, uint32_t(s.patch.written_far));
        s.vista_open = true;
        return;
    }
}

}  // namespace vantorque::far_rendering
