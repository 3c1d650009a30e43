# The interpreter's decoded runs against its one-instruction step: one PS-X EXE whose main
# runs the case the test put in RAM (loads pending as runs start, device and scratchpad
# accesses inside runs, code rewritten inside a run and between its passes, interrupts).
guest_exe(plain_runs ${CMAKE_CURRENT_LIST_DIR}/main.c ${CMAKE_CURRENT_LIST_DIR}/runs.S)
target_include_directories(plain_runs.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
guest_symbols(plain_runs)
