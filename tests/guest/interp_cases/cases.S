# Instruction cases for the interpreter. Each starts at its label and ends with
# "jr $zero", which returns to PC 0; the tests check registers and memory after it.
    .set noreorder
    .set noat
    .text

    .macro CASE name
    .globl \name
    .align 4
\name:
    .endm
    .macro END
    jr      $zero
    nop
    .endm

CASE arith_add_wraps
    li      $t0, 0x7FFFFFFF
    addi    $t1, $t0, 1         # no overflow exception
    add     $t2, $t0, $t0
    addu    $t3, $t0, $t0
    addiu   $t4, $zero, -1
    sub     $t5, $zero, $t0
    subu    $t6, $t4, $t0
    END

CASE arith_div_edges
    li      $t0, -5
    div     $zero, $t0, $zero
    mflo    $t1                 # 1: negative over zero
    mfhi    $t2                 # -5
    li      $t0, 7
    div     $zero, $t0, $zero
    mflo    $t3                 # 0xFFFFFFFF
    mfhi    $t4                 # 7
    li      $t0, 0x80000000
    li      $t5, -1
    div     $zero, $t0, $t5
    mflo    $t6                 # 0x80000000
    mfhi    $t7                 # 0
    divu    $zero, $t0, $zero
    mflo    $s0                 # 0xFFFFFFFF
    mfhi    $s1                 # 0x80000000
    li      $t0, -7
    li      $t5, 2
    div     $zero, $t0, $t5
    mflo    $s2                 # -3 (truncating)
    mfhi    $s3                 # -1
    END

CASE arith_mult
    li      $t0, -3
    li      $t1, 5
    mult    $t0, $t1
    mflo    $t2                 # -15
    mfhi    $t3                 # -1
    li      $t0, 0xFFFFFFFF
    li      $t1, 2
    multu   $t0, $t1
    mflo    $t4                 # 0xFFFFFFFE
    mfhi    $t5                 # 1
    mthi    $t1
    mtlo    $t0
    mfhi    $t6                 # 2
    mflo    $t7                 # 0xFFFFFFFF
    END

CASE arith_logic_compare
    li      $t0, -2
    li      $t1, 3
    slt     $t2, $t0, $t1       # 1
    sltu    $t3, $t0, $t1       # 0
    slti    $t4, $t0, -1        # 1
    sltiu   $t5, $t1, -1        # 1: the immediate is sign-extended, compared unsigned
    andi    $t6, $t0, 0xFFFF    # 0xFFFE: zero-extended
    ori     $t7, $zero, 0x8000  # 0x8000
    xori    $s0, $t0, 0xFFFF    # 0xFFFF0001
    nor     $s1, $t0, $t1       # 0x00000000 ... ~(0xFFFFFFFE | 3) = 0
    and     $s2, $t0, $t1       # 2
    or      $s3, $t0, $t1       # 0xFFFFFFFF
    xor     $s4, $t0, $t1       # 0xFFFFFFFD
    lui     $s5, 0x8001         # 0x80010000
    addiu   $zero, $zero, 5     # r0 stays 0
    END

CASE shifts
    li      $t0, 0x80000011
    sll     $t1, $t0, 4         # 0x00000110
    srl     $t2, $t0, 4         # 0x08000001
    sra     $t3, $t0, 4         # 0xF8000001
    li      $t4, 33             # shift amounts use the low five bits
    sllv    $t5, $t0, $t4       # 0x00000022
    srlv    $t6, $t0, $t4       # 0x40000008
    srav    $t7, $t0, $t4       # 0xC0000008
    END

CASE loads_all_widths
    la      $a0, data_words
    lb      $t0, 3($a0)         # 0x80 -> 0xFFFFFF80
    lbu     $t1, 3($a0)         # 0x80
    lh      $t2, 2($a0)         # 0x8070 -> 0xFFFF8070
    lhu     $t3, 2($a0)         # 0x8070
    lw      $t4, 4($a0)         # 0x44332211
    li      $t5, 0xAABBCCDD
    lwl     $t5, 5($a0)         # 0x2211CCDD
    li      $t6, 0xAABBCCDD
    lwr     $t6, 5($a0)         # 0xAA443322
    lwr     $t7, 5($a0)         # unaligned word at +5 with its pair
    lwl     $t7, 8($a0)         # 0x55443322
    nop
    END

CASE stores_all_widths
    la      $a0, data_store
    li      $t0, 0x11223344
    sw      $t0, 0($a0)
    sh      $t0, 4($a0)         # 0x3344 at +4
    sb      $t0, 7($a0)         # 0x44 at +7
    li      $t1, 0xA1B2C3D4
    swl     $t1, 9($a0)         # word +8: its low two bytes become 0xA1B2
    swr     $t1, 14($a0)        # word +12: its high two bytes become 0xC3D4
    swr     $t1, 17($a0)        # unaligned store at +17 with its pair
    swl     $t1, 20($a0)
    END

