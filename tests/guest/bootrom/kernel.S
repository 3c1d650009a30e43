# The kernel the boot ROM copies into RAM at 0x80000500: the A0, B0 and C0 call
# dispatchers and the few calls our programs use. It runs at 0x80000500 or at its
# physical address (the trampolines jump there), so it only jumps relatively or through
# absolute KSEG0 addresses. Its run-time data live in the result words, outside the copy.
#include "bootrom.h"
    .set noreorder
    .set noat

    .section .kernel, "ax"

# Each dispatcher picks the function numbered by t1 from its table.
    .globl kernel_a0
kernel_a0:
    la      $t0, table_a
    b       pick
    nop
    .globl kernel_b0
kernel_b0:
    la      $t0, table_b
    b       pick
    nop
    .globl kernel_c0
kernel_c0:
    la      $t0, table_c
    b       pick
    nop

# t0: a table of {number, function} pairs, ended by a pair of its letter and 0.
pick:
    lw      $t2, 4($t0)
    lw      $t3, 0($t0)
    beq     $t2, $zero, unknown
    addiu   $t0, $t0, 8
    bne     $t3, $t1, pick
    nop
    lui     $t0, 0x8000
    lw      $t3, BOOT_RESULTS - 0x80000000 + BOOT_KCALLS_OFF($t0)
    nop
    addiu   $t3, $t3, 1
    sw      $t3, BOOT_RESULTS - 0x80000000 + BOOT_KCALLS_OFF($t0)
    lui     $t0, 0x1F80
    jr      $t2
    sw      $t3, BOOT_SCRATCH - 0x1F800000 + BOOT_KCALLS_OFF($t0)

# An unknown number answers -1 and is counted, with the last one kept (letter | number).
unknown:
    lw      $t3, -8($t0)        # the end pair holds the table's letter
    lui     $t0, 0x8000
    addu    $t3, $t3, $t1
    sw      $t3, BOOT_RESULTS - 0x80000000 + BOOT_KLAST_OFF($t0)
    lw      $t2, BOOT_RESULTS - 0x80000000 + BOOT_KUNKNOWN_OFF($t0)
    nop
    addiu   $t2, $t2, 1
    sw      $t2, BOOT_RESULTS - 0x80000000 + BOOT_KUNKNOWN_OFF($t0)
    lui     $t0, 0x1F80
    sw      $t3, BOOT_SCRATCH - 0x1F800000 + BOOT_KLAST_OFF($t0)
    sw      $t2, BOOT_SCRATCH - 0x1F800000 + BOOT_KUNKNOWN_OFF($t0)
    jr      $ra
    li      $v0, -1

# A(0x28) bzero(dst, len): returns dst.
kern_bzero:
    blez    $a1, 2f
    move    $v0, $a0
1:  sb      $zero, 0($a0)
    addiu   $a1, $a1, -1
    bgtz    $a1, 1b
    addiu   $a0, $a0, 1
2:  jr      $ra
    nop

# A(0x2A) memcpy(dst, src, len): returns dst.
kern_memcpy:
    blez    $a2, 2f
    move    $v0, $a0
1:  lbu     $t0, 0($a1)
    addiu   $a1, $a1, 1
    addiu   $a2, $a2, -1
    sb      $t0, 0($a0)
    bgtz    $a2, 1b
    addiu   $a0, $a0, 1
2:  jr      $ra
    nop

# A(0x44) FlushCache(): nothing is cached that could go stale here.
kern_flush_cache:
    jr      $ra
    nop

#ifdef BOOT_STUB_VECTOR
# The stub ROM's exception handler, entered from the vector's "addiu k0, zero, ...;
# jr k0" at its physical address. A CD-ROM interrupt it takes itself: it reads the
# drive's interrupt code with a load whose delay slot writes the same register (so the
# code is discarded and the count is read through v0 = 0), counts the interrupt and
# acknowledges the line; the driver, which waits for that count, takes the drive's
# answer. Any other interrupt goes on to the ROM's handler.
    .globl kexc_handler
kexc_handler:
    lui     $k0, 0x8000
    sw      $v0, BOOT_STUB_SAVE - 0x80000000($k0)
    sw      $t0, BOOT_STUB_SAVE - 0x80000000 + 4($k0)
    sw      $t1, BOOT_STUB_SAVE - 0x80000000 + 8($k0)
    lui     $t0, 0x1F80
    lw      $v0, 0x1070($t0)    # I_STAT
    lw      $t1, 0x1074($t0)    # I_MASK
    nop
    and     $v0, $v0, $t1
    andi    $k1, $v0, 4         # the CD-ROM line
    beq     $k1, $zero, 1f
    lbu     $t1, 0x1800($t0)    # the driver's register index, put back below
    li      $v0, 1
    sb      $v0, 0x1800($t0)
    lbu     $v0, 0x1803($t0)    # the interrupt code, discarded:
    lui     $v0, 0              # the delay slot's write stands
    lw      $v0, BOOT_CD_IRQS - 0x80000000($v0)
    nop
    addiu   $v0, $v0, 1
    sw      $v0, BOOT_CD_IRQS - 0x80000000($k0)
    sb      $t1, 0x1800($t0)
    li      $v0, -5             # a 0 bit acknowledges line 2
    sw      $v0, 0x1070($t0)
1:  lw      $v0, BOOT_STUB_SAVE - 0x80000000($k0)
    lw      $t0, BOOT_STUB_SAVE - 0x80000000 + 4($k0)
    lw      $t1, BOOT_STUB_SAVE - 0x80000000 + 8($k0)
    bne     $k1, $zero, 2f
    nop
    la      $k0, exc_handler
    jr      $k0
    nop
2:  mfc0    $k0, $14            # EPC
    nop
    jr      $k0
    rfe
#endif

    .align  2
table_a:
    .word   0x28, kern_bzero
    .word   0x2A, kern_memcpy
    .word   0x44, kern_flush_cache
    .word   0xA00, 0
table_b:
    .word   0xB00, 0
table_c:
    .word   0xC00, 0
