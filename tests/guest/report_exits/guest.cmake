guest_rom(report_break ${CMAKE_CURRENT_LIST_DIR}/report_break.S)
guest_rom(report_jump ${CMAKE_CURRENT_LIST_DIR}/report_jump.S)
