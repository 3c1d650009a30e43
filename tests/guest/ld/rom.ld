/* Boot ROMs: the image runs from 0xBFC00000 (KSEG1, uncached) and is exactly 512 KiB.
   Initialised data stays in the ROM; writable data and the stack live in RAM. A kernel
   (.kernel) is kept in the ROM and copied at reset to RAM at 0x80000500, below the kernel
   words at 0x80000E00. */
OUTPUT_ARCH(mips)
ENTRY(_reset)
MEMORY
{
  rom (rx)   : ORIGIN = 0xBFC00000, LENGTH = 512K
  kram (rwx) : ORIGIN = 0x80000500, LENGTH = 0x900
  ram (rwx)  : ORIGIN = 0x8000C000, LENGTH = 16K
}
SECTIONS
{
  .text : { KEEP(*(.text.reset)) . = 0x180; KEEP(*(.text.vector)) *(.text .text.*) } > rom
  .rodata : { *(.rodata .rodata.*) } > rom
  .kernel : { __kernel_start = .; KEEP(*(.kernel .kernel.*)) . = ALIGN(4); __kernel_end = .; } > kram AT > rom
  __kernel_rom = LOADADDR(.kernel);
  .data : { __data_rom = LOADADDR(.data); __data_start = .; *(.data .data.* .sdata .sdata.*) . = ALIGN(4); __data_end = .; } > ram AT > rom
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* .sbss .sbss.* COMMON) . = ALIGN(4); __bss_end = .; } > ram
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.pdr) *(.gnu.attributes) *(.note*) }
}
/* The reset's copy loop moves at least one word: a ROM with the loop needs a kernel. */
ASSERT(!DEFINED(_kernel_copy) || __kernel_end > __kernel_start, "a boot ROM with the kernel copy needs a .kernel section")
