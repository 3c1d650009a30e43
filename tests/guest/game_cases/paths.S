# Leaves of a switch's shape, which the recompiler lays out at their call sites along
# the path they take: a bound test, a jump-table word loaded, a register jump to one of
# the leaf's own cases, each returning through ra; and a leaf whose load reaches what
# its caller points it at (RAM, a device register, the scratchpad).
    .set noreorder
    .set noat
    .text

# a0: key, a1: value. Keys 6 and 7 take the bound's branch; the others the table's case.
    .globl path_op
path_op:
    andi    $a0, $a0, 7
    sltiu   $v0, $a0, 6
    beq     $v0, $zero, 8f
    lui     $v0, %hi(path_table)
    sll     $a0, $a0, 2
    addiu   $v0, $v0, %lo(path_table)
    addu    $v0, $v0, $a0
    lw      $v0, 0($v0)
    nop
    jr      $v0
    nop
.Lcase0:
    jr      $ra
    xori    $v0, $a1, 0x55
.Lcase1:
    jr      $ra
    sll     $v0, $a1, 1
.Lcase2:
    jr      $ra
    srl     $v0, $a1, 1
.Lcase3:
    addiu   $v0, $a1, -3
    jr      $ra
    xor     $v0, $v0, $a0
.Lcase4:
    jr      $ra
    nor     $v0, $zero, $a1
.Lcase5:
    jr      $ra
    ori     $v0, $a1, 0x100
8:  jr      $ra
    andi    $v0, $a1, 0xFFF0

# a0: an address, a1: value. The word there decides between two sums.
    .globl path_peek
path_peek:
    lw      $t0, 0($a0)
    addiu   $v0, $a1, 1
    nop
    bltz    $t0, 1f
    andi    $t1, $t0, 3
    addu    $v0, $v0, $t1
    xori    $v0, $v0, 6
1:  jr      $ra
    addiu   $v0, $v0, 1

# a0: passes, a1: value. Calls path_op with a load's delay counting at the call, by the
# pass: into zero from the call's slot (its counter stands through the leaf's first run),
# into a1 from the slot (pending at the entry), into a1 the word before (counting there),
# into a0, which the leaf's first word reads.
    .globl path_caller
path_caller:
    move    $t9, $ra
    move    $t8, $a0
    move    $v0, $a1
    lui     $t7, %hi(path_word)
    addiu   $t7, $t7, %lo(path_word)
1:  sw      $v0, 0($t7)
    andi    $a0, $t8, 7
    andi    $t6, $t8, 3
    beq     $t6, $zero, 2f
    addiu   $t6, $t6, -1
    beq     $t6, $zero, 3f
    addiu   $t6, $t6, -1
    beq     $t6, $zero, 4f
    nop
    jal     path_op
    lw      $a0, 0($t7)
    b       5f
    nop
2:  jal     path_op
    lw      $zero, 0($t7)
    b       5f
    nop
3:  jal     path_op
    lw      $a1, 0($t7)
    b       5f
    nop
4:  lw      $a1, 0($t7)
    jal     path_op
    nop
5:  addiu   $t8, $t8, -1
    bne     $t8, $zero, 1b
    addu    $v0, $v0, $t8
    jr      $t9
    nop

# a0: passes, a1: value. Calls path_op after a load from the scratchpad (no access time),
# with a branch between them: the load leaves its run's fast form, the call's run takes
# its own. The leaf's first run passes that access time on, its table load replaces it.
# Adds the passes left.
    .globl path_after_pad
path_after_pad:
    move    $t9, $ra
    move    $t8, $a0
    move    $v0, $a1
    lui     $t7, 0x1F80
1:  lw      $t6, 0($t7)
    b       2f
    andi    $a0, $t8, 7
2:  jal     path_op
    move    $a1, $v0
    addiu   $t8, $t8, -1
    bne     $t8, $zero, 1b
    addu    $v0, $v0, $t8
    jr      $t9
    nop

# Reached through the table once the case writes its address there: outside path_op.
    .globl path_far
path_far:
    jr      $ra
    addiu   $v0, $a1, 9

# Its words share case 4's cache lines: each call of it makes that case's lines cold.
    .org    .Lcase4 - path_op + 4096
    .globl path_evict
path_evict:
    jr      $ra
    addiu   $v0, $a0, 5

    .data
path_word:
    .word   0x12345678
    .globl path_table
path_table:
    .word   .Lcase0, .Lcase1, .Lcase2, .Lcase3, .Lcase4, .Lcase5
