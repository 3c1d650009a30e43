# The kernel of the kernel cases, linked to run at 0x80000500 and entered at its
# physical addresses through the trampolines. Its tables hold physical addresses too.
#include "kernel_cases.h"
    .set noreorder
    .set noat
    .section .kernel, "ax"

# A, B and C calls: t1 picks the function.
    .macro DISPATCH name, table
    .globl \name
\name:
    la      $t0, \table
    sll     $t1, $t1, 2
    addu    $t0, $t0, $t1
    lw      $t0, 0($t0)
    nop
    jr      $t0
    nop
    .endm

    DISPATCH kernel_a0, .La_table
    DISPATCH kernel_b0, .Lb_table

# C calls: v0 = 3 * t1 + a0.
    .globl kernel_c0
kernel_c0:
    sll     $v0, $t1, 1
    addu    $v0, $v0, $t1
    jr      $ra
    addu    $v0, $v0, $a0

    .globl k_add3
k_add3:
    addu    $v0, $a0, $a1
    jr      $ra
    addu    $v0, $v0, $a2

# v0 = sum of a1 words at a0.
    .globl k_sum
k_sum:
    beq     $a1, $zero, 2f
    move    $v0, $zero
1:  lw      $t2, 0($a0)
    addiu   $a1, $a1, -1
    addu    $v0, $v0, $t2
    bne     $a1, $zero, 1b
    addiu   $a0, $a0, 4
2:  jr      $ra
    nop

# The load delay of kernel code: the next instruction still sees the old value.
    .globl k_delay
k_delay:
    li      $t0, 7
    lw      $t0, 0($a0)
    addu    $v0, $t0, $zero
    jr      $ra
    addu    $v0, $v0, $t0

# Loads whose delay slot writes the loaded register: the slot's write stands and the
# loaded value never lands. a0: the words to load; a1: where the eight results go.
    .globl k_slot_writes
k_slot_writes:
    li      $t0, 5
    lw      $t0, 0($a0)
    addiu   $t0, $t0, 4         # reads the old t0: 9
    sw      $t0, 0($a1)
    lbu     $t1, 0($a0)
    lui     $t1, %hi(CASE_OUT)
    lw      $t2, %lo(CASE_OUT + 4 * 65)($t1)  # through the slot's t1: OUT[65]
    nop
    sw      $t2, 4($a1)
    li      $t3, 5
    lw      $t3, 0($a0)
    lw      $t3, 4($a0)         # lands one instruction late itself
    move    $t4, $t3            # 5
    move    $t5, $t3            # the word at 4
    sw      $t4, 8($a1)
    sw      $t5, 12($a1)
    li      $t6, 0x77
    mthi    $t6
    lw      $t6, 0($a0)
    mfhi    $t6                 # 0x77
    sw      $t6, 16($a1)
    mfc0    $t8, $12
    lw      $t7, 0($a0)
    mfc0    $t7, $12
    subu    $t7, $t7, $t8       # 0
    sw      $t7, 20($a1)
    li      $t8, 0x00050007
    mtc2    $t8, $0             # VXY0
    lw      $t9, 0($a0)
    mfc2    $t9, $0             # 0x00050007
    sw      $t9, 24($a1)
    li      $v0, 11
    lw      $v0, 0($a0)
    addu    $t0, $v0, $zero     # a reader still sees the old v0: 11
    sw      $t0, 28($a1)
    jr      $ra
    nop

# v0 = 2 * (3 * a0), through a kernel call of its own.
    .globl k_nested
k_nested:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    move    $a1, $a0
    jal     k_add3
    move    $a2, $a0
    lw      $ra, 4($sp)
    addiu   $sp, $sp, 8
    jr      $ra
    sll     $v0, $v0, 1

# v0 = (a0 + 1) + 2, with two words between that a game may patch.
    .globl k_patchable
k_patchable:
    addiu   $v0, $a0, 1
    .globl kpatch_lo
kpatch_lo:
    nop
    nop
    .globl kpatch_hi
kpatch_hi:
    addiu   $v0, $v0, 2
    jr      $ra
    nop

# v0 = a0 + 7; a case changes this function.
    .globl k_changeable
k_changeable:
    addiu   $v0, $a0, 7
    jr      $ra
    nop

# The exception handlers: acknowledge vblank and the root counters and count them.
    # Adds 1 to the result word at `off` if any bit of `lines` is set in t1 (uses t2).
    .macro COUNT lines, off
    andi    $t2, $t1, \lines
    beq     $t2, $zero, 1f
    nop
    lw      $t2, KC_LOW + \off($k0)
    nop
    addiu   $t2, $t2, 1
    sw      $t2, KC_LOW + \off($k0)
1:
    .endm

    .macro SAVE_ACK_COUNT
    lui     $k0, 0x8000
    sw      $t0, KC_LOW + KC_SAVE_OFF($k0)
    sw      $t1, KC_LOW + KC_SAVE_OFF + 4($k0)
    sw      $t2, KC_LOW + KC_SAVE_OFF + 8($k0)
    lui     $t0, 0x1F80
    lw      $t1, 0x1070($t0)    # I_STAT
    lw      $t2, 0x1074($t0)    # I_MASK
    nop
    and     $t1, $t1, $t2
    andi    $t1, $t1, 0x71
    nor     $t2, $t1, $zero
    sw      $t2, 0x1070($t0)    # a 0 bit acknowledges its line
    COUNT   0x01, KC_VBLANKS_OFF
    COUNT   0x70, KC_TIMERS_OFF
    .endm

    .macro RESTORE
    lw      $t0, KC_LOW + KC_SAVE_OFF($k0)
    lw      $t1, KC_LOW + KC_SAVE_OFF + 4($k0)
    lw      $t2, KC_LOW + KC_SAVE_OFF + 8($k0)
    mfc0    $k0, $14            # EPC
    nop
    .endm

    .globl k_handler
k_handler:
    SAVE_ACK_COUNT
    RESTORE
    jr      $k0
    rfe

# The same in three pieces: the jumps between them (a j and a jr) drop the handler's
# native frames.
    .globl k_handler_unwind
k_handler_unwind:
    SAVE_ACK_COUNT
    .globl k_unwind_site
k_unwind_site:
    j       k_handler_mid
    nop
    .globl k_handler_mid
k_handler_mid:
    la      $k1, k_handler_tail - 0x80000000
    .globl k_unwind_site_jr
k_unwind_site_jr:
    jr      $k1
    nop
    .globl k_handler_tail
k_handler_tail:
    RESTORE
    jr      $k0
    rfe

# Leaves the handler by a plain jump, without RFE (the delivery restores SR).
    .globl k_handler_exit
k_handler_exit:
    SAVE_ACK_COUNT
    RESTORE
    .globl k_exit_site
k_exit_site:
    jr      $k0
    nop

# Returns from the exception before its last jumps: the handler is left at the first
# control transfer after the RFE, as the interpreter leaves it. It takes one interrupt.
    .globl k_handler_late
k_handler_late:
    SAVE_ACK_COUNT
    lui     $t0, 0x1F80
    sw      $zero, 0x1074($t0)  # I_MASK: no further interrupt
    RESTORE
    rfe
    b       k_late_tail
    nop
    .globl k_late_tail
k_late_tail:
    jr      $k0
    nop

    .p2align 2
.La_table:
    .word   k_add3 - 0x80000000, k_sum - 0x80000000, k_delay - 0x80000000, k_slot_writes - 0x80000000
.Lb_table:
    .word   k_nested - 0x80000000, k_patchable - 0x80000000, k_changeable - 0x80000000
