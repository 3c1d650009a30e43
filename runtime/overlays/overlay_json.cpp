// The candidate table as the debug commands show it: every candidate, or the ones whose
// ranges hold one PC, each with the CRC its RAM has now.
#include "core/report/report_text.h"

#include "overlays/overlay_loader.h"
#include "overlays/overlay_names.h"
#include "overlays/overlay_state.h"

using namespace overlay_detail;

namespace {

// A text in a caller's buffer: a piece that does not fit is left out.
struct Text {
    char* p;
    size_t size, n = 0;
    template <typename... Args>
    void add(const char* format, Args... args) {
        // The pointer to n lets report_append move the length on, so successive calls continue the
        // same text.
        report_append(p, size, &n, format, args...);
    }
    size_t room() const { return size - n; }
};

void fields(Text& t, const Candidate& c) {
    bool in_ram = true;
    const uint32_t live = live_crc(c, &in_ram);
    // match needs both an equal CRC and ranges that lie in RAM. val_gen is the write sum stored in
    // the candidate and gen is the sum taken now, so the two can be compared side by side.
    t.add("\"addr\":\"0x%08X\",\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,"
          "\"val_gen\":%u,\"gen\":%u,\"dll\":%d,\"diff_passes\":%u",
          c.segment | c.pc, c.state, c.count, c.crc, live, int(in_ram && live == c.crc), c.val_gen,
          ranges_write_sum(c.start, c.length, c.count), c.owner, c.diff_passes);
}

bool holds(const Candidate& c, uint32_t p) {
    for (int k = 0; k < c.count; ++k)
        if (p >= c.start[k] && p - c.start[k] < c.length[k]) return true;
    return false;
}

}  // namespace

extern "C" {

int overlay_candidate_list(char* text, size_t size) {
    // Three bytes are the least that hold the two brackets and a terminator.
    if (!text || size < 3) return 0;
    Text t{text, size};
    t.add("[");
    // The list ends early once fewer than 160 bytes are left, with no mark in the text. The result
    // is the length of the text, not the number of candidates.
    for (int i = 0, n = 0; i < T.cand_count && t.room() >= 160; ++i) {
        t.add(n++ ? ",{" : "{");
        fields(t, T.cand[i]);
        t.add("}");
    }
    t.add("]");
    return int(t.n);
}

int overlay_candidates_at(uint32_t pc, char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    const uint32_t p = pc & kLow;
    t.add("[");
    for (int i = 0, n = 0; i < T.cand_count && t.room() >= 180; ++i) {
        const Candidate& c = T.cand[i];
        if (!holds(c, p)) continue;
        // index is the position in the candidate table, so it skips numbers where candidates do
        // not hold the PC; n counts only the printed ones and decides the comma.
        t.add("%s{\"index\":%d,", n++ ? "," : "", i);
        t.add("\"seg\":\"0x%08X\",", c.segment);
        fields(t, c);
        t.add(",\"device_touch\":%d}", c.device_touch);
    }
    t.add("]");
    return int(t.n);
}

}  // extern "C"

namespace {

// Indexed by register number, in the usual MIPS naming; register 30 appears as fp.
const char* const kRegNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

// Writes the record as a single piece, so it is either there in full or left out. The casts to
// long long make the arguments match their formats whatever type the platform uses for 64-bit
// integers.
void shadow_record(Text& t, const ShadowRecord& r) {
    t.add("{\"seq\":%llu,\"addr\":\"0x%08X\",\"kind\":%d,\"index\":%d,\"reg\":%d,\"reg_native\":\"0x%08X\","
          "\"reg_interp\":\"0x%08X\",\"hi\":%d,\"lo\":%d,\"ram_off\":%lld,\"ram_native\":\"0x%08X\","
          "\"ram_interp\":\"0x%08X\",\"cycle_native\":%llu,\"cycle_interp\":%llu,\"trace_ops\":%u,\"replay_ops\":%u,"
          "\"trace_kind\":%d,\"trace_pc\":\"0x%08X\",\"trace_addr\":\"0x%08X\",\"trace_expected\":\"0x%08X\","
          "\"trace_actual\":\"0x%08X\"}",
          (unsigned long long)r.seq, r.addr, r.kind, r.index, r.reg, r.reg_native, r.reg_interp, r.hi, r.lo,
          (long long)r.ram_off, r.ram_native, r.ram_interp, (unsigned long long)r.cycle_native,
          (unsigned long long)r.cycle_interp, r.trace_ops, r.replay_ops, r.trace_kind, r.trace_pc, r.trace_addr,
          r.trace_expected, r.trace_actual);
}

}  // namespace

