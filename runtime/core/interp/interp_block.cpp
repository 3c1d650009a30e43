// The block loop: one run from an entry PC until control leaves interpretable code,
// with the exits and hand-offs, the slices at block exits, the block profile and the
// entry and coverage bitmaps.
#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_plain.h"
#include "core/interp/interp_state.h"
#include "core/interp/interp_written.h"
#include "core/interp/interp_step.h"
#include "core/time/debug_poll.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/slice_quiet.h"
#include "core/time/vblank.h"

using namespace interp_detail;

namespace {

constexpr uint32_t kProfileMask = INTERP_PROFILE_SIZE - 1;
constexpr uint32_t kProbeLimit = 128;

WrittenChunks<InterpBlockProfile[INTERP_PROFILE_SIZE]> profile_written;

InterpBlockProfile* profile_slot(uint32_t p, bool claim) {
    for (uint32_t probe = 0; probe < kProbeLimit; ++probe) {
        InterpBlockProfile& e = profile[(probe - p * 34383u) & kProfileMask];
        if (e.pc != p && e.pc != 0) continue;
        if (!claim) return e.pc == p ? &e : nullptr;
        e.pc = p;
        profile_written.mark(profile, &e);  // a claimed slot is written to
        return &e;
    }
    return nullptr;
}

bool dirty_poll_on() {
    if (I.dirty_poll < 0) {
        const char* v = std::getenv("PSX_DIRTY_ENTRY_POLL");
        I.dirty_poll = !(v && v[0] == '0');
    }
    return I.dirty_poll;
}

// Code the interpreter may go on into: a page that needs interpretation, or ROM code
// without a native row (a row, where one exists, always wins).
bool interpretable_page(uint32_t pc) {
    if (in_rom(phys(pc))) return !bios_dispatch_find(bios_dispatch_key(pc));
    return mem_page_needs_interp(pc);
}

uint32_t ram_of(uint32_t p) { return p < 0x800000 ? p & mem_ram_mask() : p; }

bool refuse_entry(uint32_t pc, uint32_t p, bool game) {
    if (pc & 3) return true;
    if (mem_page_needs_interp(pc) || game) return false;
    if (!in_rom(p)) {
        const uint32_t ram = ram_of(p);
        if (ram >= mem_ram_size()) return true;
        if (ram < mem_overlay_region_floor() && (ram < kKernelEnd || ram >= mem_text_image_lo())) return true;
    }
    return !interp_insn_valid(interp_fetch(p));
}

// Runs the compiled code at pc unless its code has changed (the dispatcher checks).
bool run_native(cpu_state* cpu, uint32_t pc) {
    return native_game_call(cpu, pc) != 0;
}

// Step 9: a pending enabled interrupt, or every 64th entry, takes a checkpoint first.
// True when it moved execution elsewhere.
bool dirty_entry_poll(cpu_state* cpu, uint32_t pc) {
    if (!dirty_poll_on()) return false;
    const uint32_t sr = cpu->cop0[COP0_SR];
    const bool pending = (irq_stat() & irq_mask()) && !irq_in_handler() && (sr & 0x401) == 0x401;
    if (!pending && ++I.poll_counter % 64 != 0) return false;
    ++I.c.dirty_polls;
    const uint64_t gap = I.c.insns_run - I.last_poll_insns;
    if (gap > I.c.dirty_poll_max_gap) I.c.dirty_poll_max_gap = gap;
    I.last_poll_insns = I.c.insns_run;
    cpu->pc = pc;
    I.last_slice_mark = I.c.insns_run;
    sched_checkpoint(cpu, pc);
    if (cpu->pc == 0) cpu->pc = pc;
    return phys(cpu->pc) != phys(pc);
}

}  // namespace

