# Instruction sequences for the precision shadow tests. Each starts at its label and
# ends with "jr $zero"; the tests seed records, run a case in the interpreter and read
# the records it left. $s0 points at a RAM table (0x80140000) set by each case.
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

CASE lui_ori
    lui     $t0, 0x0050
    ori     $t0, $t0, 0x0030
    END

CASE addiu_carry
    lui     $t0, 0x0050
    ori     $t0, $t0, 0xFFF0
    addiu   $t1, $t0, 0x20      # carries out of the low half
    addiu   $t2, $t0, 4
    END

CASE sll16                      # $t0 seeded with a fine X
    sll     $t1, $t0, 16
    END

CASE sw_lw                      # $t0 seeded; stored, then loaded back twice
    lui     $s0, 0x8014
    sw      $t0, 0($s0)
    lw      $t1, 0($s0)
    nop
    END

CASE sw_at                      # $t0 seeded; stored at the address in $t3
    sw      $t0, 0($t3)
    END

CASE lw_again
    lui     $s0, 0x8014
    lw      $t1, 0($s0)
    nop
    END

CASE halves                     # $t0 seeded (X and Y precise)
    lui     $s0, 0x8014
    sw      $t0, 0($s0)
    lh      $t1, 0($s0)
    lh      $t2, 2($s0)
    sh      $t1, 4($s0)
    sb      $t0, 1($s0)
    END

CASE exact_store                # $t0 seeded with an exact value
    lui     $s0, 0x8014
    sw      $t0, 8($s0)
    END

CASE gte_moves                  # $t0 seeded; through IR1 and back
    mtc2    $t0, $12
    nop
    mfc2    $t1, $12
    nop
    END

CASE rtps_then_store            # the vertex in V0 projected, SXY2 moved to a table
    lui     $s0, 0x8014
    .word   0x4A080001          # RTPS, sf = 1
    nop
    nop
    mfc2    $t0, $14
    nop
    sw      $t0, 16($s0)
    END

CASE copy_route                 # a table word copied into a packet word
    lui     $s0, 0x8014
    lw      $t2, 16($s0)
    nop
    sw      $t2, 32($s0)
    END

CASE muldiv
    li      $t0, 3
    li      $t1, 7
    mult    $t0, $t1
    mflo    $t2
    END
