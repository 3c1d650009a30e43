/*
 * Keeps two rings, one of guest thread transitions and one of interrupt raises. A record goes to
 * slot total modulo ring size, so the oldest is overwritten while the 64-bit total goes on
 * counting. Stores that touch a watched word update a last-write note for it, and the next
 * recorded transition copies those notes beside the words' present values. The thread in a note is
 * the one found at the latest transition, so the two recorders work through the same state. Arming
 * sizes a ring before anything is recorded, and a trigger hit stops transitions and notes until a
 * reset.
 */
#include "core/dispatch/parity_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bus/mem.h"
#include "core/dispatch/entry_plain.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"

int32_t parity_trace_armed_flag;
int32_t device_event_trace_armed_flag;

namespace {

// Drops the top three address bits, so 0x80001000 and 0xA0001000 compare as the same word.
constexpr uint32_t kPhysMask = 0x1FFFFFFF;

struct LastWrite {
    uint32_t pc;
    uint64_t cycle;
    uint32_t frame, thread;
};

// A zero filter means every thread, a zero trigger means no freeze, and a zero entry in words is
// an unused slot. last runs parallel to words by index.
struct ParityState {
    int32_t frozen;
    uint64_t total;
    std::vector<parity_record> ring;
    uint32_t filter, trigger;
    int32_t epc_offset, state_offset, count;
    uint32_t words[PARITY_WATCH_MAX];
    LastWrite last[PARITY_WATCH_MAX];
    uint32_t current;
} P;

struct DeviceState {
    uint64_t total;
    std::vector<device_event_record> ring;
} D;

// Copies the newest records in order from oldest to newest. With size 131072, total 131075 and n
// 2, k is 2 and the slots read are 131073 % 131072 = 1 and then 2.
template <typename R>
uint32_t copy_newest(const std::vector<R>& ring, uint64_t total, uint32_t size, R* out, uint32_t n) {
    if (!out || !n || ring.empty()) return 0;
    uint64_t k = total < size ? total : size;
    if (k > n) k = n;
    for (uint64_t i = 0; i < k; ++i) out[i] = ring[(total - k + i) % size];
    return uint32_t(k);
}

// Looks at the first character alone: "1" is on, while unset, empty, "0" and "01" are off.
bool on(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] && v[0] != '0';
}

// Base 0 accepts decimal, 0x hex and leading-0 octal. Text that is no number gives 0, not the
// fallback.
uint32_t env_number(const char* name, uint32_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? uint32_t(std::strtoul(v, nullptr, 0)) : fallback;
}

}  // namespace

