# The idle-loop skip's workload: a main loop that waits for a root counter interrupt in
# a loop the skip may jump (bench_idle_skip and tests/accel run it).
guest_exe(idle_wait ${CMAKE_CURRENT_LIST_DIR}/idle_wait.c ${CMAKE_CURRENT_LIST_DIR}/idle_handler.S)
target_include_directories(idle_wait.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})
