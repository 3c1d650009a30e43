// The cycle watch and the PC probe: what the commands store. Nothing records hits or
// samples, so their counts stay 0; the MMIO trace is never allocated.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// Drops the top three address bits so that different segment views of one location compare equal:
// 0x80044580 and 0xA0044580 both become 0x00044580.
constexpr uint32_t kPhys = 0x1FFFFFFFu;
// kMaxHits and kMaxSamples size the arrays below and are also the upper limits for "n" in the
// arming commands, so a stored limit can't exceed its array.
constexpr int kMaxHits = 1024, kSlots = 16, kMaxSamples = 64;

struct CycleHit {
    uint32_t hit_index, pc;
    uint64_t cycles;
};
// The addresses are kept twice, as the caller gave them and masked with kPhys. An end_phys of 0
// means there is no region, just the anchor.
struct CycleWatch {
    int32_t armed;
    uint32_t anchor, anchor_phys, end, end_phys, max_hits, hits;
    CycleHit table[kMaxHits];
} cyc;

// Running figures for one probed PC: totals since arming, plus the values seen last.
struct ProbeSlot {
    uint32_t pc;
    uint64_t count;
    uint32_t t0_zero, t0_nonzero, last_t0, last_fp, last_v0, last_mode, last_depth, last_ot_base, last_ot_index,
        last_frame;
};
struct ProbeSample {
    uint32_t pc, frame, t0, fp, v0, mode, depth, ot_base, ot_index;
};
// Slots fill from the front without gaps, and the first n_slots are the valid ones. samples_n does
// the same for samples.
struct PcProbe {
    int32_t armed;
    ProbeSlot slots[kSlots];
    int32_t n_slots;
    uint32_t sample_max, samples_n;
    ProbeSample samples[kMaxSamples];
} probe;

// The presets are stored already masked, because they go to probe_add directly and not through
// kPhys as typed addresses do.
const uint32_t kPreset1[] = {0x00044580, 0x00044C80, 0x00044CB0, 0x00044CDC, 0x00044D10,
                             0x00044D18, 0x00044DA4, 0x00044E58, 0x00044EC8};
const uint32_t kPreset2[] = {0x00044580, 0x000440A0, 0x00044120, 0x00044154,
                             0x000441A8, 0x000441C0, 0x00044268, 0x00044DA4};
const uint32_t kPreset3[] = {0x0006A52C, 0x0006A564, 0x0006A57C, 0x0006A590,
                             0x0006A5B4, 0x0006A610, 0x0006A69C, 0x0006A6B8};
const uint32_t kPreset4[] = {0x0006A608, 0x00023094, 0x00053E10, 0x000440A0, 0x00044580,
                             0x000441A8, 0x00052F98, 0x000444EC, 0x00044DA4};
const uint32_t kPreset5[] = {0x0006AAF0, 0x0006AB58, 0x0006ACE0, 0x0006A52C,
                             0x0006A608, 0x0006AE90, 0x0006AD20, 0x00044580};

// Expects a masked address. Zero, a repeat, or an address arriving after the sixteenth slot is
// taken is dropped without an error; the caller sees the outcome only in n_slots.
void probe_add(uint32_t phys) {
    if (!phys || probe.n_slots >= kSlots) return;
    // Repeats are likely when a preset is combined with a typed list. Two slots for one PC would
    // split its figures.
    for (int i = 0; i < probe.n_slots; ++i)
        if (probe.slots[i].pc == phys) return;
    probe.slots[probe.n_slots++] = ProbeSlot{phys, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Taking the array by reference keeps its length in the type, so lists of different sizes need no
// separate count.
template <size_t N>
void add_preset(const uint32_t (&list)[N]) {
    for (uint32_t pc : list) probe_add(pc);
}

void add_preset(int32_t nd) {
    switch (nd) {
    case 0: return;
    case 2: return add_preset(kPreset2);
    case 3: return add_preset(kPreset3);
    case 4: return add_preset(kPreset4);
    case 5: return add_preset(kPreset5);
    // Covers 1 and also every number without a case of its own, such as 9 or -1. Only 0 adds
    // nothing.
    default: return add_preset(kPreset1);
    }
}

// Items split by commas and blanks, each a C-notation number.
void add_list(const char* text) {
    // strtok_r writes terminators into the text it splits, so it works on a copy. The size matches
    // the caller's buffer, so nothing is cut off here.
    char copy[512];
    std::snprintf(copy, sizeof copy, "%s", text);
    char* save = nullptr;
    // Base 0 lets the prefix decide: 0x means hex, a leading 0 octal, anything else decimal. Text
    // that is no number yields 0, which probe_add drops. "0x80044580, 0xA0044580" ends up as one
    // slot, since both mask to the same address.
    for (char* item = strtok_r(copy, ", \t\n", &save); item; item = strtok_r(nullptr, ", \t\n", &save))
        probe_add(uint32_t(std::strtoul(item, nullptr, 0)) & kPhys);
}

// Used for clearing and as the first step of arming. sample_max is left alone, so a dump after a
// clear still shows the last limit.
void probe_empty() {
    probe.armed = 0;
    probe.n_slots = 0;
    probe.samples_n = 0;
    std::memset(probe.slots, 0, sizeof probe.slots);
    std::memset(probe.samples, 0, sizeof probe.samples);
}

}  // namespace

void cmd_cyc_watch(int32_t id, const char* request) {
    char text[64];
    // The text itself isn't used; this only checks that "pc" was sent, since 0 would otherwise be
    // taken as the anchor.
    if (!debug_arg_str(request, "pc", text, sizeof text)) return debug_reply_error(id, "cyc_watch requires pc");
    uint32_t anchor = 0, end = 0;
    // Both numbers are parsed before anything is stored, so a malformed one leaves the previous
    // watch as it was.
    if (!arg_hex(id, request, "pc", &anchor) || !arg_hex(id, request, "end", &end)) return;
    // Wipes the earlier watch with its hit count and table, so old hits can't show up under the
    // new anchor.
    std::memset(&cyc, 0, sizeof cyc);
    cyc.anchor = anchor;
    cyc.anchor_phys = anchor & kPhys;
    cyc.end = end;
    cyc.end_phys = end & kPhys;
    cyc.max_hits = uint32_t(debug_arg_range(request, "n", 16, 1, kMaxHits));
    cyc.armed = 1;
    // For pc=0x80044580 without an end, the reply shows anchor_phys 0x00044580 and region 0.
    debug_reply("{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
                "\"end_phys\":\"0x%08X\",\"region\":%d,\"max_hits\":%u}",
                id, cyc.anchor, cyc.anchor_phys, cyc.end, cyc.end_phys, cyc.end_phys ? 1 : 0, cyc.max_hits);
}

void cmd_cyc_watch_dump(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
                "\"end_phys\":\"0x%08X\",\"region\":%d,\"armed\":%d,\"max_hits\":%u,\"hits\":%u,\"entries\":[",
                id, cyc.anchor, cyc.anchor_phys, cyc.end, cyc.end_phys, cyc.end_phys ? 1 : 0, cyc.armed,
                cyc.max_hits, cyc.hits);
    // Bounded by the table size as well as by the hit count, so the read stays inside the array
    // whatever the count says.
    for (uint32_t i = 0; i < cyc.hits && i < uint32_t(kMaxHits); ++i)
        debug_reply("%s{\"hit_index\":%u,\"pc\":\"0x%08X\",\"cycles\":%llu}", sep(int(i)), cyc.table[i].hit_index,
                    cyc.table[i].pc, ull(cyc.table[i].cycles));
    debug_reply_text("]}");
}

