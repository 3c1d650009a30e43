// The auto UI ring: items recorded from the list's drawing commands, a source index for
// the per-primitive lookup, the packet index the DMA walker checks against, grouping
// with anchors, and the debug report.
#include "gpu/wide/ws_ring.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"

// One shared instance: the pre-walk fills it, the primitive lookup reads it and the DMA checks may
// empty it. Only the first count items and the first packet_count packets are valid.
WsRing ws_ring;

namespace {

// Source key to first item, open addressing (index + 1; 0 empty).
constexpr uint32_t kIndexSlots = 4096;
// With at most 2048 items in 4096 slots the table is never more than half full, so a probe soon
// meets an empty slot.
uint16_t source_index[kIndexSlots];
int pass_index = -1;

// Sources are word addresses, so the two low bits are dropped. Addresses 0x4000 apart share a slot
// and are told apart by probing.
uint32_t slot_of(uint32_t source) { return (source >> 2) & (kIndexSlots - 1); }

// Compares through the ring's items, so an item's source must be written before it is indexed.
void index_add(uint32_t source, uint32_t item) {
    for (uint32_t i = 0, s = slot_of(source); i < kIndexSlots; ++i, s = (s + 1) & (kIndexSlots - 1)) {
        const uint16_t v = source_index[s];
        if (v == 0) {
            source_index[s] = uint16_t(item + 1);
            return;
        }
        if (ws_ring.items[v - 1].source == source) return;  // the first item stays
    }
}

// Count and index are cleared together, since a slot left behind would still lead a lookup to an
// old item.
void empty_items() {
    ws_ring.count = 0;
    memset(source_index, 0, sizeof source_index);
}

int display_height() {
    const int h = gpu_visible_height();
    return h > 0 ? h : 240;
}

// Bands are 24 lines high and chosen by the item's middle: y 20 with height 16 has its middle at
// 28 and falls in band 1. Negative results go to band 0.
int32_t band_of(int32_t y, int32_t h) {
    const int32_t b = (y + h / 2) / 24;
    return b < 0 ? 0 : b;
}

int32_t gap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    const int32_t lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
    return lo > hi ? lo - hi : 0;
}

// Items join when they share columns with at most 4 lines between them, when their keys match and
// they are at most 24 pixels apart sideways, or when they follow each other in the list and are
// close both ways. The matching-key rule needs no vertical test, because the key already includes
// the band.
bool joined(const WsRingItem& a, const WsRingItem& b, bool consecutive) {
    const int32_t hgap = gap(a.x, a.x + a.w, b.x, b.x + b.w), vgap = gap(a.y, a.y + a.h, b.y, b.y + b.h);
    const bool overlap_x = a.x < b.x + b.w && b.x < a.x + a.w;
    if (overlap_x && vgap < 5) return true;
    if (a.key == b.key && hgap < 25) return true;
    return consecutive && hgap <= 24 && vgap <= 4;
}

