# Marks two registers, then ends the run the way the build picks: REPORT_BREAK stops
# on a BREAK (an unrecoverable guest trap), REPORT_ABORT on a word the interpreter has
# no instruction for (its block run ends there), REPORT_RECURSE on a call to itself
# that never returns (the dispatch recursion guard stops it), else it jumps to the address the test
# left in RAM.
#include "report_exits.h"
    .set noreorder
    .section .text.reset, "ax"
    .globl _reset
_reset:
    li      $s0, REPORT_MARK_S0
    li      $s1, REPORT_MARK_S1
#if defined(REPORT_BREAK)
    .word   (REPORT_BREAK_CODE << 6) | 0x0D
#elif defined(REPORT_ABORT)
    .word   REPORT_ABORT_WORD
#elif defined(REPORT_RECURSE)
self_call:
    jal     self_call
    nop
#else
    lui     $t0, %hi(REPORT_JUMP_SLOT)
    lw      $t1, %lo(REPORT_JUMP_SLOT)($t0)
    nop
    jr      $t1
#endif
    nop
    jr      $zero
    nop
