/* The kernel copy of our ROMs' reset code, for assembly sources: the kernel's copy in
 * the ROM image (__kernel_rom) goes to its RAM window [__kernel_start, __kernel_end) as
 * a console BIOS copies its kernel. The recompiler finds the kernel from this loop: keep
 * its form. Uses t0 to t3. */
#ifndef VT_KERNEL_COPY_H
#define VT_KERNEL_COPY_H
    .macro KERNEL_COPY
    la      $t0, __kernel_rom
    la      $t1, __kernel_start
    la      $t2, __kernel_end
1:  lw      $t3, 0($t0)
    addiu   $t0, $t0, 4
    addiu   $t1, $t1, 4
    bne     $t1, $t2, 1b
    sw      $t3, -4($t1)
    .endm
#endif
