// The BIOS dispatcher loop: key translation, trampolines, the table, and return
// detection. The loop is the only native frame per nesting level; it holds nothing
// with a destructor, so the run loop's escapes may jump over it.
#include "core/dispatch/bios_dispatch.h"

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_timing.h"
#include "core/dispatch/direct_call.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_entry.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/vblank.h"

namespace {

constexpr uint32_t kRomBase = 0x1FC00000;
constexpr uint32_t kScratchpad = 0x1F800000;
constexpr uint32_t kScratchpadSize = 0x400;
constexpr uint32_t kT0 = 8;

struct DispatchState {
    const bios_descriptor* desc;
    // Must be sorted by ascending key, as bios_dispatch_find searches by halves.
    const bios_dispatch_row* rows;
    uint32_t count;
    bios_hle_fn hle;
    bios_return_counters counters;
};

DispatchState D;
dispatch_hooks hooks;

uint32_t low29(uint32_t pc) { return pc & 0x1FFFFFFF; }
// The unsigned subtraction tests both bounds at once: an address below the scratchpad wraps to a
// huge value. For 0x9F8003F0 the difference is 0x3F0, which is inside.
bool in_scratchpad(uint32_t sp) { return low29(sp) - kScratchpad < kScratchpadSize; }

bool is_kernel_key(uint32_t k) {
    return D.desc && k >= D.desc->kbless_ram_lo && k < D.desc->kbless_ram_hi;
}

bool is_shell_key(uint32_t k) {
    return D.desc && D.desc->shell_size && k - (kRomBase + D.desc->shell_rom_off) < D.desc->shell_size;
}

// Looks only at which hooks are installed. Installed pc hooks that are not armed still count here;
// bios_dispatch_takers_idle asks them whether they are.
bool nothing_takes_pcs() { return !D.hle && !hooks.mod_bios_override && !hooks.mod_pc_hooks_armed; }

bool game_entry_reached() { return mem_hook_table.game_entry_reached && mem_hook_table.game_entry_reached(); }

// Step f: code the interpreter runs even where a row might exist.
bool must_interpret(uint32_t pc, uint32_t phys) {
    // Once the game runs, this RAM no longer counts as the shell's, although bios_dispatch_key
    // would still translate it to the shell's rows.
    if (game_entry_reached() && bios_dispatch_in_shell_ram(phys)) return true;
    if (!game_code_in_range(pc)) return false;
    // A missing code_unchanged hook counts as changed code and sends pc to the interpreter, while
    // a missing page_needs_interp hook counts as no objection.
    if (!hooks.code_unchanged || hooks.code_unchanged(pc)) return true;
    return hooks.page_needs_interp && hooks.page_needs_interp(pc);
}

// Steps b to e: hooks, the high-level BIOS and the trampolines. True when handled.
bool run_handlers(cpu_state* cpu, uint32_t pc) {
    const uint32_t phys = low29(pc);
    // A pc hook that takes the pc must itself leave the next address in cpu->pc, which the loop
    // zeroed before; the high-level BIOS and the override below return to r31 instead.
    if (hooks.mod_pc_hooks_armed && hooks.mod_pc_hooks_armed() && hooks.mod_pc_hook && hooks.mod_pc_hook(cpu, pc))
        return true;
    if (D.hle && D.hle(cpu, phys)) {
        cpu->pc = cpu->r[31];
        return true;
    }
    uint32_t target = 0, steps = 0;
    if ((phys == 0xA0 || phys == 0xB0 || phys == 0xC0) && bios_trampoline_target(cpu, pc, &target, &steps)) {
        // Registers each form's instructions read: lui/addiu t0,t0/jr/nop, or addiu/jr/nop.
        static const uint32_t kReads4[4] = {0, 1u << kT0, 1u << kT0, 0};
        static const uint32_t kReads3[3] = {0, 1u << kT0, 0};
        // The skipped instructions are still fetched and stepped one by one, so the timing
        // functions see them as if they had run. Register t0 is left holding the target, as the
        // guest code would leave it.
        for (uint32_t i = 0; i < steps; ++i) {
            icache_fetch(cpu, pc + 4 * i);
            instr_step(cpu, steps == 4 ? kReads4[i] : kReads3[i]);
        }
        cpu->r[kT0] = target;
        cpu->pc = target;
        return true;
    }
    // Comes after the trampoline, so a vector in a known form is not offered to the override
    // itself; its target is, on the loop's next pass.
    if (hooks.mod_bios_override && hooks.mod_bios_override(cpu, phys)) {
        cpu->pc = cpu->r[31];
        return true;
    }
    return false;
}

void run_row(cpu_state* cpu, uint32_t pc, const bios_dispatch_row* row) {
    const uint32_t k = row->key;
    current_func = k;
    const uint32_t canonical = bios_dispatch_canonical(k);
    // The top three address bits are the segment. A jump whose segment differs from the one the
    // code is known by is reported but still runs.
    if ((canonical >> 29) != (pc >> 29) && hooks.segment_crossing)
        hooks.segment_crossing(pc, canonical, cpu->r[31], cpu->r[29], uint32_t(vblank_count()), 1);
    slice_quiet.held_pc = 0;  // game code entered here vouches for nothing
    row->fn(cpu);
    ++static_hits;
}

void dispatch_loop(cpu_state* cpu, uint32_t pc, uint32_t return_pc);

// The mod entry hooks of code the interpreter is to run (compiled game code, which
// interpret_at runs when it is unchanged, asks its own): true when one asked to skip it
// (pc is then the return address).
bool entry_skipped(cpu_state* cpu, uint32_t pc) {
    return mod_counts.entry && mod_sites.at_entry && !game_code_unchanged(pc) && mod_sites.at_entry(cpu, pc);
}

// interpret_at for a pc whose override (where one is installed) was asked before.
int32_t interpret(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    mod_override_asked = hooks.mod_bios_override ? pc : 0;
    return interpret_at(cpu, pc, return_pc);
}

// Steps f to h for one pc.
void run_pc(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    // Remembers that the mod entry hooks were asked, so that they are not asked twice when the
    // interpreter declines pc and the table has no usable row either.
    bool asked = false;
    if (must_interpret(pc, low29(pc))) {
        // Leaves pc for game_direct_take, which clears the offer when asked and answers 1 only for
        // this same pc.
        game_direct_offer(pc);
        asked = true;
        if (entry_skipped(cpu, pc) || interpret(cpu, pc, return_pc)) return;
    }
    const uint32_t k = bios_dispatch_key(pc);
    const bios_dispatch_row* row = bios_dispatch_find(k);
    // A kernel row stands for the code as it was generated. If the guest has altered that entry,
    // the row is dropped and the interpreter runs what memory holds.
    if (row && is_kernel_key(k) && hooks.kernel_entry_intact && !hooks.kernel_entry_intact(k)) row = nullptr;
    if (row) return run_row(cpu, pc, row);
    if (!asked && entry_skipped(cpu, pc)) return;
    if (!interpret(cpu, pc, return_pc)) report_dispatch_failure(cpu, pc, k);
}

}  // namespace

