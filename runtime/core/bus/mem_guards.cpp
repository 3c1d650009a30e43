// Word-store guards that keep known BIOS and game stores away from the low RAM words
// and from signalled memory-card events, and the ring of stores to one watched word.
#include "core/bus/mem_guards.h"

#include <cstdlib>

#include "core/bus/mem_hooks.h"
#include "core/bus/mem_internal.h"
#include "core/cpu/cpu_state.h"

using namespace morvelant::mem;

namespace {

// `pc` is where the instruction runs from RAM, `image_addr` where the same instruction word lies
// in the BIOS image.
struct KnownStore {
    uint32_t pc;
    uint32_t image_addr;
};

// Stores to offset 0 from these PCs are dropped whatever the BIOS.
constexpr uint32_t kOffsetZeroPcs[] = {0xBFC04EF0u, 0x80012434u, 0x800125ACu,
                                       0xBFC04E90u, 0xBFC05164u, 0xBFC0D634u};
// Stores to offset 0 made by these BIOS instructions are dropped.
constexpr KnownStore kOffsetZeroStores[] = {{0x80056EB4u, 0xBFC3EEB4u},
                                            {0x800585E4u, 0xBFC405E4u},
                                            {0x80058788u, 0xBFC40788u},
                                            {0x80059C50u, 0xBFC41C50u}};
// Stores below offset 16 made by this BIOS instruction are dropped.
constexpr KnownStore kLowWordsStore = {0xF00u, 0xBFC10A00u};
// The BIOS instruction that re-arms memory-card events.
constexpr KnownStore kCardEventStore = {0x1CE4u, 0xBFC117E4u};

struct GuardState {
    // A separate flag marks presence because any 32-bit word could be an identity. Clearing drops
    // the flag and leaves the old word behind.
    bool bios_identity_set;
    uint32_t bios_identity;
    bool guard_identity_set;
    uint32_t guard_identity;
    int32_t card_guard = -1;  // -1: switch not read yet
    mem_diag_entry ring[MEM_DIAG_RING_SIZE];
    // Both the number of stores recorded and the ring's write position.
    uint64_t diag_count;
};
GuardState guards;

uint32_t ram_word(uint32_t off) { return load_le(state.ram + off, 4); }

bool known(const KnownStore& k) { return mem_known_bios_instruction(k.pc, k.image_addr) != 0; }

// An already signalled memory-card event of the BIOS event table must not be re-armed.
bool card_event_rearm(uint32_t off, uint32_t value) {
    // The value test comes first, so a store of any other value leaves before RAM is read. The
    // lower bound keeps off - 4 from wrapping.
    if (value != 0x2000u || off < 4 || off >= MEM_RAM_BUFFER_SIZE - 8) return false;
    // Recognises the entry by its neighbours: the current word, the one before it and the one two
    // words on must all match. RAM still holds the old contents, because the guards run before the
    // store.
    if (ram_word(off) != 0x4000u || ram_word(off - 4) != 0xF0000011u || ram_word(off + 8) != value)
        return false;
    if (!known(kCardEventStore)) return false;
    const uint32_t status = ram_word(off + 4);
    return status == 4 || status == 0x8000u || status == 0x100u || status == 0x200u ||
           status == value;
}

}  // namespace

