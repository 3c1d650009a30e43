# The hand-made pieces of the game-code cases: accesses that game code makes without
# an alignment test, GTE transfers and commands, a function that falls through into the
# next one, code the cases rewrite at run time, and the tests' instruction-hook site.
#include "bootrom.h"
#include "game_cases.h"
    .set noreorder
    .set noat
    .text

# a0: buffer (32 bytes, filled by the caller), a1: output words. Halfword and word
# accesses at addresses that are not aligned reach the bytes at those addresses.
    .globl misaligned_forms
misaligned_forms:
    lh      $t0, 1($a0)
    lhu     $t1, 3($a0)
    lw      $t2, 5($a0)
    lw      $t3, 2($a0)
    li      $t4, 0x8899AABB
    sh      $t4, 9($a0)
    sw      $t4, 13($a0)
    lwc2    $0, 17($a0)
    swc2    $0, 26($a0)
    sw      $t0, 0($a1)
    sw      $t1, 4($a1)
    sw      $t2, 8($a1)
    jr      $ra
    sw      $t3, 12($a1)

# a0: output words. A perspective transform, a square and a normal clip on the GTE.
    .globl gte_forms
gte_forms:
    li      $t0, 0x1000
    ctc2    $t0, $0             # RT11 = 1.0, RT12 = 0
    ctc2    $zero, $1
    ctc2    $t0, $2             # RT22 = 1.0
    ctc2    $zero, $3
    ctc2    $t0, $4             # RT33 = 1.0
    li      $t1, 100
    ctc2    $t1, $5             # TRX
    ctc2    $zero, $6
    li      $t1, 400
    ctc2    $t1, $7             # TRZ
    li      $t1, 160 << 16
    ctc2    $t1, $24            # OFX
    li      $t1, 120 << 16
    ctc2    $t1, $25            # OFY
    li      $t1, 200
    ctc2    $t1, $26            # H
    li      $t2, (20 << 16) | 50
    mtc2    $t2, $0             # VXY0
    li      $t3, 100
    mtc2    $t3, $1             # VZ0
    nop
    nop
    .word   0x4A180001          # RTPS
    mfc2    $t4, $14            # SXY2
    mfc2    $t5, $19            # SZ3
    cfc2    $t6, $31            # FLAG
    sw      $t4, 0($a0)
    sw      $t5, 4($a0)
    sw      $t6, 8($a0)
    lwc2    $9, 0($a0)          # IR1..IR3 from memory
    lwc2    $10, 4($a0)
    lwc2    $11, 8($a0)
    .word   0x4AA00428          # SQR, sf = 1
    swc2    $25, 12($a0)        # MAC1..MAC3
    swc2    $26, 16($a0)
    swc2    $27, 20($a0)
    .word   0x4B400006          # NCLIP (of the screen coordinates so far)
    mfc2    $t7, $24            # MAC0
    jr      $ra
    sw      $t7, 24($a0)

# a0: output word, a1: passes. GTE moves and commands inside straight-line runs: the read
# 18 words after NCDT (43 cycles) finds the GTE busy and waits, the one 20 words after RTPS
# (14 cycles) finds it idle.
    .globl gte_busy_forms
gte_busy_forms:
    move    $t9, $zero
1:  mtc2    $a1, $9             # IR1..IR3
    mtc2    $t9, $10
    addiu   $t0, $a1, 3
    mtc2    $t0, $11
    .word   0x4A080016          # NCDT, sf = 1
    .rept 18
    addu    $t9, $t9, $a1
    .endr
    mfc2    $t1, $22            # RGB2
    addu    $t9, $t9, $t1
    ctc2    $t9, $5             # TRX
    mtc2    $a1, $0             # VXY0
    .word   0x4A180001          # RTPS
    .rept 20
    xor     $t9, $t9, $a1
    .endr
    mfc2    $t2, $14            # SXY2
    cfc2    $t3, $31            # FLAG
    addu    $t9, $t9, $t2
    addu    $t9, $t9, $t3
    addiu   $a1, $a1, -1
    bnez    $a1, 1b
    nop
    jr      $ra
    sw      $t9, 0($a0)

# fall_first adds 3 and falls through into fall_second, which doubles.
    .globl fall_first
