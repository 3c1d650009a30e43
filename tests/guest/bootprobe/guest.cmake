# The boot probe: a bare PS-X EXE (no common start, so that its registers are as the
# boot road left them).
guest_exe(bootprobe BARE ${CMAKE_CURRENT_LIST_DIR}/probe.S ${CMAKE_CURRENT_LIST_DIR}/../common/kcalls.S)
target_include_directories(bootprobe.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})
