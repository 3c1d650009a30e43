# Reset entry, the ROM exception vector and the interrupt handler of our boot ROM.
#include "bootrom.h"
    .set noreorder
    .set noat

    .section .text.reset, "ax"
    .globl _reset
_reset:
    lui     $sp, 0x801F
    ori     $sp, $sp, 0xFF00
    move    $ra, $zero          # the body returns to PC 0, which ends the run
    j       boot_main
    nop

    .section .text.vector, "ax"
    .globl _rom_vector
_rom_vector:
    j       exc_handler
    nop

    # Adds 1 to the result word at `off` if any bit of `lines` is set in t1 (uses t2, k0).
    .macro COUNT lines, off
    andi    $t2, $t1, \lines
    beq     $t2, $zero, 1f
    nop
    lw      $t2, 0xF00 + \off($k0)
    nop
    addiu   $t2, $t2, 1
    sw      $t2, 0xF00 + \off($k0)
1:
    .endm

    .text
# Acknowledges the pending vblank and root counter interrupts, counts them and
# returns from the exception.
    .globl exc_handler
exc_handler:
    lui     $k0, 0x8000
    sw      $t0, 0xF00 + BOOT_SAVE_OFF($k0)
    sw      $t1, 0xF04 + BOOT_SAVE_OFF($k0)
    sw      $t2, 0xF08 + BOOT_SAVE_OFF($k0)
    lui     $t0, 0x1F80
    lw      $t1, 0x1070($t0)    # I_STAT
    lw      $t2, 0x1074($t0)    # I_MASK
    nop
    and     $t1, $t1, $t2
    andi    $t1, $t1, 0x71      # vblank and the three root counters
    nor     $t2, $t1, $zero
    sw      $t2, 0x1070($t0)    # a 0 bit acknowledges its line
    COUNT   0x01, BOOT_VBLANKS_OFF
    COUNT   0x70, BOOT_TIMERS_OFF
    lw      $t0, 0xF00 + BOOT_SAVE_OFF($k0)
    lw      $t1, 0xF04 + BOOT_SAVE_OFF($k0)
    lw      $t2, 0xF08 + BOOT_SAVE_OFF($k0)
    mfc0    $k0, $14            # EPC
    nop
    jr      $k0
    rfe
