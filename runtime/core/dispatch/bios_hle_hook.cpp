// The high-level BIOS hook: the kernel-call tier (the B0 event functions done
// natively), the boot skip, and the BIOS-call log every passing call lands in.
#include <cstdio>

#include "core/bus/mem_hooks.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop.h"
#include "core/interp/interp.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"

namespace {

constexpr uint32_t kRepeatWindow = 8;
constexpr uint32_t kKseg1 = 0xA0000000;
constexpr uint32_t kEventTable = 0xA0000120, kEventTableSize = 0xA0000124;
constexpr uint32_t kBlockSize = 28, kMaxTableSize = 0x1C01B;
constexpr uint32_t kFree = 0, kDisabled = 0x1000, kEnabled = 0x2000, kReady = 0x4000;
constexpr uint32_t kModeCall = 0x1000, kModeMark = 0x2000;
constexpr uint32_t kDescriptor = 0xF1000000;
constexpr int32_t kEventHandlerCall = 3;
enum : uint32_t { kClass = 0, kStatus = 4, kSpec = 8, kMode = 12, kHandler = 16 };

struct CallLog {
    bios_call_log_record ring[BIOS_CALL_LOG_SIZE];
    uint64_t total;
};

CallLog L;

bool same_call(const bios_call_log_record& r, const bios_call_log_record& c) {
    return r.vector == c.vector && r.function == c.function && r.kind == c.kind && r.a[0] == c.a[0] &&
           r.a[1] == c.a[1] && r.a[2] == c.a[2] && r.a[3] == c.a[3] && r.ra == c.ra && r.result == c.result &&
           r.tcb == c.tcb && r.in_handler == c.in_handler;
}

bios_call_log_record call_of(uint32_t vector, uint32_t function, cpu_state* cpu, uint32_t result, uint32_t kind) {
    bios_call_log_record c{};
    c.vector = vector;
    c.function = function;
    for (int i = 0; i < 4; ++i) c.a[i] = cpu->r[4 + i];
    c.ra = cpu->r[31];
    c.result = result;
    c.tcb = hle_current_tcb(cpu);
    c.kind = kind;
    c.in_handler = uint32_t(irq_in_handler());
    return c;
}

// A repeat of one of the last 8 records only raises its count.
void append(bios_call_log_record c) {
    c.first_cycle = c.last_cycle = sched_now();
    for (uint64_t back = 1; back <= kRepeatWindow && back <= L.total; ++back) {
        bios_call_log_record& r = L.ring[(L.total - back) % BIOS_CALL_LOG_SIZE];
        if (same_call(r, c)) {
            ++r.repeat;
            r.last_cycle = c.last_cycle;
            return;
        }
    }
    c.seq = L.total;
    c.repeat = 1;
    L.ring[L.total % BIOS_CALL_LOG_SIZE] = c;
    ++L.total;
}

// The guest's event control blocks, read and written at KSEG1 addresses.
struct EventTable {
    cpu_state* cpu;
    uint32_t base, count;
    uint32_t at(uint32_t i, uint32_t field) const { return kKseg1 | ((base + i * kBlockSize + field) & 0x1FFFFFFF); }
    uint32_t get(uint32_t i, uint32_t field) const { return cpu->read32(at(i, field)); }
    void set(uint32_t i, uint32_t field, uint32_t v) const { cpu->write32(at(i, field), v); }
};

bool open_table(cpu_state* cpu, EventTable* t) {
    const uint32_t base = cpu->read32(kEventTable), size = cpu->read32(kEventTableSize);
    if (!base || size < kBlockSize || size > kMaxTableSize) return false;
    *t = EventTable{cpu, base, size / kBlockSize};
    return true;
}

void deliver_event(const EventTable& t, uint32_t cls, uint32_t spec) {
    cpu_state* cpu = t.cpu;
    for (uint32_t i = 0; i < t.count; ++i) {
        if (t.get(i, kStatus) != kEnabled || t.get(i, kClass) != cls || t.get(i, kSpec) != spec) continue;
        const uint32_t mode = t.get(i, kMode);
        if (mode == kModeMark) t.set(i, kStatus, kReady);
        if (mode != kModeCall) continue;
        const uint32_t handler = t.get(i, kHandler);
        if (!handler) continue;
        const uint32_t ra = cpu->r[31], anchor = bios_backend_head()->deliver_event_ret;
        int32_t* kind = interp_exec_kind_word();
        const int32_t saved_kind = *kind;
        cpu->r[31] = anchor;
        *kind = kEventHandlerCall;
        bios_backend_call(cpu, handler, anchor);
        *kind = saved_kind;
        cpu->r[31] = ra;
    }
}

// Returns the cycles charged, 0 when the function is not one of the six.
uint32_t event_function(const EventTable& t, uint32_t fn) {
    cpu_state* cpu = t.cpu;
    const uint32_t a0 = cpu->r[4], index = a0 & 0xFFFF;
    // An index past the table is left to the BIOS code rather than written past the table.
    const bool by_index = fn == 0x09 || fn == 0x0B || fn == 0x0C || fn == 0x0D;
    if (by_index && index >= t.count) return 0;
    switch (fn) {
    case 0x07:
        deliver_event(t, a0, cpu->r[5]);
        cpu->r[2] = 0;
        return 36 + 12 * t.count;
    case 0x08:
        for (uint32_t i = 0; i < t.count; ++i) {
            if (t.get(i, kStatus) != kFree) continue;
            t.set(i, kClass, a0);
            t.set(i, kSpec, cpu->r[5]);
            t.set(i, kMode, cpu->r[6]);
            t.set(i, kHandler, cpu->r[7]);
            t.set(i, kStatus, kDisabled);
            cpu->r[2] = kDescriptor | i;
            return 40 + 6 * (i + 1);
        }
        cpu->r[2] = 0xFFFFFFFF;
        return 40 + 6 * t.count;
    case 0x09:
        t.set(index, kStatus, kFree);
        cpu->r[2] = 1;
        return 36;
    case 0x0B: {
        const bool ready = t.get(index, kStatus) == kReady;
        if (ready) t.set(index, kStatus, kEnabled);
        cpu->r[2] = ready ? 1 : 0;
        return 40;
    }
    case 0x0C:
    case 0x0D:
        if (t.get(index, kStatus) != kFree) t.set(index, kStatus, fn == 0x0C ? kEnabled : kDisabled);
        cpu->r[2] = 1;
        return 40;
    default:
        return 0;
    }
}

}  // namespace

