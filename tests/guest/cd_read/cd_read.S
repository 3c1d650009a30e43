# A CD sector read in the shape of the BIOS routine the runtime runs natively:
# cd_read(count a0, sector a1, buffer a2) seeks to the sector (A0 0x78), waits for the
# transfer-done event (B0 0x0B TestEvent) or the first error event, reads (A0 0x7E),
# waits for done, the first or the second error event, and returns the count, or -1
# after an error report (A0 0xA1). Its registers and frame are the ROM routine's:
# s0 = count, s1 = poll or attempt counter, s2 = whole reads left, s3 = 0xA0,
# s4 = 0x10000; ra at sp+60, s0..s7 at sp+28..56, the BCD position at sp+16..18, the
# buffer kept at sp+72. Every label the native steps know sits at its ROM address
# (.org below); the paths that loop lie past the last one.
    .set noreorder
    .set noat

    .section .text.reset, "ax"
    .globl _reset
_reset:                             # loops; a jump, so nothing is walked past it
    j       _reset
    nop
    .org    0x180
1:  j       1b
    nop

    .section .text.cd_read, "ax"
    .globl cd_read
    .type cd_read, @function
    .globl cd_read_last
    .set cd_read_last, 0xBFC03CE4   # absolute: a name for the range, not an entry
    .globl cd_read_label
    .set cd_read_label, 0xBFC03B78  # where the seek comes back

# BCD of $t2 into the byte at \off($sp) ($t4 = 10).
.macro bcd_store off
    div     $zero, $t2, $t4
    mflo    $t5
    mfhi    $t6
    sll     $t5, $t5, 4
    addu    $t5, $t5, $t6
    sb      $t5, \off($sp)
.endm

# The error report (class 0x44, \code), then the return of -1 when it comes back.
.macro fail code
    addiu   $a0, $zero, 0x44
    addiu   $a1, $zero, \code
    jalr    $s3
    addiu   $t1, $zero, 0xA1
    b       .Lepilogue
    addiu   $v0, $zero, -1
.endm

cd_read:
    addiu   $sp, $sp, -64
    sw      $ra, 60($sp)
    sw      $s0, 28($sp)
    sw      $s1, 32($sp)
    sw      $s2, 36($sp)
    sw      $s3, 40($sp)
    sw      $s4, 44($sp)
    sw      $s5, 48($sp)
    sw      $s6, 52($sp)
    sw      $s7, 56($sp)
    sw      $a2, 72($sp)
    addiu   $t0, $a1, 150           # the 2-second lead-in
    addiu   $t1, $zero, 4500
    div     $zero, $t0, $t1
    addiu   $t4, $zero, 10
    mflo    $t2                     # minutes
    mfhi    $t3                     # sectors into the minute
    addiu   $t1, $zero, 75
    nop
    bcd_store 16
    div     $zero, $t3, $t1
    nop
    mflo    $t2                     # seconds
    mfhi    $t3                     # frames
    nop
    nop
    bcd_store 17
    move    $t2, $t3
    nop
    bcd_store 18
    move    $s0, $a0
    addiu   $s2, $zero, 10
    addiu   $s3, $zero, 0xA0
    lui     $s4, 1

    .org    0xB68 - 0xA78
.Lretry:                            # 0xBFC03B68
    ori     $s1, $s4, 0x869F        # 99999 attempts
    addiu   $a0, $sp, 16
.Lseek:                             # 0xBFC03B70
    jalr    $s3
    addiu   $t1, $zero, 0x78
    beqz    $v0, .Lseek_again       # 0xBFC03B78
    nop
    addiu   $s1, $zero, 0xB0
    move    $s5, $zero
    move    $s6, $zero
    nop
.Lseek_wait:                        # 0xBFC03B90
    lw      $a0, 0x4BE0($zero)      # transfer done
    jalr    $s1
    addiu   $t1, $zero, 0x0B
    beqz    $v0, .Lseek_error_test  # 0xBFC03B9C
    nop
    ori     $s1, $s4, 0x869F
    addiu   $s6, $zero, 0xA0
    addiu   $a2, $zero, 0x80
    nop
