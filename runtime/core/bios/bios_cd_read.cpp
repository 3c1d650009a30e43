// The ROM CD sector read, step by step, in the ROM routine's registers and frame:
// s0 = the caller's a0 (returned on success), s1 = poll or attempt counter, s2 = whole
// reads left, s3 = 0xA0, s4 = 0x10000, s5/s6 scratch; a 64-byte frame with ra at +60,
// s0..s7 at +28..+56, the position as three BCD bytes at +16, and the caller's a2 kept
// in the caller's frame at +72.
#include "core/bios/bios_cd_read.h"

#include <initializer_list>

#include "core/bus/mem.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"

namespace {

// The routine's labels (physical; pc is compared in its low 29 bits).
enum Label : uint32_t {
    kEntry = BIOS_CD_READ_ENTRY & 0x1FFFFFFF,
    kRetry = 0x1FC03B68,       // a whole read again
    kSeek = 0x1FC03B70,
    kSeekIssued = 0x1FC03B78,
    kSeekWait = 0x1FC03B90,
    kSeekDone = 0x1FC03B9C,
    kRead = 0x1FC03BB4,
    kReadIssued = 0x1FC03BC4,
    kReadWait = 0x1FC03BDC,
    kReadDone = 0x1FC03BE8,
    kReadError = 0x1FC03BFC,
    kReadError2 = 0x1FC03C10,
    kSeekError = 0x1FC03C78,
    kRetryLeft = 0x1FC03CD0,
    kFailSeek = 0x1FC03C38,
    kFailEvent = 0x1FC03C90,
    kFailRead = 0x1FC03CB0,
    kFailRetries = 0x1FC03CE4,
};

enum Reg { V0 = 2, A0 = 4, A1 = 5, A2 = 6, T1 = 9, S0 = 16, S1, S2, S3, S4, S5, S6, SP = 29, RA = 31 };

// Kernel functions: A0 table (seek, read, the error report), B0 table (TestEvent).
enum : uint32_t { kSeekL = 0x78, kReadSector = 0x7E, kSystemError = 0xA1, kTestEvent = 0x0B };
// The error report's class and the codes of the failure exits.
enum : uint32_t { kErrorClass = 0x44, kSeekFailed = 0x0B, kFailed = 0x0C, kReadRetry = 0x16, kReadFailed = 0x17 };

constexpr uint32_t kFrame = 64;
constexpr uint32_t kKeptA2 = kFrame + 8;  // the caller's a2, in the caller's frame
constexpr uint32_t kAttempts = 99999;
constexpr uint32_t kWholeReads = 10;
constexpr uint32_t kLastNativeSector = 0x7FFFFF69;  // sector + 150 stays a positive int
constexpr uint32_t kLeadIn = 150;                   // sectors before LBA 0 (2 seconds)

constexpr uint32_t kShippedB0[3] = {0x24082AA0, 0x01000008, 0};
constexpr uint32_t kShippedDispatcher[8] = {0x3C080000, 0x250849CC, 0x00095080, 0x01485020,
                                             0x8D4A0000, 0x240800B0, 0x01400008, 0};

bios_cd_read_counters C;

uint32_t low29(uint32_t a) { return a & 0x1FFFFFFF; }
uint32_t rom(uint32_t label) { return label | 0xA0000000u; }
uint8_t bcd(uint32_t x) { return uint8_t((x / 10) * 16 + x % 10); }

// A kernel call with the arguments listed, coming back at `back`.
void call(cpu_state* cpu, uint32_t vector, uint32_t fn, uint32_t back, std::initializer_list<uint32_t> args) {
    uint32_t reg = A0;
    for (uint32_t a : args) cpu->r[reg++] = a;
    cpu->r[T1] = fn;
    cpu->r[RA] = rom(back);
    cpu->pc = vector;
}
void call_a(cpu_state* cpu, uint32_t fn, uint32_t back, std::initializer_list<uint32_t> args) {
    call(cpu, 0xA0, fn, back, args);
}
void test_event(cpu_state* cpu, uint32_t handle_word, uint32_t back) {
    call(cpu, 0xB0, kTestEvent, back, {cpu->read32(handle_word)});
}
void report(cpu_state* cpu, uint32_t code, uint32_t back) { call_a(cpu, kSystemError, back, {kErrorClass, code}); }

// The kernel refused a seek or read: true while attempts are left, else the error report
// is on its way.
bool attempt_again(cpu_state* cpu, uint32_t code, uint32_t back) {
    if (--cpu->r[S1]) return true;
    report(cpu, code, back);
    return false;
}

// The entry's frame and registers; false when the body is to compute the position.
bool enter(cpu_state* cpu) {
    uint32_t* r = cpu->r;
    if (r[A1] > kLastNativeSector) return false;
    ++C.entries;
    const uint32_t sp = r[SP] - kFrame;
    cpu->write32(sp + 60, r[RA]);
    for (uint32_t i = 0; i < 8; ++i) cpu->write32(sp + 28 + 4 * i, r[S0 + i]);
    cpu->write32(sp + kKeptA2, r[A2]);
    const uint32_t lba = r[A1] + kLeadIn;
    cpu->write8(sp + 16, bcd(lba / 4500));
    cpu->write8(sp + 17, bcd(lba % 4500 / 75));
    cpu->write8(sp + 18, bcd(lba % 75));
    r[SP] = sp;
    r[S0] = r[A0];
    r[S2] = kWholeReads;
    r[S3] = 0xA0;
    r[S4] = 0x10000;
    return true;
}

// One step: true when it left for the dispatcher (pc set), false for the body.
bool step(cpu_state* cpu, uint32_t at) {
    uint32_t* r = cpu->r;
    for (;;) {
        add_scaled_cycles(BIOS_CD_READ_STEP_CYCLES);
        const uint32_t v0 = r[V0];
        switch (at) {
        case 0:
        case kEntry:
            if (!enter(cpu)) return false;
            at = kRetry;
            continue;
        case kRetry:
            r[S1] = kAttempts;
            at = kSeek;
            continue;
        case kSeek: call_a(cpu, kSeekL, kSeekIssued, {r[SP] + 16}); return true;
        case kSeekIssued:
            if (!v0) {
                if (!attempt_again(cpu, kSeekFailed, kFailSeek)) return true;
                at = kSeek;
                continue;
            }
            [[fallthrough]];
        case kSeekWait:
            r[S1] = 0xB0;
            r[S5] = r[S6] = 0;
            test_event(cpu, BIOS_CD_EVENT_DONE, kSeekDone);
            return true;
        case kSeekDone:
            if (!v0) {
                test_event(cpu, BIOS_CD_EVENT_ERROR, kSeekError);
                return true;
            }
            r[S1] = kAttempts;
            r[S6] = 0xA0;
            [[fallthrough]];
        case kRead: call_a(cpu, kReadSector, kReadIssued, {r[S0], cpu->read32(r[SP] + kKeptA2), 0x80}); return true;
        case kReadIssued:
            if (!v0) {
                if (!attempt_again(cpu, kFailed, kFailRead)) return true;
                at = kRead;
                continue;
            }
            [[fallthrough]];
        case kReadWait:
            r[S1] = 0xB0;
            r[S6] = 0;
            test_event(cpu, BIOS_CD_EVENT_DONE, kReadDone);
            return true;
        case kReadDone:
            if (v0) bios_cd_read_return(cpu, r[S0]);
            else test_event(cpu, BIOS_CD_EVENT_ERROR, kReadError);
            return true;
        case kReadError:
            if (v0) {
                --r[S2];
                report(cpu, kReadRetry, kRetryLeft);
            } else {
                test_event(cpu, BIOS_CD_EVENT_ERROR2, kReadError2);
            }
            return true;
        case kReadError2:
            if (v0) report(cpu, kReadFailed, kFailEvent);
            else bios_event_idle_wait(cpu, rom(kReadWait));
            return true;
        case kSeekError:
            if (v0) report(cpu, kFailed, kFailEvent);
            else bios_event_idle_wait(cpu, rom(kSeekWait));
            return true;
        case kRetryLeft:
            if (r[S2]) {
                at = kRetry;
                continue;
            }
            report(cpu, kFailed, kFailRetries);
            return true;
        case kFailSeek:
        case kFailEvent:
        case kFailRead:
        case kFailRetries: bios_cd_read_return(cpu, 0xFFFFFFFFu); return true;
        default: return false;
        }
    }
}

// The kernel's TestEvent is reached through the dispatcher the BIOS ships.
bool shipped_test_event() {
    uint32_t w = 0;
    for (uint32_t i = 0; i < 3; ++i)
        if (!mem_peek32(BIOS_B0_VECTOR + 4 * i, &w) || w != kShippedB0[i]) return false;
    if (!mem_peek32(BIOS_B_TABLE_TEST_EVENT, &w) || low29(w) != BIOS_TEST_EVENT_PHYS) return false;
    for (uint32_t i = 0; i < 8; ++i)
        if (!mem_peek32(BIOS_B_DISPATCHER + 4 * i, &w) || w != kShippedDispatcher[i]) return false;
    return true;
}

}  // namespace

