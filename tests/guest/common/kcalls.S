# Calls into the kernel: the A0 vector with the function's number in t1, as a console
# program makes them. The kernel returns to the caller's ra with the result in v0.
    .set noreorder
    .text

    .macro KCALL name, vector, number
    .globl \name
\name:
    li      $t2, \vector
    jr      $t2
    li      $t1, \number
    .endm

    KCALL   k_bzero, 0xA0, 0x28
    KCALL   k_memcpy, 0xA0, 0x2A
    KCALL   k_flush_cache, 0xA0, 0x44
