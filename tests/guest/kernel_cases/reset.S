# Reset of the kernel cases: the kernel copy (the boot ROM's loop), the A0 and B0
# trampolines, then boot_main. Also the small ROM helpers the cases call the kernel
# and the mirrors with.
#include "kernel_copy.h"
    .set noreorder
    .set noat

    .section .text.reset, "ax"
    .globl _reset
_reset:
    KERNEL_COPY
    # addiu t0, zero, lo; jr t0; nop; nop (the kernel runs at its physical address)
    lui     $t0, 0x2408
    ori     $t0, $t0, %lo(kernel_a0)
    sw      $t0, 0xA0($zero)
    lui     $t0, 0x2408
    ori     $t0, $t0, %lo(kernel_b0)
    sw      $t0, 0xB0($zero)
    lui     $t1, 0x0100
    ori     $t1, $t1, 0x0008
    sw      $t1, 0xA4($zero)
    sw      $t1, 0xB4($zero)
    sw      $zero, 0xA8($zero)
    sw      $zero, 0xAC($zero)
    sw      $zero, 0xB8($zero)
    sw      $zero, 0xBC($zero)
    lui     $sp, 0x801F
    ori     $sp, $sp, 0xFF00
    move    $ra, $zero          # the body returns to PC 0, which ends the run
    j       boot_main
    nop

    .text
# unsigned acall(a0, a1, a2, fn) and bcall: the kernel's A and B functions through
# their trampolines; ccall(a0, fn) through the C0 one, which boot_main writes.
    .globl acall
acall:
    move    $t1, $a3
    addiu   $t2, $zero, 0xA0
    jr      $t2
    nop

    .globl bcall
bcall:
    move    $t1, $a3
    addiu   $t2, $zero, 0xB0
    jr      $t2
    nop

    .globl ccall
ccall:
    move    $t1, $a1
    addiu   $t2, $zero, 0xC0
    jr      $t2
    nop

# k_add3 at its physical address and at its KSEG0 one; rom_leaf through the KSEG0 and
# the physical mirror of the ROM. Each jumps with the caller's return address.
    .globl kadd_direct
kadd_direct:
    la      $t9, k_add3 - 0x80000000
    jr      $t9
    nop

    .globl kadd_kseg0
kadd_kseg0:
    la      $t9, k_add3
    jr      $t9
    nop

    .globl leaf_via_kseg0
leaf_via_kseg0:
    la      $t9, rom_leaf - 0x20000000
    jr      $t9
    nop

    .globl leaf_via_phys
leaf_via_phys:
    la      $t9, rom_leaf - 0xA0000000
    jr      $t9
    nop