namespace interp_detail {

bool PageVerdict::anew(uint32_t pc) {
    if (phys(pc) >= 0x800000) return interpretable_page(pc);
    date = code_date();
    interpretable = interpretable_page(pc);
    page = pc >> 12;
    return interpretable;
}

// interp_exit_check, and whether its checkpoint was quiet: no slice ran and nothing was
// charged, so what was read before it stands.
int32_t exit_check(cpu_state* cpu, uint32_t target, int32_t kind, bool* quiet) {
    I.last_slice_mark = I.c.insns_run;
    *quiet = sched_last_yield_inline(target);
    if (!*quiet) {
        const bool nothing_deferred = sched_state.deferred == 0;
        if (sched_slice_if_quiet(cpu)) *quiet = nothing_deferred;
        else forced_slice(cpu, target, kind);
    }
    if (bios_return_pending()) return 1;
    if (cpu->pc == 0) cpu->pc = target;
    if (phys(cpu->pc) != phys(target)) return 1;
    cpu->pc = target;
    return 0;
}

bool follow_slice(cpu_state* cpu, uint32_t target, BlockRoad& road, bool kept) {
    bool quiet = false;
    if (target && exit_check(cpu, target, INTERP_SLICE_BRANCH, &quiet)) return false;
    if (!(kept && quiet) && !target_kept(target, road)) {
        I.last_exit_target = target;
        return false;
    }
    if (road.game ? run_native(cpu, target) : overlay_entry && overlay_entry(cpu, target)) {
        ++I.c.native_handoffs;
        return false;
    }
    if (mod_entry_asks && mod_entry_taken(cpu, target, 1)) {
        ++I.c.native_handoffs;
        return false;
    }
    // The boot's jump into the game stays in this loop: its entry is seen here.
    game_entry_check(cpu, target);
    return true;
}

void forced_slice(cpu_state* cpu, uint32_t pc, int32_t kind) {
    const uint32_t saved_pc = sched_forced_slice_pc();
    const int32_t saved_kind = sched_forced_slice_kind();
    const HeldLoad held = hold_load();
    const SlotContext slot = I.slot;
    sched_set_forced_slice(pc, kind);
    sched_run_slice(cpu);
    sched_set_forced_slice(saved_pc, saved_kind);
    I.slot = slot;
    // A delivery that came back restores the registers the pending load belongs to.
    if (cpu->pc == 0 || phys(cpu->pc) == phys(pc)) put_back_load(held);
}

}  // namespace interp_detail