fall_first:
    addiu   $a0, $a0, 3
    .globl fall_second
fall_second:
    sll     $v0, $a0, 1
    jr      $ra
    nop

# Returns 11 until the cases rewrite its first instruction.
    .globl smc_value
smc_value:
    addiu   $v0, $zero, 11
    jr      $ra
    nop

# Called from one site before and after the case rewrites its first word.
    .globl smc_again
smc_again:
    addiu   $v0, $zero, 5
    jr      $ra
    nop

# Calls smc_ret_writer, which rewrites the word at this call's return address: the code
# there runs as rewritten (returns 2, not 1).
    .globl smc_ret_caller
smc_ret_caller:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    jal     smc_ret_writer
    nop
    addiu   $v0, $zero, 1
    lw      $ra, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 8

smc_ret_writer:
    lui     $t1, 0x2402         # addiu v0, zero, 2
    ori     $t1, $t1, 2
    jr      $ra
    sw      $t1, 0($ra)

# The same with a writer that is no plain leaf (a store, a branch, then a run taken whole
# in its fast form and a quiet return), which writes the word as it stands on the first
# pass (its code's cache lines loaded then) and rewrites it on the second.
    .globl smc_branch_caller
smc_branch_caller:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    lui     $a0, 0x2402
    ori     $a0, $a0, 1         # addiu v0, zero, 1: the word at the return address
    addiu   $a1, $zero, 2
1:  jal     smc_branch_writer
    nop
    addiu   $v0, $zero, 1
    addiu   $a0, $a0, 1         # addiu v0, zero, 2
    addiu   $a1, $a1, -1
    bne     $a1, $zero, 1b
    nop
    lw      $ra, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 8

smc_branch_writer:
    sw      $a0, 0($ra)
    bne     $a0, $zero, 1f
    nop
1:  jr      $ra
    nop

# Calls hooked with its argument plus one; the interrupt case rewrites that to plus two
# first, so that interpreted code calls native code while interrupts come.
    .globl irq_caller
irq_caller:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    jal     hooked
    addiu   $a0, $a0, 1
    lw      $ra, 4($sp)
    addiu   $sp, $sp, 8
    jr      $ra
    nop

# a0: passes. Calls leaf_add, a plain leaf, at every pass; the word where the call
# returns adds 1 or 2, as the interrupt handler below last left it.
    .globl leaf_caller
leaf_caller:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    move    $v0, $zero
    move    $a1, $a0
1:  jal     leaf_add
    andi    $a0, $a1, 0xFF
.Lleaf_site:
    addiu   $v0, $v0, 1
    addiu   $a1, $a1, -1
    bne     $a1, $zero, 1b
    lw      $ra, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 8

# Long enough that the interrupts mostly fall inside it, to be taken at its return.
leaf_add:
    sll     $t0, $a0, 1
    .rept   40
    addiu   $t0, $t0, 3
    .endr
    jr      $ra
    addu    $v0, $v0, $t0

# a0: passes. Two calls of a plain leaf at every pass; at the hundredth pass before the
# end the code between them rewrites the leaf's second word: the second call then, and
# every one after it, runs the code as it stands.
    .globl leaf_rewriter
leaf_rewriter:
    lui     $t7, %hi(leaf_twice)
    addiu   $t7, $t7, %lo(leaf_twice)
    lui     $t6, 0x2442
    ori     $t6, $t6, 7         # addiu v0, v0, 7
    addiu   $t5, $zero, 100
    move    $t9, $ra
    move    $v1, $zero
    move    $a1, $a0
1:  jal     leaf_twice
    move    $a0, $a1
    bne     $a1, $t5, 2f
    addu    $v1, $v1, $v0
    sw      $t6, 4($t7)
    move    $t4, $t6            # a run, not a lone store
2:  move    $a0, $v1
    jal     leaf_twice
    addiu   $a1, $a1, -1
    bne     $a1, $zero, 1b
    addu    $v1, $v1, $v0
    jr      $t9
    move    $v0, $v1

leaf_twice:
    sll     $v0, $a0, 1
    addiu   $v0, $v0, 0         # leaf_rewriter's
    jr      $ra
    xori    $v0, $v0, 0x33

