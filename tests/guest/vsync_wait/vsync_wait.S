# main sets up the routine's pointer words, calls the routine once in another mode,
# then waits with interrupts off in the CPU for the CD-ROM line (the only one enabled)
# in I_STAT, asking the routine for the counter on every pass.
#include "vsync_wait.h"
    .set noreorder
    .set noat
    .text
    .globl main
main:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    sw      $s0, 0($sp)
    lui     $t5, 0x8000
    lui     $t6, 0x1F80
    lw      $t2, %lo(VW_SELECT)($t5)
    li      $t1, 0x1F801814
    beq     $t2, $zero, 1f
    nop
    li      $t1, 0x1F801810         # GPUREAD: a layout the skip refuses
1:  sw      $t1, %lo(VW_GPUSTAT_PTR)($t5)
    li      $t1, 0x1F801110
    sw      $t1, %lo(VW_TIMER1_PTR)($t5)
    li      $t1, VW_TIMER1_CACHE_VALUE
    sw      $t1, %lo(VW_TIMER1_CACHE)($t5)
    li      $t1, VW_COUNTER_VALUE
    sw      $t1, %lo(VW_COUNTER)($t5)
    sw      $zero, 0x1070($t6)      # nothing pending
    li      $t1, 4
    sw      $t1, 0x1074($t6)        # the CD-ROM line only
    move    $a0, $zero              # not the waiting mode
    jal     vsync_query
    nop
    move    $s0, $v0
wait:
    li      $a0, -1
    jal     vsync_query
    nop
    .globl  wait_return
wait_return:
    lw      $t1, 0x1070($t6)
    nop
    andi    $t1, $t1, 4
    beq     $t1, $zero, wait
    nop
    sw      $zero, 0x1070($t6)
    sw      $zero, 0x1074($t6)
    addu    $t1, $v0, $s0
    sw      $t1, %lo(VW_OUT)($t5)
    lw      $s0, 0($sp)
    lw      $ra, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 8

# The game's vsync query: both pointers, a frame saving ra, s1 and s0, the GPU status
# and root counter 1 read, the 16-bit difference to the cached value, the counter.
    .globl  vsync_query
vsync_query:
    lui     $v1, %hi(VW_GPUSTAT_PTR)
    lw      $v1, %lo(VW_GPUSTAT_PTR)($v1)
    lui     $v0, %hi(VW_TIMER1_PTR)
    lw      $v0, %lo(VW_TIMER1_PTR)($v0)
    addiu   $sp, $sp, -32
    sw      $ra, 28($sp)
    sw      $s1, 24($sp)
    sw      $s0, 20($sp)
    lw      $s0, 0($v1)
    lw      $s1, 0($v0)
    lui     $t0, %hi(VW_TIMER1_CACHE)
    lw      $t0, %lo(VW_TIMER1_CACHE)($t0)
    subu    $s1, $s1, $t0
    andi    $s1, $s1, 0xFFFF
    lui     $v0, %hi(VW_COUNTER)
    lw      $v0, %lo(VW_COUNTER)($v0)
    lw      $ra, 28($sp)
    lw      $s1, 24($sp)
    lw      $s0, 20($sp)
    jr      $ra
    addiu   $sp, $sp, 32
