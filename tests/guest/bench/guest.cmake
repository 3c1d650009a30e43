# The benchmark suite of tools/bench: the kernels of kernels.h built as three PS-X EXEs,
# at -O2 (with the kernels in assembly), at -Os, and the sort alone at -O0. Each main runs
# the kernel the bench (or a test) names; the symbol lists give the recompiler the entries.
set(bench_dir ${CMAKE_CURRENT_LIST_DIR})
set(bench_c_kernels k_hash.c k_sort.c k_lz.c k_fixed.c k_list.c k_vm.c k_fnptr.c k_string.c k_sieve.c
                    k_unaligned.c k_mem.c k_div.c k_frames.c)
list(TRANSFORM bench_c_kernels PREPEND ${bench_dir}/)
# No library calls for the loops that look like memset or memcpy: there is no library.
set(bench_options -fno-tree-loop-distribute-patterns)
guest_exe(bench_o2 ${bench_dir}/main.c ${bench_dir}/table.c ${bench_dir}/k_asm.S ${bench_c_kernels})
target_compile_definitions(bench_o2.elf PRIVATE BENCH_ASM)
guest_exe(bench_os ${bench_dir}/main.c ${bench_dir}/table.c ${bench_c_kernels})
guest_exe(bench_o0 ${bench_dir}/main.c ${bench_dir}/table.c ${bench_dir}/k_sort.c)
target_compile_definitions(bench_o0.elf PRIVATE BENCH_ONLY_SORT)
target_compile_options(bench_os.elf PRIVATE -Os)
target_compile_options(bench_o0.elf PRIVATE -O0)
foreach(name bench_o2 bench_os bench_o0)
  target_compile_options(${name}.elf PRIVATE ${bench_options})
  target_include_directories(${name}.elf PRIVATE ${bench_dir})
  guest_symbols(${name})
endforeach()
