// The candidate table: every registered shard function with the RAM ranges it was
// compiled from. A candidate may run only while those ranges still hold exactly its
// code; the page write counters let an untouched one pass without a CRC.
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/hash/checksum.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_state.h"

namespace overlay_detail {

namespace {

// kBranch marks an instruction with a delay slot, whose following word must be checked too;
// kInvalid makes code_shape_ok refuse the whole candidate.
enum Shape { kPlain, kBranch, kInvalid };

// Sorts a MIPS word by its top six bits. Opcode 0 branches only for functions 8 and 9 (jr, jalr):
// 0x03E00008, jr ra, is kBranch, while the nop 0 is kPlain. Opcode 1 needs bits 17 to 19 clear,
// which leaves bltz, bgez and their linking forms. Opcodes 20 to 23 and the coprocessor branches
// are refused.
Shape classify(uint32_t w) {
    const uint32_t op = w >> 26;
    if (op == 0) return (w & 0x3F) == 8 || (w & 0x3F) == 9 ? kBranch : kPlain;
    if (op == 1) return (w >> 17 & 7) == 0 ? kBranch : kInvalid;
    if (op >= 2 && op <= 7) return kBranch;
    if (op >= 20 && op <= 23) return kInvalid;
    if (op >= 16 && op <= 19 && (w >> 21 & 0x1F) == 8) return kInvalid;
    return kPlain;
}

// Subtracting after the lower-bound test avoids computing start + length, which could overflow.
// For start 0x1000 and length 8, address 0x1004 gives 4 and is inside; 0x1008 gives 8 and is
// outside.
bool in_any(const uint32_t* start, const uint32_t* length, int count, uint32_t a) {
    for (int i = 0; i < count; ++i)
        if (a >= start[i] && a - start[i] < length[i]) return true;
    return false;
}

bool ranges_in_ram(const uint32_t* start, const uint32_t* length, int count) {
    const uint32_t size = mem_ram_size();
    if (!mem_ram()) return false;
    for (int i = 0; i < count; ++i)
        if (start[i] >= size || length[i] > size - start[i]) return false;
    return true;
}

uint32_t ram_word(uint32_t off) {
    uint32_t w;
    std::memcpy(&w, mem_ram() + (off & mem_ram_mask()), 4);
    return w;
}

// When the node pool is full the page lists are incomplete; the flag makes region_lookup walk
// every candidate instead of relying on them.
void page_add(int c, uint32_t page) {
    if (!add_node(T.page_nodes, &T.page_node_count, kPageNodeCap, &T.page_head[page], c)) T.page_overflow = true;
}

// The PC map's bucket for pc: its own, or the empty one linear probing reaches.
int map_slot(uint32_t pc, bool create) {
    uint32_t b = pc_bucket(pc);
    for (int i = 0; i < kBuckets; ++i, b = (b + 1) & 0xFFFFu) {
        // Buckets store pc + 1, so 0 can mean empty and address 0 can still be a key.
        if (T.map_pc[b] == int(pc + 1)) return int(b);
        if (T.map_pc[b] == 0) {
            // Linear probing would have placed pc no later than this empty bucket, so a plain
            // lookup can stop here.
            if (!create) return -1;
            T.map_pc[b] = int(pc + 1);
            T.map_head[b] = -1;
            return int(b);
        }
    }
    return -1;
}

// Keeps each chain in descending priority, with a new candidate ahead of its equals. Adding a
// priority 3 to a chain of 5, 3 gives 5, new 3, old 3.
void link(int c) {
    const int b = map_slot(T.cand[c].pc, true);
    if (b < 0) return;
    int* at = &T.map_head[b];
    while (*at >= 0 && T.cand[*at].priority > T.cand[c].priority) at = &T.cand[*at].next;
    T.cand[c].next = *at;
    *at = c;
}

bool contains(const Candidate& c, uint32_t pc) { return in_any(c.start, c.length, c.count, pc); }

}  // namespace

uint32_t ranges_crc(const uint32_t* start, const uint32_t* length, int count, bool* in_ram) {
    *in_ram = ranges_in_ram(start, length, count);
    // The flag is what tells failure apart: 0 can also be a genuine CRC.
    if (!*in_ram) return 0;
    uint32_t reg = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) reg = crc32_update(reg, mem_ram() + start[i], length[i]);
    return ~reg;
}