void cmd_cyc_watch_clear(int32_t id, const char*) {
    std::memset(&cyc, 0, sizeof cyc);
    debug_reply_ok(id);
}

void cmd_pc_probe_arm(int32_t id, const char* request) {
    // Emptying comes before the arguments are looked at. Unlike the cycle watch, a request that
    // ends in the error below has already discarded the previous probe and leaves it disarmed.
    probe_empty();
    probe.sample_max = uint32_t(debug_arg_range(request, "n", 32, 1, kMaxSamples));
    const int32_t nd = debug_arg_int(request, "nd_intro", 0);
    // The preset takes its slots first. Preset 1 fills 9 of the 16, leaving 7 for addresses from
    // "pcs".
    add_preset(nd);
    char pcs[512];
    if (debug_arg_str(request, "pcs", pcs, sizeof pcs)) add_list(pcs);
    if (!probe.n_slots) return debug_reply_error(id, "pc_probe_arm needs pcs=... and/or nd_intro=1..5");
    probe.armed = 1;
    // n_pcs is the number of slots in use after zeros, repeats and overflow were dropped, so it
    // can be lower than the number of addresses sent.
    debug_reply("{\"id\":%d,\"ok\":true,\"armed\":1,\"n_pcs\":%d,\"sample_max\":%u,\"nd_intro\":%d}", id, probe.n_slots,
                probe.sample_max, nd);
}

// The reply is sent piece by piece, slots first and then samples. It changes nothing, so it can be
// repeated, armed or not.
void cmd_pc_probe_dump(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"armed\":%d,\"n_pcs\":%d,\"sample_max\":%u,\"samples_n\":%u,\"slots\":[", id,
                probe.armed, probe.n_slots, probe.sample_max, probe.samples_n);
    for (int i = 0; i < probe.n_slots; ++i) {
        const ProbeSlot& s = probe.slots[i];
        debug_reply("%s{\"pc\":\"0x%08X\",\"count\":%llu,\"t0_zero\":%u,\"t0_nonzero\":%u,\"last_t0\":\"0x%08X\","
                    "\"last_fp\":\"0x%08X\",\"last_v0\":\"0x%08X\",\"last_mode\":\"0x%08X\",\"last_depth\":\"0x%08X\","
                    "\"last_ot_base\":\"0x%08X\",\"last_ot_index\":\"0x%08X\",\"last_frame\":%u}",
                    sep(i), s.pc, ull(s.count), s.t0_zero, s.t0_nonzero, s.last_t0, s.last_fp, s.last_v0, s.last_mode,
                    s.last_depth, s.last_ot_base, s.last_ot_index, s.last_frame);
    }
    debug_reply_text("],\"samples\":[");
    for (uint32_t i = 0; i < probe.samples_n && i < uint32_t(kMaxSamples); ++i) {
        const ProbeSample& s = probe.samples[i];
        debug_reply("%s{\"pc\":\"0x%08X\",\"frame\":%u,\"t0\":\"0x%08X\",\"fp\":\"0x%08X\",\"v0\":\"0x%08X\","
                    "\"mode\":\"0x%08X\",\"depth\":\"0x%08X\",\"ot_base\":\"0x%08X\",\"ot_index\":\"0x%08X\"}",
                    sep(int(i)), s.pc, s.frame, s.t0, s.fp, s.v0, s.mode, s.depth, s.ot_base, s.ot_index);
    }
    debug_reply_text("]}");
}

void cmd_pc_probe_clear(int32_t id, const char*) {
    probe_empty();
    debug_reply_ok(id);
}

void cmd_mmio_dump(int32_t id, const char*) { debug_reply_error(id, "mmio trace not initialized"); }
