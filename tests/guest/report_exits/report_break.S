# Marks two registers, then stops on a BREAK (an unrecoverable guest trap).
#include "report_exits.h"
    .set noreorder
    .section .text.reset, "ax"
    .globl _reset
_reset:
    li      $s0, REPORT_MARK_S0
    li      $s1, REPORT_MARK_S1
    .word   (REPORT_BREAK_CODE << 6) | 0x0D
    nop
    jr      $zero
    nop
    .section .text.vector, "ax"
    .globl _vector
_vector:
    jr      $zero
    nop
