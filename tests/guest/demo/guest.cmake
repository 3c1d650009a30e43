# The demo program and the demo disc: SYSTEM.CNF and the program, as an ISO 9660 volume
# packed into a BIN/CUE pair, with its game description. demo-live is the same program
# built with DEMO_LIVE: it runs until pad 1's START, its release word or its frame limit.
# SERIAL names the program file that SYSTEM.CNF boots (SLUS_999.99 when not given);
# SOURCE another program than demo.c (it may use demo.h), EXTRA more of its sources,
# TEMPLATE another game description than game.toml.in, FILES more files for the volume's root.
function(demo_disc name)
  cmake_parse_arguments(ARG "" "SERIAL;SOURCE;TEMPLATE" "EXTRA;FILES" ${ARGN})
  if(NOT ARG_SERIAL)
    set(ARG_SERIAL SLUS_999.99)
  endif()
  if(NOT ARG_SOURCE)
    set(ARG_SOURCE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/demo.c)
  endif()
  if(NOT ARG_TEMPLATE)
    set(ARG_TEMPLATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/game.toml.in)
  endif()
  guest_exe(${name} ${ARG_SOURCE} ${ARG_EXTRA} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../common/kcalls.S)
  target_include_directories(${name}.elf PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_compile_definitions(${name}.elf PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  set(root ${CMAKE_BINARY_DIR}/${name}_disc_root)
  set(out ${CMAKE_BINARY_DIR}/${name})
  set(copies)
  foreach(f IN LISTS ARG_FILES)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${f} ${root}/)
  endforeach()
  file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SYSTEM.CNF cnf)
  string(REPLACE "SLUS_999.99" "${ARG_SERIAL}" cnf "${cnf}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${name}_SYSTEM.CNF CONTENT "${cnf}" @ONLY)
  add_custom_command(OUTPUT ${out}.bin ${out}.cue
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${root}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${root}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/${name}_SYSTEM.CNF ${root}/SYSTEM.CNF
    COMMAND ${CMAKE_COMMAND} -E copy ${out}.exe ${root}/${ARG_SERIAL}
    ${copies}
    COMMAND genisoimage -quiet -sysid PLAYSTATION -V VTDEMO -o ${out}.iso ${root}
    COMMAND ${DISC_PACK} ${out}.iso ${out}.bin ${out}.cue
    DEPENDS ${out}.exe ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SYSTEM.CNF ${DISC_PACK} ${ARG_FILES}
    COMMENT "Packing the ${name} disc")
  add_custom_target(${name}_disc ALL DEPENDS ${out}.bin ${out}.cue)
  add_custom_command(OUTPUT ${out}.toml
    COMMAND ${CMAKE_COMMAND} -DEXE=${out}.exe -DCUE=${out}.cue
            -DTEMPLATE=${ARG_TEMPLATE} -DOUT=${out}.toml
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/game_toml.cmake
    DEPENDS ${out}.exe ${ARG_TEMPLATE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/game_toml.cmake
    COMMENT "Writing the ${name} game.toml")
  add_custom_target(${name}_game_toml ALL DEPENDS ${out}.toml)
endfunction()

demo_disc(demo)
demo_disc(demo-live DEMO_LIVE)
# Its symbols: the debug tests look for the frame step's address.
guest_symbols(demo-live)
# The long form, 1,200 frames, for save states, rewind and the self-check.
demo_disc(demo_long DEMO_FRAMES=1200)
# A second disc of the long demo under another serial, for disc changes.
demo_disc(demo_long_disc2 SERIAL SLUS_999.98 DEMO_FRAMES=1200)
# The form that sets its drawing area each frame, as games do (the wide picture's test).
demo_disc(demo_wide DEMO_AREA_EACH_FRAME)
# Its live form, for the wide picture in a window.
demo_disc(demo_wide-live DEMO_LIVE DEMO_AREA_EACH_FRAME)
# A second disc of demo-live under another serial, for a game of two discs.
demo_disc(demo-live_disc2 SERIAL SLUS_999.98 DEMO_LIVE)

# The demo disc zero-padded, sparse, to the supported revision's 636,350,064 bytes, with
# its cue: the build takes its digest as the supported one when none is configured, so
# that the launcher's import and check can be tried end to end.
set(full ${CMAKE_BINARY_DIR}/demo-full)
add_custom_command(OUTPUT ${full}.bin
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/demo.bin ${full}.bin
  COMMAND truncate -s 636350064 ${full}.bin
  DEPENDS ${CMAKE_BINARY_DIR}/demo.bin
  COMMENT "Padding the demo disc to the full size")
file(CONFIGURE OUTPUT ${full}.cue CONTENT "FILE \"demo-full.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n")
add_custom_target(demo-full_disc ALL DEPENDS ${full}.bin)
