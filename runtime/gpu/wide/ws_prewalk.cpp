// The pass over a display list at its DMA start, before it is drawn: the coverage map
// when asked for, and, while the auto UI squash is in force, the list's 2D elements
// into the ring, ranked by ordering-table position so that only the HUD stays, then
// grouped with their anchors.
#include "gpu/wide/ws_prewalk.h"

#include <string.h>

#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_ring.h"

namespace {

// The low 24 bits of a node header link to the next node, and all ones there ends the list. The
// node limit is 262144, so a list that loops back on itself still finishes.
constexpr uint32_t kListEnd = 0xFFFFFFu, kNodeLimit = 0x40000;
constexpr uint32_t kNone = WS_RING_NO_RANK;

uint32_t list_counter = 0;

int display_height() {
    const int h = gpu_visible_height();
    return h > 0 ? h : 240;
}

// Edges are inclusive, so a box contains itself and a panel of exactly the same size counts as
// containing its content.
bool contains(const WsRingItem& outer, const WsRingItem& inner) {
    return inner.x >= outer.x && inner.x + inner.w <= outer.x + outer.w && inner.y >= outer.y &&
           inner.y + inner.h <= outer.y + outer.h;
}

// These opcodes are flat quads, shaded quads and variable-size rectangles, all without texture.
bool untextured_panel(uint8_t op) {
    return (op >= 0x28 && op <= 0x2B) || (op >= 0x38 && op <= 0x3B) || (op >= 0x60 && op <= 0x63);
}

// Touching or overlapping spans give 0. With a at y 10, height 8, and b at y 21, lo is 21 and hi
// is 18, so the gap is 3.
int32_t vertical_gap(const WsRingItem& a, const WsRingItem& b) {
    const int32_t lo = a.y > b.y ? a.y : b.y, hi = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
    return lo > hi ? lo - hi : 0;
}

// Walks the list into the ring; false when it was abandoned. R is the highest rank that
// drew.
bool walk(uint32_t start, uint32_t* highest) {
    WsRing& r = ws_ring;
    const int width = gpu_display_width();
    // Starts from the GPU's current drawing area and then follows the list's own 0xE3 and 0xE4
    // commands, so that each item is judged by the area in force at its place in the list.
    int32_t area_x1 = gpu_state.area_x1, area_x2 = gpu_state.area_x2;
    uint32_t g = kNone, R = kNone;
    uint32_t address = mem_dma_word_offset(start);
    for (uint32_t nodes = 0;; ++nodes) {
        // The ring is emptied before giving up, because half a list would give a wrong highest
        // rank.
        if (nodes >= kNodeLimit) {
            ws_ring_clear_list();
            ++list_counter;
            return false;
        }
        const uint32_t header = mem_read32(address);
        const uint32_t n = header >> 24;
        // Rank counts the empty nodes passed so far. For empty, empty, draw, empty, draw the
        // drawings get ranks 1 and 2. Drawings ahead of the first empty node carry kNone and never
        // raise R.
        if (n == 0) g = g == kNone ? 0 : g + 1;
        // Once the packet table is full, further nodes are neither stored nor parsed, but the walk
        // goes on and the rank still advances.
        if (r.packet_count >= WS_RING_PACKETS) {
            ++r.rejected_cap;
        } else {
            // The count is the header's top byte, so 255 words hold the largest node.
            uint32_t words[255];
            // A node in RAM is copied at once (the walk is the pass's cost).
            if (!(address & 3) && uint64_t(address) + 4 * (n + 1) <= mem_ram_size())
                memcpy(words, mem_ram() + address + 4, 4 * n);
            else
                for (uint32_t i = 0; i < n; ++i) words[i] = mem_read32(address + 4 + 4 * i);
            // Header and payload hash are kept so that the tag and block checks can later tell
            // whether the node still matches what was walked.
            r.packets[r.packet_count++] = WsRingPacket{address, header, n, ws_ring_hash(words, n)};
            for (uint32_t i = 0; i < n;) {
                const uint32_t op = words[i] >> 24;
                const int len = gpu_gp0_command_length(op);
                // Parsing of this node stops at a command of unknown length, at one that runs past
                // the node, and at an image upload, whose following words are pixels and not
                // commands.
                if (len < 1 || i + uint32_t(len) > n || (op >= 0xA0 && op <= 0xBF)) break;
                if (op >= 0x20 && op <= 0x7F) {
                    // Done before recording, so a command that the ring then rejects still sets
                    // the highest rank.
                    if (g != kNone && (R == kNone || R < g)) R = g;
                    uint32_t cmd[12] = {};
                    for (int k = 0; k < len && k < 12; ++k) cmd[k] = words[i + uint32_t(k)];
                    // The source is the address of the command word, not of the node, so several
                    // commands in one node get separate keys. The area's right edge is inclusive:
                    // 0 to 319 on a 320 wide display counts as full.
                    ws_ring_record(cmd, uint32_t(len), address + 4 + 4 * i, int32_t(g),
                                   area_x2 - area_x1 + 1 >= width);
                } else if (op == 0xE3) {
                    area_x1 = int32_t(words[i] & 0x3FF);
                } else if (op == 0xE4) {
                    area_x2 = int32_t(words[i] & 0x3FF);
                }
                i += uint32_t(len);
            }
        }
        const uint32_t next = header & kListEnd;
        if (next == kListEnd) break;
        address = mem_dma_word_offset(next);
    }
    // Packets were appended in list order. Clearing the flag makes the first ws_ring_find_packet
    // sort them before its binary search.
    r.packets_sorted = 0;
    *highest = R;
    return true;
}

// Keeps the items of rank R with their backing panels and enclosed parts.
void rank(uint32_t R) {
    WsRing& r = ws_ring;
    r.rank = uint16_t(R);
    const uint32_t n = r.count;
    static uint8_t selected[WS_RING_ITEMS];
    int32_t behind = -1;
    for (uint32_t i = 0; i < n; ++i) {
        const WsRingItem& it = r.items[i];
        selected[i] = !it.not_axis && uint32_t(it.rank) == R;
        // Finds the nearest lower rank that holds an axis-aligned item. With ranks 3, 7 and 9 and
        // R at 9, behind becomes 7 and rank 3 can no longer be kept.
        if (!it.not_axis && uint32_t(it.rank) < R && it.rank > behind) behind = it.rank;
    }
    const int W = ws_display_width(), Q = display_height() / 4;
    // Repeats because a panel selected in one pass may itself be backed by another item of the
    // same rank. Each further pass needs a new selection, so the loop ends. With no lower rank it
    // doesn't run.
    for (bool grew = behind >= 0; grew;) {
        grew = false;
        for (uint32_t i = 0; i < n; ++i) {
            const WsRingItem& it = r.items[i];
            if (selected[i] || it.not_axis || it.rank != behind) continue;
            // On a 320 by 240 display, small means at most 80 wide and 60 high.
            const bool small = 4 * it.w <= W && it.h <= Q;
            for (uint32_t j = 0; j < n && !selected[i]; ++j) {
                if (!selected[j] || r.items[j].not_axis) continue;
                const WsRingItem& s = r.items[j];
                const bool overlap_x = it.x < s.x + s.w && s.x < it.x + it.w;
                // Two ways to be kept: an untextured panel that encloses a selected item, or a
                // small item that shares columns with one and lies at most 4 lines from it.
                if ((untextured_panel(it.opcode) && contains(it, s)) || (small && overlap_x && vertical_gap(it, s) < 5))
                    selected[i] = 1;
            }
            if (selected[i]) {
                ++r.backing_panels;
                grew = true;
            }
        }
    }
    // Tilted items of the top rank stay only if they fit in the joint box of the selected upright
    // items they overlap. Bars at 10 to 50 and 50 to 90 together hold a needle at 40 to 60 that
    // neither holds alone. Tilted items never extend the box, so their order doesn't matter.
    for (uint32_t i = 0; i < n; ++i) {
        const WsRingItem& it = r.items[i];
        if (!it.not_axis || uint32_t(it.rank) != R) continue;
        bool any = false;
        WsRingItem box{};
        for (uint32_t j = 0; j < n; ++j) {
            const WsRingItem& s = r.items[j];
            if (!selected[j] || s.not_axis || !(it.x < s.x + s.w && s.x < it.x + it.w && it.y < s.y + s.h && s.y < it.y + it.h))
                continue;
            if (!any) {
                box = s;
                any = true;
                continue;
            }
            // The new edges go into temporaries first, since the right and bottom edges are
            // computed from the old box origin.
            const int32_t x0 = box.x < s.x ? box.x : s.x, y0 = box.y < s.y ? box.y : s.y;
            const int32_t x1 = box.x + box.w > s.x + s.w ? box.x + box.w : s.x + s.w;
            const int32_t y1 = box.y + box.h > s.y + s.h ? box.y + box.h : s.y + s.h;
            box.x = x0, box.y = y0, box.w = x1 - x0, box.h = y1 - y0;
        }
        if (any && contains(box, it)) {
            selected[i] = 1;
            ++r.enclosed_parts;
        }
    }
    // Compacts in place and keeps list order, which the grouping needs for its rule on consecutive
    // items. The write position never passes the read position.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (selected[i]) {
            r.items[kept++] = r.items[i];
            continue;
        }
        const WsRingItem& it = r.items[i];
        // Only the first few dropped items are stored for the report, while the count goes on.
        if (r.dropped_count < WS_RING_DROPPED) r.dropped[r.dropped_count] = WsRingDropped{it.x, it.w, it.y, it.h, it.rank, it.opcode};
        ++r.dropped_count;
        ++r.rejected_rank;
    }
    r.count = kept;
    // The source index holds array positions, which the compaction has just changed.
    ws_ring_reindex();
    const WsModel& m = ws_model;
    // A dense ring of 32 or more items skips grouping and anchors everything at the centre.
    r.dense = kept >= 32 && !m.gte_game_mode && !(m.nw_on && m.split_native && ws_split_view_active());
}

