# The horizon wait-skip's game fixture: a main that waits for the CD-ROM's interrupt
# line, calling the game's vsync query routine (the form the wait-skip runs natively)
# each pass. The symbol list gives the recompiler and the tests the routine and the
# return address of the waiting call.
guest_exe(vsync_wait ${CMAKE_CURRENT_LIST_DIR}/vsync_wait.S)
target_include_directories(vsync_wait.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})
guest_symbols(vsync_wait)
