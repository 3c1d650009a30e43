# The kernels written in assembly, as a library's hand-written routines are: a memcpy
# (four-word blocks, LWL/LWR for an unaligned source, bytes otherwise) and a memset; and a
# fixed-point matrix transform with its multiplies interleaved. The buffers are those of
# kernels.h.
    .set noreorder
    .set noat
    .text

# A step of the kernels' pseudo-random sequence in \r (xorshift), \t a scratch register.
    .macro next r, t
    sll     \t, \r, 13
    xor     \r, \r, \t
    srl     \t, \r, 17
    xor     \r, \r, \t
    sll     \t, \r, 5
    xor     \r, \r, \t
    .endm

# asm_memcpy(a0 dst, a1 src, a2 len)
    .globl asm_memcpy
asm_memcpy:
    beqz    $a2, 9f
    or      $t0, $a0, $a1
    andi    $t0, $t0, 3
    bnez    $t0, 4f
    srl     $t1, $a2, 4
    beqz    $t1, 2f
    andi    $a2, $a2, 15
1:  lw      $t2, 0($a1)
    lw      $t3, 4($a1)
    lw      $t4, 8($a1)
    lw      $t5, 12($a1)
    sw      $t2, 0($a0)
    sw      $t3, 4($a0)
    sw      $t4, 8($a0)
    sw      $t5, 12($a0)
    addiu   $t1, $t1, -1
    addiu   $a1, $a1, 16
    bnez    $t1, 1b
    addiu   $a0, $a0, 16
2:  srl     $t1, $a2, 2
    beqz    $t1, 7f
    andi    $a2, $a2, 3
3:  lw      $t2, 0($a1)
    addiu   $t1, $t1, -1
    addiu   $a1, $a1, 4
    sw      $t2, 0($a0)
    bnez    $t1, 3b
    addiu   $a0, $a0, 4
    b       7f
    nop
4:  andi    $t0, $a0, 3          # the source alone unaligned: merged word loads
    bnez    $t0, 7f
    srl     $t1, $a2, 2
    beqz    $t1, 7f
    andi    $a2, $a2, 3
5:  lwr     $t2, 0($a1)
    lwl     $t2, 3($a1)
    addiu   $t1, $t1, -1
    addiu   $a1, $a1, 4
    sw      $t2, 0($a0)
    bnez    $t1, 5b
    addiu   $a0, $a0, 4
7:  beqz    $a2, 9f
    nop
8:  lbu     $t2, 0($a1)
    addiu   $a2, $a2, -1
    addiu   $a1, $a1, 1
    sb      $t2, 0($a0)
    bnez    $a2, 8b
    addiu   $a0, $a0, 1
9:  jr      $ra
    nop

# asm_memset(a0 dst, a1 byte, a2 len)
    .globl asm_memset
asm_memset:
    andi    $a1, $a1, 0xFF
    sll     $t0, $a1, 8
    or      $a1, $a1, $t0
    sll     $t0, $a1, 16
    or      $a1, $a1, $t0
1:  beqz    $a2, 9f                # bytes up to a word boundary
    andi    $t0, $a0, 3
    beqz    $t0, 2f
    nop
    sb      $a1, 0($a0)
    addiu   $a2, $a2, -1
    b       1b
    addiu   $a0, $a0, 1
2:  srl     $t1, $a2, 4
    beqz    $t1, 4f
    andi    $a2, $a2, 15
3:  sw      $a1, 0($a0)
    sw      $a1, 4($a0)
    sw      $a1, 8($a0)
    sw      $a1, 12($a0)
    addiu   $t1, $t1, -1
    bnez    $t1, 3b
    addiu   $a0, $a0, 16
4:  beqz    $a2, 9f
    nop
5:  sb      $a1, 0($a0)
    addiu   $a2, $a2, -1
    bnez    $a2, 5b
    addiu   $a0, $a0, 1
9:  jr      $ra
    nop

# unsigned k_memasm(a0 size, a1 seed, a2 rounds): copies between the two buffers at
# offsets from the seed, a fill, and a sum of bytes they left.
    .globl k_memasm
k_memasm:
    addiu   $sp, $sp, -40
    sw      $ra, 36($sp)
    sw      $s0, 32($sp)
    sw      $s1, 28($sp)
    sw      $s2, 24($sp)
    sw      $s3, 20($sp)
    sw      $s4, 16($sp)
    sw      $s5, 12($sp)
    sltiu   $t0, $a0, 512           # size 512 .. 128 KiB
    beqz    $t0, 1f
    li      $t1, 0x20000
    li      $a0, 512
1:  sltu    $t0, $t1, $a0
    beqz    $t0, 2f
    nop
    move    $a0, $t1
2:  move    $s0, $a0
    bnez    $a1, 3f
    move    $s1, $a1
    li      $s1, 0x9E3779B9
3:  move    $s2, $a2
    li      $s3, 0                  # sum
    li      $s4, 0x80100000
    li      $s5, 0                  # round
    move    $t8, $s4                # the source buffer filled from the seed
    addiu   $t9, $s0, 64
4:  next    $s1, $t0
    sb      $s1, 0($t8)
    addiu   $t9, $t9, -1
    bnez    $t9, 4b
    addiu   $t8, $t8, 1