// Anchors from the groups: x from ws_ring_group, y at the group's top or bottom, and
// centred groups of a split view.
void anchor() {
    WsRing& r = ws_ring;
    const uint32_t n = r.count;
    // Must come first: it sets the root of each item, by which the extents below are gathered.
    ws_ring_group(r.items, n, ws_display_width(), r.dense, ws_model.auto_ui_in_place);
    static int32_t top[WS_RING_ITEMS], bottom[WS_RING_ITEMS], left[WS_RING_ITEMS], right[WS_RING_ITEMS];
    static uint8_t full[WS_RING_ITEMS];
    for (uint32_t i = 0; i < n; ++i) top[i] = 0x7FFFFFFF, bottom[i] = -0x7FFFFFFF, left[i] = 0x7FFFFFFF,
                                     right[i] = -0x7FFFFFFF, full[i] = 1;
    for (uint32_t i = 0; i < n; ++i) {
        const WsRingItem& it = r.items[i];
        const uint32_t g = it.root < n ? it.root : i;
        top[g] = it.y < top[g] ? it.y : top[g];
        bottom[g] = it.y + it.h > bottom[g] ? it.y + it.h : bottom[g];
        left[g] = it.x < left[g] ? it.x : left[g];
        right[g] = it.x + it.w > right[g] ? it.x + it.w : right[g];
        full[g] = full[g] && it.full_area;
    }
    const int U = display_height() / 2, dx = ws_display_x();
    for (uint32_t i = 0; i < n; ++i) {
        WsRingItem& it = r.items[i];
        const uint32_t g = it.root < n ? it.root : i;
        // Item x was stored relative to the display, so the anchor gets the display x added back.
        it.anchor_x += dx;
        // On 240 lines, a group from 8 to 24 has its middle at 16 and anchors at its top, 8. One
        // from 200 to 232 anchors at its bottom, 232.
        it.anchor_y = (top[g] + bottom[g]) / 2 < U ? top[g] : bottom[g];
    }
    const WsModel& m = ws_model;
    // Returning here or on the next line leaves the anchors set above as they are; only the
    // centring is skipped.
    if (!m.nw_on || m.mode == 2 || m.age_left > 8 || m.age_right > 8) return;
    if (m.viewport.address && !ws_split_view_active()) return;
    const int C = ws_display_width() / 2, D = display_height();
    for (uint32_t i = 0; i < n; ++i) {
        WsRingItem& it = r.items[i];
        const uint32_t g = it.root < n ? it.root : i;
        // The group must cross the centre, be at most half the display wide and a quarter high,
        // and consist only of full-area items. At 320 by 240, a group from 100 to 220 and 40 high
        // passes.
        if (full[g] && left[g] < C && C < right[g] && right[g] - left[g] <= C && 4 * (bottom[g] - top[g]) <= D) {
            it.anchor_x = dx + C;
            it.centre = 1;
        }
    }
}

}  // namespace