extern "C" {

void dispatch_set_hooks(const dispatch_hooks* h) {
    hooks = h ? *h : dispatch_hooks{};
    bios_direct.takers = !nothing_takes_pcs();
    // Must follow the assignment, because it reads the entry hook, code epoch and wait skip from
    // the new hooks.
    game_direct_forget();
}
const dispatch_hooks* dispatch_get_hooks(void) { return &hooks; }

void bios_dispatch_use(const bios_descriptor* desc, const bios_dispatch_row* rows, uint32_t count) {
    game_direct_forget();
    D.desc = desc;
    D.rows = rows;
    // Null rows force the count to 0, so bios_dispatch_find never reads the pointer.
    D.count = rows ? count : 0;
}

void bios_dispatch_set_hle_hook(bios_hle_fn hook) {
    D.hle = hook;
    bios_direct.takers = !nothing_takes_pcs();
}

int32_t bios_dispatch_in_shell_ram(uint32_t phys) {
    return D.desc && D.desc->shell_size && D.desc->shell_entry_phys &&
           phys - D.desc->shell_entry_phys < D.desc->shell_size;
}

// RAM mirrors are folded first, so the ranges below see one address per byte. With kbless_rom_off
// 0x10000 and a kernel RAM range starting at 0x500, pc 0xBFC10020 becomes 0x1FC10020, lies 0x20
// into the copy and gives key 0x520.
uint32_t bios_dispatch_key(uint32_t pc) {
    uint32_t k = low29(pc);
    if (k < MEM_RAM_BUFFER_SIZE) k &= mem_ram_mask();
    if (!D.desc) return k;
    const bios_descriptor& d = *D.desc;
    const uint32_t kernel_copy = kRomBase + d.kbless_rom_off;
    if (d.kbless_ram_hi > d.kbless_ram_lo && k - kernel_copy < d.kbless_ram_hi - d.kbless_ram_lo)
        return k - kernel_copy + d.kbless_ram_lo;
    if (bios_dispatch_in_shell_ram(k)) return k - d.shell_entry_phys + kRomBase + d.shell_rom_off;
    return k;
}

const bios_dispatch_row* bios_dispatch_find(uint32_t key) {
    // Without this, count - 1 would wrap for an empty table. The break at mid 0 below guards high
    // in the same way.
    if (!D.count) return nullptr;
    uint32_t low = 0, high = D.count - 1;
    while (low <= high) {
        const uint32_t mid = (low + high) / 2;
        const uint32_t k = D.rows[mid].key;
        if (k == key) return &D.rows[mid];
        if (k < key) low = mid + 1;
        else if (mid == 0) break;
        else high = mid - 1;
    }
    return nullptr;
}

// Undoes the shell translation of bios_dispatch_key: with shell_rom_off 0x18000 and
// shell_entry_phys 0x30000, key 0x1FC18010 gives 0x80030010. Other keys in the 512 KB of ROM get
// the KSEG1 bits, so 0x1FC00180 gives 0xBFC00180.
uint32_t bios_dispatch_canonical(uint32_t key) {
    if (is_kernel_key(key)) return key;
    if (is_shell_key(key)) return key - (kRomBase + D.desc->shell_rom_off) + 0x80000000u + D.desc->shell_entry_phys;
    if (key - kRomBase < 0x80000u) return key | 0xA0000000u;
    return key;
}

int32_t bios_trampoline_target(cpu_state* cpu, uint32_t pc, uint32_t* target, uint32_t* steps) {
    uint32_t w[4];
    for (uint32_t i = 0; i < 4; ++i) w[i] = cpu->read32(pc + 4 * i);
    const auto lo = [](uint32_t word) { return uint32_t(int32_t(int16_t(word & 0xFFFF))); };
    // The low half is sign-extended as addiu does, so it can lower the address: 0x3C080001 and
    // 0x25088000 give 0x10000 - 0x8000 = 0x8000. The shift drops the opcode half.
    if ((w[0] >> 16) == 0x3C08 && (w[1] >> 16) == 0x2508 && w[2] == 0x01000008 && w[3] == 0) {
        *target = (w[0] << 16) + lo(w[1]);
        *steps = 4;
        return 1;
    }
    if ((w[0] >> 16) == 0x2408 && w[1] == 0x01000008 && w[2] == 0 && w[3] == 0) {
        *target = lo(w[0]);
        *steps = 3;
        return 1;
    }
    return 0;
}

bios_direct_state bios_direct{0, 0, 1};  // takers asked until the hooks are set

int32_t bios_dispatch_takers_idle(void) {
    return !D.hle && !hooks.mod_bios_override && !(hooks.mod_pc_hooks_armed && hooks.mod_pc_hooks_armed());
}

int32_t bios_dispatch_direct_open(uint32_t pc) { return bios_dispatch_direct_open_inline(pc); }

// Skips the entry hook and run_handlers. The direct-call code comes here after the open check
// found nothing that would take pc.
void bios_dispatch_run_at(cpu_state* cpu, uint32_t pc) { run_pc(cpu, pc, bios_direct.return_pc); }

void bios_dispatch(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    // Saved because loops nest: the open check refuses the innermost loop's return address, so
    // that the loop itself sees the return, and the outer loop needs its own address back.
    const uint32_t outer_return = bios_direct.return_pc;
    bios_direct.return_pc = return_pc;
    dispatch_loop(cpu, pc, return_pc);
    bios_direct.return_pc = outer_return;
}

}  // extern "C"