5:  beq     $s5, $s2, 8f
    nop
    next    $s1, $t0
    andi    $a2, $s1, 0x7F00        # len = size - ((x >> 8) & 127) - 8
    srl     $a2, $a2, 8
    subu    $a2, $s0, $a2
    addiu   $a2, $a2, -8
    andi    $t1, $s1, 3             # from
    srl     $t2, $s1, 2
    andi    $t2, $t2, 4             # to: 0 or 4
    li      $a0, 0x80140000
    addu    $a0, $a0, $t2
    jal     asm_memcpy
    addu    $a1, $s4, $t1
    srl     $t1, $s1, 4
    andi    $t1, $t1, 63
    addu    $a0, $s4, $t1
    move    $a1, $s5
    jal     asm_memset
    srl     $a2, $s0, 1
    li      $t0, 0x80140000        # sum += b[size / 3] + (a[round & 255] << 8)
    li      $t1, 3
    divu    $zero, $s0, $t1
    mflo    $t1
    addu    $t0, $t0, $t1
    lbu     $t2, 0($t0)
    andi    $t3, $s5, 0xFF
    addu    $t3, $s4, $t3
    lbu     $t4, 0($t3)
    addu    $s3, $s3, $t2
    sll     $t4, $t4, 8
    addu    $s3, $s3, $t4
    sll     $t0, $s3, 1             # rotated each round
    srl     $t1, $s3, 31
    or      $s3, $t0, $t1
    b       5b
    addiu   $s5, $s5, 1
8:  move    $v0, $s3
    lw      $ra, 36($sp)
    lw      $s0, 32($sp)
    lw      $s1, 28($sp)
    lw      $s2, 24($sp)
    lw      $s3, 20($sp)
    lw      $s4, 16($sp)
    lw      $s5, 12($sp)
    jr      $ra
    addiu   $sp, $sp, 40

# unsigned k_matasm(a0 size, a1 seed, a2 rounds): `size` vectors of three halfwords made up
# from the seed, each round multiplied by a new 4.12 matrix into the second buffer.
    .globl k_matasm
k_matasm:
    addiu   $sp, $sp, -48
    sw      $ra, 44($sp)
    sw      $s0, 40($sp)
    sw      $s1, 36($sp)
    sw      $s2, 32($sp)
    sw      $s3, 28($sp)
    sw      $s4, 24($sp)
    sw      $s5, 20($sp)
    sw      $s6, 16($sp)
    sw      $s7, 12($sp)
    sw      $fp, 8($sp)
    li      $t0, 8192               # size 1 .. 8192
    sltu    $t1, $t0, $a0
    beqz    $t1, 1f
    nop
    move    $a0, $t0
1:  bnez    $a0, 2f
    nop
    li      $a0, 1
2:  move    $fp, $a0
    bnez    $a1, 3f
    move    $t9, $a1                # the sequence
    li      $t9, 0x9E3779B9
3:  move    $t8, $a2                # rounds left
    li      $v0, 0                  # sum
    li      $t6, 0x80100000        # vectors
    sll     $t1, $fp, 1
    addu    $t1, $t1, $fp           # 3 halfwords a vector
    move    $t2, $t6
4:  next    $t9, $t0
    andi    $t3, $t9, 0x7FF
    addiu   $t3, $t3, -1024
    sh      $t3, 0($t2)
    addiu   $t1, $t1, -1
    bnez    $t1, 4b
    addiu   $t2, $t2, 2
5:  beqz    $t8, 9f
    nop
    # the matrix: nine entries of -4096 .. 4095 in s0 .. s7 and a3
    .irp r, $s0, $s1, $s2, $s3, $s4, $s5, $s6, $s7, $a3
    next    $t9, $t0
    srl     \r, $t9, 16
    andi    \r, \r, 0x1FFF
    addiu   \r, \r, -4096
    .endr
    move    $a0, $t6                # in
    li      $a1, 0x80140000        # out
    move    $a2, $fp
6:  lh      $t0, 0($a0)         # each mflo two instructions ahead of the next mult
    lh      $t1, 2($a0)
    lh      $t2, 4($a0)
    mult    $s0, $t0
    mflo    $t3
    addiu   $a0, $a0, 6
    addiu   $a2, $a2, -1
    mult    $s1, $t1
    mflo    $t4
    addiu   $a1, $a1, 6
    sll     $t7, $v0, 3
    mult    $s2, $t2
    mflo    $t5
    srl     $v1, $v0, 29
    addu    $t3, $t3, $t4
    mult    $s3, $t0
    mflo    $t4
    addu    $t3, $t3, $t5
    sra     $t3, $t3, 12
    mult    $s4, $t1
    mflo    $t5
    sh      $t3, -6($a1)
    or      $v0, $t7, $v1
    mult    $s5, $t2
    mflo    $t7
    addu    $t4, $t4, $t5
    addu    $v0, $v0, $t3
    mult    $s6, $t0
    mflo    $t0
    addu    $t4, $t4, $t7
    sra     $t4, $t4, 12
    mult    $s7, $t1
    mflo    $t1
    sh      $t4, -4($a1)
    xor     $v0, $v0, $t4
    mult    $a3, $t2
    mflo    $t2
    addu    $t0, $t0, $t1
    nop
    addu    $t0, $t0, $t2
    sra     $t0, $t0, 12
    sh      $t0, -2($a1)
    bnez    $a2, 6b
    addu    $v0, $v0, $t0
    b       5b
    addiu   $t8, $t8, -1
9:  lw      $ra, 44($sp)
    lw      $s0, 40($sp)
    lw      $s1, 36($sp)
    lw      $s2, 32($sp)
    lw      $s3, 28($sp)
    lw      $s4, 24($sp)
    lw      $s5, 20($sp)
    lw      $s6, 16($sp)
    lw      $s7, 12($sp)
    lw      $fp, 8($sp)
    jr      $ra
    addiu   $sp, $sp, 48