// A root is its own parent. The loop shortens the path as it climbs, which keeps later searches
// quick.
uint32_t root_of(uint32_t* parent, uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// In place, the anchor is the extent's own middle. Otherwise the middle is compared with the
// thirds of the width, multiplied out to avoid division. At width 320, 20 to 60 gives 240 < 640
// and anchors at 0; 140 to 180 gives 960 and anchors at 160; 280 to 310 gives 1770 > 1280 and
// anchors at 320.
int32_t anchor_for(int32_t d, int32_t e, int width, int in_place) {
    if (in_place) return d + (e - d) / 2;
    if (3 * (d + e) < 2 * width) return 0;
    if (3 * (d + e) > 4 * width) return width;
    return width / 2;
}

// Without memory for the join table: each item anchored by its own extent.
void own_anchors(WsRingItem* items, uint32_t count, int width, int in_place) {
    for (uint32_t i = 0; i < count; ++i) {
        items[i].anchor_x = anchor_for(items[i].x, items[i].x + items[i].w, width, in_place);
        items[i].root = i;
    }
}

// Compares instead of subtracting, because an unsigned difference could turn into the wrong sign
// as an int.
int packet_less(const void* a, const void* b) {
    const uint32_t x = static_cast<const WsRingPacket*>(a)->source, y = static_cast<const WsRingPacket*>(b)->source;
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

extern "C" {

// Bytes are taken by shifting, lowest first, so the result doesn't depend on the host's byte
// order.
uint64_t ws_ring_hash(const uint32_t* words, uint32_t count) {
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    return (h ^ count) * 0x100000001B3ull;
}

void ws_ring_clear_items(void) { empty_items(); }

// Rebuilds from nothing because emptying single slots would break the probe chains. Adding in
// ascending order lets the first of several items with one source win, as it does while recording.
void ws_ring_reindex(void) {
    memset(source_index, 0, sizeof source_index);
    for (uint32_t i = 0; i < ws_ring.count; ++i) index_add(ws_ring.items[i].source, i);
}

// The generation, the stale counters and the candidate count are left alone and run on across
// lists.
void ws_ring_clear_list(void) {
    WsRing& r = ws_ring;
    empty_items();
    r.packet_count = 0;
    r.packets_sorted = 0;
    r.rank = WS_RING_NO_RANK;
    r.dense = 0;
    r.rejected_opcode = r.rejected_not_axis = r.rejected_degenerate = r.rejected_too_big = r.rejected_cap = 0;
    r.rejected_rank = 0;
    r.backing_panels = r.enclosed_parts = 0;
    r.dropped_count = 0;
}

// The reason indexes stale_why, so it must be one of the WS_STALE values. The packets stay, but
// with no items left the DMA checks return early, so they don't report again until a new walk
// records items.
void ws_ring_stale(int reason, uint32_t address) {
    WsRing& r = ws_ring;
    ++r.stale_why[reason];
    ++r.rejected_stale;
    ++r.generation;
    r.rank = WS_RING_NO_RANK;
    r.stale_address = address;
    empty_items();
}

void ws_ring_record(const uint32_t* words, uint32_t count, uint32_t source, int32_t rank, int full_area) {
    WsRing& r = ws_ring;
    if (rank < 0 || count == 0) return;
    if (r.count >= WS_RING_ITEMS) {
        ++r.rejected_cap;
        return;
    }
    const uint32_t op = words[0] >> 24;
    int32_t x0, y0, x1, y1, second_x = 0;
    bool not_axis = false;
    uint32_t page = 0, clut = 0;
    if (op >= 0x60 && op <= 0x7F) {
        x0 = gpu_vertex_x(words[1]);
        y0 = gpu_vertex_y(words[1]);
        const bool textured = op & 0x04;
        // Bits 3 and 4 of a rectangle's opcode select a fixed size; 0 means that a size word
        // follows.
        static const int32_t kFixed[4] = {0, 1, 8, 16};
        int32_t w = kFixed[(op >> 3) & 3], h = w;
        if (w == 0) {
            // A texture word shifts the size from word 2 to word 3. A missing size word reads as
            // 0, and the item is then rejected as degenerate.
            const uint32_t size = count > (textured ? 3u : 2u) ? words[textured ? 3 : 2] : 0;
            w = int32_t(size & 0xFFFF) > 1023 ? 1023 : int32_t(size & 0xFFFF);
            h = int32_t(size >> 16) > 511 ? 511 : int32_t(size >> 16);
        }
        if (textured && count > 2) clut = words[2] >> 16;
        x1 = x0 + w;
        y1 = y0 + h;
    } else if (op >= 0x20 && op <= 0x3F) {
        // The stride is the number of words from one vertex to the next. Opcode 0x3C is a shaded,
        // textured quad with stride 3, so its vertices are words 1, 4, 7 and 10.
        const int n = (op & 0x08) ? 4 : 3, stride = 1 + ((op & 0x04) ? 1 : 0) + ((op & 0x10) ? 1 : 0);
        int32_t xs[4] = {}, ys[4] = {};
        for (int i = 0; i < n; ++i) {
            const uint32_t at = uint32_t(1 + stride * i);
            const uint32_t v = at < count ? words[at] : 0;
            xs[i] = gpu_vertex_x(v);
            ys[i] = gpu_vertex_y(v);
        }
        x0 = x1 = xs[0];
        y0 = y1 = ys[0];
        for (int i = 1; i < n; ++i) {
            x0 = xs[i] < x0 ? xs[i] : x0;
            x1 = xs[i] > x1 ? xs[i] : x1;
            y0 = ys[i] < y0 ? ys[i] : y0;
            y1 = ys[i] > y1 ? ys[i] : y1;
        }
        second_x = xs[1];
        if (n == 4) {
            // Each vertex sitting on a corner of the bounding box sets that corner's bit. Four
            // different corners give 1 + 2 + 4 + 8 = 15. A vertex off the corners sets -1, which
            // sticks, so a diamond counts as tilted. Triangles are not tested.
            int seen = 0;
            for (int i = 0; i < 4; ++i) {
                if ((xs[i] != x0 && xs[i] != x1) || (ys[i] != y0 && ys[i] != y1)) seen = -1;
                if (seen >= 0) seen |= 1 << ((xs[i] == x1 ? 1 : 0) + (ys[i] == y1 ? 2 : 0));
            }
            not_axis = seen != 15;
        }
        if (op & 0x04) {
            // The palette sits above the first vertex's texture coordinates and the texture page
            // above the second's. For opcode 0x2C, with stride 2, those are words 2 and 4.
            clut = count > 2 ? words[2] >> 16 : 0;
            page = count > uint32_t(2 + stride) ? (words[2 + stride] >> 16) & 0x1FF : 0;
        }
    } else {
        // Lines end up here, since only polygons and rectangles become items.
        ++r.rejected_opcode;
        return;
    }
    // Counted, yet still recorded: the ranking may keep such an item as an enclosed part.
    if (not_axis) ++r.rejected_not_axis;
    const int32_t w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) {
        ++r.rejected_degenerate;
        return;
    }
    const int dw = ws_display_width(), dh = display_height(), edge = dw / 64;
    // Rejects what reaches across the display to within a 64th of its width on both sides, and
    // what is wider than half and higher than a quarter of it. At 320 by 240, an item 200 by 70
    // goes by the second test, while one of 200 by 50 passes it.
    if ((x0 <= edge && x1 >= dw - edge) || (2 * w > dw && 4 * h > dh)) {
        ++r.rejected_too_big;
        return;
    }
    const uint32_t rect = op >= 0x60 ? 1 : 0;
    // Mixes shape kind, band, texture page and palette, so that glyphs of one row and font tend to
    // share a key. For rectangles the page stays 0, as their command doesn't carry one.
    uint32_t key = ((rect | ((uint32_t(band_of(y0, h) & 31) ^ (page << 8)) << 3)) + 1) ^ (clut * 0x9E3779B1u);
    if (key == 0) key = 1;
    WsRingItem& it = r.items[r.count];
    it = WsRingItem{};
    it.key = key;
    it.x = x0 - ws_display_x();
    it.w = w;
    it.y = y0;
    it.h = h;
    it.source = mem_dma_word_offset(source);
    it.rank = rank;
    it.full_area = uint8_t(full_area ? 1 : 0);
    it.opcode = uint8_t(op);
    it.not_axis = uint8_t(not_axis);
    it.words = count;
    it.second_x = second_x;
    it.hash = ws_ring_hash(words, count);
    // Each item is its own group until ws_ring_group runs.
    it.root = r.count;
    index_add(it.source, r.count);
    ++r.count;
}

// Stopping at the first empty slot is right because entries are never removed singly, only all at
// once.
const WsRingItem* ws_ring_find_item(uint32_t source) {
    for (uint32_t i = 0, s = slot_of(source); i < kIndexSlots; ++i, s = (s + 1) & (kIndexSlots - 1)) {
        const uint16_t v = source_index[s];
        if (v == 0) return nullptr;
        if (ws_ring.items[v - 1].source == source) return &ws_ring.items[v - 1];
    }
    return nullptr;
}

const WsRingItem* ws_ring_lookup(void) {
    WsRing& r = ws_ring;
    const GpuState& g = gpu_state;
    if (r.count == 0 || !ws_model.auto_ui || ws_model.sq_num == ws_model.sq_den || ws_frame_is_2d(0) ||
        g.cmd_packet_address == 0xFFFFFFFFu)
        return nullptr;
    const WsRingItem* it = ws_ring_find_item(mem_dma_word_offset(g.cmd_packet_address));
    if (!it) return nullptr;
    // Capped at 12 words, the most the pre-walk copies for a command, so that both hashes cover
    // the same words.
    const uint32_t n = g.cmd_capacity > 12 ? 12u : uint32_t(g.cmd_capacity);
    if (it->words == n && it->hash == ws_ring_hash(g.cmd_words, n)) {
        ++r.candidates;
        return it;
    }
    // A single changed command discards the whole ring, since ranks and groups were worked out
    // from all items together.
    ws_ring_stale(WS_STALE_ITEM_CHANGED, g.cmd_packet_address);
    return nullptr;
}

void ws_ring_group(WsRingItem* items, uint32_t count, int width, int dense, int in_place) {
    if (count == 0) return;
    if (dense) {
        for (uint32_t i = 0; i < count; ++i) {
            items[i].anchor_x = width / 2;
            items[i].root = i;
        }
        return;
    }
    uint32_t* parent = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * count));
    if (!parent) return own_anchors(items, count, width, in_place);
    for (uint32_t i = 0; i < count; ++i) parent[i] = i;
    // Tests every pair, about 2.1 million for a full ring of 2048; the dense case above avoids
    // this.
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j)
            if (joined(items[i], items[j], j == i + 1)) {
                const uint32_t a = root_of(parent, i), b = root_of(parent, j);
                // The lower index becomes the root, so a group's root is its earliest item and is
                // always below count.
                if (a != b) parent[b > a ? b : a] = b > a ? a : b;
            }
    // Each root's extent, kept in the root item's anchor fields meanwhile.
    int32_t* lo = static_cast<int32_t*>(malloc(sizeof(int32_t) * 2 * count));
    if (!lo) {
        free(parent);
        return own_anchors(items, count, width, in_place);
    }
    // One allocation holds both tables, lo in the first half and hi in the second, so freeing lo
    // releases both.
    int32_t* hi = lo + count;
    for (uint32_t i = 0; i < count; ++i) lo[i] = 0x7FFFFFFF, hi[i] = -0x7FFFFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t root = root_of(parent, i);
        items[i].root = root;
        lo[root] = items[i].x < lo[root] ? items[i].x : lo[root];
        hi[root] = items[i].x + items[i].w > hi[root] ? items[i].x + items[i].w : hi[root];
    }
    // Needs its own pass: a group's extent is final only once all its items have been seen.
    for (uint32_t i = 0; i < count; ++i) items[i].anchor_x = anchor_for(lo[items[i].root], hi[items[i].root], width, in_place);
    free(lo);
    free(parent);
}