namespace {

void dispatch_loop(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    const bool outer = dispatch_depth == 0;
    ++dispatch_depth;
    // The address alone does not prove a return: a recursive call may reach the same return_pc
    // with a deeper stack, so the stack pointer is compared too.
    const uint32_t saved_sp = cpu->r[29];
    for (;;) {
        if (hooks.function_entry) hooks.function_entry(cpu, pc);
        // Zero means the code that ran came back without naming a next pc; any other value is a
        // jump the loop must follow or recognise as the return.
        cpu->pc = 0;
        if (!run_handlers(cpu, pc)) run_pc(cpu, pc, return_pc);
        irq_check_marked_exit(cpu);

        const uint32_t next = cpu->pc;
        bool finish = false;
        // A return is looking for its level. The level with matching address and stack takes it,
        // the outermost one gives up matching and runs on at that address, and the others leave
        // with the flag still set and cpu->pc untouched.
        if (bios_direct.return_pending) {
            if (return_pc && next == return_pc && cpu->r[29] == saved_sp) {
                ++D.counters.matched;
                bios_direct.return_pending = 0;
                finish = true;
            } else if (outer) {
                ++D.counters.resumed_outer;
                function_entry_note_outer_resume();
                bios_direct.return_pending = 0;
                pc = next;
                continue;
            } else {
                --dispatch_depth;
                return;
            }
        } else if (next) {
            // A guest that moved its stack between RAM and the scratchpad has another stack
            // pointer at the return. With saved_sp 0x801FFF00 and r29 0x1F8003F0, r31 equal to
            // return_pc is accepted as proof instead.
            if (return_pc && next == return_pc &&
                (cpu->r[29] == saved_sp ||
                 (cpu->r[31] == return_pc && in_scratchpad(cpu->r[29]) != in_scratchpad(saved_sp)))) {
                finish = true;
            } else {
                pc = next;
                continue;
            }
        } else if (!return_pc) {
            --dispatch_depth;
            if (outer) sched_run_slice(cpu);
            return;
        } else if (cpu->r[29] == saved_sp && cpu->r[31] == return_pc) {
            finish = true;
        } else {
            // The code returned, but not to this level. If return_pc is 0x80010008 and r31 is
            // 0x80020010, cpu->pc becomes 0x80020010 and nested loops unwind until one waits for
            // that address with that stack; the outermost loop just continues there.
            ++D.counters.set;
            bios_direct.return_pending = 1;
            pc = cpu->r[31];
            cpu->pc = pc;
            if (!outer) {
                --dispatch_depth;
                return;
            }
            ++D.counters.resumed_outer;
            function_entry_note_outer_resume();
            bios_direct.return_pending = 0;
            continue;
        }
        if (finish) {
            cpu->pc = 0;
            --dispatch_depth;
            if (outer) {
                // Only the outermost level runs the checkpoint. If it leaves return_pc in cpu->pc,
                // that is cleared to mean a plain return; another address stays for the caller to
                // follow.
                sched_checkpoint(cpu, return_pc);
                if (cpu->pc == return_pc) cpu->pc = 0;
            }
            return;
        }
    }
}

}  // namespace

extern "C" {

void bios_call(cpu_state* cpu, uint32_t pc) { bios_dispatch(cpu, pc, 0); }
void bios_call_until(cpu_state* cpu, uint32_t pc, uint32_t return_pc) { bios_dispatch(cpu, pc, return_pc); }

int32_t bios_return_pending(void) { return bios_direct.return_pending; }

int32_t bios_clear_return_pending(void) {
    if (!bios_direct.return_pending) return 0;
    bios_direct.return_pending = 0;
    ++D.counters.cleared_by_delivery;
    return 1;
}

// Counts only the change from clear to set, so raising a flag that is already up does not inflate
// the statistics.
void bios_set_return_pending(int32_t flag) {
    if (flag && !bios_direct.return_pending) ++D.counters.set;
    bios_direct.return_pending = flag != 0;
}

bios_return_counters bios_return_stats(void) { return D.counters; }

// Leaves the table, descriptor and hooks installed; only the run state and the counters start
// over.
void bios_dispatch_reset(void) {
    bios_direct.return_pending = 0;
    bios_direct.return_pc = 0;
    D.counters = bios_return_counters{};
    dispatch_depth = 0;
    static_hits = 0;
    current_func = 0;
}

}  // extern "C"
