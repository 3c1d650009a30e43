# The overlay demo: OVL.BIN, code linked at 0x80100000 and written as a flat file, on the
# disc beside the program, which reads it by CD-ROM DMA and runs it.
set(ovl_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(ovl.elf ${ovl_dir}/ovl.c)
target_link_options(ovl.elf PRIVATE -T ${ovl_dir}/ovl.ld)
set_target_properties(ovl.elf PROPERTIES LINK_DEPENDS ${ovl_dir}/ovl.ld)
set(ovl_bin ${CMAKE_BINARY_DIR}/ovldemo_files/OVL.BIN)
add_custom_command(OUTPUT ${ovl_bin}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/ovldemo_files
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:ovl.elf> ${ovl_bin}
  DEPENDS ovl.elf
  COMMENT "Writing OVL.BIN")
add_custom_target(ovl_bin ALL DEPENDS ${ovl_bin})
set(road ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
demo_disc(ovldemo SOURCE ${ovl_dir}/ovldemo.c EXTRA ${road}/cd_driver.c ${road}/iso9660.c FILES ${ovl_bin})
target_include_directories(ovldemo.elf PRIVATE ${ovl_dir} ${road})
guest_symbols(ovldemo)