CASE branches
    li      $t0, 0
    li      $t1, -1
    li      $t2, 1
    beq     $zero, $zero, 1f
    addiu   $t0, $t0, 1         # delay slot runs
    addiu   $t0, $t0, 100       # skipped
1:  bne     $zero, $zero, 2f    # not taken
    addiu   $t0, $t0, 2         # delay slot runs
    addiu   $t0, $t0, 4         # falls through
2:  blez    $t2, 3f             # not taken
    nop
    addiu   $t0, $t0, 8
3:  bgtz    $t2, 4f             # taken
    nop
    addiu   $t0, $t0, 1000
4:  bltz    $t1, 5f             # taken
    nop
    addiu   $t0, $t0, 1000
5:  bgez    $t1, 6f             # not taken
    nop
    addiu   $t0, $t0, 16
6:  blez    $zero, 7f           # taken
    nop
    addiu   $t0, $t0, 1000
7:  END                         # t0 = 1 + 2 + 4 + 8 + 16 = 31

CASE links
    li      $t1, 1
    bltzal  $t1, 1f             # not taken, still links
    nop
    move    $t2, $ra            # address of this instruction
    bgezal  $t1, 2f             # taken
    nop
    addiu   $t3, $zero, 99      # skipped
2:  move    $t4, $ra
    jal     3f
    li      $t5, 7              # delay slot before the callee
    b       4f
    nop
3:  jr      $ra
    addiu   $t5, $t5, 1         # t5 = 8
4:  la      $t6, 5f
    jalr    $t7, $t6
    nop
    END
5:  move    $t8, $t7
    jr      $t8
    nop
1:  addiu   $t3, $zero, 1000    # not reached
    END

CASE jump_table
    la      $t0, 1f
    jr      $t0
    li      $t1, 3
    li      $t1, 100
1:  j       2f
    addiu   $t1, $t1, 1
    li      $t1, 100
2:  END                         # t1 = 4

CASE jr_misaligned
    la      $t0, 1f
    addiu   $t0, $t0, 2
    jr      $t0
    li      $t1, 5              # not executed: the error comes first
1:  END

CASE load_misaligned
    la      $a0, data_words
    lw      $t0, 1($a0)
    END

CASE store_misaligned
    la      $a0, data_store
    sh      $t0, 1($a0)
    END

CASE error_in_delay_slot
    la      $a0, data_words
    beq     $zero, $zero, 1f
    lh      $t0, 1($a0)         # address error in the slot
    li      $t1, 100
1:  li      $t1, 200            # the branch target does not run
    END

CASE load_delay_pair
    la      $a0, data_words
    li      $t0, 5
    lw      $t0, 4($a0)
    addu    $t1, $t0, $zero     # ROM and kernel code: the old t0
    addu    $t2, $t0, $zero     # the loaded t0
    lw      $t3, 4($a0)
    lwl     $t3, 9($a0)         # merges with the loaded t3 in any code
    END

# A load whose delay slot writes the load's register: in ROM and kernel code the
# slot's write stands and the loaded value (0x44332211) is discarded; in RAM the value
# lands at once and the slot overwrites it. t1 copies what the pair left.
CASE slot_write_alu
    la      $a0, data_words
    li      $t0, 5
    lw      $t0, 4($a0)
    addiu   $t0, $t0, 4         # reads the old t0 in ROM and kernel code
    addu    $t1, $t0, $zero
    END

CASE slot_write_lui
    la      $a0, data_words
    lbu     $v0, 4($a0)
    lui     $v0, %hi(data_words)
    lw      $t1, %lo(data_words + 8)($v0)  # through the slot's v0: 0x88776655
    END

CASE slot_write_load
    la      $a0, data_words
    li      $t0, 5
    lw      $t0, 4($a0)
    lw      $t0, 8($a0)         # lands one instruction late itself
    addu    $t1, $t0, $zero     # ROM and kernel code: neither load yet
    addu    $t2, $t0, $zero     # the second load's 0x88776655
    END

CASE slot_write_mfhi
    la      $a0, data_words
    li      $t2, 0x77
    mthi    $t2
    lw      $t0, 4($a0)
    mfhi    $t0
    addu    $t1, $t0, $zero
    END

CASE slot_write_mfc0
    la      $a0, data_words
    li      $t2, 0x00400028
    mtc0    $t2, $12
    lw      $t0, 4($a0)
    mfc0    $t0, $12
    addu    $t1, $t0, $zero
    END

CASE slot_write_mfc2
    la      $a0, data_words
    li      $t2, 0x00050007
    mtc2    $t2, $0             # VXY0
    lw      $t0, 4($a0)
    mfc2    $t0, $0
    addu    $t1, $t0, $zero
    END

