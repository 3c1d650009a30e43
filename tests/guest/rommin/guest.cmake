guest_rom(rommin ${CMAKE_CURRENT_LIST_DIR}/rommin.S)
