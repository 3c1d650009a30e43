// The bus routines: the memory map for reads and the store pipeline.
#include "core/bus/mem.h"

#include "core/bus/datashard.h"
#include "core/bus/io.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_internal.h"
#include "core/cpu/cpu_state.h"
#include "core/cpu/cpu_timing.h"
#include "core/dispatch/parity_trace.h"
#include "core/time/irq_delivery.h"

namespace morvelant::mem {

// All zero, so the 25 MiB of buffers stay in .bss; the RAM mask lives in mem_fast_path.
MemState state;

// Clears the whole of both buffers, so RAM beyond a 2 MiB mask is zeroed too. The BIOS image, the
// mod areas, the cache control register and the KSEG2 counters keep their values.
void reset_memory() {
    std::memset(state.ram, 0, sizeof state.ram);
    std::memset(state.scratch, 0, sizeof state.scratch);
}

}  // namespace morvelant::mem

using namespace morvelant::mem;

extern "C" {

int32_t dma_nesting;
mem_store_tracking mem_tracking;
// The mask starts at 2 MiB and changes in mem_apply_ram_size. It must stay a power of two less
// one, because RAM offsets are formed by ANDing with it.
mem_fast_state mem_fast_path = {state.ram, 0x1FFFFFu, MEM_LOG_OFF, 0, 0};
mem_hooks mem_hook_table;
mem_store_state mem_store_path;
mem_store_quiet mem_store_quiet_hooks;

}  // extern "C"

