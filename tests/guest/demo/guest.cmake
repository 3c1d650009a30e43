# The demo program and the demo disc: SYSTEM.CNF and the program, as an ISO 9660 volume
# packed into a BIN/CUE pair, with its game.toml.
set(DEMO_BOOT_NAME SLUS_999.99)

# demo_disc(NAME [DEFINES ...]): NAME.exe from demo.c built with the definitions, on
# NAME.bin/NAME.cue, described by NAME.toml.
function(demo_disc name)
  cmake_parse_arguments(ARG "" "" "DEFINES" ${ARGN})
  guest_exe(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/demo.c ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../common/kcalls.S)
  target_include_directories(${name}.elf PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  if(ARG_DEFINES)
    target_compile_definitions(${name}.elf PRIVATE ${ARG_DEFINES})
  endif()
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(root ${CMAKE_BINARY_DIR}/${name}_disc_root)
  set(out ${CMAKE_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}.bin ${out}.cue
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${root}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${root}
    COMMAND ${CMAKE_COMMAND} -E copy ${dir}/SYSTEM.CNF ${root}/SYSTEM.CNF
    COMMAND ${CMAKE_COMMAND} -E copy ${out}.exe ${root}/${DEMO_BOOT_NAME}
    COMMAND genisoimage -quiet -sysid PLAYSTATION -V VTDEMO -o ${out}.iso ${root}
    COMMAND ${DISC_PACK} ${out}.iso ${out}.bin ${out}.cue
    DEPENDS ${out}.exe ${dir}/SYSTEM.CNF ${DISC_PACK}
    COMMENT "Packing the ${name} disc")
  add_custom_target(${name}_disc ALL DEPENDS ${out}.bin ${out}.cue)
  add_custom_command(OUTPUT ${out}.toml
    COMMAND ${CMAKE_COMMAND} -DEXE=${out}.exe -DCUE=${out}.cue -DTEMPLATE=${dir}/game.toml.in -DOUT=${out}.toml
            -P ${dir}/game_toml.cmake
    DEPENDS ${out}.exe ${dir}/game.toml.in ${dir}/game_toml.cmake
    COMMENT "Writing the ${name} game.toml")
  add_custom_target(${name}_game_toml ALL DEPENDS ${out}.toml)
endfunction()

demo_disc(demo)
# The long form, 1,200 frames, for save states, rewind and the self-check.
demo_disc(demo_long DEFINES DEMO_FRAMES=1200)
