# Marks two registers, then ends the run the way the build picks: REPORT_BREAK stops
# on a BREAK (an unrecoverable guest trap), else it jumps to the address the test
# left in RAM.
#include "report_exits.h"
    .set noreorder
    .section .text.reset, "ax"
    .globl _reset
_reset:
    li      $s0, REPORT_MARK_S0
    li      $s1, REPORT_MARK_S1
#ifdef REPORT_BREAK
    .word   (REPORT_BREAK_CODE << 6) | 0x0D
#else
    lui     $t0, %hi(REPORT_JUMP_SLOT)
    lw      $t1, %lo(REPORT_JUMP_SLOT)($t0)
    nop
    jr      $t1
#endif
    nop
    jr      $zero
    nop
