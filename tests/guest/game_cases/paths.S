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
    .globl path_table
path_table:
    .word   .Lcase0, .Lcase1, .Lcase2, .Lcase3, .Lcase4, .Lcase5
