# The mod hook cases' fixed words: an instruction site, a load site the memory hooks move,
# and a function the override replaces, whose first two words are its guard.
    .set noreorder
    .set noat
    .text

# a0 + 7; the addiu is the instruction-hook site.
    .globl mod_insn_site
mod_insn_site:
    .globl mod_insn_word
mod_insn_word:
    addiu   $v0, $a0, 7
    jr      $ra
    nop

# The word at a0 (the memory sites may read another).
    .globl mod_load_site
mod_load_site:
    .globl mod_load_insn
mod_load_insn:
    lw      $v0, 0($a0)
    nop
    jr      $ra
    nop

# a0 ^ 0x55, unless an override takes the call; the case rewrites the xori.
    .globl mod_overridden
mod_overridden:
    xori    $v0, $a0, 0x55
    jr      $ra
    nop