.Lread:                             # 0xBFC03BB4
    lw      $a1, 72($sp)
    move    $a0, $s0
    jalr    $s3
    addiu   $t1, $zero, 0x7E
    beqz    $v0, .Lread_again       # 0xBFC03BC4
    nop
    addiu   $s1, $zero, 0xB0
    move    $s6, $zero
    nop
    nop
.Lread_wait:                        # 0xBFC03BDC
    lw      $a0, 0x4BE0($zero)
    jalr    $s1
    addiu   $t1, $zero, 0x0B
    bnez    $v0, .Lsuccess          # 0xBFC03BE8
    nop
    lw      $a0, 0x4BD4($zero)      # first error event
    jalr    $s1
    addiu   $t1, $zero, 0x0B
    bnez    $v0, .Lretry_report     # 0xBFC03BFC
    nop
    lw      $a0, 0x4BD8($zero)      # second error event
    jalr    $s1
    addiu   $t1, $zero, 0x0B
    bnez    $v0, .Lreport_17        # 0xBFC03C10
    nop
    addiu   $s1, $zero, 0xB0
    b       .Lread_wait
    move    $s6, $zero

    .org    0xC28 - 0xA78
.Lreport_0b:
    fail    0x0B                    # back at 0xBFC03C38

    .org    0xC6C - 0xA78
.Lseek_error_test:
    lw      $a0, 0x4BD4($zero)
    jalr    $s1
    addiu   $t1, $zero, 0x0B
    beqz    $v0, .Lseek_idle        # 0xBFC03C78
    nop
    addiu   $a0, $zero, 0x44
    addiu   $a1, $zero, 0x0C
.Lreport_event:
    jalr    $s3
    addiu   $t1, $zero, 0xA1
    b       .Lepilogue              # 0xBFC03C90
    addiu   $v0, $zero, -1

    .org    0xCA0 - 0xA78
.Lreport_0c_read:
    fail    0x0C                    # back at 0xBFC03CB0

    .org    0xCC0 - 0xA78
.Lreport_16:
    addiu   $a0, $zero, 0x44
    addiu   $a1, $zero, 0x16
    jalr    $s3
    addiu   $t1, $zero, 0xA1
    bnez    $s2, .Lretry            # 0xBFC03CD0: the whole read again
    addiu   $a0, $zero, 0x44
    addiu   $a1, $zero, 0x0C
    jalr    $s3
    addiu   $t1, $zero, 0xA1
    b       .Lepilogue              # 0xBFC03CE4
    addiu   $v0, $zero, -1

.Lseek_again:
    addiu   $s1, $s1, -1
    bnez    $s1, .Lseek
    addiu   $a0, $sp, 16
    b       .Lreport_0b
    nop
.Lseek_idle:
    addiu   $s1, $zero, 0xB0
    move    $s5, $zero
    b       .Lseek_wait
    move    $s6, $zero
.Lread_again:
    addiu   $s1, $s1, -1
    bnez    $s1, .Lread
    addiu   $a2, $zero, 0x80
    b       .Lreport_0c_read
    nop
.Lretry_report:
    b       .Lreport_16
    addiu   $s2, $s2, -1
.Lreport_17:
    addiu   $a0, $zero, 0x44
    b       .Lreport_event
    addiu   $a1, $zero, 0x17
.Lsuccess:
    move    $v0, $s0
.Lepilogue:
    lw      $ra, 60($sp)
    lw      $s0, 28($sp)
    lw      $s1, 32($sp)
    lw      $s2, 36($sp)
    lw      $s3, 40($sp)
    lw      $s4, 44($sp)
    lw      $s5, 48($sp)
    lw      $s6, 52($sp)
    lw      $s7, 56($sp)
    jr      $ra
    addiu   $sp, $sp, 64
    .size cd_read, . - cd_read
