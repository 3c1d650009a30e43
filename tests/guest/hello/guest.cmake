guest_exe(hello ${CMAKE_CURRENT_LIST_DIR}/hello.c)