// Checks that the ranges are whole aligned words in RAM and that each branch has its delay slot
// among them. With one range at 0x1000 of length 8, a branch at 0x1004 fails because its slot,
// 0x1008, lies outside; a length of 12 with a nop there passes.
bool code_shape_ok(const uint32_t* start, const uint32_t* length, int count) {
    if (count < 1 || count > OVERLAY_MAX_RANGES) return false;
    for (int i = 0; i < count; ++i)
        if ((start[i] & 3) || (length[i] & 3) || length[i] < 4) return false;
    if (!ranges_in_ram(start, length, count)) return false;
    for (int i = 0; i < count; ++i)
        for (uint32_t a = start[i]; a - start[i] < length[i]; a += 4) {
            const Shape s = classify(ram_word(a));
            if (s == kInvalid) return false;
            if (s != kBranch) continue;
            // The slot executes together with its branch, so it must be covered by the CRC as
            // well, though it may lie in a different range.
            const uint32_t slot = a + 4;
            if (slot >= 0x7FFFFCu || !in_any(start, length, count, slot) || classify(ram_word(slot)) != kPlain)
                return false;
        }
    return true;
}

// The sum is meant only for an equality test against a stored one, so a page counted twice for two
// ranges, or a wrap, does no harm.
uint32_t ranges_write_sum(const uint32_t* start, const uint32_t* length, int count) {
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += mem_native_page_writes(start[i], length[i]);
    return sum;
}

uint32_t live_crc(const Candidate& c, bool* in_ram) {
    bool inside = true;
    const uint32_t crc = ranges_crc(c.start, c.length, c.count, &inside);
    if (in_ram) *in_ram = inside;
    return inside ? crc : 0;
}

// State 0 is valid, 1 is stale and 2 is never usable. Equal write sums repeat the last verdict,
// good or bad, without hashing. Otherwise the CRC decides, so a stale candidate becomes usable
// again when its code returns to RAM.
bool candidate_usable(int index) {
    Candidate& c = T.cand[index];
    if (c.state == 2) return false;
    const uint32_t sum = ranges_write_sum(c.start, c.length, c.count);
    if (sum == c.val_gen) {
        if (c.state == 0) ++L.fast_accepts;
        return c.state == 0;
    }
    ++L.crc_recomputes;
    // Stored before the verdict, so a candidate that fails is not hashed again until its pages
    // change.
    c.val_gen = sum;
    bool in_ram = true;
    const uint32_t crc = ranges_crc(c.start, c.length, c.count, &in_ram);
    L.last_crc = crc;
    if (!in_ram || crc != c.crc) ++L.crc_misses;
    const bool ok = in_ram && crc == c.crc && code_shape_ok(c.start, c.length, c.count);
    // valid_count moves only when the state changes; a stale candidate that fails once more adds
    // to the statistics alone.
    if (ok && c.state == 1) {
        c.state = 0;
        ++L.revalidations;
        ++T.valid_count;
    } else if (!ok) {
        if (c.state == 0) {
            c.state = 1;
            --T.valid_count;
            ++L.transitions;
        }
        ++L.stale_marks;
    }
    return ok;
}

void clear_region_cache() { std::memset(T.region_cache, 0, sizeof T.region_cache); }

// Generation 0 is kept for zeroed entries. On a wrap the miss cache is cleared, as old entries
// could otherwise match a number used again.
void loaded_generation_bump() {
    if (++T.loaded_gen == 0) {
        std::memset(T.miss_cache, 0, sizeof T.miss_cache);
        T.loaded_gen = 1;
    }
}

