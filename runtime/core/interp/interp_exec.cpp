// One guest instruction: the load-delay wrapper, the timing prologue and the
// instruction set (ALU, shifts, MULT/DIV, branches and jumps with their delay slots,
// COP0, system calls). Loads, stores and COP2 are in interp_mem.cpp.
#include <cstdint>

#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_timing.h"
#include "core/cpu/insn_decode.h"
#include "core/cpu/timing_inline.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/callret_watch.h"
#include "core/dispatch/wide_site_hooks.h"
#include "core/interp/interp_plain.h"
#include "core/interp/interp_state.h"
#include "core/interp/interp_step.h"
#include "core/interp/interp_track.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"

using namespace interp_detail;

namespace {

// Carries out one guest instruction on the cpu state. A handler returns 1 when cpu->pc holds where
// to go next, after a jump or an exception for instance, and 0 when execution goes straight on or
// set_abort was called. Branches and jumps run their delay slot themselves through delay_slot
// before they set pc. I.slot tells address_error whether the faulting instruction sits in such a
// slot. step_with_extras wraps the same execution in site tables, hooks and the late landing of
// loads.
constexpr uint32_t kRa = 31;
constexpr uint32_t kBd = 0x80000000u;

inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }
inline uint32_t imm(uint32_t w) { return uint32_t(int32_t(int16_t(w & 0xFFFF))); }
inline uint32_t zimm(uint32_t w) { return w & 0xFFFF; }
inline void set(cpu_state* cpu, uint32_t r, uint32_t v) {
    if (r) cpu->r[r] = v;
}

bool is_control_transfer(uint32_t w) {
    const uint32_t op = w >> 26;
    if (op >= 1 && op <= 7) return true;
    return op == 0 && ((w & 63) == 8 || (w & 63) == 9);
}

// 0 the slot ran, 1 aborted, 2 it raised an exception (pc holds the vector).
int delay_slot(cpu_state* cpu, uint32_t branch_pc) {
    const uint32_t slot_pc = branch_pc + 4;
    const uint32_t word = fetch_word(phys(slot_pc));
    if (is_control_transfer(word)) {
        set_abort(slot_pc, word, "control-transfer in delay slot");
        return 1;
    }
    // A plain slot in plain code cannot fault: it needs no slot context.
    const uint32_t p = phys(slot_pc);
    if (p >= kKernelEnd && p < 0x800000 && plain_kind(cpu, word, plain_op(word)) && plain_modes()) {
        plain_one(cpu, slot_pc, word, named_regs_of(word), p & mem_fast_path.ram_mask);
        ++I.c.insns_run;
        return 0;
    }
    // The slot context lets address_error charge a fault to the branch. Its exception flag has to
    // be read before the saved context goes back, which overwrites it.
    const SlotContext saved = I.slot;
    I.slot = SlotContext{true, false, branch_pc};
    uint32_t next = 0;
    step_inline(cpu, slot_pc, word, &next);
    const bool exception = I.slot.exception;
    I.slot = saved;
    ++I.c.insns_run;
    return exception ? 2 : 0;
}

int32_t branch(cpu_state* cpu, uint32_t pc, bool taken, uint32_t target) {
    const int s = delay_slot(cpu, pc);
    // The caller has already decided taken, so a slot that writes a compared register cannot
    // change the outcome. After an exception pc holds the vector and must stay as it is.
    if (s == 1) return 0;
    if (s == 2) return 1;
    cpu->pc = taken ? target : pc + 8;
    return 1;
}

// A JALR inside the register-call watch's window, with how its call ended (14 for a
// plain jump: a link other than ra).
int32_t watched_call(cpu_state* cpu, uint32_t pc, uint32_t target, uint32_t rd, uint32_t* next) {
    callret_record* r = callret_begin(cpu, pc, target);
    int32_t result = 1;
    I.call_path = 14;
    if (rd == kRa) result = call_from_interp(cpu, pc, target, false, next);
    else cpu->pc = target;
    callret_end(r, cpu, I.call_path);
    return result;
}

