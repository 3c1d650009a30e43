# Reset entry (the kernel copy), the ROM exception vector and the interrupt handler of
# our boot ROM.
#include "bootrom.h"
#include "kernel_copy.h"
    .set noreorder
    .set noat

    .section .text.reset, "ax"
    .globl _reset
_reset:
    # The kernel's copy in the ROM goes to RAM, as a console BIOS does.
    .globl _kernel_copy
_kernel_copy:
    KERNEL_COPY
    lui     $sp, 0x801F
    ori     $sp, $sp, 0xFF00
    la      $ra, _boot_return
    j       boot_main
    nop

# boot_main returns the entry of the program to start, or 0. The program starts from here,
# outside every call, with the gp and sp of the result words, fp = sp and ra = 0 so that
# its return ends the run; 0 goes to PC 0, which ends the run at once.
_boot_return:
    beq     $v0, $zero, 1f
    lui     $t0, 0x8000
    lw      $gp, BOOT_RESULTS - 0x80000000 + BOOT_GP_OFF($t0)
    lw      $sp, BOOT_RESULTS - 0x80000000 + BOOT_SP_OFF($t0)
    nop
    move    $fp, $sp
    jr      $v0
    move    $ra, $zero
1:  jr      $zero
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