CASE cop0_moves
    li      $t0, 0x00400028
    mtc0    $t0, $12
    mfc0    $t1, $12
    rfe                         # low bits 0x28 -> 0x2A
    mfc0    $t2, $12
    li      $t0, 0xFFFFFFFF
    mtc0    $t0, $13            # only bits 8-9 reach CAUSE
    mfc0    $t3, $13
    mtc0    $zero, $13
    END

CASE syscalls
    li      $t0, 0x401
    mtc0    $t0, $12
    li      $a0, 1              # enter critical section
    syscall
    mfc0    $t1, $12            # 0x400
    move    $t2, $v0            # 1: interrupts were on
    li      $a0, 2              # exit critical section
    syscall
    mfc0    $t3, $12            # 0x401
    END

CASE breaks
    break   7
    END

CASE unassigned_special
    li      $t0, 3
    .word   0x01095001          # SPECIAL function 1: changes nothing
    addiu   $t0, $t0, 1
    END

CASE slot_branch_at_entry
    beq     $zero, $zero, 1f
    j       1f
1:  END

CASE slot_branch_later
    li      $t0, 1
    beq     $zero, $zero, 1f
    j       1f
1:  END

CASE gte_moves
    la      $a0, data_store
    li      $t0, 0x12345678
    mtc2    $t0, $0             # VXY0
    mfc2    $t1, $0
    ctc2    $t0, $5             # TRX
    cfc2    $t2, $5
    li      $t3, 0x0000FFF0
    sw      $t3, 0($a0)
    lwc2    $1, 0($a0)          # VZ0, a signed halfword
    mfc2    $t4, $1             # 0xFFFFFFF0
    swc2    $1, 4($a0)
    li      $t5, 3
    mtc2    $t5, $9             # IR1
    nop
    cop2    0x0000428           # SQR without the shift
    mfc2    $t6, $25            # MAC1 = 9
    END

CASE interrupt_loop
    li      $t0, 0
    li      $t1, 40
1:  addiu   $t0, $t0, 1
    bne     $t0, $t1, 1b
    nop
    END

CASE irq_handler
    lui     $k0, 0x8010
    lw      $k1, %lo(handler_count)($k0)
    nop
    addiu   $k1, $k1, 1
    sw      $k1, %lo(handler_count)($k0)
    lui     $k1, 0x1F80
    sw      $zero, 0x1070($k1)  # acknowledge every line
    mfc0    $k0, $14
    nop
    jr      $k0
    rfe

CASE calls_through_backend
    li      $t1, 0
    jal     0x80001000          # kernel-area callee: run by the dispatcher, nested
    addiu   $t1, $t1, 1         # delay slot
    li      $t0, 0x80001000
    jalr    $t0
    addiu   $t1, $t1, 2         # delay slot
    addiu   $t1, $t1, 4         # after both calls came back
    END

CASE call_native
    li      $t2, 0
    jal     leaf_fn             # has a native function in the native-call test
    nop
    addiu   $t1, $zero, 3
    END

CASE leaf_fn
    addiu   $t2, $t2, 5
    jr      $ra
    nop

# a0 rounds of a1 passes of a loop whose run is entered first after a load (its timing
# still pending) and a jump, then from its own branch back: two entry states each round;
# with a2 1 or 3, the load is into one of two or four registers by turns: three or five.
CASE redecode_rounds
    lui     $t4, 0x8010
1:  and     $t6, $a0, $a2
    sll     $t6, $t6, 4
    la      $t7, 3f
    addu    $t6, $t6, $t7
    jr      $t6
    move    $t1, $a1
3:  lw      $t0, %lo(data_words)($t4)
    j       2f
    nop
    nop
    lw      $t5, %lo(data_words)($t4)
    j       2f
    nop
    nop
    lw      $t8, %lo(data_words)($t4)
    j       2f
    nop
    nop
    lw      $t9, %lo(data_words)($t4)
    j       2f
    nop
2:  addiu   $t3, $t3, 1
    xor     $t2, $t3, $t1
    addu    $t3, $t3, $t2
    addiu   $t1, $t1, -1
    bgtz    $t1, 2b
    nop
    addiu   $a0, $a0, -1
    bgtz    $a0, 1b
    nop
    END

CASE soft_irq_raise
    li      $t0, 0x100
    mtc0    $t0, $13            # software interrupt 0, enabled in SR: taken at once
    addiu   $t1, $zero, 7       # runs after the handler returns here
    END

CASE soft_irq_handler
    mtc0    $zero, $13          # clear the request
    lui     $k0, 0x8010
    lw      $k1, %lo(handler_count)($k0)
    nop
    addiu   $k1, $k1, 1
    sw      $k1, %lo(handler_count)($k0)
    mfc0    $k0, $14
    nop
    jr      $k0
    rfe

    .align 4
    .globl data_words
data_words:
    .word   0x80706050, 0x44332211, 0x88776655, 0xCCBBAA99
    .globl data_store
data_store:
    .space  32
    .globl handler_count
handler_count:
    .word   0
