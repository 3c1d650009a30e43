guest_rom(rommin ${CMAKE_CURRENT_LIST_DIR}/rommin.S ${CMAKE_CURRENT_LIST_DIR}/../common/end_vector.S)
