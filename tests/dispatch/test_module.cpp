/*
 * Builds a small guest program out of native functions, plus the machine state it runs on, for
 * tests of dispatch, threads, interrupts and restarts. The rows table maps a physical address to a
 * function; that function appends its letter to a shared log, edits the guest registers and leaves
 * the next address, or 0, in pc. Tests steer some functions through the global knobs and read the
 * order of execution back with trace(). Log, knobs and CPU state are globals, so reset_machine has
 * to run before each test and knobs are set after it.
 */
#include "test_module.h"

#include <cstdlib>
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/run_loop.h"
#include "core/interp/interp.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "core/time/slice.h"

namespace dispatch_test {

Machine machine;
uint32_t new_sp, ra_after, restore_sp, wrong_ra, nest_target, restart_to, checkpoint_target;
bool b_exits;

namespace {

// Plain storage only: escapes jump over these functions.
char log_buf[256];
// Doubles as the only reset of the log: trace() reads just this many bytes, so old letters in the
// buffer do no harm.
uint32_t log_len;

void note(char c) {
    // Letters past the 256th are dropped, so a guest loop that never ends cannot write outside the
    // buffer.
    if (log_len < sizeof log_buf) log_buf[log_len++] = c;
}

// Masking turns 0x80005000 into 0x5000 and 0xBFC00000 into 0x1FC00000, the same form as the keys
// in rows.
void enter(cpu_state*, uint32_t addr) { dispatch_current_entry = addr & 0x1FFFFFFF; }

// Each function: record, then leave the way its guest code would.
enum Leave { TO_DISPATCHER, TO_RA };

// A function that only records itself, then returns (jr ra) or ends (pc 0).
template <uint32_t Addr, char Tag, Leave How>
void simple(cpu_state* c) {
    enter(c, Addr);
    note(Tag);
    c->pc = How == TO_RA ? c->r[31] : 0;
}
void caller(cpu_state* c) {
    enter(c, kCaller);
    // pc has to be read before it is cleared: 0 means entry at the top, kCallerLabel means the
    // call to the leaf has returned.
    const uint32_t resume = c->pc;
    c->pc = 0;
    if (resume == kCallerLabel) {
        note('c');
        c->pc = c->r[17];  // jr of the saved ra
        return;
    }
    note('C');
    // The incoming ra moves to r17 because the call overwrites r31; the half that resumes at the
    // label finds it there.
    c->r[17] = c->r[31];
    c->r[31] = kCallerLabel;  // jal leaf
    // pc is still 0 at this point, so the checkpoint is told the coming target as an argument.
    sched_checkpoint(c, kLeaf);
    c->pc = kLeaf;
}
void caller_label(cpu_state* c) {
    c->pc = kCallerLabel;
    caller(c);
}
void sp_changer(cpu_state* c) {
    enter(c, kSpChanger);
    note('S');
    c->r[29] = new_sp;
    c->pc = c->r[31];
    // pc has already taken the old ra, so the return goes where the caller expects while r31 then
    // holds another value. Zero leaves r31 alone.
    if (ra_after) c->r[31] = ra_after;
}
void return_target(cpu_state* c) {
    enter(c, kReturnTarget);
    note('T');
    c->r[29] = restore_sp;
    // The function ends with its own address in pc and the stack pointer set from the knob,
    // instead of returning through r31.
    c->pc = kReturnTarget;
}
void nest_outer(cpu_state* c) {
    enter(c, kNestOuter);
    note('X');
    bios_call_until(c, nest_target, kNestOuterReturn);
}
void wrong_return(cpu_state* c) {
    enter(c, kWrongReturn);
    note('Y');
    // The ra left here is picked by the test, so it can differ from the return address that the
    // enclosing bios_call_until waits for.
    c->r[31] = wrong_ra;
    c->pc = 0;
}
void nest_mid(cpu_state* c) {
    enter(c, kNestMid);
    note('M');
    // With nest_target set to kNestMid, two nested calls are open when wrong_return runs, and the
    // log reads XMY.
    bios_call_until(c, kWrongReturn, kNestMidReturn);
}
// Thread A: ChangeThread to B, then the code after the SYSCALL, then its label.
void thread_a(cpu_state* c) {
    enter(c, kThreadA);
    const uint32_t resume = c->pc;
    c->pc = 0;
    if (resume == kThreadALabel) {
        note('r');
        return;
    }
    note('A');
    // Each thread puts its own mark in r16 (thread_b uses 0xBBBB), which shows whose registers are
    // live after a switch.
    c->r[16] = 0xAAAA;
    c->r[31] = kThreadALabel;
    c->r[4] = 3;
    c->r[5] = kTcbB;
    c->pc = kThreadASyscall;
    // A nonzero result means leave at once with pc as the call set it. On zero the code goes on,
    // logs 'a' and reaches the label through r31.
    if (hle_syscall(c)) return;
    note('a');
    c->pc = c->r[31];
}
void thread_a_label(cpu_state* c) {
    c->pc = kThreadALabel;
    thread_a(c);
}
void thread_b(cpu_state* c) {
    enter(c, kThreadB);
    note('B');
    c->r[16] = 0xBBBB;
    if (b_exits) sched_request_exit();
    c->pc = 0;
}
// Every thread switches to the TCB after its own.
void chain(cpu_state* c) {
    enter(c, kChain);
    note('+');
    c->r[4] = 3;
    // A TCB takes 192 bytes, so from kTcbA at 0x10100 the next is 0x101C0, which is kTcbB.
    c->r[5] = hle_current_tcb(c) + 192;
    c->r[31] = kChain;
    c->pc = kChain + 8;
    if (hle_syscall(c)) return;
    c->pc = 0;
}
void restarter(cpu_state* c) {
    enter(c, kRestarter);
    note('R');
    sched_restart_at(restart_to);
    // Logged only if the restart request returns, so a '!' in the trace shows that control did not
    // leave there.
    note('!');
}
void exiter(cpu_state* c) {
    enter(c, kExiter);
    note('E');
    sched_request_exit();
    note('!');
}
// The kernel's interrupt handler made another thread current, then RFE and back.
void irq_handler(cpu_state* c) {
    enter(c, kIrqHandler);
    note('I');
    hle_set_current_tcb(c, kTcbB);
    irq_acknowledge(0);
    uint32_t& sr = c->cop0[COP0_SR];
    // The RFE step: bits 5-2 of SR move down to 3-0 and bits 5-4 stay. A low byte of 0x04 becomes
    // 0x01.
    sr = (sr & ~0xFu) | ((sr >> 2) & 0xF);
    c->pc = c->cop0[COP0_EPC];
    irq_leave_handler();
}
void irq_thread(cpu_state* c) {
    enter(c, kIrqThread);
    note('Q');
    // The line is raised first so that the checkpoint after it has an interrupt pending. 'q' and
    // '!' then tell which of the two checkpoints returned.
    irq_raise(IRQ_VBLANK, 0);
    sched_checkpoint(c, checkpoint_target);
    note('q');
    sched_checkpoint(c, checkpoint_target + 0x10);
    note('!');
    c->pc = 0;
}

// Keys ascend and equal the physical form of the addresses in the header. Resume labels have rows
// of their own; kNestOuterReturn and kNestMidReturn have none, as they serve only as the addresses
// nested calls wait for.
const bios_dispatch_row rows[] = {
    {0x00000080, 0, simple<kVectorFn, 'V', TO_DISPATCHER>},
    {0x00000540, 0, simple<kKernelFn, 'K', TO_RA>},
    {0x00005000, 0, simple<kLeaf, 'L', TO_RA>},
    {0x00005100, 0, caller},
    {0x00005110, 0, caller_label},
    {0x00005200, 0, sp_changer},
    {0x00005300, 0, return_target},
    {0x00005400, 0, nest_outer},
    {0x00005500, 0, wrong_return},
    {0x00005600, 0, simple<kAfterWrong, 'Z', TO_DISPATCHER>},
    {0x00005700, 0, nest_mid},
    {0x00005800, 0, irq_handler},
    {0x00005900, 0, irq_thread},
    {0x00007000, 0, thread_a},
    {0x00007010, 0, thread_a_label},
    {0x00008000, 0, thread_b},
    {0x00009000, 0, chain},
    {0x0000A000, 0, restarter},
    {0x0000A100, 0, simple<kRestartTarget, 'P', TO_DISPATCHER>},
    {0x0000B000, 0, exiter},
    {0x1FC00000, 0, simple<kRomReset, 'O', TO_DISPATCHER>},
    {0x1FC0A500, 0, simple<kShellRom, 'H', TO_RA>},
};

bios_descriptor make_descriptor() {
    bios_descriptor d{};
    // kKernelFn (0x540) falls inside this window, while kLeaf (0x5000) lies above it.
    d.kbless_ram_lo = 0x500;
    d.kbless_ram_hi = 0x4BA0;
    d.kbless_rom_off = 0x1E4D4;
    d.shell_entry_phys = 0x30000;
    d.size = 0x80000;
    d.crc32 = 0x12345678;
    d.image_id = "TESTBIOS";
    d.image_ready = 1;
    // Matches kShellRom, which is the ROM base 0xBFC00000 plus 0xA500.
    d.shell_rom_off = 0xA500;
    d.shell_size = 0x13D44;
    return d;
}

}  // namespace

const bios_descriptor test_descriptor = make_descriptor();
const bios_backend test_backend = {&test_descriptor, bios_call, bios_call_until, nullptr, 0, nullptr, 0,
                                   rows, sizeof rows / sizeof rows[0]};

std::string trace() { return std::string(log_buf, log_len); }

void seed_tcb(uint32_t tcb, uint32_t status, uint32_t resume_pc, uint32_t saved_sr) {
    mem_write32(tcb, status);
    mem_write32(tcb + 136, resume_pc);
    mem_write32(tcb + 148, saved_sr);
}

// The word at 0x108 points to a block whose first word is the running TCB; 0x110 and 0x114 give
// the table's base and its size in bytes, 384 for two threads.
void seed_threads(uint32_t count, uint32_t current) {
    mem_write32(0x108, kPcb);
    mem_write32(kPcb, current);
    mem_write32(0x110, kTcbTable);
    mem_write32(0x114, count * 192);
}

void plant_return(uint32_t pc) {
    const uint32_t phys = pc & 0x1FFFFFFF;
    uint8_t* at = phys >= 0x1FC00000 ? mem_bios() + (phys - 0x1FC00000) : mem_ram() + phys;
    const uint32_t words[2] = {0x03E00008, 0};  // jr ra; nop
    std::memcpy(at, words, sizeof words);
    // The memcpy goes around the bus write functions, so the page is marked by hand for the 8
    // bytes written.
    if (phys < 0x800000) mem_mark_pages_dirty(phys, 8);
}

uint64_t interpreted_at(uint32_t pc) {
    const InterpBlockProfile* e = interp_profile_find(pc & 0x1FFFFFFF);
    // An address without a profile entry counts as 0 runs.
    return e ? e->hits : 0;
}

void reset_machine() {
    unsetenv("PSX_HLE_SCHEDULER");
    std::memset(mem_ram(), 0, mem_ram_size());
    cpu_state_init(&machine.cpu);
    irq_set_cause_pointer(&machine.cpu.cop0[COP0_CAUSE]);
    slice_set_context(&machine.cpu);
    sched_reset();
    irq_init_delivery_state();
    bios_dispatch_reset();
    bios_backend_reset();
    bios_call_log_reset();
    bios_backend_register(&test_backend);
    bios_backend_select(&test_backend);
    dispatch_set_hooks(nullptr);
    run_loop_set_hooks(nullptr);
    run_loop_reset();
    run_loop_install_slice_hooks(nullptr);
    interp_reset();
    code_pages_reset();
    fault_reset();
    game_dispatch_use(nullptr);
    mem_hook_table.game_entry_reached = nullptr;
    log_len = 0;
    new_sp = ra_after = restore_sp = wrong_ra = nest_target = restart_to = checkpoint_target = 0;
    b_exits = false;
}

}  // namespace dispatch_test
