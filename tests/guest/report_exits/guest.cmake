set(report_exit_src ${CMAKE_CURRENT_LIST_DIR}/report_exit.S ${CMAKE_CURRENT_LIST_DIR}/../common/end_vector.S)
guest_rom(report_break ${report_exit_src})
target_compile_definitions(report_break.elf PRIVATE REPORT_BREAK)
guest_rom(report_jump ${report_exit_src})
