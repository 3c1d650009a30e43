# The front scenario's routines at the game's addresses: the two text routines copy their
# text (a0) into the scratchpad, and the position routine keeps its a1 there and ends
# the run, so that a run's report shows what the game would have drawn and where.
    .set noreorder

# Copies the text at a0 and its NUL to a1.
    .text
copy_text:
1:  lbu     $t1, 0($a0)
    addiu   $a0, $a0, 1
    sb      $t1, 0($a1)
    bne     $t1, $zero, 1b
    addiu   $a1, $a1, 1
    jr      $ra
    nop

    .section .vt_text, "ax", @progbits
    .globl vt_text
vt_text:
    lui     $a1, 0x1F80
    j       copy_text
    ori     $a1, $a1, 0x0200

    .section .vt_large_text, "ax", @progbits
    .globl vt_large_text
vt_large_text:
    lui     $a1, 0x1F80
    j       copy_text
    ori     $a1, $a1, 0x0280

# The position routine: its a1 kept, then PC 0, which ends the run.
    .section .vt_place, "ax", @progbits
    .globl vt_place
vt_place:
    lui     $t0, 0x1F80
    sw      $a1, 0x300($t0)
    jr      $zero
    nop