extern "C" {

int overlay_lazy_candidates_at(uint32_t pc, char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    const uint32_t p = pc & kLow;
    t.add("{\"recovered_region\":\"0x%08X\",\"entries\":[", recovered_region(p));
    int n = 0;
    // Prints one index row with a CRC computed on the spot. It does not go through row_check, so
    // asking for this text leaves the row's stored answer and write sum as they were.
    const auto row = [&](int li) {
        const ManifestRow& r = T.rows[li];
        const CacheIndexEntry& e = T.cache[r.ci];
        uint32_t start[OVERLAY_MAX_RANGES];
        for (uint32_t k = 0; k < r.rec.count; ++k) start[k] = r.rec.start[k] & kLow;
        bool in_ram = true;
        const uint32_t live = ranges_crc(start, r.rec.length, int(r.rec.count), &in_ram);
        t.add("%s{\"li\":%d,\"ci\":%d,\"region\":\"0x%08X\",\"entry\":\"0x%08X\",\"file\":\"%s\",\"funcs\":%d,"
              "\"indexed\":%d,\"loaded\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,\"contains\":%d}",
              n++ ? "," : "", li, r.ci, e.region, r.rec.entry, overlay_file_part(e.path), e.manifest_count,
              e.indexed_count, int(entry_loaded(r.ci)), r.rec.crc, in_ram ? live : 0, int(in_ram && live == r.rec.crc),
              int(row_holds(li, p)));
    };
    for (int li = T.row_head[pc_bucket(p)]; li >= 0 && t.room() >= 240; li = T.rows[li].next_pc)
        if ((T.rows[li].rec.entry & kLow) == p) row(li);
    // The second pass finds rows that touch the PC's page. It skips those that start at the PC, as
    // the first pass has dealt with them. Sharing a page does not mean covering the PC, which is
    // why each row also prints contains. Outside RAM there is no page list to index.
    if (p < kRam)
        for (int nd = T.row_page_head[p >> 12]; nd >= 0 && t.room() >= 240; nd = T.row_nodes[nd].next)
            if ((T.rows[T.row_nodes[nd].item].rec.entry & kLow) != p) row(T.row_nodes[nd].item);
    t.add("]}");
    return int(t.n);
}

int overlay_native_ring_json(char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    t.add("{\"native_exec\":%d,\"calls_total\":%llu,\"would_run\":%llu,\"in_progress\":\"0x%08X\",\"recent\":[",
          L.native_exec, (unsigned long long)L.calls_total, (unsigned long long)L.would_run, L.in_progress);
    const uint64_t held = T.ring_seq < uint64_t(kRingCap) ? T.ring_seq : uint64_t(kRingCap);
    for (uint64_t k = 0; k < held && t.room() >= 140; ++k) {
        // Newest first: with ring_seq at 5 the slots read are 4, 3, 2, 1 and 0. As held never
        // exceeds ring_seq, the subtraction cannot go below zero.
        const RingRecord& r = T.ring[(T.ring_seq - 1 - k) % kRingCap];
        t.add("%s{\"addr\":\"0x%08X\",\"crc\":\"0x%08X\",\"frame\":%u,\"seq\":%llu,\"returned\":%d}", k ? "," : "",
              r.pc, r.crc, r.frame, (unsigned long long)r.seq, r.returned);
    }
    t.add("]}");
    return int(t.n);
}

int overlay_shadow_json(char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    t.add("{\"diff_mode\":%d,\"shadow_calls\":%llu,\"divergences\":%llu,\"skipped_device\":%llu,"
          "\"interior_gated\":%llu,\"in_shadow\":%d,\"native_exec\":%d,\"escapes\":%u,\"escapes_native\":%u,"
          "\"records\":[",
          L.diff_mode, (unsigned long long)S.calls, (unsigned long long)S.divergences,
          (unsigned long long)S.skipped_device, (unsigned long long)L.gated, S.in_shadow, L.native_exec,
          unsigned(S.escapes), unsigned(S.escapes_native));
    // Records come in stored order, and the loop stops early when less than 200 bytes are left;
    // the divergences count in the header is separate from the number of records listed.
    for (int i = 0; i < S.record_count && t.room() >= 200; ++i) {
        if (i) t.add(",");
        shadow_record(t, S.records[i]);
    }
    t.add("]}");
    return int(t.n);
}

int overlay_shadow_detail_json(char* text, size_t size) {
    if (!text || size < 3) return 0;
    Text t{text, size};
    const cpu_state &n = S.first_native, &i = S.first_interp;
    t.add("{\"captured\":%d,\"addr\":\"0x%08X\",\"regs\":[", S.captured, S.first_addr);
    // Only registers that differ are listed, and none before a divergence has been captured. hi
    // and lo are printed in every case, equal or not, so a reader should look at captured first.
    for (int r = 0, k = 0; r < 32 && S.captured; ++r)
        if (n.r[r] != i.r[r])
            t.add("%s{\"r\":%d,\"name\":\"%s\",\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}", k++ ? "," : "", r,
                  kRegNames[r], n.r[r], i.r[r]);
    t.add("],\"hi\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"},\"lo\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}}",
          n.hi, i.hi, n.lo, i.lo);
    return int(t.n);
}

}  // extern "C"