int32_t jump_register(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next) {
    // Read before the link is written and the slot runs, so JALR with the same register for both
    // jumps to the old value. A misaligned target raises its error before either happens, leaving
    // the link register as it was.
    const uint32_t target = cpu->r[rs_of(word)];
    if (target & 3) return address_error(cpu, pc, target, 16);
    const bool link = (word & 63) == 9;
    const uint32_t rd = rd_of(word);
    if (link) set(cpu, rd, pc + 8);
    const int s = delay_slot(cpu, pc);
    if (s == 1) return 0;
    if (s == 2) return 1;
    if (link && callret_watched(pc)) return watched_call(cpu, pc, target, rd, next);
    if (link && rd == kRa) return call_from_interp(cpu, pc, target, false, next);
    cpu->pc = target;
    return 1;
}

// A write to SR or CAUSE that leaves a software interrupt pending and enabled is
// delivered at once, as a slice at the next instruction.
int32_t software_interrupt(cpu_state* cpu, uint32_t pc) {
    const uint32_t sr = cpu->cop0[COP0_SR];
    // Bits 8 and 9 are the software interrupts and SR bit 0 the global enable: SR 0x101 with CAUSE
    // 0x100 delivers, SR 0x100 does not.
    if (!(sr & cpu->cop0[COP0_CAUSE] & 0x300) || !(sr & 1)) return 0;
    const uint32_t resume = pc + 4;
    cpu->pc = resume;
    // The waiting load is set aside so that it does not land in the middle of the slice. It goes
    // back when the slice ends at resume or at 0; pc 0 with result 0 then means going on with the
    // next instruction.
    const HeldLoad held = hold_load();
    forced_slice(cpu, resume, 0);
    if (cpu->pc == resume || cpu->pc == 0) {
        put_back_load(held);
        cpu->pc = 0;
        return 0;
    }
    return 1;
}

// A widened branch runs as BEQ r0,r0 (taken) or BNE r0,r0 (not taken) with its offset.
uint32_t decided_branch(uint32_t w, uint32_t taken) { return (taken ? 4u << 26 : 5u << 26) | (w & 0xFFFFu); }

uint32_t destination(uint32_t w) { return (w >> 26) == 0 ? rd_of(w) : rt_of(w); }

bool widened_load(uint32_t op) { return op == 33 || op == 35 || op == 37; }

}  // namespace

