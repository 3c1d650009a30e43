/* Memory-access record and replay: a guest function run interpreted while every bus
 * access is logged, then natively against the log; and the counters of the
 * function-level and block-level lockstep with their report texts. */
#ifndef MORVELANT_MEMLOG_H
#define MORVELANT_MEMLOG_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MEMLOG_CAPACITY 65536u

int32_t memlog_record_begin(void);
int32_t memlog_record_end(uint32_t* length, int32_t* irq_seen);
int32_t memlog_replay_begin(void);
int32_t memlog_replay_end(uint32_t* position, int32_t* kind, uint32_t* pc, uint32_t* addr, uint32_t* value,
                          uint32_t* logged);
uint32_t memlog_read(uint32_t addr, uint32_t size, uint32_t value);
uint32_t memlog_write(uint32_t addr, uint32_t size, uint32_t value);
void memlog_device_touch(void);
/* Whether the last recording logged an access to the I/O registers. */
int32_t memlog_record_touched_io(void);
void memlog_slice_tick(void);
void memlog_reset(void);
/* 1 while recording or replaying (the idle skip and the precise slice stand aside). */
int32_t memlog_active(void);
/* Installs the bus callbacks (mem_hook_table.access_log and the device touch). */
void memlog_install(void);

void lockstep_arm(uint32_t lo, uint32_t hi);
void lockstep_record_only(int32_t flag);
/* Whether the function-level window is set (its brackets do anything). */
int32_t lockstep_armed(void);
void lockstep_begin(uint32_t pc, const cpu_state* cpu);
void lockstep_end(uint32_t pc, const cpu_state* cpu, int32_t result);
int lockstep_func_json(char* buf, size_t size);
int lockstep_block_json(char* buf, size_t size);
void lockstep_block_arm(uint32_t lo, uint32_t hi);
void lockstep_block_record_only(int32_t value);

typedef struct lockstep_counters {
    uint64_t segments_checked, skipped_irq, skipped_overflow, skipped_unhandled, skipped_conflict,
        skipped_disabled;
} lockstep_counters;
lockstep_counters lockstep_get_counters(void);
/* Everything back to its start (tests). */
void lockstep_reset(void);

#ifdef __cplusplus
}
#endif
#endif
