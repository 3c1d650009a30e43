# Every load and store form on one buffer, the unaligned merges at all four byte
# offsets, and a hand-made load-delay use in ROM code.
    .set noreorder
    .set noat
    .text

# a0: buffer (32 bytes, filled by the caller), a1: output words.
    .globl mem_forms
mem_forms:
    lb      $t0, 1($a0)
    lbu     $t1, 3($a0)
    lh      $t2, 2($a0)
    lhu     $t3, 6($a0)
    lw      $t4, 8($a0)
    sw      $t0, 0($a1)
    sw      $t1, 4($a1)
    sw      $t2, 8($a1)
    sw      $t3, 12($a1)
    sw      $t4, 16($a1)
    li      $t5, 0x11223344
    li      $t6, 0x55667788
    move    $t7, $t5
    lwl     $t7, 1($a0)
    lwr     $t7, 1($a0)
    sw      $t7, 20($a1)
    move    $t7, $t6
    lwl     $t7, 6($a0)
    sw      $t7, 24($a1)
    move    $t7, $t6
    lwr     $t7, 6($a0)
    sw      $t7, 28($a1)
    lwl     $t8, 11($a0)
    lwr     $t8, 8($a0)
    sw      $t8, 32($a1)
    swl     $t5, 17($a0)
    swr     $t5, 18($a0)
    swl     $t6, 23($a0)
    swr     $t6, 24($a0)
    sb      $t6, 29($a0)
    sh      $t5, 30($a0)
    lw      $t9, 16($a0)
    lw      $v0, 20($a0)
    lw      $v1, 24($a0)
    lw      $a2, 28($a0)
    sw      $t9, 36($a1)
    sw      $v0, 40($a1)
    sw      $v1, 44($a1)
    sw      $a2, 48($a1)
    # The load delay of ROM code: the next instruction still sees the old value.
    li      $t0, 7
    lw      $t0, 8($a0)
    addu    $t1, $t0, $zero
    sw      $t1, 52($a1)
    sw      $t0, 56($a1)
    # A load whose register the next instruction overwrites: the load lands last.
    lw      $t2, 12($a0)
    li      $t2, 99
    sw      $t2, 60($a1)
    # A branch on the register a load is still writing.
    li      $t3, 0
    lw      $t3, 8($a0)
    bne     $t3, $zero, 1f
    li      $t4, 1
    li      $t4, 2
1:  sw      $t4, 64($a1)
    jr      $ra
    nop

# A load in the delay slot of a register jump lands after the first instruction at a
# target the translator cannot know: the function is left to the interpreter.
    .globl load_in_return_slot
load_in_return_slot:
    addiu   $v0, $zero, 5
    jr      $ra
    lw      $v0, 0($a0)