// Finds the best candidate holding pc anywhere in its ranges, not just at its entry. Only
// candidates whose entry is their lowest address qualify: one entered at 0x2000 with another range
// at 0x1000 is skipped.
int region_lookup(uint32_t segment, uint32_t pc) {
    const uint32_t key = segment | pc;
    auto& slot = T.region_cache[(key * uint32_t(-1615)) & 0x3FFFu];
    // A cached hit is validated again because RAM may have changed since. A cached -1 is not used,
    // so a miss always searches afresh.
    if (slot.gen == T.reg_gen && slot.key == key && slot.result >= 0 && contains(T.cand[slot.result], pc) &&
        candidate_usable(slot.result))
        return slot.result;
    int best = -1;
    const auto consider = [&](int i) {
        const Candidate& c = T.cand[i];
        if (c.state == 2 || c.segment != segment || !contains(c, pc)) return;
        uint32_t lowest = c.start[0];
        for (int k = 1; k < c.count; ++k) lowest = c.start[k] < lowest ? c.start[k] : lowest;
        // candidate_usable comes last because it may hash the ranges and change the candidate's
        // state.
        if (lowest != c.pc || !candidate_usable(i)) return;
        if (best < 0 || c.priority > T.cand[best].priority || (c.priority == T.cand[best].priority && i > best))
            best = i;
    };
    if (T.page_overflow) {
        for (int i = 0; i < T.cand_count; ++i) consider(i);
    } else if (pc < kRam) {
        for (int n = T.page_head[pc >> 12]; n >= 0; n = T.page_nodes[n].next) consider(T.page_nodes[n].item);
    }
    slot = {key, T.reg_gen, best};
    return best;
}

// Returns the highest-priority candidate entered at pc, or -1. The chain is not validated, so a
// caller must still ask candidate_usable.
int chain_of(uint32_t pc) {
    const int b = map_slot(pc, false);
    return b < 0 ? -1 : T.map_head[b];
}

}  // namespace overlay_detail

using namespace overlay_detail;

extern "C" {

// A candidate whose code is not in RAM now is still registered, as stale, and can become valid
// later. Returns 0 only when the table is full or the function or record is refused.
int overlay_register_candidate(uint32_t entry, void (*fn)(cpu_state*), const OverlayManifestRecord* record,
                               int owner, int priority) {
    if (T.cand_count >= kCandCap) {
        ++L.dropped;
        return 0;
    }
    if (!fn || !overlay_record_rules_ok(record)) return 0;
    const int i = T.cand_count;
    Candidate& c = T.cand[i];
    c = Candidate{};
    c.pc = entry & kLow;
    c.segment = entry & 0xE0000000u;
    c.fn = fn;
    c.count = int(record->count);
    for (int k = 0; k < c.count; ++k) {
        c.start[k] = record->start[k] & kLow;
        c.length[k] = record->length[k];
        mem_mark_native_pages(c.start[k], c.length[k]);
    }
    c.crc = record->crc;
    c.owner = owner;
    c.priority = uint8_t(priority);
    c.val_gen = ranges_write_sum(c.start, c.length, c.count);
    bool in_ram = true;
    const bool valid = ranges_crc(c.start, c.length, c.count, &in_ram) == c.crc && in_ram &&
                       code_shape_ok(c.start, c.length, c.count);
    c.state = valid ? 0 : 1;
    ++T.cand_count;
    link(i);
    entry_bit_set(c.pc);
    // Lists the candidate under each page it touches: start 0x1FF0 with length 0x20 ends at 0x200F
    // and goes on pages 1 and 2. The - 1 keeps a range ending exactly on a page boundary off the
    // next page.
    for (int k = 0; k < c.count && !T.page_overflow; ++k)
        for (uint32_t p = c.start[k] >> 12; p <= (c.start[k] + c.length[k] - 1) >> 12; ++p) page_add(i, p);
    // The new candidate may beat answers already cached, so the generation changes to retire them.
    // 0 is skipped because a cleared cache slot carries it.
    if (++T.reg_gen == 0) T.reg_gen = 1;
    if (valid) ++T.valid_count;
    return 1;
}

// A set bit means that an entry was registered there, not that it is usable now. For pc 0x1084 the
// word index is 0x421, which is bit 1 of entry_bits[0x21].
int overlay_entry_marked(uint32_t pc) {
    if (!L.active || (pc & 3)) return 0;
    const uint32_t w = (pc & kLow) >> 2;
    return w < kRam / 4 && (T.entry_bits[w >> 5] >> (w & 31) & 1);
}

int overlay_force_revalidate(void) {
    // A stored sum that matched its pages no longer does after this shift, so the next
    // candidate_usable has to hash. States and valid_count stay as they are until then.
    for (int i = 0; i < T.cand_count; ++i) T.cand[i].val_gen -= 0x80000000u;
    return T.cand_count;
}

int overlay_registered_region_count(void) { return T.valid_count; }

}  // extern "C"
