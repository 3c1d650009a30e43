# Target vt_program_folder: build/program-folder laid out as a release, so that the
# launcher's game start can be tried on the real program: the game program, the demo's
# game.toml, our boot ROM as the bundled BIOS, the game's own mod package and the movie
# decoder plug-in. It needs the guest fixtures, so it exists only in builds with the tests.
set(VT_PROGRAM_FOLDER ${CMAKE_BINARY_DIR}/program-folder)

# Each file and its place in the folder, in pairs, and the targets that make the files.
set(vt_program_folder_files
  $<TARGET_FILE:VantorqueNative> VantorqueNative
  ${CMAKE_BINARY_DIR}/guest/demo.toml game.toml
  ${CMAKE_BINARY_DIR}/guest/bootrom.rom bios/openbios.bin
  ${PROJECT_SOURCE_DIR}/game/package/manifest.toml mods/bundled/vantorque.game/1.0.0/manifest.toml
  $<TARGET_FILE:VantorqueMovieDecoder> hd-codec/VantorqueMovieDecoder.so)
set(vt_program_folder_depends VantorqueNative VantorqueMovieDecoder guest_fixtures)

set(copies)
list(LENGTH vt_program_folder_files count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET vt_program_folder_files ${i} source)
  list(GET vt_program_folder_files ${j} place)
  get_filename_component(folder ${VT_PROGRAM_FOLDER}/${place} DIRECTORY)
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${VT_PROGRAM_FOLDER}/${place})
endforeach()
add_custom_target(vt_program_folder ${copies} COMMENT "Laying out the program folder")
add_dependencies(vt_program_folder ${vt_program_folder_depends})
