# Marks two registers, then jumps to the address the test left in RAM.
#include "report_exits.h"
    .set noreorder
    .section .text.reset, "ax"
    .globl _reset
_reset:
    li      $s0, REPORT_MARK_S0
    li      $s1, REPORT_MARK_S1
    lui     $t0, %hi(REPORT_JUMP_SLOT)
    lw      $t1, %lo(REPORT_JUMP_SLOT)($t0)
    nop
    jr      $t1
    nop
    jr      $zero
    nop
    .section .text.vector, "ax"
    .globl _vector
_vector:
    jr      $zero
    nop
