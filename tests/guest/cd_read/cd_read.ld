/* The CD read fixture's ROM: a reset and an exception vector that only loop, and the
   routine placed where the BIOS the runtime knows has its CD sector read. */
OUTPUT_ARCH(mips)
ENTRY(_reset)
MEMORY
{
  rom (rx) : ORIGIN = 0xBFC00000, LENGTH = 512K
}
SECTIONS
{
  .text : { KEEP(*(.text.reset)) . = 0x3A78; KEEP(*(.text.cd_read)) } > rom
  ASSERT(cd_read == 0xBFC03A78, "the routine sits at 0xBFC03A78")
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.comment) *(.pdr) *(.gnu.attributes) *(.note*) *(.data) *(.bss) }
}