namespace {

// Dropping the top three bits makes the segment views of one address meet: 0x80010000 and
// 0xA0010000 both give 0x00010000.
constexpr uint32_t kPhysMask = 0x1FFFFFFFu;
// Compared with the unmasked address, before kPhysMask is applied; otherwise 0xC0000000 would
// become physical 0 and land in RAM.
constexpr uint32_t kKseg2 = 0xC0000000u;
constexpr uint32_t kScratchPhys = 0x1F800000u;
constexpr uint32_t kIoPhys = 0x1F801000u;
constexpr uint32_t kIoSize = 0x3000u;
constexpr uint32_t kBiosPhys = 0x1FC00000u;

// Little-endian access of `width` bytes at `off` of a power-of-two sized buffer; an
// access that runs over the end wraps, as the mirrors do.
inline uint32_t wrapped_read(const uint8_t* base, uint32_t off, uint32_t mask, uint32_t width) {
    // `off` must already be no greater than `mask`. With mask 0x3FF and width 4 the direct load
    // serves offsets up to 0x3FC; offset 0x3FE gathers bytes 0x3FE, 0x3FF, 0 and 1, so nothing
    // past the mask is touched.
    if (off <= mask - (width - 1)) return load_le(base + off, width);
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= uint32_t(base[(off + i) & mask]) << (8 * i);
    return v;
}

inline void wrapped_store(uint8_t* base, uint32_t off, uint32_t mask, uint32_t width,
                          uint32_t v) {
    if (off <= mask - (width - 1)) return store_le(base + off, width, v);
    for (uint32_t i = 0; i < width; ++i) base[(off + i) & mask] = uint8_t(v >> (8 * i));
}

inline bool access_logged() {
    // With the hook slot empty the access goes straight to the bus, even while a log mode is set.
    return (mem_fast_path.access_log | mem_fast_path.replay_active) != 0 &&
           mem_hook_table.access_log != nullptr;
}

// Callers pass word-aligned addresses only, in the form the region uses: a RAM offset, or a
// physical address for the scratchpad and mod area A.
inline void set_last_word(uint8_t region, uint32_t addr) {
    mem_store_path.last_word_valid = 1;
    mem_store_path.last_word_region = region;
    mem_store_path.last_word_addr = addr;
}

uint32_t io_read(uint32_t phys, uint32_t width) {
    if (width == 4) return io_read32(phys);
    // The narrow handlers' results are cut to the width so that the value reaches the guest
    // zero-extended.
    if (width == 2) return io_read16(phys) & 0xFFFFu;
    return io_read8(phys) & 0xFFu;
}

void io_store(uint32_t phys, uint32_t value, uint32_t width) {
    if (width == 4) io_write32(phys, value);
    else if (width == 2) io_write16(phys, value);
    else io_write8(phys, value);
}

// The read behind the access log. Each region test is one unsigned compare: an address below the
// base wraps to a huge number and fails, as 0x1F800000 - 0x1F801000 = 0xFFFFF000 does against
// 0x3000.
uint32_t read_inner(uint32_t addr, uint32_t width) {
    if (addr >= kKseg2) {
        // Only a full word at the exact address reads the register; a byte or halfword there
        // counts as an ignored read and gives 0.
        if (width == 4 && addr == MEM_CACHE_CONTROL_ADDR) return state.cache_control;
        ++state.kseg2_reads;
        return 0;
    }
    const uint32_t phys = addr & kPhysMask;
    if (phys < MEM_RAM_BUFFER_SIZE) {
        // The mask makes the mirrors: with 2 MiB of RAM, physical 0x200010 reads offset 0x10.
        const uint32_t mask = mem_fast_path.ram_mask;
        return wrapped_read(state.ram, phys & mask, mask, width);
    }
    // The regions do not overlap: I/O, the polled one, is asked next.
    if (phys - kIoPhys < kIoSize) return io_read(phys, width);
    if (phys - MEM_MOD_A_PHYS < MEM_MOD_A_SIZE) {
        const uint32_t off = phys - MEM_MOD_A_PHYS;
        // The whole access must fit inside the loaded length; one that straddles the end reads 0
        // and gets no partial bytes.
        return off + width <= state.mod_a_length ? load_le(state.mod_a + off, width) : 0;
    }
    if (phys - MEM_MOD_B_PHYS < 0x800000u) {
        const uint32_t off = phys - MEM_MOD_B_PHYS;
        return off + width <= state.mod_b_length ? load_le(state.mod_b + off, width)
                                                 : width_mask(width);  // open bus
    }
    if (phys - kScratchPhys < MEM_SCRATCHPAD_SIZE)
        return wrapped_read(state.scratch, phys - kScratchPhys, MEM_SCRATCHPAD_SIZE - 1, width);
    if (phys - kBiosPhys < MEM_BIOS_SIZE)
        return wrapped_read(state.bios, phys - kBiosPhys, MEM_BIOS_SIZE - 1, width);
    return 0;
}

// `off` is already masked to the RAM size. The hooks run before the bytes are written, so they can
// still see the old contents.
void ram_store(uint32_t off, uint32_t value, uint32_t width, bool dma_or_host) {
    const mem_hooks& hooks = mem_hook_table;
    if (hooks.precise_store) hooks.precise_store(MEM_REGION_RAM, off, width, dma_or_host);
    // The previous word is loaded here, so this must stay ahead of wrapped_store. Only a word
    // store at exactly this offset is recorded.
    if (width == 4 && off == MEM_DIAG_WATCH_OFFSET)
        mem_diag_note(value, load_le(state.ram + off, 4));
    if (hooks.trace_store) hooks.trace_store(off, width, value);
    if (parity_trace_armed_flag) debug_parity_watch_write(off, width, last_store_pc);
    if (hooks.code_store) hooks.code_store(off, width);
    const uint32_t mask = mem_fast_path.ram_mask;
    wrapped_store(state.ram, off, mask, width, value);
    // Byte and halfword stores leave the last-word marker as it was.
    if (width != 4) return;
    // With 8 MiB of RAM, an aligned word at 0x200000 or above clears the marker, since the RAM
    // region's addresses stay below that.
    if (off < 0x200000u && (off & 3) == 0) set_last_word(MEM_REGION_RAM, off);
    else mem_clear_last_word_store();
}

// Isolated cache: the store reaches the instruction cache (and, in scratchpad mode of
// the cache control register, the scratchpad) and nothing else.
void isolated_store(uint32_t addr, uint32_t value, uint32_t width) {
    // Tells the log only while recording; a replay does not report the touch.
    if (mem_fast_path.access_log == MEM_LOG_RECORDING && mem_hook_table.access_log_device_touch)
        mem_hook_table.access_log_device_touch();
    icache_isolated_store(state.cache_control, addr, value);
    // Bit 7 must be set and bit 0 clear: a register value of 0x88 passes, 0x89 does not. The
    // address is cut to its low ten bits, so any guest address lands somewhere in the scratchpad.
    if ((state.cache_control & 0x81u) == 0x80u)
        for (uint32_t i = 0; i < width; ++i)
            state.scratch[(addr + i) & (MEM_SCRATCHPAD_SIZE - 1)] = uint8_t(value >> (8 * i));
}

// The full store, in a fixed order: count, tracking, cache isolation, KSEG2, guards, then the
// region. A step that returns early hides the store from those after it.
void store_inner(uint32_t addr, uint32_t value, uint32_t width) {
    value &= width_mask(width);
    // Counted before routing, so stores that are later dropped or sent to the isolated cache are
    // included.
    ++mem_store_path.stores;
    if (mem_tracking.active) {
        if (width == 4) {
            mem_tracking.addr = addr;
            mem_tracking.value = value;
        } else {
            // No aligned word store can have this address, so a reader can tell a narrow store
            // from a word store. The recorded value is left from the last word store.
            mem_tracking.addr = 0xFFFFFFFFu;
        }
    }
    const bool dma_or_host = dma_nesting > 0 || mem_store_path.host_nesting > 0;
    // A null SR pointer means never isolated. DMA and host stores pass on to memory even while the
    // guest has the cache isolated.
    if (mem_store_path.sr && (*mem_store_path.sr & MEM_SR_ISOLATE_CACHE) && !dma_or_host)
        return isolated_store(addr, value, width);
    if (addr >= kKseg2) {
        if (width == 4 && addr == MEM_CACHE_CONTROL_ADDR) state.cache_control = value;
        else ++state.kseg2_stores;
        return;
    }
    const uint32_t phys = addr & kPhysMask;
    // Testing the hook pointer first spares the guard call when no module can report the game's
    // entry. DMA and host word stores are subject to the guards too.
    if (width == 4 && mem_hook_table.game_entry_reached && mem_guard_drops_word_store(phys, value))
        return;
    if (phys < MEM_RAM_BUFFER_SIZE)
        return ram_store(phys & mem_fast_path.ram_mask, value, width, dma_or_host);
    if (phys - MEM_MOD_A_PHYS < MEM_MOD_A_SIZE) {
        const uint32_t off = phys - MEM_MOD_A_PHYS;
        // A store that does not fit is dropped whole: with a length of 0x100, a word at offset
        // 0xFE ends at 0x102 and writes nothing.
        if (off + width > state.mod_a_length) return;
        if (mem_hook_table.precise_store)
            mem_hook_table.precise_store(MEM_REGION_MOD_A, phys, width, 0);
        store_le(state.mod_a + off, width, value);
        if (width == 4) {
            if ((phys & 3) == 0) set_last_word(MEM_REGION_MOD_A, phys);
            else mem_clear_last_word_store();
        }
        return;
    }
    if (phys - MEM_MOD_B_PHYS < 0x800000u) {
        const uint32_t off = phys - MEM_MOD_B_PHYS;
        // Mod area B has no precise-geometry hook and no marker region; a word store that came
        // through bus_store has already cleared the marker.
        if (off + width <= state.mod_b_length) store_le(state.mod_b + off, width, value);
        return;
    }
    if (phys - kScratchPhys < MEM_SCRATCHPAD_SIZE) {
        if (mem_hook_table.precise_store)
            mem_hook_table.precise_store(MEM_REGION_SCRATCHPAD, phys, width, dma_or_host);
        wrapped_store(state.scratch, phys - kScratchPhys, MEM_SCRATCHPAD_SIZE - 1, width, value);
        if (width == 4) {
            if ((phys & 3) == 0) set_last_word(MEM_REGION_SCRATCHPAD, phys);
            else mem_clear_last_word_store();
        }
        return;
    }
    // The last region tested. A store to the BIOS image or to an unmapped address matches nothing
    // and ends here without effect.
    if (phys - kIoPhys < kIoSize) io_store(phys, value, width);
}

// The common guest store, to main RAM with nothing watching, in few steps: the effects of
// bus_store's road through store_inner and ram_store, its hooks included (those that would
// do nothing skipped). False, with nothing done, when anything asks for that road.
inline bool plain_ram_store(uint32_t addr, uint32_t value, uint32_t width) {
    // The value is cut to the width first, as store_inner does on the full road.
    return mem_store_fast(addr, value & width_mask(width), width);
}

inline uint32_t bus_read(uint32_t addr, uint32_t width) {
    // The hook performs the access through mem_bus_read, which calls read_inner directly, so a
    // logged read does not come back here and log itself again.
    if (__builtin_expect(access_logged(), 0)) return mem_hook_table.access_log(addr, 0, width, 0);
    return read_inner(addr, width);
}

// Guest and host stores both enter here, and host_store only raises the nesting around it. The
// fast attempt must come first because it either does the entire store or nothing.
inline void bus_store(uint32_t addr, uint32_t value, uint32_t width) {
    if (plain_ram_store(addr, value, width)) return;
    // The observer gets the value before it is cut to the width, and is called even if a guard or
    // region later drops the store.
    if (mem_store_path.observer) mem_store_path.observer(addr, value);
    // Cleared before routing, so a word store that ends in I/O, the isolated cache or a guard
    // leaves no marker. The regions that track words set it again.
    if (width == 4) mem_clear_last_word_store();
    if (__builtin_expect(access_logged(), 0)) {
        mem_hook_table.access_log(addr, value, width, 1);
        return;
    }
    store_inner(addr, value, width);
}

// A data-shard recording hears of halfword and word accesses outside interrupt handlers;
// during a DMA transfer a write spoils it.
__attribute__((noinline)) void datashard_read(uint32_t addr, uint32_t width) {
    // Reads during DMA are simply not noted, whereas writes during DMA poison the recording.
    if (!irq_in_handler() && dma_nesting == 0) datashard_note_read(addr, width);
}
__attribute__((noinline)) void datashard_write(uint32_t addr, uint32_t width) {
    if (irq_in_handler()) return;
    if (dma_nesting > 0) datashard_poison_dma();
    else datashard_note_range(addr, width);
}

inline void host_store(uint32_t addr, uint32_t value, uint32_t width) {
    // A counter and not a flag, so that a host store made from a hook inside this one does not end
    // the outer one's host status.
    ++mem_store_path.host_nesting;
    bus_store(addr, value, width);
    --mem_store_path.host_nesting;
}

inline uint32_t noted_read(uint32_t addr, uint32_t width) {
    if (__builtin_expect(mem_fast_path.datashard_recording != 0, 0)) datashard_read(addr, width);
    return bus_read(addr, width);
}
template <void (*Store)(uint32_t, uint32_t, uint32_t)>
inline void noted_store(uint32_t addr, uint32_t value, uint32_t width) {
    // Noted before the store runs. Byte accesses call bus_read and bus_store directly and never
    // reach the recorder.
    if (__builtin_expect(mem_fast_path.datashard_recording != 0, 0)) datashard_write(addr, width);
    Store(addr, value, width);
}

// The word address inside mod area A with 4 bytes to spare stays; else the RAM offset.
uint32_t word_offset(uint32_t word_addr) {
    // Addresses below the area wrap and fail the size test. A RAM offset is below 0x800000 and a
    // kept address is not, so the caller can tell the two results apart.
    const uint32_t off = word_addr - MEM_MOD_A_PHYS;
    if (off < MEM_MOD_A_SIZE && off + 4 <= state.mod_a_length) return word_addr;
    return word_addr & mem_fast_path.ram_mask & 0x7FFFFCu;
}

}  // namespace