extern "C" {

int32_t bios_cd_read_native(cpu_state* cpu) {
    const uint32_t pc = cpu->pc ? low29(cpu->pc) : 0;
    return step(cpu, pc) ? 1 : 0;
}

void bios_cd_read_return(cpu_state* cpu, uint32_t value) {
    uint32_t* r = cpu->r;
    const uint32_t sp = r[SP];
    r[RA] = cpu->read32(sp + 60);
    for (uint32_t i = 0; i < 8; ++i) r[S0 + i] = cpu->read32(sp + 28 + 4 * i);
    r[V0] = value;
    r[SP] = sp + kFrame;
    cpu->pc = r[RA];
    ++C.returns;
    if (value == 0xFFFFFFFFu) ++C.failures;
}

void bios_event_idle_wait(cpu_state* cpu, uint32_t resume) {
    cpu->pc = resume;
    uint32_t charge = BIOS_CD_READ_STEP_CYCLES;
    if (!irq_would_deliver() && shipped_test_event()) {
        const uint32_t next = next_event_bound();
        charge = next < 1 ? 1 : next > BIOS_CD_IDLE_MAX ? BIOS_CD_IDLE_MAX : next;
        ++C.idle_skips;
        C.idle_cycles += charge;
    }
    sched_add_cycles(charge);
    sched_checkpoint(cpu, resume);
    // The wait goes on at resume whatever the slice did, as code does after a checkpoint.
    cpu->pc = resume;
}

bios_cd_read_counters bios_cd_read_stats(void) { return C; }
void bios_cd_read_reset(void) { C = bios_cd_read_counters{}; }

}  // extern "C"
