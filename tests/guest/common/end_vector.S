# The exception vector of the small test ROMs: an exception ends the run at PC 0.
    .set noreorder
    .section .text.vector, "ax"
    .globl _vector
_vector:
    jr      $zero
    nop