extern "C" {

void parity_trace_configure(uint32_t filter_tcb, uint32_t trigger, int32_t epc_offset, int32_t state_offset,
                            const uint32_t* words, int32_t count) {
    P.filter = filter_tcb;
    P.trigger = trigger;
    P.epc_offset = epc_offset;
    P.state_offset = state_offset;
    P.count = count < 0 ? 0 : count > PARITY_WATCH_MAX ? PARITY_WATCH_MAX : count;
    for (int i = 0; i < PARITY_WATCH_MAX; ++i) P.words[i] = words && i < P.count ? words[i] : 0;
    // The notes belong to slots, not addresses, so a new word must not inherit the old word's
    // writer.
    std::memset(P.last, 0, sizeof P.last);
}

void parity_trace_arm(int32_t flag) {
    parity_trace_armed_flag = flag != 0;
    function_entry_plain_refresh();
    // Sized once and kept on disarming, so records stay readable and arming again carries on from
    // the old total.
    if (parity_trace_armed_flag && P.ring.empty()) P.ring.resize(PARITY_RING_SIZE);
}
int32_t debug_parity_trace_armed(void) { return parity_trace_armed_flag; }
int32_t parity_trace_frozen(void) { return P.frozen; }
uint64_t parity_trace_total(void) { return P.total; }

// Leaves the settings and the armed flag alone, so an armed trace starts recording again at once,
// even after a freeze.
void parity_trace_reset(void) {
    P.total = 0;
    P.frozen = 0;
    P.current = 0;
    if (!P.ring.empty()) std::memset(P.ring.data(), 0, P.ring.size() * sizeof(parity_record));
    std::memset(P.last, 0, sizeof P.last);
}

uint32_t parity_trace_copy(parity_record* out, uint32_t n) {
    return copy_newest(P.ring, P.total, PARITY_RING_SIZE, out, n);
}

void debug_parity_watch_write(uint32_t addr, uint32_t width, uint32_t store_pc) {
    if (!parity_trace_armed_flag || P.frozen) return;
    const uint32_t lo = addr & kPhysMask, hi = lo + (width ? width : 1);
    for (int i = 0; i < P.count; ++i) {
        if (!P.words[i]) continue;
        const uint32_t w = P.words[i] & kPhysMask;
        // The store covers lo up to hi and the word w up to w + 4; any overlap counts. A 2-byte
        // store at 0x801FEB7A touches the word at 0x801FEB78, one at 0x801FEB7C does not. A width
        // of 0 counts as one byte.
        if (lo < w + 4 && w < hi) P.last[i] = LastWrite{store_pc, sched_now(), uint32_t(vblank_count()), P.current};
    }
}

void debug_parity_trace_transition(uint32_t kind, uint32_t pc, uint32_t ra, uint32_t sp, uint32_t target,
                                   parity_word_reader read, void* context) {
    if (!parity_trace_armed_flag || P.frozen || !read) return;
    const uint32_t entry = read(context, 0x108);
    // Two reads lead to the current TCB: 0x108 holds a pointer, and the word it points to is the
    // TCB. This is stored before the filter test, so that later write notes name the right thread
    // even when this transition is not recorded.
    P.current = entry ? read(context, entry) : 0;
    if (P.filter && P.current != P.filter) return;
    parity_record& r = P.ring[P.total % PARITY_RING_SIZE];
    r = parity_record{};
    r.seq = P.total;
    r.frame = uint32_t(vblank_count());
    r.kind = kind;
    r.cycle = sched_now();
    r.cur_tcb = P.current;
    r.pc = pc;
    r.ra = ra;
    r.sp = sp;
    r.target = target;
    // The offsets are relative to the filtered TCB, so without a filter epc and state stay 0.
    if (P.filter) {
        r.epc = read(context, P.filter + uint32_t(P.epc_offset));
        r.state = read(context, P.filter + uint32_t(P.state_offset));
    }
    for (int i = 0; i < PARITY_WATCH_MAX; ++i) {
        r.w[i] = i < P.count && P.words[i] ? read(context, P.words[i]) : 0;
        r.wwpc[i] = P.last[i].pc;
        r.wwcy[i] = P.last[i].cycle;
        r.wwf[i] = P.last[i].frame;
        r.wwt[i] = P.last[i].thread;
    }
    ++P.total;
    // The triggering record is kept as the newest one, with its kind replaced. The match is on the
    // exact target, and transitions dropped by the filter never get here to trigger.
    if (P.trigger && target == P.trigger) {
        r.kind = PARITY_TRIGGER;
        P.frozen = 1;
    }
}

uint32_t parity_guest_word(void*, uint32_t addr) {
    // Starts at 0 so that a peek that stores nothing yields 0.
    uint32_t word = 0;
    mem_peek32(addr, &word);
    return word;
}

const char* parity_kind_name(uint32_t kind) {
    // Indexed by kind, so the order must agree with the header's enum: dispatch 0, yield 3,
    // trigger 6.
    static const char* const names[] = {"dispatch", "changethread", "rfe", "yield", "save", "restore", "trigger"};
    return kind <= 6 ? names[kind] : "?";
}

void device_event_trace_arm(int32_t flag) {
    device_event_trace_armed_flag = flag != 0;
    if (device_event_trace_armed_flag && D.ring.empty()) D.ring.resize(DEVICE_EVENT_RING_SIZE);
}
int32_t device_event_trace_armed(void) { return device_event_trace_armed_flag; }
uint64_t device_event_trace_total(void) { return D.total; }

void debug_irq_parity_note(uint32_t line, uint32_t detail) {
    if (!device_event_trace_armed_flag) return;
    // Indexing relies on the flag being set through device_event_trace_arm, which gives the ring
    // its size; an empty ring has no slot to write.
    D.ring[D.total % DEVICE_EVENT_RING_SIZE] =
        device_event_record{D.total, sched_now(), uint32_t(vblank_count()), line, detail};
    ++D.total;
}

void device_event_trace_reset(void) {
    D.total = 0;
    if (!D.ring.empty()) std::memset(D.ring.data(), 0, D.ring.size() * sizeof(device_event_record));
}

uint32_t device_event_trace_copy(device_event_record* out, uint32_t n) {
    return copy_newest(D.ring, D.total, DEVICE_EVENT_RING_SIZE, out, n);
}

const char* device_event_trace_source_name(uint32_t line) {
    static const char* const names[] = {"vblank", "gpu",  "cdrom", "dma", "timer0", "timer1",
                                        "timer2", "sio0", "sio1",  "spu", "pio"};
    return line <= 10 ? names[line] : "?";
}

void parity_trace_startup(void) {
    if (on("PSX_PARITY_TRACE")) {
        const uint32_t tcb = env_number("PSX_PARITY_TCB", 0xA000E35Cu);
        const uint32_t trigger = env_number("PSX_PARITY_TRIGGER", 0x800CD3F8u);
        uint32_t words[PARITY_WATCH_MAX] = {0x801FEB78u, 0x8006D9ACu, 0x800CD3F8u,
                                            0x800CD3FCu, 0x800CD404u, 0x800200F4u};
        int32_t count = PARITY_WATCH_MAX;
        const char* list = std::getenv("PSX_PARITY_WATCH");
        // A non-empty list replaces all the built-in words, and entries past the sixth are
        // ignored.
        if (list && *list) {
            count = 0;
            for (const char* p = list; *p && count < PARITY_WATCH_MAX;) {
                const char* comma = std::strchr(p, ',');
                // strtoul stops at the comma by itself. Empty entries are skipped, so
                // "0x100,,0x200" gives two words.
                if (comma != p) words[count++] = uint32_t(std::strtoul(p, nullptr, 0));
                if (!comma) break;
                p = comma + 1;
            }
        }
        parity_trace_configure(tcb, trigger, 136, 0, words, count);
        parity_trace_arm(1);
        std::printf("morvelant: parity trace ARMED tcb=0x%08X trigger=0x%08X (%d watch)\n", tcb, trigger, count);
    }
    // The parity switch arms the device-event trace too; PSX_DEVTRACE arms it alone.
    if (on("PSX_PARITY_TRACE") || on("PSX_DEVTRACE")) {
        device_event_trace_arm(1);
        std::printf("morvelant: device-event trace ARMED\n");
    }
    std::fflush(stdout);
}

}  // extern "C"
