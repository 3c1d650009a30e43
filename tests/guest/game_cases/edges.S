# Runs entered with what the code before them left: a load's delay counting across a
# branch into a run whose first step consumes it (that run also reached with none), across
# a return into the caller's run after the call and across a register jump into another
# function; and a run entered with cycles deferred by steps outside any run, going straight
# on into one that reads I_STAT. k0 (the interrupted pc, left by the handler) and what
# I_STAT showed are summed as it goes.
#include "bootrom.h"
#include "game_cases.h"
    .set noreorder
    .set noat
    .text

# a0: output words (the first ten filled by the caller), a1: passes.
    .globl edge_forms
edge_forms:
    addiu   $sp, $sp, -16
    sw      $ra, 12($sp)
    sw      $s0, 8($sp)
    sw      $s1, 4($sp)
    move    $s0, $zero
    move    $s1, $a0
    move    $t2, $zero
    move    $t5, $zero
    move    $t6, $zero
    move    $t1, $zero
    move    $t3, $zero
    move    $t4, $zero
1:  beq     $a1, $zero, 4f      # never taken: the run at 4 is gone on to straight
    nop
    lw      $t0, 0($s1)
    andi    $t4, $a1, 1
    bne     $t4, $zero, 2f      # odd passes: t0's delay counts into the run at 2
    addiu   $t1, $t1, 1
    addu    $t5, $t5, $t1       # even passes: its steps take the delay first
    addiu   $t5, $t5, 1
    addiu   $t5, $t5, 1
    addiu   $t5, $t5, 1
    addiu   $t5, $t5, 1
2:  addu    $t2, $t2, $t0
    addiu   $t3, $t3, 5
    addu    $s0, $s0, $k0
    move    $a0, $s1
    jal     edge_load_leaf      # returns with its load's delay counting
    addiu   $t3, $t3, 1
    addu    $t6, $t6, $v0
    addiu   $t7, $t7, 1
    addu    $s0, $s0, $k0
    move    $a0, $s1
    jal     edge_tail_jump      # a register jump, its slot's step the load's first
    addiu   $t7, $t7, 1
    addu    $t6, $t6, $v0
    .rept 6                     # ADD may trap: steps outside any run, their cycles deferred
    add     $t4, $t4, $t1
    add     $t4, $t4, $t3
    .endr
    addiu   $t5, $t5, 3         # a run entered with those cycles standing
    addu    $t5, $t5, $t4
    lui     $t9, 0x1F80
4:  addiu   $t5, $t5, 7         # gone on to straight, reading I_STAT as its steps would
    addu    $s0, $s0, $k0
    lw      $t7, 0x1070($t9)
    addiu   $a1, $a1, -1
    bne     $a1, $zero, 1b
    addu    $s0, $s0, $t7
    sw      $s0, 0($s1)
    sw      $t2, 4($s1)
    sw      $t6, 8($s1)
    sw      $t5, 12($s1)
    lw      $ra, 12($sp)
    lw      $s0, 8($sp)
    lw      $s1, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 16

    .globl edge_load_leaf
edge_load_leaf:
    lw      $v0, 16($a0)
    jr      $ra
    addiu   $v1, $v1, 1

    .globl edge_tail_jump
edge_tail_jump:
    lui     $t9, %hi(edge_tail_target)
    addiu   $t9, $t9, %lo(edge_tail_target)
    lw      $t8, 20($a0)
    jr      $t9
    addiu   $t7, $t7, 1

    .globl edge_tail_target
edge_tail_target:
    addu    $v0, $t8, $t8       # first in the function's entry run
    addiu   $t7, $t7, 2
    addiu   $t7, $t7, 2
    jr      $ra
    addiu   $t7, $t7, 2
