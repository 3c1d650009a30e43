# Instruction cases for the precision shadow tests: one flat image for RAM at 0x80100000
# and its symbol list ("address type name" lines), read by tests/pgxp.
add_executable(pgxp_cases.elf ${CMAKE_CURRENT_LIST_DIR}/cases.S)
target_link_options(pgxp_cases.elf PRIVATE -Wl,-Ttext=0x80100000 -Wl,-e,0)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pgxp_cases.bin ${CMAKE_BINARY_DIR}/pgxp_cases.sym
  COMMAND ${CMAKE_OBJCOPY} -O binary -j .text $<TARGET_FILE:pgxp_cases.elf> ${CMAKE_BINARY_DIR}/pgxp_cases.bin
  COMMAND mipsel-linux-gnu-nm $<TARGET_FILE:pgxp_cases.elf> > ${CMAKE_BINARY_DIR}/pgxp_cases.sym
  DEPENDS pgxp_cases.elf
  COMMENT "Writing pgxp_cases.bin")
add_custom_target(pgxp_cases_bin ALL DEPENDS ${CMAKE_BINARY_DIR}/pgxp_cases.bin)