# a0: passes. Four calls of a plain leaf at every pass, the stack moved a page down
# after the first and back after the third: the call after each move has its entry in
# another page than the last, the one after it not.
    .globl leaf_far_stack
leaf_far_stack:
    lui     $t8, 1
    move    $t9, $ra
    move    $v1, $zero
    move    $a1, $a0
1:  jal     leaf_spread
    move    $a0, $a1
    subu    $sp, $sp, $t8
    addu    $v1, $v1, $v0
    jal     leaf_spread
    move    $a0, $v1
    jal     leaf_spread
    xor     $a0, $v0, $a1
    addu    $sp, $sp, $t8
    addu    $v1, $v1, $v0
    jal     leaf_spread
    move    $a0, $v1
    addu    $v1, $v1, $v0
    addiu   $a1, $a1, -1
    bgtz    $a1, 1b
    nop
    jr      $t9
    move    $v0, $v1

leaf_spread:
    sll     $v0, $a0, 3
    jr      $ra
    xor     $v0, $v0, $a0

# a0: passes, a1: a buffer of 257 bytes. At every pass a byte stored before a call of a
# plain leaf and one after it, each in a run of its own.
    .globl leaf_mem
leaf_mem:
    move    $t9, $ra
    move    $v1, $zero
    move    $t7, $a1
    move    $a1, $a0
1:  andi    $t6, $a1, 255
    addu    $t6, $t6, $t7
    sb      $v1, 0($t6)
    jal     leaf_spread
    move    $a0, $v1
    addu    $v1, $v1, $v0
    sb      $v1, 1($t6)
    addiu   $a1, $a1, -1
    bgtz    $a1, 1b
    nop
    jr      $t9
    move    $v0, $v1

# t2 stored to the word at a1, but at pass a2 (t1 counting the passes down) to a1 ^ t3.
.macro pass_store
    xor     $t6, $t1, $a2
    sltiu   $t6, $t6, 1
    subu    $t6, $zero, $t6
    and     $t6, $t6, $t3
    xor     $t6, $t6, $a1
    sw      $t2, 0($t6)
.endm
# A rewriter's pass after its last call, and its return (v1 the sum of the calls' v0).
.macro pass_tail
    addu    $v1, $v1, $v0
    pass_store
    addiu   $t1, $t1, -1
    bgtz    $t1, 1b
    nop
    jr      $t9
    move    $v0, $v1
.endm

# a0: passes, a1: a RAM word, a2: a pass (counting down from a0). At every pass a word
# stored before a call of a plain leaf, to the RAM word, but at pass a2 to I_MASK, which
# unmasks root counter 2's line; both in the call's run.
    .globl leaf_pass_mask
leaf_pass_mask:
    move    $t9, $ra
    move    $v1, $zero
    move    $t1, $a0
    lui     $t3, 0x1F80
    ori     $t3, $t3, 0x1074
    xor     $t3, $t3, $a1       # I_MASK ^ the word
    li      $t2, 0x40
1:  pass_store
    jal     leaf_spread
    move    $a0, $v1
    addu    $v1, $v1, $v0
    addiu   $t1, $t1, -1
    bgtz    $t1, 1b
    nop
    jr      $t9
    move    $v0, $v1

# a0: passes, a1: a RAM word, a2: a pass (counting down from a0). At every pass a call of
# a plain leaf, then a word stored to the RAM word, but at pass a2 over the leaf's second
# word (in the run back to the call): the calls after it run the code as it stands.
    .globl leaf_pass_rewriter
leaf_pass_rewriter:
    move    $t9, $ra
    move    $v1, $zero
    move    $t1, $a0
    lui     $t3, %hi(leaf_pass_twice + 4)
    addiu   $t3, $t3, %lo(leaf_pass_twice + 4)
    xor     $t3, $t3, $a1       # the leaf's word ^ the RAM word
    lui     $t2, 0x2442
    ori     $t2, $t2, 7         # addiu v0, v0, 7
1:  jal     leaf_pass_twice
    move    $a0, $v1
    pass_tail

leaf_pass_twice:
    sll     $v0, $a0, 1
    addiu   $v0, $v0, 0         # leaf_pass_rewriter's
    jr      $ra
    xori    $v0, $v0, 0x33

