# A boot program that looks at how it was started (its entry registers before it touches
# anything), then at the kernel's calls, known and unknown. It returns to its ra.
#include "bootprobe.h"
    .set noreorder
    .set noat

    .section .text.start, "ax"
    .globl _start
_start:
    li      $t0, PROBE_RESULTS
    sw      $sp, PROBE_SP_OFF($t0)
    sw      $gp, PROBE_GP_OFF($t0)
    sw      $ra, PROBE_RA_OFF($t0)
    sw      $fp, PROBE_FP_OFF($t0)
    move    $s0, $ra
    move    $s1, $t0

    la      $a0, copy
    sw      $a0, PROBE_COPY_ADDR_OFF($s1)
    la      $a1, source
    jal     k_memcpy
    li      $a2, 8
    sw      $v0, PROBE_MEMCPY_OFF($s1)
    la      $t0, copy
    lw      $t1, 0($t0)
    lw      $t2, 4($t0)
    nop
    sw      $t1, PROBE_COPY0_OFF($s1)
    sw      $t2, PROBE_COPY1_OFF($s1)

    la      $a0, copy + 1
    jal     k_bzero
    li      $a1, 2
    sw      $v0, PROBE_BZERO_OFF($s1)
    la      $t0, copy
    lw      $t1, 0($t0)
    nop
    sw      $t1, PROBE_ZEROED_OFF($s1)

    li      $t2, 0xA0
    jalr    $t2
    li      $t1, PROBE_UNKNOWN_A
    sw      $v0, PROBE_UNKNOWN_A_OFF($s1)
    li      $t2, 0xB0
    jalr    $t2
    li      $t1, PROBE_UNKNOWN_B
    sw      $v0, PROBE_UNKNOWN_B_OFF($s1)
    li      $t2, 0xC0
    jalr    $t2
    li      $t1, PROBE_UNKNOWN_C
    sw      $v0, PROBE_UNKNOWN_C_OFF($s1)
    jal     k_flush_cache
    nop

    li      $t0, PROBE_MAGIC
    sw      $t0, PROBE_MAGIC_OFF($s1)
    jr      $s0
    nop

    .data
    .align  2
source:
    .word   PROBE_SOURCE0, PROBE_SOURCE1
copy:
    .word   0, 0
