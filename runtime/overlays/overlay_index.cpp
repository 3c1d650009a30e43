// The manifest index: every record of every indexed manifest, found by its entry PC and
// by the RAM pages its ranges touch, so that the on-demand load finds the shard for code
// the guest is about to run before anything is loaded.
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "overlays/overlay_names.h"
#include "overlays/overlay_state.h"

namespace overlay_detail {

namespace {

void add_page_node(int row, uint32_t page) {
    // A full node pool sets the same flag as a full row table; add_row and rebuild_manifest_index
    // both stop on it.
    if (!add_node(T.row_nodes, &T.row_node_count, kRowNodeCap, &T.row_page_head[page], row)) T.row_overflow = true;
}

bool add_row(int ci, const OverlayManifestRecord& rec) {
    if (T.row_count >= kRowCap) {
        T.row_overflow = true;
        return false;
    }
    // The bit is set only for a word-aligned entry inside RAM, while the row itself is stored
    // either way.
    if ((rec.entry & 3) == 0 && (rec.entry & kLow) < kRam) entry_bit_set(rec.entry);
    const int r = T.row_count++;
    ManifestRow& row = T.rows[r];
    // 255 means never checked, so row_check cannot mistake the initial zero sum for a valid
    // answer. The last field links to the previous row of the same cache entry.
    row = ManifestRow{ci, rec, 0, 255, -1, T.ci_head[ci]};
    ++T.cache[ci].indexed_count;
    T.ci_head[ci] = r;
    const uint32_t b = pc_bucket(rec.entry);
    row.next_pc = T.row_head[b];
    // Rows are pushed at the head, so the first row put into an empty bucket stays its tail.
    if (T.row_head[b] < 0) T.row_tail[b] = r;
    T.row_head[b] = r;
    for (uint32_t k = 0; k < rec.count; ++k) {
        const uint32_t s = rec.start[k] & kLow, n = rec.length[k];
        if (s >= kRam || !n) continue;
        mem_mark_native_pages(s, n);
        // Goes by the last byte, not the end: start 0x1FF0 with length 0x20 ends at 0x200F and
        // touches pages 1 and 2. The second bound keeps a range that runs past RAM inside the page
        // table.
        for (uint32_t p = s >> 12; p <= (s + n - 1) >> 12 && p < uint32_t(kPages); ++p) {
            add_page_node(r, p);
            if (T.row_overflow) return false;
        }
    }
    return true;
}

}  // namespace

void entry_bit_set(uint32_t pc) {
    const uint32_t w = (pc & kLow) >> 2;
    // One bit for each instruction word: low address 0x10004 is word 0x4001, which is bit 1 of
    // element 0x200.
    if (w < kRam / 4) T.entry_bits[w >> 5] |= 1u << (w & 31);
}

void rebuild_manifest_index() {
    std::memset(T.entry_bits, 0, sizeof T.entry_bits);
    T.row_count = 0;
    T.row_node_count = 0;
    T.row_overflow = false;
    // Bytes of 0xFF make every link -1, the end mark that the chain walks test for.
    std::memset(T.row_head, 0xFF, sizeof T.row_head);
    std::memset(T.row_tail, 0xFF, sizeof T.row_tail);
    std::memset(T.ci_head, 0xFF, sizeof T.ci_head);
    std::memset(T.row_page_head, 0xFF, sizeof T.row_page_head);
    for (int ci = 0; ci < T.cache_count && !T.row_overflow; ++ci) {
        CacheIndexEntry& e = T.cache[ci];
        const size_t n = std::strlen(e.path);
        if (n < 3 || std::strcmp(e.path + n - 3, ".so") != 0) continue;
        e.manifest_count = e.indexed_count = 0;
        e.has_manifest = 0;
        char path[1024];
        overlay_manifest m{};
        if (!overlay_beside(e.path, ".ranges", path, sizeof path) || !overlay_read_manifest_file(path, &m)) continue;
        // A mismatched entry keeps has_manifest at 0 and both counts at 0, so none of its records
        // reach the index.
        if (m.segment != e.segment) {
            say("manifest %s names segment 0x%08X, its directory 0x%08X -- left to the interpreter", path, m.segment,
                e.segment);
            std::free(m.records);
            continue;
        }
        e.has_manifest = 1;
        // This counts all the records, whereas indexed_count grows only for the ones add_row
        // stores.
        e.manifest_count = m.count;
        for (int i = 0; i < m.count && !T.row_overflow; ++i)
            if (m.records[i].from_manifest && m.records[i].count) add_row(ci, m.records[i]);
        std::free(m.records);
    }
    // The bits were cleared above, so the candidates already registered must be marked again,
    // whether or not a manifest row names them.
    for (int i = 0; i < T.cand_count; ++i) entry_bit_set(T.cand[i].pc);
}

// Checked like a candidate: an unchanged write sum keeps the last answer.
int row_check(ManifestRow& row) {
    const OverlayManifestRecord& r = row.rec;
    uint32_t start[OVERLAY_MAX_RANGES];
    for (uint32_t k = 0; k < r.count && k < OVERLAY_MAX_RANGES; ++k) start[k] = r.start[k] & kLow;
    const int count = int(r.count);
    const uint32_t sum = ranges_write_sum(start, r.length, count);
    if (row.check != 255 && sum == row.sum) return row.check == 0;
    row.sum = sum;
    bool in_ram = true;
    // The order matters: ranges_crc has to run before in_ram is read, and the rules are tested
    // before any range is hashed.
    const bool ok = overlay_record_rules_ok(&r) && ranges_crc(start, r.length, count, &in_ram) == r.crc && in_ram &&
                    code_shape_ok(start, r.length, count);
    row.check = ok ? 0 : 1;
    return ok;
}

}  // namespace overlay_detail
