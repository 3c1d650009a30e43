/* The layout the run report tests rely on: both ROMs mark $s0 and $s1 first. */
#ifndef REPORT_EXITS_H
#define REPORT_EXITS_H

#define REPORT_MARK_S0 0x5EED0001
#define REPORT_MARK_S1 0x5EED0002
/* report_break: the BREAK's address and its 20-bit code. */
#define REPORT_BREAK_PC 0xBFC00010
#define REPORT_BREAK_CODE 0x123
/* report_abort: the word (primary opcode 63) at the same address, after four instructions. */
#define REPORT_ABORT_WORD 0xFC000000
/* report_recurse: the function that calls itself, at the same address. */
#define REPORT_RECURSE_PC 0xBFC00010
/* report_jump: jumps to the word the test leaves at this RAM address. */
#define REPORT_JUMP_SLOT 0x80000100

#endif
