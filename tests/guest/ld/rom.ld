/* Boot ROMs: the image runs from 0xBFC00000 (KSEG1, uncached) and is exactly 512 KiB.
   Initialised data stays in the ROM; writable data and the stack live in RAM. */
OUTPUT_ARCH(mips)
ENTRY(_reset)
MEMORY
{
  rom (rx)  : ORIGIN = 0xBFC00000, LENGTH = 512K
  ram (rwx) : ORIGIN = 0x8000C000, LENGTH = 16K
}
SECTIONS
{
  .text : { KEEP(*(.text.reset)) . = 0x180; KEEP(*(.text.vector)) *(.text .text.*) } > rom
  .rodata : { *(.rodata .rodata.*) } > rom
  .data : { __data_rom = LOADADDR(.data); __data_start = .; *(.data .data.* .sdata .sdata.*) . = ALIGN(4); __data_end = .; } > ram AT > rom
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* .sbss .sbss.* COMMON) . = ALIGN(4); __bss_end = .; } > ram
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.pdr) *(.gnu.attributes) *(.note*) }
}