# a0: passes, a1: a RAM word, a2: a pass (counting down from a0). At every pass two calls
# of plain leaves with a word of the loop's own between them, then a word stored to the
# RAM word, but at pass a2 over the loop's word.
    .globl leaf_pass_rewriter2
leaf_pass_rewriter2:
    move    $t9, $ra
    move    $v1, $zero
    move    $t1, $a0
    lui     $t3, %hi(2f)
    addiu   $t3, $t3, %lo(2f)
    xor     $t3, $t3, $a1       # the loop's word ^ the RAM word
    lui     $t2, 0x2442
    ori     $t2, $t2, 7         # addiu v0, v0, 7
1:  jal     leaf_pass_twice
    move    $a0, $v1
2:  addiu   $v0, $v0, 0
    addu    $v1, $v1, $v0
    jal     leaf_pass_thrice
    move    $a0, $v1
    pass_tail

leaf_pass_thrice:
    sll     $v0, $a0, 2
    addiu   $v0, $v0, 1
    jr      $ra
    xori    $v0, $v0, 0x55

# a0: passes. Calls of the switch leaf, the pass counted down in t1, which
# pass_irq_handler logs with where each interrupt is taken.
    .globl leaf_pass_caller
leaf_pass_caller:
    move    $t9, $ra
    move    $v1, $zero
    move    $t1, $a0
1:  andi    $a0, $t1, 7
    jal     path_op
    move    $a1, $v1
    addiu   $v1, $v0, 1
    addiu   $t1, $t1, -1
    bgtz    $t1, 1b
    nop
    jr      $t9
    move    $v0, $v1

# Root counter 2's interrupt handler of leaf_pass_caller: acknowledges the line and hashes
# t1 and the EPC into the two words of pass_irq_log.
    .globl pass_irq_handler
pass_irq_handler:
    lui     $k0, 0x1F80
    addiu   $k1, $zero, -0x41   # a 0 bit acknowledges line 6
    sw      $k1, 0x1070($k0)
    la      $k0, pass_irq_log
    lw      $k1, 0($k0)
    nop
    sll     $k1, $k1, 5
    addu    $k1, $k1, $t1
    sw      $k1, 0($k0)
    lw      $k1, 4($k0)
    mfc0    $k0, $14            # EPC
    sll     $k1, $k1, 5
    addu    $k1, $k1, $k0
    la      $k0, pass_irq_log
    sw      $k1, 4($k0)
    mfc0    $k0, $14
    nop
    jr      $k0
    rfe

# Root counter 2's interrupt handler of the leaf case: acknowledges and counts the line
# and switches the word where leaf_caller's call returns between adding 1 and adding 2.
    .globl leaf_irq_handler
leaf_irq_handler:
    lui     $k0, 0x1F80
    addiu   $k1, $zero, -0x41   # a 0 bit acknowledges line 6
    sw      $k1, 0x1070($k0)
    la      $k0, .Lleaf_site
    lw      $k1, 0($k0)
    nop
    xori    $k1, $k1, 3
    sw      $k1, 0($k0)
    lui     $k0, 0x8000
    lw      $k1, 0xF00 + BOOT_TIMERS_OFF($k0)
    nop
    addiu   $k1, $k1, 1
    sw      $k1, 0xF00 + BOOT_TIMERS_OFF($k0)
    mfc0    $k0, $14            # EPC
    nop
    jr      $k0
    rfe

# The instruction-hook site: its first word is GAME_HOOK_SITE_WORD.
    .globl hook_site
hook_site:
    addiu   $v0, $a0, 0x123
    jr      $ra
    nop

# a0: output words (the first ten filled by the caller), a1: passes. Straight-line code
# whose timing native code works out ahead: RAM loads and stores of every width, a load
# into the register a load has pending and one into r0, a load in a delay slot (pending
# at both successors), and on one pass of four a device read, a scratchpad load and store
# and a root counter read inside the run; MULT between runs.
    .globl timed_forms
timed_forms:
    lui     $t9, 0x1F80
