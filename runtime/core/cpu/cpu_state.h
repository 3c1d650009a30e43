/* The guest CPU context: one plain 632-byte record shared by generated code, the
 * interpreter, hooks, overlay shards and the BIOS module library. Its layout is a
 * binary interface: offsets and size never change. */
#ifndef MORVELANT_CPU_STATE_H
#define MORVELANT_CPU_STATE_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t (*mem_read_fn)(uint32_t addr);
typedef void (*mem_write_fn)(uint32_t addr, uint32_t value);

enum { CPU_NO_REG = 32 };

/* COP0 register numbers. */
enum { COP0_BPC = 3, COP0_BDA = 5, COP0_TAR = 6, COP0_DCIC = 7, COP0_BADVADDR = 8,
       COP0_BDAM = 9, COP0_BPCM = 11, COP0_SR = 12, COP0_CAUSE = 13, COP0_EPC = 14,
       COP0_PRID = 15 };

typedef struct cpu_state {
    uint32_t r[32];
    uint32_t pc;            /* 0 = start of function, else a resume label or the next guest PC */
    uint32_t hi;
    uint32_t lo;
    uint32_t cop0[32];
    uint32_t gte_data[32];
    uint32_t gte_ctrl[32];  /* FLAG is register 31 */
    uint32_t reserved;      /* keeps the callbacks 8-aligned; always zero */
    mem_read_fn read32;
    mem_write_fn write32;
    mem_read_fn read16;     /* zero-extended halfword */
    mem_write_fn write16;   /* value in the low 16 bits */
    mem_read_fn read8;      /* zero-extended byte */
    mem_write_fn write8;    /* value in the low 8 bits */
    uint64_t mult_ready_cycle;
    uint64_t gte_busy_cycle;
    uint8_t load_pending[33];   /* per-register load-delay counters; 32 is "no register" */
    uint8_t load_consume_reg;
    uint8_t prev_load_reg;      /* 32 = none */
    uint8_t pending_reg;        /* 32 = none */
    uint32_t last_access_cycles;
} cpu_state;

#define CPU_STATE_CHECK(field, off) \
    _Static_assert(offsetof(cpu_state, field) == (off), #field " sits at " #off)
#ifdef __cplusplus
#undef CPU_STATE_CHECK
#define CPU_STATE_CHECK(field, off) \
    static_assert(offsetof(cpu_state, field) == (off), #field " sits at " #off)
#endif
CPU_STATE_CHECK(r, 0);
CPU_STATE_CHECK(r[29], 116);
CPU_STATE_CHECK(r[31], 124);
CPU_STATE_CHECK(pc, 128);
CPU_STATE_CHECK(hi, 132);
CPU_STATE_CHECK(lo, 136);
CPU_STATE_CHECK(cop0, 140);
CPU_STATE_CHECK(cop0[COP0_SR], 188);
CPU_STATE_CHECK(cop0[COP0_CAUSE], 192);
CPU_STATE_CHECK(cop0[COP0_EPC], 196);
CPU_STATE_CHECK(gte_data, 268);
CPU_STATE_CHECK(gte_ctrl, 396);
CPU_STATE_CHECK(gte_ctrl[31], 520);
CPU_STATE_CHECK(reserved, 524);
CPU_STATE_CHECK(read32, 528);
CPU_STATE_CHECK(write32, 536);
CPU_STATE_CHECK(read16, 544);
CPU_STATE_CHECK(write16, 552);
CPU_STATE_CHECK(read8, 560);
CPU_STATE_CHECK(write8, 568);
CPU_STATE_CHECK(mult_ready_cycle, 576);
CPU_STATE_CHECK(gte_busy_cycle, 584);
CPU_STATE_CHECK(load_pending, 592);
CPU_STATE_CHECK(load_consume_reg, 625);
CPU_STATE_CHECK(prev_load_reg, 626);
CPU_STATE_CHECK(pending_reg, 627);
CPU_STATE_CHECK(last_access_cycles, 628);
#undef CPU_STATE_CHECK
#ifdef __cplusplus
static_assert(sizeof(cpu_state) == 632, "cpu_state is a 632-byte binary interface");
static_assert(alignof(cpu_state) == 8, "cpu_state is 8-byte aligned");
#else
_Static_assert(sizeof(cpu_state) == 632, "cpu_state is a 632-byte binary interface");
#endif

/* Builds the record as start-up does: zeroed, no pending register, the instruction
 * cache model reset, the bus callbacks. */
void cpu_state_init(cpu_state* cpu);
/* After the BIOS backend is configured: the reset vector (pc 0xBFC00000) and SR
 * 0x00400000 (exception vectors in ROM). */
void cpu_state_enter_reset(cpu_state* cpu);
/* Hands SR to the memory bus, CAUSE to the interrupt controller and the record to
 * the I/O routing. */
void cpu_state_attach(cpu_state* cpu);

/* The globals that generated code and the dispatchers write; read by the debug
 * command processor and the fatal reports. */
extern uint32_t dispatch_current_entry;
extern uint32_t current_func;
extern uint32_t last_store_pc;
extern int32_t dispatch_depth;
extern uint64_t static_hits;
extern int32_t dispatch_cycle_precise;

#ifdef __cplusplus
}
#endif
#endif
