// The memory shadow: one precise record per slot of a direct-mapped table keyed by guest
// word address, made current by a generation number so that dropping every record is
// one increment. Page and word marks let stores skip words that hold no record.
//
// The tables are zero-initialised statics (22 MiB in .bss): the binary does not grow and
// start-up does not touch them; the system hands out their pages as they are first used.
#include <cstring>

#include "devices/gte/pgxp/pgxp_vertex.h"
#include "devices/gte/pgxp/pgxp_vertex_internal.h"
#include "devices/gte/pgxp/pgxp_sites_internal.h"
#include "core/bus/mem.h"
#include "core/interp/interp_track.h"
#include "devices/gte/pgxp/pgxp_sites.h"

namespace {

constexpr uint32_t kSlots = 0x40000;
constexpr uint32_t kModBase = 0x800000, kModEnd = 0x1000000;
constexpr uint32_t kScratchBase = 0x1F800000, kScratchEnd = 0x1F800400;

struct index_entry {
    uint32_t word;
    uint32_t generation;  // 0: dropped
};

struct mem_tables {
    index_entry index[kSlots];
    precise_vertex payload[kSlots];
    uint32_t ram_pages[16];     // one bit per 4 KiB page of the 2 MiB RAM
    uint32_t ram_words[16384];  // one bit per word, one mask per 128-byte line
    // The 64 masks of 32 pages span the 8 MiB from kModBase to kModEnd, so moving either bound
    // means resizing mod_pages and mod_words with it.
    uint32_t mod_pages[64];
    uint32_t mod_words[65536];
};
mem_tables tables;

struct mem_control {
    bool enabled = false;
    bool scratch_marked = false;
    uint32_t generation = 1;
    pgxp_mem_counters counters = {};
};
mem_control control;

// The shift-xor and the odd multiplier can both be undone modulo the slot count, so two words of
// one aligned 1 MiB block (0x40000 words) never share a slot. Each slot therefore serves two words
// of the 2 MiB RAM, one from either half, besides other regions. The mask needs kSlots to stay a
// power of two.
uint32_t slot_of(uint32_t word) {
    const uint32_t e = word >> 2;
    return (((e >> 11) ^ e) * 0xFFFF79B1u) & (kSlots - 1);
}

// The page bits and word masks of RAM or mod memory; null for other words.
struct marks {
    uint32_t* pages;
    uint32_t* words;
    uint32_t offset;
};

// Callers split the offset alike: bits 17 up pick the page mask and 12-16 its bit, bits 7 up pick
// the word mask and 2-6 its bit. Offset 0x12344 gives bit 18 of pages[0] and bit 17 of
// words[0x246].
bool marks_of(uint32_t word, marks* m) {
    if (word < kModBase) {
        *m = {tables.ram_pages, tables.ram_words, word & 0x1FFFFCu};
        return true;
    }
    if (word < kModEnd) {
        *m = {tables.mod_pages, tables.mod_words, word - kModBase};
        return true;
    }
    return false;
}

// Visiting only marked pages is enough because pgxp_mem_store sets the page bit along with every
// word bit. A 4 KiB page has 1024 words, hence 32 masks: page 18 clears words[576] to words[607].
void clear_page_words(uint32_t* pages, uint32_t page_words, uint32_t* words) {
    for (uint32_t r = 0; r < page_words; ++r) {
        for (uint32_t bits = pages[r]; bits; bits &= bits - 1) {
            const uint32_t page = r * 32 + uint32_t(__builtin_ctz(bits));
            std::memset(words + page * 32, 0, 32 * sizeof(uint32_t));
        }
        pages[r] = 0;
    }
}

}  // namespace

