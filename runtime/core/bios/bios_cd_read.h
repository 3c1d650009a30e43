/* The native form of one ROM routine of the compiled-in BIOS: the CD sector read at
 * 0xBFC03A78 (count in a0, sector in a1, buffer in a2), which seeks, reads and polls
 * the kernel's TestEvent until the transfer is done. Its kernel calls go out through
 * the A0/B0 vectors and come back through the dispatcher, and every polling pass
 * becomes an idle wait that moves the guest clock to the next device event.
 *
 * The generated code of the routine's function calls bios_cd_read_native before its
 * resume switch, at the entry (pc 0) and at every resume label (pc = the label):
 *
 *     if (bios_cd_read_native(cpu)) return;   (one step ran; pc is where to go on)
 *     ...the generated body, which consumes pc as usual...
 *
 * A zero answer leaves pc untouched and the generated body runs from there: that is
 * how the routine falls back to its own code (a sector beyond the range the native
 * step computes, or a pc it does not know) without re-entering itself. Both forms keep
 * their state in the same guest registers and stack frame, so either may take over
 * at any label.
 *
 * Every address below is a fact of the one BIOS image whose routine this replaces. */
#ifndef MORVELANT_BIOS_CD_READ_H
#define MORVELANT_BIOS_CD_READ_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The routine: entry and last label (KSEG1, as the generated code names them). */
#define BIOS_CD_READ_ENTRY 0xBFC03A78u
#define BIOS_CD_READ_LAST 0xBFC03CE4u
/* Kernel words it reads: the three event handles it tests. */
#define BIOS_CD_EVENT_DONE 0x4BE0u   /* transfer done */
#define BIOS_CD_EVENT_ERROR 0x4BD4u  /* first error event */
#define BIOS_CD_EVENT_ERROR2 0x4BD8u /* second error event */
/* The kernel's B-table dispatcher as the BIOS ships it: the B0 vector's three words,
 * the table entry of TestEvent (B-function 0x0B) and where it points, and the eight
 * words of the dispatcher. */
#define BIOS_B0_VECTOR 0xB0u
#define BIOS_B_TABLE_TEST_EVENT 0x49F8u
#define BIOS_TEST_EVENT_PHYS 0x1FC0574Cu
#define BIOS_B_DISPATCHER 0x2AA0u
/* Cycles of one step, and the most an idle wait skips. */
#define BIOS_CD_READ_STEP_CYCLES 32u
#define BIOS_CD_IDLE_MAX 0x4000u

/* One step at the context's pc (0 = the entry); 1 when it ran (pc = where the
 * dispatcher goes on: a kernel vector, a label or the caller's return address), 0 when
 * the generated body is to run at pc instead. */
int32_t bios_cd_read_native(cpu_state* cpu);
/* The epilogue: ra and s0..s7 from the frame, r2 = value, sp += 64, pc = ra. */
void bios_cd_read_return(cpu_state* cpu, uint32_t value);
/* One polling pass, going on at resume: skips to the next device event (1..0x4000
 * cycles) when no interrupt would be delivered and the kernel's TestEvent is the one
 * the BIOS ships, else charges one pass; then a branch checkpoint. */
void bios_event_idle_wait(cpu_state* cpu, uint32_t resume);

typedef struct bios_cd_read_counters {
    uint64_t entries;      /* reads the native routine took on at the entry */
    uint64_t returns;
    uint64_t failures;     /* returns of -1 */
    uint64_t idle_skips;   /* idle waits that skipped ahead */
    uint64_t idle_cycles;  /* cycles those waits skipped */
} bios_cd_read_counters;
bios_cd_read_counters bios_cd_read_stats(void);
void bios_cd_read_reset(void);

#ifdef __cplusplus
}
#endif
#endif
