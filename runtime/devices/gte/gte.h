/* The GTE (coprocessor 2): its register file lives in cpu_state's gte_data and
 * gte_ctrl; these are the services that generated code, the interpreter and overlay
 * shards call for every COP2 instruction. */
#ifndef MORVELANT_GTE_H
#define MORVELANT_GTE_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Data register numbers. */
enum {
    GTE_VXY0 = 0, GTE_VZ0 = 1, GTE_VXY1 = 2, GTE_VZ1 = 3, GTE_VXY2 = 4, GTE_VZ2 = 5,
    GTE_RGBC = 6, GTE_OTZ = 7, GTE_IR0 = 8, GTE_IR1 = 9, GTE_IR2 = 10, GTE_IR3 = 11,
    GTE_SXY0 = 12, GTE_SXY1 = 13, GTE_SXY2 = 14, GTE_SXYP = 15,
    GTE_SZ0 = 16, GTE_SZ1 = 17, GTE_SZ2 = 18, GTE_SZ3 = 19,
    GTE_RGB0 = 20, GTE_RGB1 = 21, GTE_RGB2 = 22, GTE_RES1 = 23,
    GTE_MAC0 = 24, GTE_MAC1 = 25, GTE_MAC2 = 26, GTE_MAC3 = 27,
    GTE_IRGB = 28, GTE_ORGB = 29, GTE_LZCS = 30, GTE_LZCR = 31
};

/* Control register numbers. */
enum {
    GTE_RT11RT12 = 0, GTE_RT13RT21 = 1, GTE_RT22RT23 = 2, GTE_RT31RT32 = 3, GTE_RT33 = 4,
    GTE_TRX = 5, GTE_TRY = 6, GTE_TRZ = 7,
    GTE_L11L12 = 8, GTE_L13L21 = 9, GTE_L22L23 = 10, GTE_L31L32 = 11, GTE_L33 = 12,
    GTE_RBK = 13, GTE_GBK = 14, GTE_BBK = 15,
    GTE_LR1LR2 = 16, GTE_LR3LG1 = 17, GTE_LG2LG3 = 18, GTE_LB1LB2 = 19, GTE_LB3 = 20,
    GTE_RFC = 21, GTE_GFC = 22, GTE_BFC = 23,
    GTE_OFX = 24, GTE_OFY = 25, GTE_H = 26, GTE_DQA = 27, GTE_DQB = 28,
    GTE_ZSF3 = 29, GTE_ZSF4 = 30, GTE_FLAG = 31
};

/* FLAG bits. */
#define GTE_FLAG_ERROR        0x80000000u
#define GTE_FLAG_MAC1_POS     0x40000000u
#define GTE_FLAG_MAC2_POS     0x20000000u
#define GTE_FLAG_MAC3_POS     0x10000000u
#define GTE_FLAG_MAC1_NEG     0x08000000u
#define GTE_FLAG_MAC2_NEG     0x04000000u
#define GTE_FLAG_MAC3_NEG     0x02000000u
#define GTE_FLAG_IR1_SAT      0x01000000u
#define GTE_FLAG_IR2_SAT      0x00800000u
#define GTE_FLAG_IR3_SAT      0x00400000u
#define GTE_FLAG_R_SAT        0x00200000u
#define GTE_FLAG_G_SAT        0x00100000u
#define GTE_FLAG_B_SAT        0x00080000u
#define GTE_FLAG_SZ_OTZ_SAT   0x00040000u
#define GTE_FLAG_DIV_OVERFLOW 0x00020000u
#define GTE_FLAG_MAC0_POS     0x00010000u
#define GTE_FLAG_MAC0_NEG     0x00008000u
#define GTE_FLAG_SX2_SAT      0x00004000u
#define GTE_FLAG_SY2_SAT      0x00002000u
#define GTE_FLAG_IR0_SAT      0x00001000u
#define GTE_FLAG_ERROR_MASK   0x7F87E000u
#define GTE_FLAG_WRITABLE     0x7FFFF000u

