# Instruction cases for the interpreter tests: one flat image for RAM at 0x80100000
# and its symbol list ("address type name" lines), read by tests/interp.
add_executable(interp_cases.elf ${CMAKE_CURRENT_LIST_DIR}/cases.S)
target_link_options(interp_cases.elf PRIVATE -Wl,-Ttext=0x80100000 -Wl,-e,0)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/interp_cases.bin ${CMAKE_BINARY_DIR}/interp_cases.sym
  COMMAND ${CMAKE_OBJCOPY} -O binary -j .text $<TARGET_FILE:interp_cases.elf> ${CMAKE_BINARY_DIR}/interp_cases.bin
  COMMAND mipsel-linux-gnu-nm $<TARGET_FILE:interp_cases.elf> > ${CMAKE_BINARY_DIR}/interp_cases.sym
  DEPENDS interp_cases.elf
  COMMENT "Writing interp_cases.bin")
add_custom_target(interp_cases_bin ALL DEPENDS ${CMAKE_BINARY_DIR}/interp_cases.bin)
