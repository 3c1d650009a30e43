# The game's routines at their own addresses, each in a section the build places there.
# They do the least of what the game's do, so that hooks at them have something to see.
    .set noreorder

# The tick: one more game tick.
    .section .vt_tick, "ax", @progbits
    .globl vt_tick
vt_tick:
    lui     $t0, 0x8007
    lw      $t1, 0x16F8($t0)
    nop
    addiu   $t1, $t1, 1
    jr      $ra
    sw      $t1, 0x16F8($t0)

# The frame render routine: its frame of 0x170 bytes, and its way out far below, where
# the game restores ra. The renders count says it got there; the far distance is copied
# inside the frame and after the way out.
    .section .vt_frame, "ax", @progbits
    .globl vt_frame
vt_frame:
    addiu   $sp, $sp, -0x170
    sw      $ra, 0x16C($sp)
#ifdef VT_PORTAL_SCENE
    sw      $gp, 0x168($sp)
    lui     $gp, 0x8007
    j       vt_sectors
    ori     $gp, $gp, 0x114C
#else
    lui     $t0, 0x8007
    lw      $t1, 0x15EC($t0)
    lui     $t0, 0x1F80
    j       vt_frame_out
    sw      $t1, 0($t0)
#endif

    .section .vt_frame_out, "ax", @progbits
vt_frame_out:
    lw      $ra, 0x16C($sp)
    lui     $t0, 0x8007
#ifdef VT_PORTAL_SCENE
    lw      $gp, 0x168($sp)
    lw      $t1, 0x17CC($t0)
#else
    lw      $t1, 0x15EC($t0)
#endif
    lui     $t0, 0x1F80
    sw      $t1, 4($t0)
    lw      $t1, 0x10C($t0)
    addiu   $sp, $sp, 0x170
    addiu   $t1, $t1, 1
    jr      $ra
    sw      $t1, 0x10C($t0)

#ifdef VT_PORTAL_SCENE
# The portal walk, called from the frame render routine (its return address 0x800410E0):
# one portal at depth 0 into the player's sector, the edge record at sp+188, the edge
# relative to the player in a0..a3; the game loads the depth into s3 at 0x8003A0F8.
    .section .vt_walk, "ax", @progbits
vt_walk:
    addiu   $sp, $sp, -0xC8
    sw      $ra, 0xC4($sp)
    sw      $s3, 0xB8($sp)
    lui     $t0, 0x8012
    ori     $t0, $t0, 0x0C00
    sw      $t0, 0xBC($sp)
    sb      $zero, 0xC0($sp)
    li      $a0, -100
    li      $a1, 200
    li      $a2, 100
    li      $a3, 200
    .org 0x38
    lbu     $s3, 0xC0($sp)
    nop
    lw      $s3, 0xB8($sp)
    lw      $ra, 0xC4($sp)
    nop
    jr      $ra
    addiu   $sp, $sp, 0xC8

# The frame render routine's sector part: the walk, phase 1 at 0x800410E0 (the walk's
# return), the list end loaded at 0x800410F8 and left in the scratchpad as the sectors are
# drawn, then phase 3 at 0x800411D8 after them.
    .section .vt_sectors, "ax", @progbits
vt_sectors:
    jal     vt_walk
    nop
    lbu     $v1, 0x310($gp)
    .org 0x20
    lw      $v0, 0x680($gp)
    lui     $t0, 0x1F80
    sw      $v0, 0($t0)
    j       vt_phase3
    nop

    .section .vt_phase3, "ax", @progbits
vt_phase3:
    lw      $v1, 0x1D4($gp)
    j       vt_frame_out
    nop
#endif

# The VSync routine: waits for the vertical blank's flag and acknowledges it.
    .section .vt_vsync, "ax", @progbits
    .globl vt_vsync
vt_vsync:
    lui     $t0, 0x1F80
1:  lw      $t1, 0x1070($t0)
    nop
    andi    $t1, $t1, 1
    beq     $t1, $zero, 1b
    nop
    li      $t1, -2
    jr      $ra
    sw      $t1, 0x1070($t0)

# The damage routine: the player's health less a0.
    .section .vt_damage, "ax", @progbits
    .globl vt_damage
vt_damage:
    lui     $t0, 0x8007
    lw      $t1, 0x7660($t0)
    nop
    subu    $t1, $t1, $a0
    jr      $ra
    sw      $t1, 0x7660($t0)

# The name screen's routine: the game layer's hook at its entry does the typing.
    .section .vt_name_entry, "ax", @progbits
    .globl vt_name_entry
vt_name_entry:
    jr      $ra
    nop

# The menu routine and a text routine: the game layer's hooks at their entries do the work.
    .section .vt_menu, "ax", @progbits
    .globl vt_menu
vt_menu:
    jr      $ra
    nop

#ifndef VT_FRONT  /* the front scenario's text routine copies its text (vtlayout_front.S) */
    .section .vt_text, "ax", @progbits
    .globl vt_text
vt_text:
    jr      $ra
    nop
#endif

# The menu shown with one text (a0), as the game's own code shows it: under its gp.
    .text
    .globl vt_menu_screen
vt_menu_screen:
    addiu   $sp, $sp, -16
    sw      $ra, 12($sp)
    sw      $gp, 8($sp)
    sw      $a0, 4($sp)
    lui     $gp, 0x8007
    ori     $gp, $gp, 0x114C
    jal     vt_menu
    nop
    lw      $a0, 4($sp)
    nop
    jal     vt_text
    nop
    lw      $gp, 8($sp)
    lw      $ra, 12($sp)
    nop
    jr      $ra
    addiu   $sp, $sp, 16

# The sprite depth store: the game's sh s7, -0x6160(at) at 0x8003D1B4 with v1 the object's
# offset (a0) and at the table plus that plus 0x6160 (a3 + a0), s7 the depth (a1); the
# halfword is read back into the word at a2.
    .section .vt_depth_store, "ax", @progbits
    .globl vt_depth_store
    .set noat
vt_depth_store:
    addiu   $sp, $sp, -8
    sw      $s7, 0($sp)
    move    $s7, $a1
    move    $v1, $a0
    addu    $at, $a3, $v1
    sh      $s7, -0x6160($at)
    lhu     $t0, -0x6160($at)
    lw      $s7, 0($sp)
    sw      $t0, 0($a2)
    jr      $ra
    addiu   $sp, $sp, 8
    .set at

# The sky strip's set-up: the left edge (a0), right edge (a1) and scroll (a2) in the frame
# where the game keeps them, its loads and the scroll's add at the game's PCs; what each
# register holds after them goes to the words at a3.
    .section .vt_sky, "ax", @progbits
    .globl vt_sky_strip
vt_sky_strip:
    addiu   $sp, $sp, -0x60
    sw      $a0, 0x40($sp)
    sw      $a1, 0x28($sp)
    sw      $zero, 0x50($sp)
    lw      $t8, 0x40($sp)      # 0x8003B328
    addu    $v1, $a2, $zero
    addu    $v0, $zero, $zero
    nop
    addu    $v1, $v1, $v0       # 0x8003B338
    sw      $t8, 0($a3)
    sw      $v1, 4($a3)
    nop
    lw      $t8, 0x28($sp)      # 0x8003B348
    nop
    sw      $t8, 8($a3)
    jr      $ra
    addiu   $sp, $sp, 0x60