/* Command word fields (the low 25 bits of the COP2 instruction). */
#define GTE_CMD_FUNCT(w) ((w) & 0x3Fu)
#define GTE_CMD_LM(w)    (((w) >> 10) & 1u)
#define GTE_CMD_CV(w)    (((w) >> 13) & 3u)
#define GTE_CMD_V(w)     (((w) >> 15) & 3u)
#define GTE_CMD_MX(w)    (((w) >> 17) & 3u)
#define GTE_CMD_SF(w)    (((w) >> 19) & 1u)

/* Register moves. Indexes of 32 or more read 0 and ignore writes. */
uint32_t gte_mfc2(const cpu_state* cpu, uint32_t reg);           /* data register read */
uint32_t gte_read_register(const cpu_state* cpu, uint32_t reg);  /* control register read */
void gte_mtc2(cpu_state* cpu, uint32_t reg, uint32_t value);
void gte_ctc2(cpu_state* cpu, uint32_t reg, uint32_t value);

/* Brings the register file to the form in which a plain load of a stored word gives
 * what a register read returns. The moves and commands keep that form (cpu_state_init
 * starts in it), so generated code reads the stored words; whoever stores words
 * directly calls this: save-state loading through gte_after_state_load. */
void gte_canonicalize(cpu_state* cpu);
void gte_after_state_load(cpu_state* cpu);

/* 1 when the low 6 bits of the word name a command. */
int gte_command_known(uint32_t command);
/* Runs one command on the register file, without timing. An unknown command is fatal. */
void gte_execute(cpu_state* cpu, uint32_t command);
/* The COP2 command instruction: runs the command and charges its busy time. */
void gte_command(cpu_state* cpu, uint32_t command);

/* Whole instructions in the order every caller makes them, with the busy and interlock
 * waits. rt is the CPU register, rd/reg the GTE register; writes to r0 are dropped.
 * Address checks (alignment, address errors) stay with the caller. */
void gte_op_mfc2(cpu_state* cpu, uint32_t rt, uint32_t rd);
void gte_op_cfc2(cpu_state* cpu, uint32_t rt, uint32_t rd);
void gte_op_mtc2(cpu_state* cpu, uint32_t rt, uint32_t rd);
void gte_op_ctc2(cpu_state* cpu, uint32_t rt, uint32_t rd);
void gte_op_lwc2(cpu_state* cpu, uint32_t reg, uint32_t addr);
void gte_op_swc2(cpu_state* cpu, uint32_t reg, uint32_t addr, uint32_t pc);

/* Gives the interpreter these instructions (its COP2 table). The device reset and every
 * machine that interprets COP2 code call it once. */
void gte_attach_cop2(void);

/* Ends the run on a fault the GTE cannot go on from: prints "FATAL: " and the message
 * on standard error and exits with code 1. */
#ifdef __cplusplus
[[noreturn]]
#endif
void gte_fatal_stop(const char* message);

/* View capture: the camera under which projected vertices were made. */
typedef struct gte_view {
    int16_t rt[9];          /* rotation matrix, row by row */
    int32_t tr[3];          /* TRX, TRY, TRZ */
    uint8_t user[12];       /* filled by the capture callback */
    int32_t ofx, ofy;
    int32_t aspect_num, aspect_den;  /* 1 and 1 when no aspect was applied */
    uint32_t h;             /* H register, without the field-of-view scale */
    uint32_t key;           /* 0 = empty */
} gte_view;

enum { GTE_VIEW_RING = 8 };

typedef void (*gte_view_capture_fn)(uint8_t user[12], int aspect_applied);

void gte_capture_next_view(void);
void gte_set_view_capture_callback(gte_view_capture_fn callback);
int gte_vertex_result(uint32_t key, gte_view* out);
uint32_t gte_current_view_key(void);
/* Empties the ring and sets the current key (tools and tests). */
void gte_view_ring_reset(uint32_t key);

/* Diagnostic accessors for the debug commands. Nothing fills these rings in this
 * system: each dump writes an empty text (when there is room) and returns 0. */
int gte_ring_dump(char* out, size_t size);
int gte_intpl_dump(char* out, size_t size);
int gte_latch_dump(char* out, size_t size);
int gte_frame_stats_dump(char* out, size_t size);
uint64_t gte_exec_count(void);
uint64_t gte_ring_total(void);
uint64_t gte_intpl_total(void);
uint64_t gte_latch_total(void);
uint64_t gte_quad_count(void);

#ifdef __cplusplus
}
#endif
#endif
