# For each x of `xs`, each site function answers 1 (kept) or 0 (culled); the answers
# become one mask per kind from WS_OUT and their AND after them, WS_REPEAT times (at
# least once). The site functions sit at fixed offsets so that ws_cases.toml can name
# their sites.
#include "ws_cases.h"
    .set noreorder
    .set noat
    .section .text.start, "ax"
    .globl _start
_start:
    addiu   $sp, $sp, -24
    sw      $ra, 20($sp)
    sw      $s4, 0($sp)
    lui     $t0, %hi(WS_REPEAT)
    lw      $s4, %lo(WS_REPEAT)($t0)
    sw      $s0, 16($sp)
    sw      $s1, 12($sp)
    sw      $s2, 8($sp)
    sw      $s3, 4($sp)
    # One RTPT first: the GPU counts its vertices and takes the frame for a 3D one.
    mfc0    $t0, $12
    lui     $t1, 0x4000
    or      $t0, $t0, $t1
    mtc0    $t0, $12
    nop
    nop
    .word   0x4A280030
    lui     $s2, %hi(WS_OUT)
    addiu   $s2, $s2, %lo(WS_OUT)
    li      $t0, 0
clear:
    sll     $t1, $t0, 2
    addu    $t1, $s2, $t1
    sw      $zero, 0($t1)
    addiu   $t0, $t0, 1
    slti    $t1, $t0, WS_KINDS + 1
    bne     $t1, $zero, clear
    nop
round:
    li      $s0, 0                  # position
position:
    li      $s1, 0                  # kind
    li      $s3, 1                  # AND of the kinds
kind:
    lui     $t0, %hi(xs)
    addiu   $t0, $t0, %lo(xs)
    sll     $t1, $s0, 2
    addu    $t0, $t0, $t1
    lw      $a0, 0($t0)
    lui     $t0, %hi(sites)
    addiu   $t0, $t0, %lo(sites)
    sll     $t1, $s1, 2
    addu    $t0, $t0, $t1
    lw      $t2, 0($t0)
    nop
    jalr    $t2
    nop
    and     $s3, $s3, $v0
    sllv    $v0, $v0, $s0
    sll     $t1, $s1, 2
    addu    $t1, $s2, $t1
    lw      $t3, 0($t1)
    nop
    or      $t3, $t3, $v0
    sw      $t3, 0($t1)
    addiu   $s1, $s1, 1
    slti    $t1, $s1, WS_KINDS
    bne     $t1, $zero, kind
    nop
    sllv    $s3, $s3, $s0
    lw      $t3, 4 * WS_KINDS($s2)
    nop
    or      $t3, $t3, $s3
    sw      $t3, 4 * WS_KINDS($s2)
    addiu   $s0, $s0, 1
    slti    $t1, $s0, WS_POSITIONS
    bne     $t1, $zero, position
    nop
    addiu   $s4, $s4, -1
    bgtz    $s4, round
    nop
    lw      $s4, 0($sp)
    lw      $ra, 20($sp)
    lw      $s0, 16($sp)
    lw      $s1, 12($sp)
    lw      $s2, 8($sp)
    lw      $s3, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 24

# a0: x; v0: 1 when kept.
    .org 0x200
    .globl ws_bltz
ws_bltz:
    bltz    $a0, 1f                 # bltz_sites 0x80010200: culled left of the edge
    move    $v0, $zero
    li      $v0, 1
1:  jr      $ra
    nop

    .org 0x220
    .globl ws_slti
ws_slti:
    slti    $v0, $a0, 320           # slti_sites 0x80010220: kept left of the right edge
    jr      $ra
    nop

    .org 0x240
    .globl ws_sltiu
ws_sltiu:
    sltiu   $v0, $a0, 320           # vxrange_sites 0x80010240: kept within the screen
    jr      $ra
    nop

    .org 0x260
    .globl ws_bgez
ws_bgez:
    bgez    $a0, 1f                 # bgez_sites 0x80010260: kept right of the left edge
    li      $v0, 1
    move    $v0, $zero
1:  jr      $ra
    nop

    .org 0x280
    .globl ws_xclip
ws_xclip:
    lui     $t0, %hi(bound)
    addiu   $t0, $t0, %lo(bound)
    lw      $t1, 0($t0)             # xclip_load_sites 0x80010288: the right bound
    nop
    slt     $v0, $a0, $t1
    jr      $ra
    nop

    .org 0x2A0
    .globl ws_keep
ws_keep:
    sltiu   $t0, $a0, 320
    beq     $t0, $zero, 1f          # branch_keep_sites 0x800102A4: the cull branch
    move    $v0, $zero
    li      $v0, 1
1:  jr      $ra
    nop

    .data
    .align 2
xs:
    .word -100, -60, -40, 0, 160, 319, 350, 400
sites:
    .word ws_bltz, ws_slti, ws_sltiu, ws_bgez, ws_xclip, ws_keep
bound:
    .word 320
