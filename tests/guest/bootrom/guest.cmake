guest_rom(bootrom ${CMAKE_CURRENT_LIST_DIR}/bootrom.S ${CMAKE_CURRENT_LIST_DIR}/bootrom.c)
