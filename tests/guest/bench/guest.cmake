# The benchmark workloads of tools/bench: one PS-X EXE whose main runs the workload the
# bench put in RAM. The symbol list gives the recompiler the function entries.
guest_exe(bench_loads ${CMAKE_CURRENT_LIST_DIR}/bench.c)
target_include_directories(bench_loads.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})
guest_symbols(bench_loads)
