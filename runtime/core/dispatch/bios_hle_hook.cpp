// The high-level BIOS hook: the boot skip and the BIOS-call log. Kernel calls are
// logged here and left to the BIOS code.
#include <cstdio>

#include "core/bus/mem_hooks.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"

namespace {

constexpr uint32_t kRepeatWindow = 8;

// A record's seq is the value of total when it was appended, and its slot is seq modulo the ring
// size, so a full ring overwrites its oldest record.
struct CallLog {
    bios_call_record ring[BIOS_CALL_LOG_SIZE];
    uint64_t total;
};

CallLog L;

// Leaves out seq, the cycle stamps and repeat, which differ between otherwise identical calls.
bool same_call(const bios_call_record& r, const bios_call_record& c) {
    return r.vector == c.vector && r.function == c.function && r.a[0] == c.a[0] && r.a[1] == c.a[1] &&
           r.a[2] == c.a[2] && r.a[3] == c.a[3] && r.ra == c.ra && r.result == c.result && r.tcb == c.tcb &&
           r.handled == c.handled && r.in_handler == c.in_handler;
}

void log_call(cpu_state* cpu, uint32_t vector, uint32_t handled) {
    bios_call_record c{};
    c.vector = vector;
    c.function = cpu->r[9];
    for (int i = 0; i < 4; ++i) c.a[i] = cpu->r[4 + i];
    c.ra = cpu->r[31];
    c.first_cycle = c.last_cycle = sched_now();
    c.tcb = hle_current_tcb(cpu);
    c.handled = handled;
    c.in_handler = uint32_t(irq_in_handler());
    c.repeat = 1;
    // Looking back several records folds polling loops that alternate calls: A, B, A, B leaves two
    // records with repeat 2. A folded call updates last_cycle and does not advance total.
    for (uint64_t back = 1; back <= kRepeatWindow && back <= L.total; ++back) {
        bios_call_record& r = L.ring[(L.total - back) % BIOS_CALL_LOG_SIZE];
        if (same_call(r, c)) {
            ++r.repeat;
            r.last_cycle = c.last_cycle;
            return;
        }
    }
    c.seq = L.total;
    L.ring[L.total % BIOS_CALL_LOG_SIZE] = c;
    ++L.total;
}

}  // namespace

extern "C" {

int32_t bios_hle_hook(cpu_state* cpu, uint32_t phys) {
    const bios_descriptor* head = bios_backend_head();
    const bool reached = mem_hook_table.game_entry_reached && mem_hook_table.game_entry_reached();
    // The take comes last because it uses up the one-time skip; asked earlier, another address
    // could consume it. Answering 1 makes the dispatcher go on at r31, with r2 as the shell's
    // result.
    if (phys == head->shell_entry_phys && !reached && bios_backend_take_boot_skip()) {
        cpu->r[2] = 0;
        std::printf("morvelant: BIOS boot skip: shell at 0x%08X not run\n", phys);
        std::fflush(stdout);
        return 1;
    }
    if (phys == 0xA0 || phys == 0xB0 || phys == 0xC0) log_call(cpu, phys, 0);
    return 0;
}

uint64_t bios_call_log_total(void) { return L.total; }

const bios_call_record* bios_call_log_entry(uint64_t seq) {
    // With total 16386 the oldest record still held is seq 2; seq 1 was overwritten and gives
    // null.
    if (seq >= L.total || L.total - seq > BIOS_CALL_LOG_SIZE) return nullptr;
    return &L.ring[seq % BIOS_CALL_LOG_SIZE];
}

// Old records stay in the ring but cannot be reached, as both lookups are bounded by total.
void bios_call_log_reset(void) { L.total = 0; }

}  // extern "C"