// Sorts on first use after a walk and then searches for the first packet not below the key. The
// returned pointer is into the table, so it holds only until the next list is walked.
const WsRingPacket* ws_ring_find_packet(uint32_t key) {
    WsRing& r = ws_ring;
    if (!r.packets_sorted) {
        qsort(r.packets, r.packet_count, sizeof(WsRingPacket), packet_less);
        r.packets_sorted = 1;
    }
    uint32_t lo = 0, hi = r.packet_count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (r.packets[mid].source < key) lo = mid + 1;
        else hi = mid;
    }
    return lo < r.packet_count && r.packets[lo].source == key ? &r.packets[lo] : nullptr;
}

// The tag word holds both length and link, so a node that was resized or relinked is caught before
// its words are read.
void ws_ring_check_tag(uint32_t address, uint32_t tag_word) {
    if (ws_ring.count == 0) return;
    const WsRingPacket* p = ws_ring_find_packet(mem_dma_word_offset(address));
    if (!p) ws_ring_stale(WS_STALE_PACKET_MISSING, address);
    else if (p->header != tag_word) ws_ring_stale(WS_STALE_TAG_CHANGED, address);
}

void ws_ring_check_block(uint32_t address, uint32_t count) {
    if (ws_ring.count == 0) return;
    const WsRingPacket* p = ws_ring_find_packet(mem_dma_word_offset(address));
    if (!p) {
        ws_ring_stale(WS_STALE_PACKET_MISSING, address);
        return;
    }
    // The stored length came from one byte, so a count that passes this test fits the 255-word
    // buffer below.
    if (p->words != count) {
        ws_ring_stale(WS_STALE_LENGTH_CHANGED, address);
        return;
    }
    uint32_t words[255];
    // Reads the words again from memory, so a payload rewritten after the pre-walk shows up as a
    // different hash.
    for (uint32_t i = 0; i < count && i < 255; ++i) words[i] = mem_read32(address + 4 + 4 * i);
    if (ws_ring_hash(words, count < 255 ? count : 255) != p->hash) ws_ring_stale(WS_STALE_HASH_CHANGED, address);
}

