/* OVL.BIN: linked at its load address, entry first, written as a flat binary. */
OUTPUT_ARCH(mips)
ENTRY(ovl_entry)
SECTIONS
{
  . = 0x80100000;
  .text : { KEEP(*(.text.entry)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* COMMON) }
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.pdr) *(.gnu.attributes) *(.note*) }
}