1:  lw      $t0, 0($a0)
    lw      $t0, 4($a0)
    lw      $zero, 8($a0)
    addu    $t1, $t0, $t0
    lbu     $t5, 16($a0)
    lh      $t6, 18($a0)
    sb      $t5, 20($a0)
    sh      $t6, 22($a0)
    sw      $t1, 12($a0)
    andi    $t2, $a1, 3
    bne     $t2, $zero, 2f
    lw      $t3, 36($a0)
    lw      $t2, 0x1070($t9)    # I_STAT
    addiu   $t3, $t2, 1
    sw      $t3, 40($a0)
    lw      $t4, 0x0100($t9)    # scratchpad
    sw      $t4, 0x0104($t9)
    lw      $t7, 0x1120($t9)    # root counter 2: the cycle of the read shows in the count
    sw      $t7, 24($a0)
2:  mult    $t5, $t6
    mflo    $t8
    addu    $t8, $t8, $t3
    sw      $t8, 28($a0)
    addiu   $a1, $a1, -1
    bne     $a1, $zero, 1b
    lw      $t0, 32($a0)
    jr      $ra
    nop

# Poll loops whose passes read one interrupt register (t9: the I/O base) and do register
# arithmetic alone, the same pass again until the register's answer moves.
# a0: the I_STAT lines waited for, a1: output words, a2: a step. The slot counts the
# passes, the body sums a2 at each.
    .globl poll_stat_counted
poll_stat_counted:
    lui     $t9, 0x1F80
    move    $v1, $zero
    move    $t1, $zero
1:  lw      $v0, 0x1070($t9)
    addu    $t1, $t1, $a2
    and     $v0, $v0, $a0
    beq     $v0, $zero, 1b
    addiu   $v1, $v1, 1
    sw      $v1, 0($a1)
    jr      $ra
    sw      $t1, 4($a1)

# a0: output words. I_STAT's low half until root counter 2's line: a counter, and a sum
# of that counter after each step (it moves by another amount at each pass).
    .globl poll_stat_summed
poll_stat_summed:
    lui     $t9, 0x1F80
    move    $t2, $zero
    move    $t3, $zero
1:  lhu     $v0, 0x1070($t9)
    addiu   $t3, $t3, 1
    addu    $t2, $t2, $t3
    andi    $v0, $v0, 0x40
    beq     $v0, $zero, 1b
    nop
    sw      $t3, 0($a0)
    jr      $ra
    sw      $t2, 4($a0)

# I_MASK until one of its lines meets a counter the slot steps: the pass's answer moves
# with the count. The count that met them.
    .globl poll_mask_walk
poll_mask_walk:
    lui     $t9, 0x1F80
    li      $t0, 1
1:  lw      $v0, 0x1074($t9)
    nop
    and     $v0, $v0, $t0
    beq     $v0, $zero, 1b
    addiu   $t0, $t0, 1
    jr      $ra
    addiu   $v0, $t0, -1

# I_MASK's byte holding line 10 until mask_irq_handler sets that line: the passes.
    .globl poll_mask_raised
poll_mask_raised:
    lui     $t9, 0x1F80
    move    $v0, $zero
1:  lbu     $t0, 0x1075($t9)
    nop
    andi    $t0, $t0, 0x04
    beq     $t0, $zero, 1b
    addiu   $v0, $v0, 1
    jr      $ra
    nop

# a0: a count. A load with I_STAT's offset from a base that makes it root counter 0's
# count, until the count reaches a0: the passes.
    .globl poll_count_at_stat
poll_count_at_stat:
    lui     $t9, 0x1F80
    addiu   $t9, $t9, 0x0090
    move    $v1, $zero
1:  lhu     $v0, 0x1070($t9)
    nop
    sltu    $v0, $v0, $a0
    bne     $v0, $zero, 1b
    addiu   $v1, $v1, 1
    jr      $ra
    move    $v0, $v1

# Root counter 2's interrupt handler of the closed polls: acknowledges and counts its
# interrupt, and from the 40th on sets I_MASK's line 10 (which nothing raises).
    .globl mask_irq_handler
mask_irq_handler:
    lui     $k0, 0x1F80
    addiu   $k1, $zero, -0x41   # a 0 bit acknowledges line 6
    sw      $k1, 0x1070($k0)
    lui     $k0, 0x8000
    lw      $k1, 0xF00 + BOOT_TIMERS_OFF($k0)
    nop
    addiu   $k1, $k1, 1
    sw      $k1, 0xF00 + BOOT_TIMERS_OFF($k0)
    sltiu   $k1, $k1, 40
    bne     $k1, $zero, 1f
    lui     $k0, 0x1F80
    li      $k1, 0x440
    sw      $k1, 0x1074($k0)
