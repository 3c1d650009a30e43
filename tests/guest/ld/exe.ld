/* PS-X EXE programs: linked at 0x80010000 in KSEG0 main RAM, entry _start. */
OUTPUT_ARCH(mips)
ENTRY(_start)
SECTIONS
{
  . = 0x80010000;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.* .sdata .sdata.*) }
  . = ALIGN(4);
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* .sbss .sbss.* COMMON) . = ALIGN(4); __bss_end = .; }
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.pdr) *(.gnu.attributes) *(.note*) }
}
