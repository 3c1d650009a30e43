# The hold program on a disc of its own, packed the way the demo disc is: it runs until
# its release word is written, for tests that drive the running program from outside.
guest_exe(hold ${CMAKE_CURRENT_LIST_DIR}/hold.c)
target_include_directories(hold.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})

set(HOLD_ROOT ${CMAKE_BINARY_DIR}/hold_disc_root)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/hold.bin ${CMAKE_BINARY_DIR}/hold.cue
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HOLD_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HOLD_ROOT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/../demo/SYSTEM.CNF ${HOLD_ROOT}/SYSTEM.CNF
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/hold.exe ${HOLD_ROOT}/SLUS_999.99
  COMMAND genisoimage -quiet -sysid PLAYSTATION -V VTHOLD -o ${CMAKE_BINARY_DIR}/hold.iso ${HOLD_ROOT}
  COMMAND ${DISC_PACK} ${CMAKE_BINARY_DIR}/hold.iso ${CMAKE_BINARY_DIR}/hold.bin ${CMAKE_BINARY_DIR}/hold.cue
  DEPENDS ${CMAKE_BINARY_DIR}/hold.exe ${CMAKE_CURRENT_LIST_DIR}/../demo/SYSTEM.CNF ${DISC_PACK}
  COMMENT "Packing the hold disc")
add_custom_target(hold_disc ALL DEPENDS ${CMAKE_BINARY_DIR}/hold.bin ${CMAKE_BINARY_DIR}/hold.cue)