1:  mfc0    $k0, $14            # EPC
    nop
    jr      $k0
    rfe

# a0: output words. Until root counter 2's line: a counter the pass steps and then sets
# (its value the set one), and the link of a branch back that links, after the pass
# stepped the link register too.
    .globl poll_stat_set
poll_stat_set:
    lui     $t9, 0x1F80
    move    $t7, $ra
    move    $t0, $zero
1:  lw      $v0, 0x1070($t9)
    addiu   $t0, $t0, 1
    andi    $v0, $v0, 0x40
    lui     $t0, 0x1234
    beq     $v0, $zero, 1b
    nop
    addiu   $t1, $zero, -0x41
    sw      $t1, 0x1070($t9)
2:  lw      $v0, 0x1070($t9)
    addiu   $ra, $ra, 4
    andi    $v0, $v0, 0x40
    addiu   $v0, $v0, -1
    bltzal  $v0, 2b
    nop
    sw      $t0, 0($a0)
    sw      $ra, 4($a0)
    jr      $t7
    nop

# A load whose base the slot moves a word on at each pass, from I_STAT and I_MASK (both
# 0) over the registers after them until one is not 0: the last register's offset.
    .globl poll_walk_base
poll_walk_base:
    lui     $t9, 0x1F80
1:  lw      $v0, 0x1070($t9)
    nop
    beq     $v0, $zero, 1b
    addiu   $t9, $t9, 4
    jr      $ra
    addiu   $v0, $t9, 0x1070 - 4
# a0: depth. From leaf_nest_top (v0 0), calls leaf_mix on the way down and on the way up through a0 + 1 frames, so
# the calls at depth go past the direct calls' bound; every eighth level calls it with
# the stack moved 64 KiB down, into another page. v0 carries the mix.
    .globl leaf_nest_top
leaf_nest_top:
    j       leaf_nest
    move    $v0, $zero
leaf_nest:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    sw      $a0, 0($sp)
    andi    $t2, $a0, 7
    bne     $t2, $zero, 1f
    lui     $t3, 1
    subu    $sp, $sp, $t3
    jal     leaf_mix
    nop
    b       2f
    addu    $sp, $sp, $t3
1:  jal     leaf_mix
    nop
2:  beq     $a0, $zero, 3f
    addiu   $a0, $a0, -1
    jal     leaf_nest
    nop
    lw      $a0, 0($sp)
    jal     leaf_mix
    nop
3:  lw      $ra, 4($sp)
    addiu   $sp, $sp, 8
    jr      $ra
    nop

leaf_mix:
    sll     $t0, $a0, 3
    xor     $v0, $v0, $t0
    addiu   $v0, $v0, 7
    srl     $t1, $v0, 5
    jr      $ra
    addu    $v0, $v0, $t1

# a0: passes. Calls leaf_add at every pass from a run without loads, so the call and its
# return mostly take their plain road; returns the passes plus the leaf's sums. a1: 0, or
# an SR value with interrupts on: then they are off for a stretch before each call and
# back on right before it, and a line that came up meanwhile is taken at its checkpoint.
    .globl leaf_runs
leaf_runs:
    move    $t9, $ra
    move    $v0, $zero
    move    $t8, $a0
1:  beq     $a1, $zero, 3f
    li      $t7, 12
    mtc0    $zero, $12
2:  addiu   $t7, $t7, -1
    bne     $t7, $zero, 2b
    nop
    mtc0    $a1, $12
3:  andi    $a0, $t8, 0xFF
    jal     leaf_add
    addiu   $t8, $t8, -1
    bne     $t8, $zero, 1b
    addiu   $v0, $v0, 1
    jr      $t9
    nop

# leaf_runs from code that runs interpreted: the case rewrites its first word (into one
# that does the same), so compiled code is entered from the interpreter here.
    .globl leaf_outer
leaf_outer:
    or      $t6, $zero, $zero
    move    $t5, $ra
    jal     leaf_runs
    move    $a1, $zero
    jr      $t5
    nop

    .data
    .globl pass_irq_log
pass_irq_log:
    .word   0, 0