extern "C" {

int32_t bios_hle_event_call(cpu_state* cpu, uint32_t function) {
    EventTable t{};
    if (!open_table(cpu, &t)) return 0;
    const uint32_t cycles = event_function(t, function);
    if (!cycles) return 0;
    add_scaled_cycles(cycles);
    return 1;
}

void bios_call_record(uint32_t vector, uint32_t function, cpu_state* cpu, uint32_t result, uint32_t kind) {
    append(call_of(vector, function, cpu, result, kind));
}

int32_t bios_call_hook(cpu_state* cpu, uint32_t phys) {
    if (phys == 0xB0) {
        // The call as it came in: a delivered handler may change the registers.
        bios_call_log_record c = call_of(0xB0, cpu->r[9], cpu, 0, BIOS_CALL_PASSED);
        const bool done = bios_kernel_tier_on() && bios_hle_event_call(cpu, c.function);
        if (done) {
            c.result = cpu->r[2];
            c.kind = BIOS_CALL_NATIVE;
        }
        append(c);
        return done;
    }
    if (phys == 0xA0 || phys == 0xC0) {
        bios_call_record(phys, cpu->r[9], cpu, 0, BIOS_CALL_PASSED);
        return 0;
    }
    const bios_descriptor* head = bios_backend_head();
    const bool reached = mem_hook_table.game_entry_reached && mem_hook_table.game_entry_reached();
    if (phys != head->shell_entry_phys || reached || !bios_backend_take_boot_skip()) return 0;
    cpu->r[2] = 0;
    bios_call_record(phys, 0, cpu, 0, BIOS_CALL_BOOT_SKIP);
    std::printf("morvelant: BIOS boot skip: shell at 0x%08X not run\n", phys);
    std::fflush(stdout);
    return 1;
}

uint64_t bios_call_log_total(void) { return L.total; }

const bios_call_log_record* bios_call_log_entry(uint64_t seq) {
    if (seq >= L.total || L.total - seq > BIOS_CALL_LOG_SIZE) return nullptr;
    return &L.ring[seq % BIOS_CALL_LOG_SIZE];
}

void bios_call_log_reset(void) { L.total = 0; }

}  // extern "C"
