# The idle-wait program's interrupt handler: acknowledges the vblank and root counter
# lines, counts root counter 2's interrupts in idle_ticks and returns from the exception.
    .set noreorder
    .set noat
    .text
    .globl idle_handler
idle_handler:
    lui     $k0, 0x1F80
    lw      $k1, 0x1070($k0)    # I_STAT
    nop
    andi    $k1, $k1, 0x41      # vblank and root counter 2
    nor     $k1, $k1, $zero
    sw      $k1, 0x1070($k0)    # a 0 bit acknowledges its line
    andi    $k1, $k1, 0x40
    bne     $k1, $zero, 1f      # root counter 2 not pending: nothing to count
    lui     $k0, %hi(idle_ticks)
    lw      $k1, %lo(idle_ticks)($k0)
    nop
    addiu   $k1, $k1, 1
    sw      $k1, %lo(idle_ticks)($k0)
1:  mfc0    $k0, $14            # EPC
    nop
    jr      $k0
    rfe