extern "C" {

void mem_set_bios_identity(uint32_t identity) {
    guards.bios_identity = identity;
    guards.bios_identity_set = true;
}
void mem_clear_bios_identity(void) { guards.bios_identity_set = false; }
void mem_set_guard_identity(uint32_t identity) {
    guards.guard_identity = identity;
    guards.guard_identity_set = true;
}
void mem_clear_guard_identity(void) { guards.guard_identity_set = false; }

int mem_known_bios_instruction(uint32_t pc, uint32_t image_addr) {
    // The full PC must match, segment bits included: 0x1CE4 does not match 0x80001CE4.
    if (last_store_pc != pc) return 0;
    // Two unset identities do not count as equal; both must have been set.
    if (!guards.bios_identity_set || !guards.guard_identity_set ||
        guards.bios_identity != guards.guard_identity)
        return 0;
    const uint32_t phys = pc & 0x1FFFFFFFu;
    const uint32_t image_off = image_addr & (MEM_BIOS_SIZE - 1);
    if (phys >= 0x7FFFFDu || image_off > MEM_BIOS_SIZE - 4) return 0;
    // Example: PC 0x80056EB4 gives RAM offset 0x56EB4, and image address 0xBFC3EEB4 gives image
    // offset 0x3EEB4. If the RAM copy has since been overwritten, the words differ and the store
    // is let through.
    return load_le(state.ram + phys, 4) == load_le(state.bios + image_off, 4);
}

// Normalises the state: any negative becomes -1, 0 stays off and any other value becomes 1.
void mem_set_card_guard(int32_t on) { guards.card_guard = on < 0 ? -1 : on != 0; }

int mem_card_guard_enabled(void) {
    // The environment is read once and the answer kept, so a later change of the variable goes
    // unseen until the state is set back to -1.
    if (guards.card_guard < 0) {
        const char* v = std::getenv("PSX_ORVANE_CARD_EVCB_PROTECT");
        guards.card_guard = v && v[0] == '1';
    }
    return guards.card_guard;
}

int mem_guard_drops_word_store(uint32_t phys, uint32_t value) {
    if (phys >= MEM_RAM_BUFFER_SIZE) return 0;
    if (!mem_hook_table.game_entry_reached || !mem_hook_table.game_entry_reached()) return 0;
    // Masked so that mirrors are guarded too: with 2 MiB of RAM, physical 0x200000 is offset 0.
    const uint32_t off = phys & mem_fast_path.ram_mask;
    if (off == 0) {
        // These match on the PC alone, so they work with no identity set; the checks after them
        // need the identities and the instruction word.
        for (uint32_t pc : kOffsetZeroPcs)
            if (last_store_pc == pc) return 1;
        for (const KnownStore& k : kOffsetZeroStores)
            if (known(k)) return 1;
    }
    if (off < 16 && known(kLowWordsStore)) return 1;
    // The switch is tested first, so with the guard off the event table is not examined.
    return mem_card_guard_enabled() && card_event_rearm(off, value);
}

uint64_t mem_diag_count(void) { return guards.diag_count; }

int mem_diag_entry_get(uint32_t back, mem_diag_entry* out) {
    const uint64_t held = guards.diag_count < MEM_DIAG_RING_SIZE ? guards.diag_count
                                                                 : MEM_DIAG_RING_SIZE;
    if (back >= held) return 0;
    // After 40 stores, 32 are held: back 0 reads slot 39 % 32 = 7, back 31 reads slot 8, and back
    // 32 is refused above.
    if (out) *out = guards.ring[(guards.diag_count - 1 - back) % MEM_DIAG_RING_SIZE];
    return 1;
}

// Old entries stay in the ring but cannot be fetched, since the held count is 0. Sequences start
// again at 1.
void mem_diag_reset(void) { guards.diag_count = 0; }

void mem_diag_note(uint32_t value, uint32_t previous) {
    mem_diag_entry e{};
    e.sequence = ++guards.diag_count;
    e.value = value;
    e.previous = previous;
    e.store_pc = last_store_pc;
    e.dma_nesting = dma_nesting;
    e.dma_channel = -1;
    if (mem_hook_table.dma_progress)
        e.dma_channel = mem_hook_table.dma_progress(&e.dma_word0, &e.dma_word1);
    if (mem_hook_table.frame_number) e.frame = mem_hook_table.frame_number();
    // The slot follows from the sequence, which starts at 1: store 33 goes to slot 0 and replaces
    // store 1. mem_diag_entry_get relies on the same mapping.
    guards.ring[(e.sequence - 1) % MEM_DIAG_RING_SIZE] = e;
}

}  // extern "C"