extern "C" {

void gpu_coverage_frame_end(uint32_t start) {
    const GpuState& gs = gpu_state;
    const GpuCoverageStart snapshot{gs.area_x1, gs.area_y1, gs.area_x2, gs.area_y2, gs.offset_x, gs.offset_y, start};
    if (gpu_coverage_folder()) gpu_coverage_build(&snapshot);
    ++list_counter;
    // Comes before the early return, so that items of the previous list can't outlive it when this
    // list isn't walked.
    ws_ring_clear_list();
    const WsModel& m = ws_model;
    // Equal numerator and denominator mean a scale of one, which leaves nothing to squash.
    if (!m.auto_ui || m.sq_num == m.sq_den || ws_frame_is_2d(0)) return;
    uint32_t R = kNone;
    if (!walk(start, &R)) return;
    WsRing& r = ws_ring;
    if (r.count == 0) return;
    if (R == kNone) {
        // Taken before the clear, which sets the count to zero.
        r.rejected_rank = r.count;
        ws_ring_clear_items();
        return;
    }
    // Ranking goes first because grouping must see only the items that stay, at their final
    // positions.
    rank(R);
    if (r.count > 0) anchor();
}

uint32_t ws_prewalk_list_counter(void) { return list_counter; }

}  // extern "C"
