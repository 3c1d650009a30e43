# The CD read fixture of the recompiler tests: a ROM that holds a CD sector read routine
# at 0xBFC03A78 with its labels where the runtime's native steps expect them, written to
# do what those steps do, so that its generated body is the fallback the tests run.
guest_rom(cd_read ${CMAKE_CURRENT_LIST_DIR}/cd_read.S)
set(cd_read_ld ${CMAKE_CURRENT_LIST_DIR}/cd_read.ld)
set_target_properties(cd_read.elf PROPERTIES LINK_OPTIONS "-T;${cd_read_ld}" LINK_DEPENDS ${cd_read_ld})
guest_symbols(cd_read)
