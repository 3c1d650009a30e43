# The game's streamed-read routine at its own address: the game layer's hook at its entry
# serves the read and says so in t9, which the routine keeps in the scratchpad.
    .set noreorder
    .section .vt_stream_read, "ax", @progbits
    .globl vt_stream_read
vt_stream_read:
    lui     $t0, 0x1F80
    jr      $ra
    sw      $t9, 0($t0)
