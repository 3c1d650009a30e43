# The demo program and the demo disc: SYSTEM.CNF and the program, as an ISO 9660 volume
# packed into a BIN/CUE pair.
guest_exe(demo ${CMAKE_CURRENT_LIST_DIR}/demo.c ${CMAKE_CURRENT_LIST_DIR}/../common/kcalls.S)
target_include_directories(demo.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})

set(DEMO_ROOT ${CMAKE_BINARY_DIR}/demo_disc_root)
set(DEMO_BOOT_NAME SLUS_999.99)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/demo.bin ${CMAKE_BINARY_DIR}/demo.cue
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${DEMO_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DEMO_ROOT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/SYSTEM.CNF ${DEMO_ROOT}/SYSTEM.CNF
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/demo.exe ${DEMO_ROOT}/${DEMO_BOOT_NAME}
  COMMAND genisoimage -quiet -sysid PLAYSTATION -V VTDEMO -o ${CMAKE_BINARY_DIR}/demo.iso ${DEMO_ROOT}
  COMMAND ${DISC_PACK} ${CMAKE_BINARY_DIR}/demo.iso ${CMAKE_BINARY_DIR}/demo.bin ${CMAKE_BINARY_DIR}/demo.cue
  DEPENDS ${CMAKE_BINARY_DIR}/demo.exe ${CMAKE_CURRENT_LIST_DIR}/SYSTEM.CNF ${DISC_PACK}
  COMMENT "Packing the demo disc")
add_custom_target(demo_disc ALL DEPENDS ${CMAKE_BINARY_DIR}/demo.bin ${CMAKE_BINARY_DIR}/demo.cue)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/demo.toml COMMAND ${CMAKE_COMMAND} -DEXE=${CMAKE_BINARY_DIR}/demo.exe -DCUE=${CMAKE_BINARY_DIR}/demo.cue -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/game.toml.in -DOUT=${CMAKE_BINARY_DIR}/demo.toml -P ${CMAKE_CURRENT_LIST_DIR}/game_toml.cmake DEPENDS ${CMAKE_BINARY_DIR}/demo.exe ${CMAKE_CURRENT_LIST_DIR}/game.toml.in ${CMAKE_CURRENT_LIST_DIR}/game_toml.cmake COMMENT "Writing the demo's game.toml")
add_custom_target(demo_game_toml ALL DEPENDS ${CMAKE_BINARY_DIR}/demo.toml)
