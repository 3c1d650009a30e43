# The smallest boot ROM: at the reset vector it jumps to PC 0, which ends a run.
    .set noreorder
    .section .text.reset, "ax"
    .globl _reset
_reset:
    jr      $zero
    nop
