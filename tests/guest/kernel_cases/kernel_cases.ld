/* The kernel cases' ROM: code at 0xBFC00000, and a kernel linked to run at 0x80000500
   whose copy sits in the ROM after the read-only data (the reset code copies it). No
   writable data: everything the cases change lives at fixed RAM words. */
OUTPUT_ARCH(mips)
ENTRY(_reset)
MEMORY
{
  rom (rx)     : ORIGIN = 0xBFC00000, LENGTH = 512K
  kernel (rwx) : ORIGIN = 0x80000500, LENGTH = 0x900
}
SECTIONS
{
  .text : { KEEP(*(.text.reset)) . = 0x180; KEEP(*(.text.vector)) *(.text .text.*) } > rom
  .rodata : { *(.rodata .rodata.*) } > rom
  .kernel : { __kernel_start = .; KEEP(*(.kernel)) . = ALIGN(4); __kernel_end = .; } > kernel AT > rom
  __kernel_rom = LOADADDR(.kernel);
  .data : { *(.data .data.* .sdata .sdata.* .bss .bss.* .sbss .sbss.* COMMON) } > rom
  ASSERT(SIZEOF(.data) == 0, "the kernel cases have no writable data")
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.pdr) *(.gnu.attributes) *(.note*) }
}
