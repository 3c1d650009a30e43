// The draw-distance clamp table and the mod immediate table: built once from the game
// description, capped, sorted and looked up by physical PC.
#include "core/dispatch/site_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Keeps two lists of guest instruction sites, clamp sites and immediate sites, which the setters
// copy in, reduce to physical addresses and sort so that lookups can search by halves. A lookup
// also compares the instruction word, so a site applies only while the expected code is at its
// address. Immediate sites belong to groups, and the group's selection picks the replacement
// value. Changes to the tables or selections end in note_tables, which keeps the matching
// interp_extras bits in step.
struct Tables {
    clamp_site clamp[CLAMP_TABLE_MAX];
    int32_t clamp_count;
    bool clamp_enabled;
    immediate_site imm[IMMEDIATE_TABLE_MAX];
    int32_t imm_count;
    uint8_t selection[IMMEDIATE_GROUPS];
    bool armed;
    bool change_pending;
};
Tables T;

constexpr uint32_t kPhysMask = 0x1FFFFFFF;

bool any_selection() {
    for (uint8_t s : T.selection)
        if (s) return true;
    return false;
}

// After every change of the tables or the selection.
void note_tables() {
    interp_extras_note(INTERP_EXTRA_IMMEDIATE, immediate_table_active());
    interp_extras_note(INTERP_EXTRA_CLAMP, clamp_table_active());
}

// Over-long site lists are cut to `max` with one message naming the section.
int32_t capped(int32_t count, int32_t max, const char* section) {
    if (count <= max) return count;
    std::fprintf(stderr, "morvelant: %s lists %d sites; keeping the first %d\n", section, count, max);
    return max;
}

// The first entry at the physical pc in a table sorted by address.
template <typename Site>
const Site* first_at(const Site* table, int32_t count, uint32_t pc) {
    const uint32_t p = pc & kPhysMask;
    const Site* end = table + count;
    // The search finds the first address not below p, which may be a higher one, hence the
    // equality test after it. Among duplicates it lands on the first.
    const Site* it = std::lower_bound(table, end, p, [](const Site& s, uint32_t a) { return s.address < a; });
    return it != end && it->address == p ? it : nullptr;
}

}  // namespace

extern "C" {

uint32_t interp_extras = INTERP_EXTRA_HOOKS;

void interp_extras_note(uint32_t kind, int32_t on) {
    if (on) interp_extras |= kind;
    else interp_extras &= ~kind;
}

int32_t clamp_table_set(const clamp_site* sites, int32_t count) {
    // Emptied and noted before the arguments are checked, so a null list or a negative count
    // leaves the table empty and inactive.
    T.clamp_count = 0;
    note_tables();
    if (!sites || count < 0) return 0;
    count = capped(count, CLAMP_TABLE_MAX, "[[draw_distance.clamp]]");
    for (int32_t i = 0; i < count; ++i) {
        T.clamp[i] = sites[i];
        T.clamp[i].address &= kPhysMask;
    }
    T.clamp_count = count;
    // A stable sort keeps the given order among equal addresses. clamp_table_find looks only at
    // the first of them, so the one listed first wins.
    std::stable_sort(T.clamp, T.clamp + count,
                     [](const clamp_site& a, const clamp_site& b) { return a.address < b.address; });
    note_tables();
    return count;
}

int32_t clamp_table_enable(int32_t on) {
    T.clamp_enabled = on != 0;
    note_tables();
    // Tells whether there are sites to apply, not whether clamping is now on.
    return T.clamp_count > 0;
}

int32_t clamp_table_active(void) { return T.clamp_enabled && T.clamp_count > 0; }

const clamp_site* clamp_table_find(uint32_t pc, uint32_t word) {
    const clamp_site* it = first_at<clamp_site>(T.clamp, T.clamp_count, pc);
    return it && it->expected == word ? it : nullptr;
}

int32_t immediate_table_set(const immediate_site* sites, int32_t count) {
    T.imm_count = 0;
    note_tables();
    if (!sites || count < 0) return 0;
    count = capped(count, IMMEDIATE_TABLE_MAX, "[[mod_immediate.sites]]");
    for (int32_t i = 0; i < count; ++i) {
        const immediate_site& s = sites[i];
        // Skipped sites leave no gap, and the result counts only those kept. The group check also
        // keeps immediate_select inside the selection array.
        if (s.group >= IMMEDIATE_GROUPS || s.count < 1 || s.count > 15) continue;
        immediate_site& d = T.imm[T.imm_count++];
        d = s;
        d.address &= kPhysMask;
    }
    std::stable_sort(T.imm, T.imm + T.imm_count, [](const immediate_site& a, const immediate_site& b) {
        return a.address != b.address ? a.address < b.address : a.expected < b.expected;
    });
    note_tables();
    return T.imm_count;
}

int32_t immediate_table_active(void) { return T.imm_count > 0 && any_selection(); }

uint32_t immediate_select(uint32_t pc, uint32_t word) {
    const immediate_site* end = T.imm + T.imm_count;
    // Several sites may share an address with different expected words, so the run of equal
    // addresses is walked until one matches.
    for (const immediate_site* it = first_at<immediate_site>(T.imm, T.imm_count, pc);
         it && it != end && it->address == (pc & kPhysMask); ++it) {
        if (it->expected != word) continue;
        const uint32_t v = T.selection[it->group];
        // Only the low 16 bits are replaced: word 0x24020010 with values 0x20 and 0x30 and
        // selection 2 becomes 0x24020030. Selection 0, or 3 with a count of 2, leaves the word as
        // it is.
        return v >= 1 && v <= it->count ? (word & 0xFFFF0000u) | it->values[v - 1] : word;
    }
    return word;
}

uint32_t immediate_selector_value(uint32_t group) { return group < IMMEDIATE_GROUPS ? T.selection[group] : 0; }

void immediate_selector_set(uint32_t group, uint32_t value) {
    if (group >= IMMEDIATE_GROUPS) return;
    // Capped rather than cut to a byte, since 256 would otherwise turn into 0, which means none.
    T.selection[group] = uint8_t(value > 255 ? 255 : value);
    T.change_pending = false;
    note_tables();
}

void immediate_selector_reset(int32_t keep) {
    if (!keep) std::memset(T.selection, 0, sizeof T.selection);
    T.change_pending = false;
    note_tables();
}

void immediate_selector_clear(void) {
    std::memset(T.selection, 0, sizeof T.selection);
    T.armed = false;
    T.change_pending = false;
    note_tables();
}

void immediate_selector_arm(void) { T.armed = true; }
void immediate_selector_disarm(void) { T.armed = false; }
int32_t immediate_selector_idle(void) { return !T.change_pending; }

}  // extern "C"

namespace site_tables_detail {
void reset_tables() {
    std::memset(&T, 0, sizeof T);
    note_tables();
}
}  // namespace site_tables_detail
