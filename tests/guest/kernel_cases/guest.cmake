# The kernel cases of the recompiler tests: a ROM whose reset code copies a small kernel
# to 0x80000500 with the boot ROM's copy loop and writes the A0/B0/C0 trampolines; the
# cases call the kernel from ROM code, patch it and change it. Linked with a script of
# its own (the kernel's section); the symbol list names the cases and the kernel sites.
guest_rom(kernel_cases ${CMAKE_CURRENT_LIST_DIR}/reset.S ${CMAKE_CURRENT_LIST_DIR}/kernel.S
          ${CMAKE_CURRENT_LIST_DIR}/cases.c ${CMAKE_CURRENT_LIST_DIR}/../common/end_vector.S)
set(kernel_ld ${CMAKE_CURRENT_LIST_DIR}/kernel_cases.ld)
set_target_properties(kernel_cases.elf PROPERTIES LINK_OPTIONS "-T;${kernel_ld}" LINK_DEPENDS ${kernel_ld})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kernel_cases.sym
  COMMAND mipsel-linux-gnu-nm $<TARGET_FILE:kernel_cases.elf> > ${CMAKE_BINARY_DIR}/kernel_cases.sym
  DEPENDS kernel_cases.elf
  COMMENT "Writing kernel_cases.sym")
add_custom_target(kernel_cases_sym ALL DEPENDS ${CMAKE_BINARY_DIR}/kernel_cases.sym)
