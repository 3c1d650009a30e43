// The portal walk's sites and the sector phases: the walk is recorded with each portal's
// screen columns, the game's list gains the sectors seen through portals within reach,
// and after the sectors were drawn the list is put back and into walk order.
#include "game/far/sector_sites.h"

#include <algorithm>
#include <cstdlib>

#include "game/far/edge_pass.h"
#include "game/far/far_internal.h"
#include "game/far/view_runtime.h"
#include "game/far/vista.h"

namespace vantorque::far_rendering {
namespace {

// Five hooked program counters enter through run_sector_site, which holds lock() while a step
// changes the shared State. Walk sites fill s.walk portal by portal, phase 1 lets the game's own
// distances stand while it builds its list, and phase 2 applies the extended ones again and edits
// that list in guest memory. What is overwritten goes first into restore lists or the swap record,
// and phase 3 undoes it from there before it reorders the list. The steps rely on phases 1, 2 and
// 3 coming in that order within a frame; frame.list_valid records whether they did.
constexpr uint32_t kWalkSite = 0x8003A0F8u, kMarkSite = 0x8003A92Cu, kPhase1Site = 0x800410E0u,
                   kPhase2Site = 0x800410F8u, kPhase3Site = 0x800411D8u;
constexpr uint32_t kCutCallers[] = {0x8003AE54u, 0x8003AF1Cu, 0x800410E0u};
// kListLimit lies 0x800 bytes past kListStart, which is room for 256 entries of 8 bytes.
constexpr uint32_t kInverseLengths = 0x80057E98u, kListLimit = 0x8007A518u;
constexpr uint32_t kLevel = 0x80071354u, kLoadedLevel = 0x80071518u;
constexpr uint32_t kObjectTables[] = {0x80074024u, 0x80077BF4u, 0x80078004u};
// MIPS register numbers, then the depth that ends a walk: kCut is one past kMaxDepth.
constexpr int kS2 = 18, kS3 = 19, kSp = 29, kCut = 11;

// A shadow pass ends an open frame; the site then does nothing.
bool in_shadow(const screens::Memory& m) {
    abort_in_shadow(m);
    return shadow_pass();
}

// The edge record the walk is at (word sp+188); 0 when sp is not in RAM.
uint32_t walk_edge(const cpu_state* ctx, const screens::Memory& m) {
    const uint32_t sp = ctx->r[kSp];
    // 192 bytes are checked because the word read covers sp+188 to sp+191.
    return in_ram(sp, 192) ? m.read32(sp + 188) : 0;
}

Point player(const screens::Memory& m) { return {int32_t(m.read32(kPlayerX)), int32_t(m.read32(kPlayerZ))}; }

// Beyond the game's own far distance a portal into a sector whose record is not loaded
// ends the walk there, and so does every portal behind one beyond it.
void depth_cut(cpu_state* ctx, const screens::Memory& m) {
    // cut[n] remembers whether the portal at depth n was beyond game_far or behind one that was.
    // If depth 3 is too far, cut[3] is 1 and depth 4 is cut without its own distance test. The
    // walk itself stops only where the sector's record is 0; otherwise it goes on with the flag
    // set.
    State& s = state();
    const uint32_t ra = ctx->r[screens::kRa];
    if (!s.frame.active || !s.patch.patched || std::find(std::begin(kCutCallers), std::end(kCutCallers), ra) == std::end(kCutCallers))
        return;
    const uint32_t n = ctx->r[kS3];
    // Depth 0 has no portal in front of it, so it only clears the start of the chain that cut[n -
    // 1] reads at depth 1.
    if (n == 0) {
        s.cut[0] = 0;
        return;
    }
    if (n > uint32_t(kMaxDepth)) return;
    const uint32_t e = walk_edge(ctx, m);
    if (!in_ram(e, 16)) return;
    const PortalEdge edge = edge_at(m, e);
    // The length is the sum of both axis differences and indexes a table of little-endian 16-bit
    // values. An edge from (100, 200) to (160, 280) gives 60 + 80 = 140, so the entry is read 280
    // bytes in.
    const uint32_t length = uint32_t(std::abs(edge.x0 - edge.x1) + std::abs(edge.z1 - edge.z0));
    const int32_t d = m.read8(kInverseLengths + 2 * length) | m.read8(kInverseLengths + 2 * length + 1) << 8;
    const Point p = player(m);
    if (s.cut[n - 1] || !within_reach(edge, p.x, p.z, s.patch.game_far, d)) {
        s.cut[n] = 1;
        const uint32_t id = m.read8(e + 12);
        if (id != kNone && sector_record(m, id) == 0) ctx->r[kS3] = kCut;
    } else {
        s.cut[n] = 0;
    }
}

// The portal edge (a0, a1)-(a2, a3) recorded with its screen columns; a walk that ends
// at this portal leaves at depth 11.
void portal_site(cpu_state* ctx, const screens::Memory& m) {
    State& s = state();
    // This comes before the early return so that a mark freed by mark_site is put back even when
    // portal work is off.
    restore_list(m, s.single_mark);
    if (!portal_work_on()) return;
    PortalEdge edge{int32_t(ctx->r[4]), int32_t(ctx->r[5]), int32_t(ctx->r[6]), int32_t(ctx->r[7])};
    const bool go_on =
        walk_portal(m, s.walk, ctx->r[kS3], walk_edge(ctx, m), edge, yaw_vector(m), view::runtime().scale_screen_x);
    s.frame.pending = true;
    if (!go_on) {
        ctx->r[kS3] = kCut;
        return;
    }
    // walk_portal changes edge in place, and the game goes on with the widened ends only because
    // they are put back into a0 to a3.
    ctx->r[4] = uint32_t(edge.x0), ctx->r[5] = uint32_t(edge.z0), ctx->r[6] = uint32_t(edge.x1),
    ctx->r[7] = uint32_t(edge.z1);
}

// Standing exactly on a portal's line the game would skip the sector behind it: its mark
// is freed for the frame.
void mark_site(cpu_state* ctx, const screens::Memory& m) {
    // The freed mark lasts until the next walk site, mark site or phase 1, each of which restores
    // single_mark first.
    State& s = state();
    restore_list(m, s.single_mark);
    const uint32_t e = ctx->r[kS2];
    if (!portal_work_on() || !walk_usable(s.walk) || !aligned_ram(e) || !in_ram(e, 16)) return;
    const auto u16 = [&](uint32_t a) { return __int128(m.read8(a) | m.read8(a + 1) << 8); };
    const Point p = player(m);
    const __int128 x0 = u16(e) - p.x, z0 = u16(e + 2) - p.z, x1 = u16(e + 4) - p.x, z1 = u16(e + 6) - p.z;
    // With the player as origin, equal cross products mean that both ends and the player lie on
    // one line. For a player at (100, 100) and an edge (80, 100)-(150, 100), both sides are 0. The
    // whole line counts, not just the stretch between the ends.
    if (z0 * x1 != x0 * z1) return;
    const uint32_t id = m.read8(e + 12);
    // A mark of 255 is already free, and a sector in the walk's set was reached anyway, so neither
    // needs the write.
    if (id == kNone || s.walk.set[id] || m.read8(kSectorMarks + id) == kNone) return;
    save_and_write(m, s.single_mark, kSectorMarks + id, kNone);
}

// f is the player's sector. The extra ids are given only when both level bytes are 3 and three
// words of a record match; otherwise the list is empty. The arrays are static because ListExtras
// keeps just a pointer to them.
ListExtras level3_extras(const screens::Memory& m, int f) {
    static const uint8_t first[] = {0xD6, 0xD9}, second[] = {0xE0, 0xE2, 0xE3, 0xE4};
    if (m.read8(kLevel) != 3 || m.read8(kLoadedLevel) != 3) return {};
    const bool near = f >= 208 && f <= 210, far = f == 219 || f == 220 || f == 222;
    if (!near && !far) return {};
    const uint32_t record = m.read32(near ? 0x80077AD8u : 0x80077AC8u);
    if (!in_ram(record, 36) || m.read32(record + 24) != (near ? 9008u : 10672u) || m.read32(record + 28) != 2528 ||
        m.read32(record + 32) != 2112)
        return {};
    return near ? ListExtras{first, 2} : ListExtras{second, 4};
}

// The listed sectors the walk did not reach keep their objects hidden for the frame.
bool hide_unreached(const screens::Memory& m, uint32_t end) {
    State& s = state();
    bool any = false;
    for (uint32_t a = kListStart; a < std::min(end, kListLimit); a += 8) {
        const uint32_t id = m.read8(a + 4);
        // The player's neighbour in reach stays visible although the walk's set lacks it.
        if (id == kNone || s.walk.set[id] || int(id) == s.swap.neighbour) continue;
        for (uint32_t table : kObjectTables)
            if (m.read32(table + 4 * id) != 0) any |= save_and_write(m, s.object_words, table + 4 * id, 0);
        const uint32_t record = sector_record(m, id);
        if (aligned_ram(record) && in_ram(record, 12) && m.read32(record + 8) != 0)
            any |= save_and_write(m, s.object_words, record + 8, 0);
        // Entries from old_end on were added by extend_sector_list, and restore_sector_list puts
        // their marks back from the swap record. Only the game's own entries have their marks
        // saved here.
        const bool appended = s.swap.count > 0 && a >= s.swap.old_end;
        if (!appended) any |= save_and_write(m, s.sector_marks, kSectorMarks + id, kNone);
    }
    return any;
}

// Widens the game's entries to 320 before any are appended, so sector_words holds just the game's
// own. The new end goes both to kListEnd and to v0, where the game has the end at this site, and
// hide_unreached then covers the longer list. Setting pending makes a state save wait until the
// frame's changes are undone.
void sector_list_built(cpu_state* ctx, const screens::Memory& m, uint32_t end) {
    State& s = state();
    if (!portal_work_on() || !s.frame.list_valid) return;
    bool any = false;
    uint32_t a = kListStart;
    for (int i = 0; a < end && i < 256; a += 8, ++i) any |= save_and_write(m, s.sector_words, a, kFullWidth);
    if (walk_usable(s.walk)) {
        const int f = int(m.read8(kPlayerSector));
        const Point p = player(m);
        const uint32_t grown =
            extend_sector_list(m, s.swap, kListStart, end, 8, p.x, p.z, yaw_vector(m), f, level3_extras(m, f));
        if (grown != end) {
            m.write32(kListEnd, grown);
            ctx->r[screens::kV0] = end = grown;
            any = true;
        }
        any |= hide_unreached(m, end);
    }
    if (any) s.frame.pending = true;
}

// Puts the game's distances back before it builds its list, and leaves reapply set for phase2 to
// extend them again.
void phase1(const screens::Memory& m) {
    State& s = state();
    if (s.frame.active && (s.step != 0 || smooth_fade_active())) {
        restore_distances(m);
        s.frame.reapply = true;
    }
    s.frame.phases |= kPhase1;
    restore_list(m, s.single_mark);
}

// The game built its list with its own distances; the extension is applied again.
void phase2(cpu_state* ctx, const screens::Memory& m) {
    State& s = state();
    if (s.frame.reapply) {
        s.frame.reapply = false;
        const int e = int32_t(m.read32(kFarWord)), f = int32_t(m.read32(kFogWord));
        int t = 0, u = 0;
        // A far distance outside 64 to 8192, or a fog start outside -8192 to the far distance,
        // leaves the game's values in place for the frame.
        if (e >= 64 && e <= 8192 && f >= -8192 && f <= e && extend(s.step, e, f, &t, &u)) {
            s.frame.vista_reach = vista_fade(m, t, &s.frame.vista_factor);
            write_distances(m, e, f, t, u);
            set_fade_band(f, t, u);
        }
        s.frame.pending = s.frame.pending || s.patch.patched;
    }
    const uint32_t end = ctx->r[screens::kV0];
    // Must be computed before kPhase2 is set below, since a second phase 2 in the same frame makes
    // the list invalid. The end must also fall on an 8-byte entry: kListStart + 24 means three
    // entries, while + 28 is refused.
    s.frame.list_valid = (s.frame.phases & kPhase1) && !(s.frame.phases & (kPhase2 | kPhase3)) &&
                         end >= kListStart && end <= 0x801FFFFFu && (end & 7) == 0;
    s.frame.phases |= kPhase2;
    sector_list_built(ctx, m, end);
}

// Hidden objects come back whatever the frame's condition. The list is restored before it is
// reordered, because the swap record finds its entries by address and would not fit a list already
// moved. The end is read again afterwards, as the restore may have shortened it.
void phase3(const screens::Memory& m) {
    State& s = state();
    restore_list(m, s.object_words);
    if (s.frame.active && s.frame.portal_reach && s.frame.list_valid && walk_usable(s.walk)) {
        restore_sector_list(m);
        const uint32_t end = m.read32(kListEnd);
        if (in_ram(end, 0) && end >= kListStart && (end & 7) == 0) {
            const uint32_t ordered = reorder_sector_list(m, s.walk, kListStart, end);
            if (ordered != end) m.write32(kListEnd, ordered);
        }
    }
    s.frame.phases |= kPhase3;
}

}  // namespace

// Takes no lock itself; the steps here call it with lock() held.
bool portal_work_on() {
    const Frame& f = state().frame;
    return f.active && f.portal_reach && view::runtime().arena_on();
}

// Undoes the appended entries only while the list end and each entry's width and id are still as
// written, so a list changed since then is not overwritten. The record is emptied either way, so a
// repeated call does not write them again.
void restore_sector_list(const screens::Memory& m) {
    State& s = state();
    restore_list(m, s.sector_marks);
    restore_list(m, s.sector_words);
    SwapRecord& w = s.swap;
    if (w.count > 0 && m.read32(kListEnd) == w.new_end) {
        bool intact = true;
        for (int i = 0; i < w.count && intact; ++i)
            intact = m.read32(w.entries[i].address) == uint32_t(kFullWidth) &&
                     m.read8(w.entries[i].address + 4) == w.entries[i].id;
        if (intact) {
            for (int i = 0; i < w.count; ++i)
                if (m.read8(kSectorMarks + w.entries[i].id) == (w.entries[i].index & 0xFF))
                    m.write8(kSectorMarks + w.entries[i].id, w.entries[i].old_mark);
            m.write32(kListEnd, w.old_end);
            // Going from last to first lets the earliest saved words win if an address was
            // recorded twice.
            for (int i = w.count - 1; i >= 0; --i) {
                m.write32(w.entries[i].address, w.entries[i].word0);
                m.write32(w.entries[i].address + 4, w.entries[i].word1);
            }
        }
    }
    w.count = 0;
    w.neighbour = kNone;
}

// Drops the records without touching guest memory, as state_loaded needs: a swap count left over
// would let restore_sector_list write old words into the loaded state.
void forget_sector_work() {
    State& s = state();
    s.walk.recorded = s.walk.overflow = false;
    s.walk.set.reset();
    s.walk.count = 0;
    std::fill(std::begin(s.cut), std::end(s.cut), 0);
    s.swap.count = 0;
    s.swap.neighbour = kNone;
}

// False means only that pc is not one of these sites. A known pc with a different instruction word
// returns true with nothing done.
bool run_sector_site(cpu_state* ctx, uint32_t pc, uint32_t word) {
    const struct {
        uint32_t pc, word;
    } sites[] = {{kWalkSite, 0x93B300C0u}, {kMarkSite, 0x00005812u}, {kPhase1Site, 0x93830310u},
                 {kPhase2Site, 0x8F820680u}, {kPhase3Site, 0x8F8301D4u}};
    const auto* site = std::find_if(std::begin(sites), std::end(sites), [&](const auto& r) { return r.pc == pc; });
    if (site == std::end(sites)) return false;
    if (site->word != word) return true;
    const screens::Memory m = screens::memory(ctx);
    view::Runtime& rt = view::runtime();
    if (pc == kWalkSite) {
        {
            std::lock_guard<std::mutex> hold(lock());
            if (in_shadow(m)) return true;
            depth_cut(ctx, m);
        }
        // The stretch is switched on at depth 0, where a walk begins, and off again at phase 1.
        // Both calls run with the lock released, which is why the walk site takes it twice.
        if (ctx->r[kS3] == 0) rt.set_x_stretch(1);
        std::lock_guard<std::mutex> hold(lock());
        portal_site(ctx, m);
        return true;
    }
    bool refresh = false;
    // This runs ahead of the in_shadow check below, so it needs its own test for a shadow pass.
    if (pc == kPhase3Site && !shadow_pass()) {
        close_packet_band(m.read32(kPacketCursor));
        clear_edge_pass();
    }
    {
        std::lock_guard<std::mutex> hold(lock());
        if (in_shadow(m)) return true;
        if (pc == kMarkSite) mark_site(ctx, m);
        if (pc == kPhase1Site) phase1(m);
        if (pc == kPhase2Site) phase2(ctx, m), refresh = true;
        if (pc == kPhase3Site) phase3(m);
    }
    if (pc == kPhase1Site) rt.set_x_stretch(0);
    if (refresh) rt.arena_refresh();
    return true;
}

}  // namespace vantorque::far_rendering
