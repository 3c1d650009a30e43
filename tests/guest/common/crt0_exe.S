# Start of a PS-X EXE test program: clear the BSS, call main, and return to the
# caller's return address, which ends a run cleanly when it is PC 0.
    .set noreorder
    .section .text.start, "ax"
    .globl _start
_start:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    la      $t0, __bss_start
    la      $t1, __bss_end
1:  beq     $t0, $t1, 2f
    nop
    sw      $zero, 0($t0)
    b       1b
    addiu   $t0, $t0, 4
2:  jal     main
    nop
    lw      $ra, 4($sp)
    addiu   $sp, $sp, 8
    jr      $ra
    nop