extern "C" {

int32_t interp_exit_check(cpu_state* cpu, uint32_t target, int32_t kind) {
    bool quiet;
    return exit_check(cpu, target, kind, &quiet);
}

int32_t interp_native_entry(cpu_state* cpu, uint32_t pc) {
    if (pc == SLICE_EXC_SENTINEL) return 0;
    if (run_native(cpu, pc)) return 1;
    // An entry at game code without a function there: the segment-crossing log looks
    // for one in the other segments.
    const dispatch_hooks* hooks = dispatch_get_hooks();
    if (hooks->segment_lookup && game_code_in_range(pc))
        hooks->segment_lookup(pc, game_has_row, cpu->r[31], cpu->r[29], uint32_t(vblank_count()));
    return overlay_entry && overlay_entry(cpu, pc);
}

int32_t interp_block_loop(cpu_state* cpu, uint32_t pc, uint32_t ret) {
    const uint32_t p = phys(pc);
    const bool override_asked = I.override_asked;
    I.override_asked = false;
    if (pc == SLICE_EXC_SENTINEL) {
        ++I.c.sentinel_entries;
        cpu->pc = 0;
        if (!irq_in_handler()) {
            ++I.c.sentinel_outside_handler;
            return 1;
        }
        irq_leave_handler();
        return 1;
    }
    const bool game = game_code_in_range(pc);
    if (refuse_entry(pc, p, game)) return 0;
    const uint32_t ram = ram_of(p);
    if (ram < mem_ram_size()) mem_mark_pages_dirty(ram, 4);
    if (!(p >= kKernelEnd && p < mem_overlay_region_floor() && !mem_page_needs_interp(pc))) ++I.c.outside_text;
    const bool kernel_entry = ram < kKernelEnd;
    I.abort_flag = false;
    if (mod_entry_asks && mod_entry_taken(cpu, pc, !override_asked)) {
        interp_load_delay_flush(cpu);
        return 1;
    }

    InterpBlockProfile* prof = profile_slot(p, true);
    if (prof) {
        ++prof->hits;
        if (pc != I.last_exit_target) {
            ++prof->entries;
            prof->occ_crc = 0;
            prof->occ_ok = 0;
            prof->ext_ra = cpu->r[31];
        }
    }
    if (ram < MEM_RAM_BUFFER_SIZE) note_block_entered(cpu, pc, ram, I.left_at);
    I.left_at = 0;
    I.last_exit_target = 0;

    if (dirty_entry_poll(cpu, pc)) {
        ++I.c.blocks_run;
        I.last_exit_target = cpu->pc;
        interp_load_delay_flush(cpu);
        return 1;
    }

    uint32_t cur = pc;
    uint64_t n = 0;
    bool page_ok = interpretable_page(cur);
    BlockRoad road{ret, kernel_entry, game, 0, {}};
    bool jumped = false;
    uint64_t serve_at = INTERP_DEBUG_SPAN;
    for (;;) {
        // Pending debug commands are served every so many instructions of one run; one may
        // have written the code here.
        if (n >= serve_at) {
            serve_at = n - n % INTERP_DEBUG_SPAN + INTERP_DEBUG_SPAN;
            debug_poll_inline();
            page_ok = interpretable_page(cur);
        }
        uint32_t word = fetch_word(phys(cur));
        RunEnd closing = kRunNone;
        if (!game && page_ok && (plain_kind(cpu, word, plain_op(word)) || run_may_start(word, cur))) {
            const uint32_t at = cur;
            road.n = n;
            n += run_plain(cpu, &cur, road, &closing);
            if (cur != at) word = fetch_word(phys(cur));
            if (closing == kRunExit) break;
        }
        if (closing == kRunFollowed) {
            page_ok = true;
        } else {
            uint32_t next = cur + 4;
            // A run that took its branch leaves what the branch's step would have; one that
            // took a JAL's or JALR's link and slot leaves its call to be made.
            const int32_t redirected =
                closing == kRunBranched ? 1
                : closing == kRunCall   ? call_from_interp(cpu, cur, cpu->pc, (word >> 26) == 3, &next)
                                        : step_inline(cpu, cur, word, &next);
            if (I.abort_flag) {
                I.abort_flag = false;
                interp_load_delay_flush(cpu);
                if (n == 0) return 0;
                ++I.c.midblock;
                interp_abort_record& a = I.abort_rec;
                a.entry = pc;
                a.entry_ra = cpu->r[31];
                a.entry_sp = cpu->r[29];
                a.entry_insns = n;
                cpu->pc = 0;
                return 1;
            }
            if (closing != kRunBranched) {
                ++I.c.insns_run;
                ++n;
            }
            if (redirected) {
                if (bios_return_pending()) break;
                if (irq_exit_mark()) irq_check_marked_exit(cpu);
                const uint32_t target = cpu->pc;
                jumped = (word & 0xFC00003Eu) == 8;  // JR or JALR: a target of the code's choosing
                if (!follow(cpu, target, road, false, nullptr)) break;
                jumped = false;
                cur = target;
                page_ok = true;
            } else {
                if (game && run_native(cpu, next)) {
                    ++I.c.native_handoffs;
                    break;
                }
                if (next == ret) {
                    cpu->pc = next;
                    interp_exit_check(cpu, next, INTERP_SLICE_RETURN);
                    break;
                }
                if (!I.load.pending && phys(next) < kKernelEnd && kernel_is_patch_range_end(next) &&
                    kernel_entry_intact(phys(next))) {
                    cpu->pc = next;
                    ++I.c.native_handoffs;
                    break;
                }
                if ((next >> 12) != (cur >> 12) || !page_ok) {
                    page_ok = interpretable_page(next);
                    if (!page_ok && (!game_code_in_range(next) || game_code_unchanged(next))) {
                        cpu->pc = next;
                        interp_exit_check(cpu, next, INTERP_SLICE_LEAVE);
                        break;
                    }
                }
                cur = next;
            }
        }
        if (n >= INTERP_GUARD_LIMIT) {
            ++I.c.guard_yields;
            I.abort_rec.last_pc = cur;
            I.abort_rec.last_insn = interp_fetch(phys(cur));
            I.abort_rec.reason = "instruction guard";
            cpu->pc = cur;
            if (I.c.insns_run - I.last_slice_mark >= INTERP_PERIODIC_SLICE) {
                forced_slice(cpu, cur, INTERP_SLICE_GUARD);
                if (cpu->pc == 0) cpu->pc = cur;
            }
            break;
        }
    }
    if (prof) prof->insns += n;
    if (ram < MEM_RAM_BUFFER_SIZE) note_block_insns(ram, n);
    if (!jumped) I.left_at = cpu->pc;
    ++I.c.blocks_run;
    interp_load_delay_flush(cpu);
    return 1;
}

const InterpBlockProfile* interp_profile_find(uint32_t p) { return p ? profile_slot(p, false) : nullptr; }
const InterpBlockProfile* interp_profile_at(uint32_t n) { return n < INTERP_PROFILE_SIZE ? &profile[n] : nullptr; }
void interp_profile_clear(void) { profile_written.clear(profile); }

}  // extern "C"
