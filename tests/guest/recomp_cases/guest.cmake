# The differential cases of the recompiler tests: one ROM image on the boot ROM's
# reset code (with its kernel copy) and exception handler; boot_main runs the case whose address the test
# put in RAM. The symbol list gives the recompiler and the tests the case entries.
guest_rom(recomp_cases ${CMAKE_CURRENT_LIST_DIR}/../bootrom/bootrom.S ${CMAKE_CURRENT_LIST_DIR}/../bootrom/kernel.S
          ${CMAKE_CURRENT_LIST_DIR}/cases.c ${CMAKE_CURRENT_LIST_DIR}/mem.S)
target_include_directories(recomp_cases.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/recomp_cases.sym
  COMMAND mipsel-linux-gnu-nm $<TARGET_FILE:recomp_cases.elf> > ${CMAKE_BINARY_DIR}/recomp_cases.sym
  DEPENDS recomp_cases.elf
  COMMENT "Writing recomp_cases.sym")
add_custom_target(recomp_cases_sym ALL DEPENDS ${CMAKE_BINARY_DIR}/recomp_cases.sym)
