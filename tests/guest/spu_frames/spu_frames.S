#include "spu_frames.h"

    .set noreorder
    .section .text.reset, "ax"
    .globl _reset
_reset:
    lui     $t0, 0x1F80
    li      $t1, 0xC000
    sh      $t1, 0x1DAA($t0)        # SPU control: on, unmuted
    sw      $zero, 0x1074($t0)      # no interrupt enabled
    sw      $zero, 0x1070($t0)      # no flag pending
    li      $t6, SPU_FRAMES_DONE
    lw      $t2, 4($t6)             # the frame limit a test may leave
    nop
    bnez    $t2, 1f
    sw      $zero, 0($t6)
    li      $t2, SPU_FRAMES_COUNT
1:  li      $t4, ~1
    li      $t9, 3
frame:
    li      $t8, 64                 # a while without bus accesses between two polls,
delay:                              # each division a few dozen cycles of it
    div     $zero, $t8, $t9
    mflo    $t1
    div     $zero, $t8, $t9
    mflo    $t1
    div     $zero, $t8, $t9
    mflo    $t1
    div     $zero, $t8, $t9
    mflo    $t1
    addiu   $t8, $t8, -1
    bnez    $t8, delay
    nop
    lw      $t3, 0x1070($t0)
    nop
    andi    $t3, $t3, 1
    beqz    $t3, frame
    nop
    sw      $t4, 0x1070($t0)        # acknowledge the vblank
    lhu     $t5, 0x1DAE($t0)        # the SPU status, as a game's sound code reads it
    lw      $t7, 0($t6)
    addiu   $t2, $t2, -1
    addiu   $t7, $t7, 1
    bnez    $t2, frame
    sw      $t7, 0($t6)
    jr      $zero
    nop