void ws_ring_set_pass(int pass) { pass_index = pass; }
int ws_ring_pass(void) { return pass_index; }

// Empties the ring on either change, so nothing recorded under the old setting is used. When
// switched on, items appear only after the next pre-walk.
void ws_set_auto_ui(int on) {
    empty_items();
    ++ws_ring.generation;
    ws_ring.rank = WS_RING_NO_RANK;
    ws_model.auto_ui = on ? 1 : 0;
}

// Writes members without the enclosing braces, which the caller has to add. A null buffer or zero
// size gives 0.
int ws_ring_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const WsRing& r = ws_ring;
    size_t n = 0;
    auto add = [&](const char* format, auto... args) {
        if (n >= size) return;
        const int k = snprintf(buffer + n, size - n, format, args...);
        // On truncation the length stops at size - 1, so size - n never falls below 1 and later
        // calls can't write past the buffer.
        if (k > 0) n = n + size_t(k) < size ? n + size_t(k) : size - 1;
    };
    const int rank = r.rank == WS_RING_NO_RANK ? -1 : int(r.rank);
    add("\"active\":%d,\"squash\":%d,\"dense\":%d,\"rank\":%d,\"disp_x\":%d,\"disp_w\":%d,\"join_gap\":%d,"
        "\"rejected\":{\"opcode\":%u,\"not_axis\":%u,\"degenerate\":%u,\"too_big\":%u,\"cap\":%u,\"rank\":%u,"
        "\"stale\":%u},\"stale_why\":[%u,%u,%u,%u,%u],\"stale_addr\":\"0x%08X\",\"backing_panels\":%u,"
        "\"enclosed_parts\":%u,\"n\":%u,",
        r.count > 0 ? 1 : 0, ws_model.sq_num != ws_model.sq_den ? 1 : 0, r.dense, rank, ws_display_x(),
        ws_display_width(), 24, r.rejected_opcode, r.rejected_not_axis, r.rejected_degenerate, r.rejected_too_big,
        r.rejected_cap, r.rejected_rank, r.rejected_stale, r.stale_why[0], r.stale_why[1], r.stale_why[2],
        r.stale_why[3], r.stale_why[4], r.stale_address, r.backing_panels, r.enclosed_parts, r.count);
    add("\"rank_dropped\":[");
    const uint32_t dropped = r.dropped_count < uint32_t(WS_RING_DROPPED) ? r.dropped_count : uint32_t(WS_RING_DROPPED);
    // Stops early when space runs short, to leave room for the rest of the report.
    for (uint32_t i = 0; i < dropped && size - n > 120; ++i) {
        const WsRingDropped& d = r.dropped[i];
        add("%s{\"op\":\"%02x\",\"rank\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d}", i ? "," : "", d.opcode,
            uint32_t(d.rank), d.x, d.w, d.y, d.h);
    }
    add("],\"items\":[");
    for (uint32_t i = 0; i < r.count && size - n > 220; ++i) {
        const WsRingItem& it = r.items[i];
        // Family is 2 for rectangles and 1 for polygons. The band is computed again here, as items
        // don't store it.
        add("%s{\"i\":%u,\"op\":\"%02x\",\"key\":\"%08x\",\"root\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d,"
            "\"band\":%u,\"family\":%u,\"anchor\":%d,\"src\":\"%08x\"}",
            i ? "," : "", i, it.opcode, it.key, it.root, it.x, it.w, it.y, it.h, uint32_t(band_of(it.y, it.h) & 31),
            it.opcode >= 0x60 ? 2u : 1u, it.anchor_x, it.source);
    }
    add("]");
    return int(n);
}

}  // extern "C"