extern "C" {

// Strips the segment bits and folds RAM mirrors: 0x80212347 becomes physical 0x212347, then word
// 0x12344. The low two bits are lost here, so alignment has to be tested on the address itself.
int pgxp_mem_region_of(uint32_t address, uint32_t* word) {
    if (address >= 0xC0000000u) return PGXP_REGION_NONE;
    const uint32_t phys = address & 0x1FFFFFFFu;
    if (phys < kModBase) {
        *word = phys & 0x1FFFFCu;
        return PGXP_REGION_RAM;
    }
    if (phys < kModEnd) {
        *word = phys & ~3u;
        return PGXP_REGION_MOD;
    }
    if (phys >= kScratchBase && phys < kScratchEnd) {
        *word = phys & ~3u;
        return PGXP_REGION_SCRATCH;
    }
    return PGXP_REGION_NONE;
}

void pgxp_mem_enable(int on) {
    control.enabled = on != 0;
    pgxp_install_hooks();
    interp_track_set_sites(control.enabled);
    pgxp_sites_reset_slots();
    mem_clear_last_word_store();
    // Runs when switching either way, so no record from before the call can be found after it.
    pgxp_mem_clear();
}

void pgxp_mem_drop(uint32_t word) {
    index_entry& e = tables.index[slot_of(word)];
    // The slot may belong to another word by now, whose record must survive. The page bit stays
    // set, so the next clear still visits that page.
    if (e.word == word && e.generation == control.generation) e.generation = 0;
    marks m;
    if (marks_of(word, &m)) m.words[m.offset >> 7] &= ~(1u << ((m.offset >> 2) & 31));
}

int pgxp_mem_enabled(void) { return control.enabled; }
uint32_t pgxp_mem_generation(void) { return control.generation; }

void pgxp_mem_store(uint32_t word, const precise_vertex* v) {
    const uint32_t slot = slot_of(word);
    index_entry& e = tables.index[slot];
    // Generation 0 is an empty or dropped slot; an older non-zero one counts as replaced but not
    // as replaced_current. The evicted word keeps its mark bit, so a mark only says that a record
    // may exist.
    if (e.generation != 0 && e.word != word) {
        ++control.counters.replaced;
        if (e.generation == control.generation) ++control.counters.replaced_current;
    }
    e.word = word;
    e.generation = control.generation;
    tables.payload[slot] = *v;
    marks m;
    if (marks_of(word, &m)) {
        m.pages[m.offset >> 17] |= 1u << ((m.offset >> 12) & 31);
        m.words[m.offset >> 7] |= 1u << ((m.offset >> 2) & 31);
    } else if (word >= kScratchBase && word < kScratchEnd) {
        control.scratch_marked = true;
    }
}

void pgxp_mem_clear(void) {
    clear_page_words(tables.ram_pages, 16, tables.ram_words);
    clear_page_words(tables.mod_pages, 64, tables.mod_words);
    control.scratch_marked = false;
    // After 0xFFFFFFFF the counter wraps to 0, and entries from earlier rounds could match reused
    // numbers, so the index is wiped. Counting resumes at 1 because 0 means dropped.
    if (++control.generation == 0) {
        std::memset(tables.index, 0, sizeof tables.index);
        std::memset(tables.payload, 0, sizeof tables.payload);
        control.generation = 1;
    }
}

void pgxp_mem_set_generation(uint32_t generation) { control.generation = generation ? generation : 1; }

int pgxp_mem_word_marked(uint32_t word) {
    marks m;
    if (marks_of(word, &m)) return (m.words[m.offset >> 7] >> ((m.offset >> 2) & 31)) & 1;
    return word >= kScratchBase && word < kScratchEnd && control.scratch_marked;
}

int pgxp_mem_find(uint32_t address, uint32_t value, precise_vertex* out) {
    if (const int code = pgxp_mem_reach(address, value, out)) return code;
    if (out->depth == 0) return PGXP_NO_DEPTH;
    // A saturated record passes only if it went through a guard band and has an extended position
    // to draw with.
    if (out->saturated && !(out->clamped && out->ext_state != PGXP_EXT_NONE)) return PGXP_SATURATED;
    return PGXP_FOUND;
}

int pgxp_mem_reach(uint32_t address, uint32_t value, precise_vertex* out) {
    *out = precise_vertex{};
    if (!control.enabled) return PGXP_TRACKING_OFF;
    if (address & 3u) return PGXP_UNALIGNED;
    uint32_t word = 0;
    const int region = pgxp_mem_region_of(address, &word);
    if (region != PGXP_REGION_RAM && region != PGXP_REGION_MOD) return PGXP_NOT_GUEST_MEMORY;
    const uint32_t slot = slot_of(word);
    const index_entry& e = tables.index[slot];
    if (e.generation != control.generation) return PGXP_NOT_CURRENT;
    if (e.word != word) {
        ++control.counters.find_other_word;
        return PGXP_OTHER_WORD;
    }
    const precise_vertex& r = tables.payload[slot];
    if (!r.valid) return PGXP_NOT_VALID;
    // A store that no hook saw leaves the old record in place; comparing values turns it away.
    if (r.screen_word != value) return PGXP_OTHER_VALUE;
    *out = r;
    return PGXP_FOUND;
}

pgxp_mem_counters* pgxp_mem_counters_ref(void) { return &control.counters; }

void pgxp_mem_counters_get(pgxp_mem_counters* out) { *out = control.counters; }
void pgxp_mem_counters_reset(void) { control.counters = pgxp_mem_counters{}; }

}  // extern "C"