extern "C" {

uint32_t mem_read8(uint32_t a) { return bus_read(a, 1); }
uint32_t mem_read16(uint32_t a) { return noted_read(a, 2); }
uint32_t mem_read32(uint32_t a) { return noted_read(a, 4); }
void mem_write8(uint32_t a, uint32_t v) { bus_store(a, v, 1); }
void mem_write16(uint32_t a, uint32_t v) { noted_store<bus_store>(a, v, 2); }
void mem_write32(uint32_t a, uint32_t v) { noted_store<bus_store>(a, v, 4); }
int32_t mem_store_plain(uint32_t a, uint32_t v, uint32_t width) { return plain_ram_store(a, v, width); }
// For guest stores whose RAM offset the caller has already worked out: the hooks run in
// ram_store's order, ahead of the commit, with `invalidate` 0.
void mem_store_hooked(uint32_t addr, uint32_t off, uint32_t value, uint32_t width) {
    const mem_hooks& h = mem_hook_table;
    if (h.precise_store) h.precise_store(MEM_REGION_RAM, off, width, 0);
    if (h.trace_store) h.trace_store(off, width, value);
    if (h.code_store) h.code_store(off, width);
    mem_store_commit(addr, off, value, width);
}
void mem_host_write8(uint32_t a, uint32_t v) { host_store(a, v, 1); }
void mem_host_write16(uint32_t a, uint32_t v) { noted_store<host_store>(a, v, 2); }
void mem_host_write32(uint32_t a, uint32_t v) { noted_store<host_store>(a, v, 4); }

uint32_t mem_bus_read(uint32_t addr, uint32_t width) { return read_inner(addr, width); }
void mem_bus_store(uint32_t addr, uint32_t value, uint32_t width) {
    store_inner(addr, value, width);
}
// Also skips the data-shard note. An I/O address still reaches the register handlers, so use
// mem_peek32 where a read must have no effect.
uint32_t mem_read32_raw(uint32_t addr) { return read_inner(addr, 4); }

// Mirrors and segments are accepted, so 0xBFC00000 peeks the first BIOS word. KSEG2, I/O, the mod
// areas and unaligned addresses give 0, and `out` is then left untouched.
int mem_peek32(uint32_t addr, uint32_t* out) {
    if (addr > 0xBFFFFFFFu || (addr & 3)) return 0;
    const uint32_t phys = addr & kPhysMask;
    const uint32_t mask = mem_fast_path.ram_mask;
    uint32_t v;
    if (phys <= 0x7FFFFFu && mask + 1 - (phys & mask) >= 4) v = load_le(state.ram + (phys & mask), 4);
    else if (phys - kScratchPhys <= MEM_SCRATCHPAD_SIZE - 4) v = load_le(state.scratch + (phys - kScratchPhys), 4);
    else if (phys - kBiosPhys <= MEM_BIOS_SIZE - 4) v = load_le(state.bios + (phys - kBiosPhys), 4);
    else return 0;
    if (out) *out = v;
    return 1;
}

uint8_t* mem_ram(void) { return state.ram; }
uint8_t* mem_scratchpad(void) { return state.scratch; }
uint8_t* mem_bios(void) { return state.bios; }
uint32_t mem_ram_size(void) { return mem_fast_path.ram_mask + 1; }
uint32_t mem_ram_mask(void) { return mem_fast_path.ram_mask; }
int mem_is_8mb(void) { return mem_ram_size() > 0x200000u; }
uint32_t mem_bios_checksum(void) { return state.bios_checksum; }

// Only notes the request. The size changes when mem_apply_ram_size runs, which load_bios_image
// does before it clears memory.
int mem_set_8mb_request(int flag) {
    state.request_8mb = flag != 0;
    return 1;
}
void mem_clear_8mb_request(void) { state.request_8mb = false; }
void mem_apply_ram_size(void) { mem_fast_path.ram_mask = state.request_8mb ? 0x7FFFFFu : 0x1FFFFFu; }

// The answer holds only for the moment of the call, as any of these states may begin later; ask
// again for each use instead of keeping the pointer.
uint8_t* mem_host_ram_pointer(void) {
    if (mem_fast_path.access_log | mem_fast_path.replay_active | dma_nesting) return nullptr;
    if (mem_hook_table.own_view_active && mem_hook_table.own_view_active()) return nullptr;
    return state.ram;
}

uint32_t mem_phys_word_offset(uint32_t addr) { return word_offset(addr & 0x1FFFFFFCu); }
// Keeps 24 address bits where mem_phys_word_offset keeps 29. For 0x1F800010 this one sees
// 0x800010, inside mod area A if its length allows, while the other falls to RAM offset 0x10 with
// a 2 MiB mask.
uint32_t mem_dma_word_offset(uint32_t addr) { return word_offset(addr & 0xFFFFFCu); }

uint32_t mem_cache_control(void) { return state.cache_control; }
void mem_set_cache_control(uint32_t value) { state.cache_control = value; }

// The pointer is kept and read at each full store, so it must outlive its use here; a change of SR
// takes effect without another call.
void mem_set_sr_pointer(const uint32_t* sr) { mem_store_path.sr = sr; }
uint32_t mem_sr_value(void) { return mem_store_path.sr ? *mem_store_path.sr : 0; }

void mem_set_store_observer(mem_store_observer_fn observer) { mem_store_path.observer = observer; }

uint64_t mem_store_count(void) { return mem_store_path.stores; }
uint64_t mem_kseg2_ignored_reads(void) { return state.kseg2_reads; }
uint64_t mem_kseg2_ignored_stores(void) { return state.kseg2_stores; }

uint32_t mem_last_word_store(uint32_t* addr) {
    // Written even when the marker is invalid, since clearing leaves the old address in place.
    // Check the returned marker before using it.
    if (addr) *addr = mem_store_path.last_word_addr;
    return uint32_t(mem_store_path.last_word_valid) << 8 | mem_store_path.last_word_region;
}

void mem_clear_last_word_store(void) {
    mem_store_path.last_word_valid = 0;
    mem_store_path.last_word_region = 0;
}

}  // extern "C"