namespace interp_detail {

DecodedWord decoded_words[1024];
namespace {
// Every slot starts as the word 0's.
struct DecodedStart {
    DecodedStart() {
        for (DecodedWord& d : decoded_words) d = decode_word(0);
    }
} decoded_start;
}  // namespace

int32_t exec_special(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t* next) {
    uint32_t* r = cpu->r;
    const uint32_t s = r[rs_of(w)], t = r[rt_of(w)], rd = rd_of(w);
    uint32_t v;
    if (insn_special_value(w, s, t, &v)) {
        set(cpu, rd, v);
        return 0;
    }
    switch (w & 63) {
    case 8: case 9: return jump_register(cpu, pc, w, next);
    case 12:
        // pc points at the SYSCALL itself when the handler is called. What the handler leaves
        // there decides the result: 0 goes straight on, anything else is the next pc.
        cpu->pc = pc;
        hle_syscall(cpu);
        return cpu->pc != 0;
    case 13: report_guest_break(cpu, (w >> 6) & 0xFFFFF, pc); break;
    case 16: case 17: case 18: case 19: case 24: case 25: case 26: case 27: exec_hilo(cpu, w, s, t); break;
    default: break;  // unassigned function codes change nothing
    }
    return 0;
}

int32_t exec_regimm(cpu_state* cpu, uint32_t pc, uint32_t w) {
    const uint32_t rt = rt_of(w);
    // Taken before the link is written, so BLTZAL on ra tests the old ra.
    const int32_t s = int32_t(cpu->r[rs_of(w)]);
    bool taken;
    switch (rt) {
    case 0: case 16: taken = s < 0; break;
    case 1: case 17: taken = s >= 0; break;
    default:
        set_abort(pc, w, "REGIMM rt");
        return 0;
    }
    if (rt >= 16) cpu->r[kRa] = pc + 8;  // the link is written whether or not it is taken
    // The offset counts words from the slot: at 0x80010000 an immediate of 0xFFFF gives 0x80010004
    // - 4, the branch itself.
    return branch(cpu, pc, taken, pc + 4 + (imm(w) << 2));
}

// J, JAL and the branches of the primary opcodes (2 to 7).
int32_t exec_jump(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t* next) {
    uint32_t* r = cpu->r;
    const uint32_t s = r[rs_of(w)], t = r[rt_of(w)];
    switch (w >> 26) {
    // The upper four bits come from the slot's address and the field gives the rest: at 0x80020000
    // a field of 0x4000 jumps to 0x80010000.
    case 2: return branch(cpu, pc, true, ((pc + 4) & 0xF0000000u) | ((w & 0x3FFFFFF) << 2));
    case 3: {
        const uint32_t target = ((pc + 4) & 0xF0000000u) | ((w & 0x3FFFFFF) << 2);
        r[kRa] = pc + 8;
        const int sl = delay_slot(cpu, pc);
        if (sl == 1) return 0;
        if (sl == 2) return 1;
        return call_from_interp(cpu, pc, target, true, next);
    }
    case 4: return branch(cpu, pc, s == t, pc + 4 + (imm(w) << 2));
    case 5: return branch(cpu, pc, s != t, pc + 4 + (imm(w) << 2));
    case 6: return branch(cpu, pc, int32_t(s) <= 0, pc + 4 + (imm(w) << 2));
    default: return branch(cpu, pc, int32_t(s) > 0, pc + 4 + (imm(w) << 2));
    }
}

int32_t exec_cop0(cpu_state* cpu, uint32_t pc, uint32_t w) {
    const uint32_t rs = rs_of(w), rt = rt_of(w), rd = rd_of(w);
    uint32_t* c = cpu->cop0;
    switch (rs) {
    case 0: case 2:  // MFC0, CFC0: the value lands like a load with no stall
        set(cpu, rt, c[rd]);
        cpu->pending_reg = uint8_t(rt);
        cpu->last_access_cycles = 0;
        return 0;
    case 4: case 6:
        // A write changes just the two software interrupt bits of CAUSE: writing 0xFFFFFFFF over
        // 0x400 leaves 0x700.
        if (rd == COP0_CAUSE) c[rd] = (c[rd] & ~0x300u) | (cpu->r[rt] & 0x300u);
        else c[rd] = cpu->r[rt];
        if (rd == COP0_SR || rd == COP0_CAUSE) return software_interrupt(cpu, pc);
        return 0;
    default:
        if ((rs & 0x10) && (w & 63) == 0x10) {  // RFE
            // Pops the mode stack, the reverse of the push in address_error: low bits 0x01 become
            // 0x04 on the exception and 0x01 again here.
            c[COP0_SR] = (c[COP0_SR] & ~0xFu) | ((c[COP0_SR] >> 2) & 0xFu);
            irq_mark_forced_exit();
            return 0;
        }
        set_abort(pc, w, "COP0 op");
        return 0;
    }
}

// interp_step with the per-instruction extras.
int32_t step_with_extras(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next) {
    const uint32_t op = word >> 26, rt = rt_of(word);
    if (mod_counts.instruction && mod_sites.instruction) mod_sites.instruction(cpu, pc, word);
    settle_pending_load(cpu, word);
    if (immediate_table_active()) word = immediate_select(pc, word);
    const bool capture = lands_late(phys(pc), word);
    const uint32_t load_reg = rt_of(word);
    // Read now because the instruction overwrites the register, and hold_late_load needs the
    // earlier value to delay the landing.
    const uint32_t old = cpu->r[load_reg];
    if (clamp_table_active()) {
        const clamp_site* site = clamp_table_find(pc, word);
        // The test is signed, so negative values pass: with a max of 319, 400 becomes 319 and -5
        // stays. Register 0 is left out.
        if (site && game_code_in_range(pc) && site->reg < 32 && site->reg != 0 &&
            int32_t(cpu->r[site->reg]) > site->max)
            cpu->r[site->reg] = uint32_t(site->max);
    }
    // Widescreen sites: the outcome is decided from the registers before the instruction.
    const wide_site_hooks* wide = wide_site_armed ? wide_site_table : nullptr;
    int32_t wide_kind = WIDE_SITE_PLAIN;
    uint32_t wide_value = 0, stored_reg = 0;
    if (wide) {
        wide_kind = wide->before(cpu->r, pc, word, &wide_value);
        if (wide_kind == WIDE_SITE_BRANCH) word = decided_branch(word, wide_value);
        if (wide_kind == WIDE_SITE_STORE) {
            // The store takes its value from rt, so the substitute sits there while it runs. The
            // old value goes back whatever the result, so a faulting store does not leave the
            // substitute behind.
            stored_reg = cpu->r[rt];
            if (rt) cpu->r[rt] = wide_value;
        }
    }
    const uint32_t track_s = cpu->r[rs_of(word)], track_t = cpu->r[rt_of(word)];
    const int32_t result = execute_inline(cpu, pc, word, next);
    if (wide_kind == WIDE_SITE_STORE && rt) cpu->r[rt] = stored_reg;
    // Skipped unless the result is 0: after an address error, for example, the destination must
    // keep its old value.
    if (wide_kind == WIDE_SITE_RESULT && result == 0) set(cpu, destination(word), wide_value);
    if (wide && result == 0 && widened_load(op)) set(cpu, rt, wide->after_load(pc, word, cpu->r[rt]));
    if (__builtin_expect(interp_track_on, 0) && result == 0) interp_track_after(cpu, pc, word, track_s, track_t);
    game_instruction_hooks(cpu, pc, word);
    if (capture) hold_late_load(cpu, load_reg, old);
    cpu->r[0] = 0;
    return result;
}

int32_t address_error(cpu_state* cpu, uint32_t pc, uint32_t addr, uint32_t code) {
    uint32_t* c = cpu->cop0;
    c[COP0_BADVADDR] = addr;
    // Clears the delay-slot bit and the exception code in bits 2 to 6. The code arrives already
    // shifted, so 16 is exception 4 (load or fetch) and 20 is exception 5 (store).
    c[COP0_CAUSE] = (c[COP0_CAUSE] & 0x7FFFFF83u) + code;
    if (I.slot.active) {  // taken at the branch, as the console does
        c[COP0_CAUSE] |= kBd;
        c[COP0_EPC] = I.slot.branch_pc;
        I.slot.exception = true;
    } else {
        c[COP0_EPC] = pc;
    }
    c[COP0_SR] = (c[COP0_SR] & ~0x3Fu) | ((c[COP0_SR] << 2) & 0x3Fu);
    // SR bit 22 picks the ROM vector over the one in RAM.
    cpu->pc = (c[COP0_SR] & (1u << 22)) ? 0xBFC00180u : 0x80000080u;
    return 1;
}

// Leaves its record and returns, stopping nothing itself. The handlers then return 0 as for an
// ordinary instruction, so I.abort_flag is what tells the two apart. The record keeps the latest
// abort.
void set_abort(uint32_t pc, uint32_t word, const char* reason) {
    ++I.c.aborts;
    I.abort_flag = true;
    I.abort_rec.last_pc = pc;
    I.abort_rec.last_insn = word;
    I.abort_rec.reason = reason;
}

}  // namespace interp_detail

extern "C" {

int32_t interp_insn_valid(uint32_t w) { return insn_word_valid(w); }

// The bare instruction, without the load settling, site tables and hooks that step_with_extras
// puts around the same execute_inline.
int32_t interp_execute(cpu_state* cpu, uint32_t pc, uint32_t w, uint32_t* next, uint32_t) {
    return execute_inline(cpu, pc, w, next);
}

int32_t interp_step(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next) {
    return step_inline(cpu, pc, word, next);
}

}  // extern "C"
