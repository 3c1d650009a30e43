# The differential cases of the recompiler tests: one ROM image on the boot ROM's
# reset code (with its kernel copy) and exception handler; boot_main runs the case whose address the test
# put in RAM. The symbol list gives the recompiler and the tests the case entries.
guest_rom(recomp_cases ${CMAKE_CURRENT_LIST_DIR}/../bootrom/bootrom.S ${CMAKE_CURRENT_LIST_DIR}/../bootrom/kernel.S
          ${CMAKE_CURRENT_LIST_DIR}/cases.c ${CMAKE_CURRENT_LIST_DIR}/mem.S)
target_include_directories(recomp_cases.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
guest_symbols(recomp_cases)
